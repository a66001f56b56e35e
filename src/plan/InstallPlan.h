#pragma once
// Which breed slots a package uses and where an install puts each of them. Everything here is
// computed from its arguments; only planInstall reads the install records, and nothing writes.

#include "game/config/GameConfig.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/Genome.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/InstallServices.h"
#include "game/model/SlotGrid.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// One candidate target slot of a genus.
struct SlotChoice {
    std::uint8_t slot = 0;
    bool empty = false;      // no breed, or one of kind Available; false for a third-party breed
    bool referenced = false; // empty, and an appearance gene of a scanned genome names it

    friend bool operator==(const SlotChoice&, const SlotChoice&) = default;
};

struct InstallPlan {
    bool ok = false;
    std::string message; // why there is no plan; empty when ok
    // The package's slots: those with files first, then those without, each in input order.
    std::vector<PackageSlot> slots;
    std::size_t slotsWithFiles = 0;
    // Slots without files in the package that are empty in the game: the breed will draw those
    // body parts with fallback artwork.
    SlotSet emptyReferencedSlots;
    // Occupied targets taken over from an earlier install of this package whose copy is still in
    // place there: installing again updates that copy.
    SlotSet reinstallTargets;
    // One mapping per slot with files, in the order of `slots`, each limited to the regions its
    // source slot has sprites for.
    std::vector<GenusSlotMapping> mappings;
};

// One slot per distinct genus and slot of the genes, most genes first; ties in slot order.
std::vector<PackageSlot> slotsInPackage(const std::vector<AppearanceGene>& genes);

// Appends the slots that the package has sprites or body data for but no gene names, most files
// first (ties in slot order).
std::vector<PackageSlot> addFileOnlySlots(std::vector<PackageSlot> slots, const BodyFileIndex& index);

// Slots 0-254 of the genus an install may target, ascending: empty slots and third-party slots
// (not empty); official slots and the excluded ones are never offered.
std::vector<SlotChoice> freeSlotsOf(const SlotGrid& grid, Genus genus, const SlotSet& excluded);

// The target for one source slot: `current`, else `preferred` (either only when offered, occupied
// or not), else the source slot itself when the genus is the source's and it is empty and
// unreferenced, else the lowest empty unreferenced slot, else the lowest empty referenced one,
// else -1.
int pickTargetSlot(const std::vector<SlotChoice>& choices, Genus genus, SlotKey source, int current,
                   int preferred);

// Proposes the mappings of an install. Only the first slot follows targetGenus/targetSlot (-1 for
// any); the others stay in their genus unless an earlier install of the same package file (found
// through the records under backupFolder) put them elsewhere. An occupied hinted target is
// honoured only when its record's latest install is this package and its files are still in the
// game (checked in ds and c3); otherwise the hint is dropped. Fails only through ok and message.
InstallPlan planInstall(const std::vector<PackageSlot>& packageSlots, const BodyFileIndex& index,
                        const SlotGrid& grid, Genus targetGenus, int targetSlot,
                        const std::filesystem::path& packagePath, const std::filesystem::path& backupFolder,
                        const GameDirectories* ds = nullptr, const GameDirectories* c3 = nullptr);

} // namespace quorbel
