#pragma once
// The overlay sprites that come with the games ("over_a00a.c16" to "over_q00a.c16"). They belong
// to the game, not to a breed, so file listings keep them unless an install record brought them.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace quorbel {

class StockOverlays {
public:
    // The installation a question is asked for; both games ship the same set.
    enum class Game : std::uint8_t { Ds = 0, C3 = 1 };

    // True when the bare file name, ASCII-lower-cased, is one of the seventeen stock names.
    static bool isStockOverlay(std::string_view fileName, Game game = Game::Ds);
    // The seventeen names, lower case.
    static const std::set<std::string, std::less<>>& names();
};

} // namespace quorbel
