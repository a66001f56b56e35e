/*
 * Runs one whole scan over a made-up installation of both games and compares the complete grid,
 * the warnings and the learned names. The setup gives slots different reasons to appear: an
 * installed genome, art alone, an egg agent, an egg's dependency or an install record. Expected
 * lines are in order of genus, then slot, so Ettin 20 comes after Grendel 50.
 */
#include "game/model/BreedNames.h"
#include "scan/BreedScanner.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include "EggAgents.h"
#include "GridLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;
using test::slotArt;
using ::testing::ElementsAre;

// Both games with egg agents (compressed blocks), an install record and slots that only have art.
TEST(FullScan, EggAgentsRecordsAndSpriteOnlySlots) {
    BreedNameMap names;
    test::TempDir dir;
    FakeInstallation game(dir.path(), true);
    const GenomeBuilder fancy = GenomeBuilder::forBreed(Genus::Norn, 40);
    game.addGenome(Game::Ds, "norn.fancy.gen", fancy);
    game.addGno(Game::Ds, "norn.fancy.gen");
    game.addGenome(Game::C3, "norn.fancy.gen", fancy);
    game.addBreedArt(Game::Ds, slotArt(0, 40, "abc"));
    // The code 28 is hexadecimal for slot 40, but x is no body part, so the file ends up in the
    // second warning.
    game.addFile(Game::Ds, GameFolder::Images, "x0028.c16", "no body part");
    game.addBreedArt(Game::Ds, slotArt(0, 42, "a"));  // tied to 40 by the egg's dependencies
    game.addBreedArt(Game::Ds, slotArt(2, 20, "ab")); // art only
    // The egg names its genome without the extension. Its dependency a042a.c16 reads as Norn, slot
    // 2A (42), which gives the link between 40 and 42.
    game.addFile(Game::Ds, GameFolder::Agents, "fancy.agents",
                 PrayBuilder()
                     .compressed("EGGS", "Fancy Norn", test::eggTags("norn.fancy", {"a042a.c16"}))
                     .compressed("FILE", "norn.fancy.gen", fancy.bytes())
                     .bytes());
    // Nothing of this breed is installed: the wildcard grendel.gr* has to find grendel.green.gen
    // inside the agent, and the grid line has neither inDs nor inC3.
    game.addFile(
        Game::C3, GameFolder::Agents, "grendel.agents",
        PrayBuilder()
            .compressed("EGGS", "Green Grendel", test::eggTags("grendel.gr*"))
            .compressed("FILE", "grendel.green.gen", GenomeBuilder::forBreed(Genus::Grendel, 50).bytes())
            .compressed("FILE", "a1032.c16", test::bytesOf("head"))
            .bytes());
    // Carries the installed genome's file name but genes for slot 44. That yields a warning and no
    // grid line for 44.
    game.addFile(Game::Ds, GameFolder::Agents, "impostor.agents",
                 PrayBuilder()
                     .compressed("EGGS", "Plain", test::eggTags(""))
                     .compressed("FILE", "norn.fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 44).bytes())
                     .bytes());
    // Slot 41 has no art and no genome, so this record is the only reason it is listed.
    test::writeRecord(game.backupDir(), Genus::Norn, 40, "fancy.zip", {{Genus::Norn, 40}, {Genus::Norn, 41}});

    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, game.backupDir(), names);
    EXPECT_THAT(test::describeGrid(result.grid),
                ElementsAre("Norn 28 (40) Third-Party 'Fancy Norn' ds=norn.fancy.gen+norn.fancy.gno "
                            "c3=norn.fancy.gen inDs inC3 primary genes=6 genus=Norn art=7 "
                            "agent=ds:fancy.agents/Fancy Norn* link=Norn 29 (41)[record] "
                            "link=Norn 2A (42)[dependency]",
                            "Norn 29 (41) Third-Party 'Fancy Norn' link=Norn 28 (40)[record]",
                            "Norn 2A (42) Third-Party inDs primary art=2 link=Norn 28 (40)[dependency]",
                            "Grendel 32 (50) Third-Party 'Green Grendel' genes=6 genus=Grendel "
                            "agent=c3:grendel.agents/Green Grendel*",
                            "Ettin U (20) Third-Party inDs primary art=4"));
    EXPECT_THAT(
        result.warnings,
        ElementsAre("impostor.agents includes norn.fancy.gen for Norn 2C (44). The installed genome uses "
                    "Norn 28 (40). Injecting the agent will replace the installed genome.",
                    "Creatures skips these files because their filenames use invalid body-part names.\n"
                    "  - x0028.c16"));
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "Fancy Norn");
    EXPECT_EQ(names.breedName(Genus::Grendel, 50), "Green Grendel");
    // The grid shows 41 under the linked breed's name, but the scan must not store that name for
    // 41 itself.
    EXPECT_TRUE(names.breedName(Genus::Norn, 41).empty());
}

} // namespace
} // namespace quorbel
