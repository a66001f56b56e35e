/*
 * Checks the list of stock overlay names and the lookup that compares a whole file name with it,
 * ignoring case.
 */
#include "game/model/StockOverlays.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(StockOverlays, SeventeenLowerCaseNamesForPartsAToQ) {
    const auto& names = StockOverlays::names();
    // One name for each letter from a to q, the 17th letter.
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(*names.begin(), "over_a00a.c16");
    EXPECT_EQ(*names.rbegin(), "over_q00a.c16");
}

TEST(StockOverlays, MatchesOnlyTheExactNameIgnoringCase) {
    struct Case {
        const char* name;
        bool stock;
    };
    // A folder in front or a trailing space makes a name foreign, since nothing is trimmed before
    // comparing.
    const Case cases[] = {
        {"over_a00a.c16", true},
        {"OVER_Q00A.C16", true},
        {"Over_h00A.c16", true},
        {"over_r00a.c16", false},
        {"over_a00b.c16", false},
        {"over_a10a.c16", false},
        {"over00_a00a.c16", false},
        {"over_a00a.s16", false},
        {"Overlay Data/over_a00a.c16", false},
        {"over_a00a.c16 ", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StockOverlays::isStockOverlay(c.name), c.stock) << c.name;
        // C3 must give the same answer as the call without a game.
        EXPECT_EQ(StockOverlays::isStockOverlay(c.name, StockOverlays::Game::C3), c.stock) << c.name;
    }
}

} // namespace
} // namespace quorbel
