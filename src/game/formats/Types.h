#pragma once
// Vocabulary shared by every part of the game-data layer and its callers.

#include <cstdint>
#include <optional>
#include <set>

namespace quorbel {

// Creature genus; the stored byte is the game's own value.
enum class Genus : std::uint8_t { Norn = 0, Grendel = 1, Ettin = 2, Geat = 3 };

inline constexpr int kGenusCount = 4;
// Slot 255 (code "ff") is reserved: no file of it parses to a slot and nothing is installed there.
inline constexpr std::uint8_t kReservedSlot = 255;
inline constexpr int kSlotCount = 255; // real slots 0-254

inline constexpr Genus genusFromIndex(int index) {
    return static_cast<Genus>(index & 3);
}
inline constexpr int genusIndex(Genus genus) {
    return static_cast<int>(genus);
}

// Body region of a part letter; the stored byte is the game's value.
enum class BodyRegion : std::uint8_t { Head = 0, Body = 1, Legs = 2, Arms = 3, Tail = 4, Hair = 5 };

inline constexpr int kBodyRegionCount = 6;

using RegionSet = std::set<BodyRegion>;

// One move of a source genus and slot to a target genus and slot. With `regions`, only appearance
// genes of those regions follow it (an empty set matches none); file renaming ignores the limit.
struct GenusSlotMapping {
    Genus fromGenus = Genus::Norn;
    std::uint8_t fromSlot = 0;
    Genus toGenus = Genus::Norn;
    std::uint8_t toSlot = 0;
    std::optional<RegionSet> regions;

    friend bool operator==(const GenusSlotMapping&, const GenusSlotMapping&) = default;
};

// Outside input is never read whole, nor inflated, beyond this size.
inline constexpr std::uint64_t kMaxInputBytes = 256ull * 1024 * 1024;

} // namespace quorbel
