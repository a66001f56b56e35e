#pragma once
// The breeds that come with the games, by genus and slot. Nothing installs into, moves or deletes
// them, and they are always shown under their game names.

#include "game/formats/Types.h"

#include <cstdint>
#include <set>
#include <string>

namespace quorbel {

class OfficialBreeds {
public:
    // True exactly for the game-supplied breeds; Geat and any value outside 0-2 have none.
    static bool isOfficial(Genus genus, std::uint8_t slot);
    // The game's name of the breed in that slot (UTF-8), empty when the slot is not official.
    static std::string name(Genus genus, std::uint8_t slot);
    // The official slots of a genus in ascending order; empty for Geat and values outside 0-2.
    static std::set<std::uint8_t> slots(Genus genus);
};

} // namespace quorbel
