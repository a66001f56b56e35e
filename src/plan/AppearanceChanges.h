#pragma once
// Which installed breeds will look different after a set of slot moves: for every body part, the
// slot the game takes its sprite and its body data from before and after, and the texts that
// describe the changes.

#include "game/formats/BodyFiles.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel {

enum class PartFileKind : std::int32_t { Sprite = 0, Attachment = 1 };

struct PartSourceChange {
    char part = 'a';
    PartFileKind kind = PartFileKind::Sprite;
    std::uint8_t beforeGenus = 0;
    std::uint8_t beforeSlot = 0;
    bool beforeFound = false;
    std::uint8_t afterGenus = 0;
    std::uint8_t afterSlot = 0;
    bool afterFound = false;

    friend bool operator==(const PartSourceChange&, const PartSourceChange&) = default;
};

// One breed (a connected group of linked slots) whose look changes.
struct AppearanceChange {
    std::uint8_t genus = 0; // the slot holding the breed's dominant genes
    std::uint8_t slot = 0;
    std::string name;
    bool moved = false; // one of its slots is the source of a real move
    std::vector<PartSourceChange> parts;
};

// Pure computation over the grid as last scanned, the body files of the game folders (plus those
// the moving breed's agents carry) and the planned mappings. Identity mappings change nothing.
std::vector<AppearanceChange> predictAppearanceChanges(const SlotGrid& grid, const BodyFileIndex& index,
                                                       const std::vector<GenusSlotMapping>& mappings);

// One text per moved breed, then one for all others (at most maxOthers of them described).
std::vector<std::string> appearanceWarnings(const std::vector<AppearanceChange>& changes,
                                            const SlotGrid& grid, int maxOthers);
// The "\nThe ... will use artwork from ..." sentences of one change.
std::string describePartChanges(const AppearanceChange& change, const SlotGrid& grid);
// "Puma (Norn B (1))", or the label alone when the slot has no name.
std::string describeArtSource(std::uint8_t genus, std::uint8_t slot, const SlotGrid& grid);
// The same text as slotLabel.
std::string slotLabelOf(std::uint8_t genus, std::uint8_t slot);

} // namespace quorbel
