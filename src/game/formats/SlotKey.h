#pragma once
// A breed slot of one genus: the key every set, map and index of slots uses.

#include "game/formats/Types.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace quorbel {

// Ordered by genus, then slot; every set and map of slots uses this order unless it names
// another comparator.
struct SlotKey {
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;

    // A key from numbers read from outside (files, settings, genomes): none for a genus outside
    // 0-3 or a slot outside 0-255, so that no such value stands for a Norn slot.
    static constexpr std::optional<SlotKey> make(long long genus, long long slot) {
        if (genus < 0 || genus >= kGenusCount || slot < 0 || slot > 255) {
            return std::nullopt;
        }
        return SlotKey{static_cast<Genus>(genus), static_cast<std::uint8_t>(slot)};
    }

    // genus << 8 | slot: one integer per key, in the same order as the keys.
    constexpr std::uint32_t packed() const {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(genus)) << 8 | slot;
    }
    // The key of a packed value; none when its genus part is outside 0-3.
    static constexpr std::optional<SlotKey> unpacked(std::uint32_t value) {
        return make(value >> 8, value & 0xffu);
    }

    friend auto operator<=>(const SlotKey&, const SlotKey&) = default;
    friend bool operator==(const SlotKey&, const SlotKey&) = default;
};

// Slot first, then genus: for lists that show the genera of one slot together.
struct SlotFirstOrder {
    constexpr bool operator()(const SlotKey& a, const SlotKey& b) const {
        return a.slot != b.slot ? a.slot < b.slot : a.genus < b.genus;
    }
};

using SlotSet = std::set<SlotKey>;

// The genus name, a blank and the slot label, as in "Norn 1A (26)"; "Unknown" for a genus
// value outside 0-3.
std::string slotLabel(SlotKey key);

} // namespace quorbel

template <> struct std::hash<quorbel::SlotKey> {
    std::size_t operator()(const quorbel::SlotKey& key) const noexcept { return key.packed(); }
};
