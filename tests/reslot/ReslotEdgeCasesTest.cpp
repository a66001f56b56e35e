// Reslot cases that a plausible slip would pass otherwise: exports that cannot all be rewritten or
// lie outside the game folders, letter case in breed files, genomes and collisions.

#include "ReslotFixture.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;
namespace fs = std::filesystem;

constexpr std::uint8_t kFrom = 40;
constexpr std::uint8_t kTo = 41;

class ReslotEdgeCases : public ::testing::Test {
protected:
    ~ReslotEdgeCases() override { AppSettings::instance().resetForTesting(); }

    ReslotResult reslot(std::uint8_t from = kFrom, std::uint8_t to = kTo) {
        return BreedReslotter::reslotBreed(from, Genus::Norn, {{Genus::Norn, from, Genus::Norn, to, {}}},
                                           fx_.game.ds(), nullptr, fx_.policy, fx_.grid,
                                           AppSettings::instance(), {}, true);
    }
    fs::path folder(GameFolder kind) const { return fx_.game.folder(Game::Ds, kind); }

    test::ReslotFixture fx_;
};

// An export with one genome that could move and one block that cannot be rewritten is left byte
// for byte as it was, and one warning names it: a GENE block the reader refuses, a GENE block that
// reads but is not a genome, and a tag block whose tags do not parse.
TEST(ReslotExports, AnExportWithABlockThatCannotBeRewrittenStaysAsItWas) {
    const std::string garbage = "not a zlib stream";
    const auto moving =
        PrayBuilder().plain("GENE", "moe", GenomeBuilder::forBreed(Genus::Norn, kFrom).bytes());
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"unreadable", PrayBuilder(moving)
                           .header("GENE", "broken", static_cast<std::uint32_t>(garbage.size()), 500, 1)
                           .append(garbage)
                           .plain("CREA", "moe", "creature data")
                           .bytes()},
        {"no genome", PrayBuilder(moving).plain("GENE", "notes", "not a genome").bytes()},
        {"tags that do not parse", PrayBuilder(moving).plain("DSEX", "moe", "xy").bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ReslotFixture fx;
        fx.addBreed(Genus::Norn, kFrom, "mover");
        const fs::path moe = fx.game.addFile(Game::Ds, GameFolder::Exports, "moe.exp", c.bytes);
        const ReslotResult result = BreedReslotter::reslotBreed(
            kFrom, Genus::Norn, {{Genus::Norn, kFrom, Genus::Norn, kTo, {}}}, fx.game.ds(), nullptr,
            fx.policy, fx.grid, AppSettings::instance(), {}, true);
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(test::readBytes(moe), c.bytes);
        EXPECT_EQ(result.creaturesUpdated, 0u);
        EXPECT_EQ(std::count_if(result.warnings.begin(), result.warnings.end(),
                                [](const std::string& w) { return w.find("moe.exp") != std::string::npos; }),
                  1)
            << ::testing::PrintToString(result.warnings);
    }
}

// A link in My Creatures or in a world's Genetics to a file outside the game folders: the file
// it points to stays as it was and counts as no export.
TEST_F(ReslotEdgeCases, LinksToFilesOutsideTheGameFoldersAreLeftAlone) {
    fx_.addBreed(Genus::Norn, kFrom, "mover");
    const test::TempDir outsideDir;
    const auto creature = PrayBuilder()
                              .plain("GENE", "moe", GenomeBuilder::forBreed(Genus::Norn, kFrom).bytes())
                              .plain("CREA", "moe", "creature data")
                              .bytes();
    const fs::path target = outsideDir.write("moe.exp", creature);
    const fs::path genome = outsideDir.write("w.gen", GenomeBuilder::forBreed(Genus::Norn, kFrom).bytes());
    fs::create_directories(folder(GameFolder::Worlds) / "Albia" / "Genetics");
    fs::create_symlink(genome, folder(GameFolder::Worlds) / "Albia" / "Genetics" / "w.gen");
    fs::create_symlink(target, folder(GameFolder::Exports) / "moe.exp");

    const ReslotResult result = reslot();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(test::readBytes(target), creature);
    EXPECT_EQ(test::readBytes(genome), GenomeBuilder::forBreed(Genus::Norn, kFrom).bytes());
    EXPECT_EQ(result.creaturesUpdated, 0u);
    EXPECT_EQ(result.worldCreaturesUpdated, 0u);
}

// The breed's own "a0028.C16" (in another case) moving onto a slot where someone else's file
// lies under the new name in lower case: the games would see one file, so nothing moves.
TEST_F(ReslotEdgeCases, ACollisionInAnotherLetterCaseLeavesTheFolderAsItWas) {
    fx_.artLetters = "a";
    fx_.addBreed(Genus::Norn, kFrom, "mover");
    const fs::path images = folder(GameFolder::Images);
    ASSERT_TRUE(fs::exists(images / "a0028.c16")); // part a, Norn, baby, slot 40
    fs::rename(images / "a0028.c16", images / "a0028.C16");
    test::writeNamedFiles(images, {"a0029.c16"}, "someone else's"); // slot 41
    const test::Snapshot before = test::snapshotOf(images);

    const ReslotResult result = reslot();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(test::snapshotOf(images), before);
    ASSERT_FALSE(result.failures.empty());
    EXPECT_NE(result.failures.front().reason.find("is already there and does not belong to this breed"),
              std::string::npos)
        << result.failures.front().reason;
}

// The breed's record spells its genome "SHARED.GEN" while the file is "Shared.gen": the file is
// found ignoring case and rewritten for the new slot.
TEST_F(ReslotEdgeCases, AGenomeNamedInAnotherCaseIsRewritten) {
    BreedInfo& breed = fx_.addBreed(Genus::Norn, kFrom, "Shared");
    breed.dsGenome = "SHARED.GEN";
    const ReslotResult result = reslot();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.genomesChanged, 1u);
    const GenomeInfo genome = readGenomeFile(folder(GameFolder::Genetics) / "Shared.gen");
    ASSERT_FALSE(genome.genes.empty());
    for (const AppearanceGene& gene : genome.genes) {
        EXPECT_EQ(gene.slot, kTo);
    }
}

// Other genomes that draw on the moved slot follow it: another breed's genome named in capitals,
// and each of 70 more in Genetics (more than one chunk of the genomes read side by side).
TEST_F(ReslotEdgeCases, EveryOtherGenomeDrawingOnTheSlotFollowsIt) {
    fx_.addBreed(Genus::Norn, kFrom, "mover");
    const fs::path other = fx_.game.addGenome(Game::Ds, "OTHER.GEN",
                                              GenomeBuilder()
                                                  .genusGene(Genus::Norn)
                                                  .appearance(BodyRegion::Head, kFrom, Genus::Norn)
                                                  .appearance(BodyRegion::Body, 26, Genus::Norn));
    BreedInfo neighbour;
    neighbour.slot = 26;
    neighbour.kind = BreedKind::ThirdParty;
    neighbour.dsGenome = "OTHER.GEN";
    neighbour.genes = readGenomeFile(other).genes;
    fx_.grid.put(Genus::Norn, 26, neighbour);
    std::vector<fs::path> many;
    many.reserve(70);
    for (int i = 0; i < 70; ++i) {
        many.push_back(fx_.game.addGenome(Game::Ds, "g" + std::to_string(i) + ".gen",
                                          GenomeBuilder::forBreed(Genus::Norn, kFrom)));
    }

    const ReslotResult result = reslot();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.genomesChanged, 72u);
    EXPECT_EQ(readGenomeFile(other).genes.at(0).slot, kTo);
    EXPECT_EQ(readGenomeFile(other).genes.at(1).slot, 26);
    EXPECT_EQ(fx_.grid.cell(Genus::Norn, 26)->genes.at(0).slot, kTo);
    for (const fs::path& genome : many) {
        EXPECT_EQ(readGenomeFile(genome).genes.at(0).slot, kTo) << genome.filename();
    }
}

} // namespace
} // namespace quorbel
