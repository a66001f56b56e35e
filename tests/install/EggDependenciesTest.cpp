// Whether the files an egg agent depends on are in its package or the game folders.

#include "install/EggDependencies.h"
#include "support/FakeInstallation.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;

// Builds the blocks of a package in memory, one listing what the egg depends on and others
// standing for the files it carries, and checks the text returned for them. A dependency is met by
// a carried file or by one in the game folders, and an empty text means nothing is reported
// missing.
struct Dependency {
    std::string name;
    int category;
};

PrayBlock eggsBlock(const std::vector<Dependency>& dependencies) {
    test::TagBuilder tags;
    // The count has to match the numbered tags that follow. Numbering starts at 1, so two entries
    // give "Dependency 1" and "Dependency 2", each with its category tag.
    tags.integer("Dependency Count", static_cast<std::int32_t>(dependencies.size()));
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        tags.string("Dependency " + std::to_string(i + 1), dependencies[i].name);
        tags.integer("Dependency Category " + std::to_string(i + 1), dependencies[i].category);
    }
    PrayBlock block;
    block.type = "EGGS";
    block.storedName = "egg";
    block.data = tags.bytes();
    return block;
}

// The block carries no data, because the check needs only the type and the name.
PrayBlock fileBlock(const std::string& name) {
    PrayBlock block;
    block.type = "FILE";
    block.storedName = name;
    return block;
}

struct DependencyFixture : ::testing::Test {
    test::TempDir dir;
    test::FakeInstallation game{dir.path(), true};
};

TEST_F(DependencyFixture, CountsWhatNeitherPackageNorFoldersHold) {
    // The C3 Images folder holds the ".c16" of a ".s16" dependency, in another letter case.
    game.addFile(Game::C3, GameFolder::Images, "EGG.C16", "x");
    // The package supplies the first three, "A.GEN" matching in spite of its case, and the second
    // game's image covers "egg.s16". Only "lost.att" remains, hence 1 of 5.
    const std::vector<PrayBlock> blocks = {
        eggsBlock({{"a.gen", 3}, {"a.gno", 3}, {"b04a.c16", 2}, {"egg.s16", 2}, {"lost.att", 4}}),
        fileBlock("A.GEN"), fileBlock("a.gno"), fileBlock("b04a.c16")};
    EXPECT_EQ(checkEggFiles("bengal.agents", blocks, game.ds(), game.c3()),
              "Creatures won't show the egg for bengal.agents. Missing 1 of 5 required files (lost.att). "
              "Reinstall from a complete copy of the package.");
    // Without the second game the image is missing too.
    EXPECT_NE(checkEggFiles("bengal.agents", blocks, game.ds(), nullptr).find("Missing 2 of 5"),
              std::string::npos);
}

TEST_F(DependencyFixture, ListsThreeNamesAndCountsTheRest) {
    const std::vector<PrayBlock> blocks = {
        eggsBlock({{"1.att", 4}, {"2.att", 4}, {"3.att", 4}, {"4.att", 4}, {"5.att", 4}})};
    // Three names are written out and the other 5 - 3 = 2 are counted.
    EXPECT_EQ(
        checkEggFiles("e.agents", blocks, game.ds(), nullptr),
        "Creatures won't show the egg for e.agents. Missing 5 of 5 required files (1.att, 2.att, 3.att and 2 "
        "more). Reinstall from a complete copy of the package.");
    // The word "file" follows the total, not the number missing: 1 of 1 is singular here, while 1
    // of 5 above is plural.
    EXPECT_EQ(
        checkEggFiles("e.agents", {eggsBlock({{"one.att", 4}})}, game.ds(), nullptr),
        "Creatures won't show the egg for e.agents. Missing 1 of 1 required file (one.att). Reinstall from a "
        "complete copy of the package.");
}

TEST_F(DependencyFixture, PassesOverWhatCannotBeLookedFor) {
    GameDirectories noSounds = game.ds();
    // Categories 0 and 1 and an empty name are left out of the count, so nothing is reported as
    // missing.
    EXPECT_EQ(
        checkEggFiles("e.agents", {eggsBlock({{"x.wav", 0}, {"y.wav", 1}, {"", 4}})}, noSounds, nullptr), "");
    // Without an EGGS block there are no dependencies to check.
    EXPECT_EQ(checkEggFiles("e.agents", {fileBlock("a.gen")}, game.ds(), nullptr), "");
}

// A dependency name that climbs out of its folder is looked for as a plain name in that folder.
TEST_F(DependencyFixture, NamesThatWouldLeaveTheFolderAreNotFollowed) {
    // The file exists in Images, so a lookup that followed the climbing name could find it. Being
    // reported as missing shows that it was not followed.
    game.addFile(Game::Ds, GameFolder::Images, "x.c16", "x");
    const std::string text =
        checkEggFiles("e.agents", {eggsBlock({{"../Images/x.c16", 3}})}, game.ds(), nullptr);
    // The message quotes the name as the package wrote it, with its folder part.
    EXPECT_NE(text.find("Missing 1 of 1 required file (../Images/x.c16)"), std::string::npos);
}

} // namespace
} // namespace quorbel
