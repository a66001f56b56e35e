/*
 * Checks what is known about a breed's art before a reslot: which agent folder applies to each
 * game, which body sprites are found loose or carried inside agents, and which warnings a planned
 * move gives. The carried-file index is keyed by slot and merges both sources into one entry, with
 * the regions covered and a file count. The warning tests use the same fixture grid and folders,
 * and mostly expect silence.
 */
#include "reslot/ArtPreview.h"

#include "ReslotFixture.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
namespace fs = std::filesystem;

TEST(AgentFolderFor, EachGameHasItsOwnFolderOrNone) {
    GameDirectories ds;
    GameDirectories c3;
    c3.resourceFiles = "/c3/My Agents";
    // An unset DS folder is no reason to look in the C3 one: the file lies in DS.
    EXPECT_EQ(agentFolderFor(true, ds, &c3), fs::path());
    ds.resourceFiles = "/ds/My Agents";
    EXPECT_EQ(agentFolderFor(true, ds, &c3), ds.resourceFiles);
    EXPECT_EQ(agentFolderFor(false, ds, &c3), c3.resourceFiles);
    EXPECT_EQ(agentFolderFor(false, ds, nullptr), fs::path());
}

TEST(AgentCarriedFiles, SpritesInsideTheBreedsAgentsCount) {
    test::ReslotFixture fx;
    BreedInfo breed;
    breed.genus = Genus::Norn;
    breed.slot = 40;
    breed.kind = BreedKind::ThirdParty;
    // The breed lists Egg.agents while the file on disk is egg.agents, so the sprite is found only
    // if the lookup ignores letter case. The hex 28 in the sprite names is slot 40.
    breed.agents.push_back({"Egg.agents", "Egg", true, true});
    // Only the body sprite lies in the folder; the head sprite travels inside the agent.
    fx.game.addFile(Game::Ds, GameFolder::Images, "b0028.c16", "body");
    fx.game.addFile(Game::Ds, GameFolder::Agents, "egg.agents",
                    test::PrayBuilder().plain("FILE", "a0028.c16", "head").bytes());
    fx.grid.put(Genus::Norn, 40, breed);
    const BodyFileIndex index =
        agentCarriedFiles(breed, {{Genus::Norn, 40}}, fx.grid, fx.game.ds(), nullptr, fx.policy);
    const BodyFileEntry& entry = index.at(SlotKey{Genus::Norn, 40});
    EXPECT_EQ(entry.spriteRegions, (RegionSet{BodyRegion::Head, BodyRegion::Body}));
    // One loose body sprite plus one head sprite carried in the agent makes two.
    EXPECT_EQ(entry.fileCount, 2u);
}

TEST(AgentCarriedFiles, AnImagesFolderThatIsALinkIsRead) {
    test::ReslotFixture fx;
    const fs::path real = fx.dir.path() / "shared-images";
    fs::create_directories(real);
    fx.dir.write("shared-images/a0028.c16", "head");
    GameDirectories ds = fx.game.ds();
    ds.images = fx.dir.path() / "linked-images";
    // Only the configured path is a link; the sprite lies in the real folder. A listing that
    // refused to follow the link would find no sprite, and the index would have no entry for the
    // slot.
    fs::create_directory_symlink(real, ds.images);
    BreedInfo breed;
    breed.slot = 40;
    const BodyFileIndex index =
        agentCarriedFiles(breed, {{Genus::Norn, 40}}, fx.grid, ds, nullptr, fx.policy);
    ASSERT_TRUE(index.count(SlotKey{Genus::Norn, 40}));
    EXPECT_EQ(index.at(SlotKey{Genus::Norn, 40}).spriteRegions, RegionSet{BodyRegion::Head});
}

TEST(ReslotArtWarnings, NothingForAnEmptyCellOrNoMappings) {
    test::ReslotFixture fx;
    fx.addBreed(Genus::Norn, 40, "mover");
    const std::vector<GenusSlotMapping> moves{{Genus::Norn, 40, Genus::Norn, 41, {}}};
    // Slot 30 has no breed in the grid, so there is nothing to warn about even though the mappings
    // are valid. The next call turns this round, with a real breed but no mappings.
    EXPECT_TRUE(reslotArtWarnings(30, Genus::Norn, moves, fx.game.ds(), nullptr, fx.policy, fx.grid).empty());
    EXPECT_TRUE(reslotArtWarnings(40, Genus::Norn, {}, fx.game.ds(), nullptr, fx.policy, fx.grid).empty());
    // A moving breed whose art goes with it still looks the same only when nothing else draws on it.
    const auto warnings =
        reslotArtWarnings(40, Genus::Norn, moves, fx.game.ds(), nullptr, fx.policy, fx.grid);
    // Other warnings may appear here without failing the test; only the one about another
    // installed breed is ruled out.
    for (const std::string& w : warnings) {
        EXPECT_EQ(w.find("Another installed breed"), std::string::npos) << w;
    }
}

} // namespace
} // namespace quorbel
