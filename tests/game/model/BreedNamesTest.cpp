/*
 * Checks a map of given breed names: each is stored under its genus and slot, but a slot the game
 * itself names keeps the game's name.
 */
#include "game/model/BreedNames.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(BreedNameMap, OfficialNamesWinAndAreNeverStored) {
    BreedNameMap names;
    names.setBreedName(Genus::Norn, 40, "Fancy");
    names.setBreedName(Genus::Norn, 0, "Not the game's");
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "Fancy");
    EXPECT_EQ(names.breedName(Genus::Grendel, 40), "") << "by genus and slot";
    EXPECT_FALSE(names.breedName(Genus::Norn, 0).empty());
    EXPECT_NE(names.breedName(Genus::Norn, 0), "Not the game's");
    // The name for Norn 0 was refused, so slot 40 is the one entry.
    EXPECT_EQ(names.names.size(), 1u);
    names.setBreedName(Genus::Norn, 40, "");
    EXPECT_TRUE(names.names.empty()) << "an empty name erases";
}

} // namespace
} // namespace quorbel
