#pragma once
// A (genus, slot) pair as install records, their index and the slot queries name slots.

#include "game/formats/Types.h"

#include <compare>
#include <cstdint>
#include <set>

namespace quorbel {

// Ordered by genus, then slot; every set and map of slots uses this order.
struct SlotKey {
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;

    friend auto operator<=>(const SlotKey&, const SlotKey&) = default;
    friend bool operator==(const SlotKey&, const SlotKey&) = default;
};

using SlotSet = std::set<SlotKey>;

} // namespace quorbel
