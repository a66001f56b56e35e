#pragma once
// The decisions of the install dialog, without a window: whether Install may be pressed, the
// paragraphs that explain what the install will do, the genus note and the genus to suggest,
// and the check of the chosen destination rows shared by the install and reslot dialogs.

#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/InstallServices.h"
#include "game/model/SlotGrid.h"
#include "plan/InstallPlan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// "Norn A (0)": the genus name and the slot's code label.
std::string slotText(Genus genus, std::uint8_t slot);
// The genus name of an index 0-3, "Unknown" outside.
std::string genusText(int index);

// One destination row as chosen: the source slot and the chosen genus and slot, either absent
// when its choice has no selection or no value.
struct ChosenTarget {
    Genus sourceGenus = Genus::Norn;
    std::uint8_t sourceSlot = 0;
    std::optional<Genus> genus;
    std::optional<std::uint8_t> slot;
};

// The first refusal of the rows in row order: "Select a target genus for %s.", "Select a target
// slot for %s." or "Choose a different destination for each source slot."; empty when every row
// has its own destination.
std::string chosenTargetsError(const std::vector<ChosenTarget>& rows);

// A name and the key it is grouped under (a destination label).
struct NamedInGroup {
    std::string name;
    std::string group;
};
// Names grouped by key (keys in byte order): "a, b, c in Images; d in Body Data", at most four
// names per group and " and N more".
std::string joinGroupedNames(const std::vector<NamedInGroup>& names);
// "Norn, Ettin and Geat".
std::string joinWithAnd(const std::vector<std::string>& items);

// A file of the package that lands on a file already in the game.
struct SharedTarget {
    std::string name;
    std::string label;
    bool inSecondGame = false; // the Docking Station copy will override the Creatures 3 one
};

struct InstallCheckInput {
    bool sourceOk = false;
    std::string sourceError;
    // The unpack failures' text ("" without failures), whether any failure is a breed file, and
    // whether the staged source flagged a required one.
    std::string unpackText;
    bool unpackFailedBreedFile = false;
    bool unpackRequiredProblem = false;
    std::vector<std::string> notes; // the package's warnings
    bool hasGeneticGenus = false;
    Genus geneticGenus = Genus::Norn;
    std::vector<NamedInGroup> writtenFiles; // what the install writes: name and destination label
    std::vector<SharedTarget> sharedTargets;
    const InstallPlan* plan = nullptr;
    // One row per entry of plan->slots; only rows with files (the first plan->slotsWithFiles) count.
    std::vector<ChosenTarget> rows;
    std::vector<GenusSlotMapping> mappings; // what the install would be given
    const SlotGrid* grid = nullptr;
    bool backupsOn = false;
    bool agentOnly = false;
};

enum class InstallNoteKind {
    Blocking, // the only paragraph; Install is disabled
    UnpackFailures,
    PackageWarnings,
    AlreadyInstalled,
    EmptyReferencedSlots,
    SharedFiles,
    OfficialSlots,
    ReplacedBreedFiles,
};

struct InstallParagraph {
    InstallNoteKind kind = InstallNoteKind::Blocking;
    std::string text;

    friend bool operator==(const InstallParagraph&, const InstallParagraph&) = default;
};

struct InstallCheck {
    bool installEnabled = false;
    std::vector<InstallParagraph> paragraphs; // from the top of the validation text down
    std::string genusNote;                    // empty: no note
    bool genusMismatch = false;               // some row targets another genus than the genome's
    std::optional<Genus> suggestedGenus;      // the genome's genus, offered when rows differ from it
    // The paragraphs joined by "\n", top first.
    std::string text() const;
};

InstallCheck checkInstall(const InstallCheckInput& input);

} // namespace quorbel
