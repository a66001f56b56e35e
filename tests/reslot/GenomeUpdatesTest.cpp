/*
 * Checks how a reslot changes the slot numbers stored in genome files, from the plain gene mapping
 * up to the file updater, its undo, the backups and the lists of genome names. The updater, the
 * undo and the rollback work on one shared ReslotResult: the updater adds to its count and
 * message, and the rollback then corrects both. For each file the undo copy comes first and the
 * rewrite second, which is why the numbered faults can stop the work between the two. Most checks
 * read the files back from disk instead of trusting the return value.
 */
#include "reslot/GenomeUpdates.h"

#include "ReslotFixture.h"
#include "game/config/GameConfig.h"
#include "platform/FaultSeam.h"
#include "reslot/ReslotUndo.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
namespace fs = std::filesystem;

// Without a region set the mapping holds an empty optional and moves genes of the slot whatever
// their region; with one, only genes in the listed regions move.
GenusSlotMapping shift(std::uint8_t from, std::uint8_t to, std::optional<RegionSet> regions = {}) {
    return {Genus::Norn, from, Genus::Norn, to, std::move(regions)};
}

// Parses the file again on each call, so the caller sees what reached the disk and not what the
// updater believes it wrote.
std::vector<std::pair<Genus, std::uint8_t>> slotsOf(const fs::path& genome) {
    std::vector<std::pair<Genus, std::uint8_t>> out;
    for (const AppearanceGene& gene : readGenomeFile(genome).genes) {
        out.emplace_back(gene.genus, gene.slot);
    }
    return out;
}

TEST(ApplyMappingsToGenes, ChainsMoveOneStepAndRegionLimitsHold) {
    // The first two genes share slot 5 and differ only in region, which isolates the region limit.
    // The last one sits in a slot that no mapping names and must stay put.
    std::vector<AppearanceGene> genes{{0, BodyRegion::Head, 5, Genus::Norn},
                                      {0, BodyRegion::Body, 5, Genus::Norn},
                                      {0, BodyRegion::Head, 6, Genus::Norn},
                                      {0, BodyRegion::Head, 9, Genus::Norn}};
    // The order matters here: with 5 to 6 listed before 6 to 7, running the mappings one after the
    // other over the whole list would carry the first gene on to 7. Each gene has to be matched by
    // the slot it started with.
    applyMappingsToGenes(std::vector<GenusSlotMapping>{shift(5, 6, RegionSet{BodyRegion::Head}), shift(6, 7)},
                         genes);
    EXPECT_EQ(genes[0].slot, 6); // one step, not on to 7
    EXPECT_EQ(genes[1].slot, 5); // Body is outside the first mapping's regions
    EXPECT_EQ(genes[2].slot, 7);
    EXPECT_EQ(genes[3].slot, 9);
}

class GenomeSlotUpdaterTest : public ::testing::Test {
protected:
    // Must stay declared above undo_, which is built from its undoStore: members are initialised
    // in declaration order and destroyed in reverse.
    test::ReslotFixture fx_;
    ReslotUndo undo_{fx_.undoStore};
    ReslotResult result_;
};

TEST_F(GenomeSlotUpdaterTest, AFileIsRewrittenOnceHoweverManyBreedsNameIt) {
    const fs::path genome =
        fx_.game.addGenome(Game::Ds, "Shared.gen", GenomeBuilder::forBreed(Genus::Norn, 5));
    const std::vector<GenusSlotMapping> mappings{shift(5, 6), shift(6, 7)};
    GenomeSlotUpdater updater(fx_.game.ds(), fx_.game.c3(), undo_, result_, mappings);
    BreedInfo breed;
    breed.dsGenome = "Shared.gen";
    BreedInfo linked;
    linked.dsGenome = "shared.gen"; // another spelling of the same file
    linked.c3Genome = "c3only.gen"; // no C3 installation: skipped without a message
    // The false flag puts this extra genome with the C3 ones, as the GenomeNames test below shows,
    // so it is skipped like c3only.gen.
    linked.extraGenomes.push_back({"extra.gen", "", false});
    ASSERT_TRUE(updater.updateBreedGenomes(breed));
    ASSERT_TRUE(updater.updateBreedGenomes(linked));
    // The third route to the same file: a full path instead of a name held by a breed. The updater
    // has to recognise it as done, or the genes now at 6 would match the second mapping.
    ASSERT_TRUE(updater.updateGenome(genome, "DS"));
    EXPECT_EQ(result_.genomesChanged, 1u);
    // Rewritten once: the genes moved from 5 to 6 and not on to 7.
    for (const auto& [genus, slot] : slotsOf(genome)) {
        EXPECT_EQ(slot, 6);
    }
    EXPECT_EQ(updater.changedPaths(), (std::set<fs::path>{genome}));
    EXPECT_TRUE(result_.message.empty());
}

TEST_F(GenomeSlotUpdaterTest, AGenomeThatDoesNotChangeIsKeptButNotWrittenOrCounted) {
    const fs::path genome =
        fx_.game.addGenome(Game::Ds, "other.gen", GenomeBuilder::forBreed(Genus::Norn, 9));
    const auto before = test::readBytes(genome);
    // Equal bytes alone would not reveal a rewrite with the same content; the time stamp is there
    // to catch that.
    const auto mtime = fs::last_write_time(genome);
    const std::vector<GenusSlotMapping> mappings{shift(5, 6)};
    GenomeSlotUpdater updater(fx_.game.ds(), nullptr, undo_, result_, mappings);
    ASSERT_TRUE(updater.updateGenome(genome, "DS"));
    // A genome that does not exist counts as success, so a breed naming an absent file does not
    // stop the reslot.
    ASSERT_TRUE(updater.updateGenome(genome.parent_path() / "missing.gen", "DS"));
    EXPECT_EQ(result_.genomesChanged, 0u);
    EXPECT_TRUE(updater.changedPaths().empty());
    // The one copy belongs to other.gen: it is taken before the updater knows whether any gene
    // will change. The missing file adds none.
    EXPECT_EQ(undo_.copies().size(), 1u);
    EXPECT_EQ(test::readBytes(genome), before);
    EXPECT_EQ(fs::last_write_time(genome), mtime);
}

TEST_F(GenomeSlotUpdaterTest, FailuresStopWithTheirMessagesAndTheRollbackReportsWhatStayed) {
    const fs::path first = fx_.game.addGenome(Game::Ds, "first.gen", GenomeBuilder::forBreed(Genus::Norn, 5));
    const fs::path second =
        fx_.game.addGenome(Game::Ds, "second.gen", GenomeBuilder::forBreed(Genus::Norn, 5));
    const auto original = test::readBytes(first);
    const std::vector<GenusSlotMapping> mappings{shift(5, 6)};
    GenomeSlotUpdater updater(fx_.game.ds(), nullptr, undo_, result_, mappings);
    ASSERT_TRUE(updater.updateGenome(first, "DS"));
    {
        // The inner block ends the fault before the rollback below, which needs working file
        // operations to restore the first genome.
        platform::ScopedFault fault(7); // its undo copy takes six steps; the rewrite's first one fails
        EXPECT_FALSE(updater.updateGenome(second, "additional"));
    }
    EXPECT_EQ(result_.message.rfind("Failed to modify additional genome: ", 0), 0u) << result_.message;

    rollbackGenomeChanges(undo_, result_);
    EXPECT_EQ(test::readBytes(first), original);
    // The count had reached 1 with the first genome; a full restore takes it back to 0 and adds
    // nothing to the failure message.
    EXPECT_EQ(result_.genomesChanged, 0u);
    EXPECT_TRUE(result_.failures.empty());
    EXPECT_EQ(result_.message.find("Could not restore"), std::string::npos);

    // A changed genome without an undo copy cannot come back, and the message says so.
    ReslotResult other;
    other.message = "Failed to modify DS genome: x";
    // Uses the same store but has taken no copies, so the step recorded below asks for a copy of
    // the first genome that this undo does not hold, and restoreCopy reports one failure.
    ReslotUndo empty(fx_.undoStore);
    empty.log().record(
        [&](std::vector<FileFailure>& failures) { empty.restoreCopy(failures, first, "Genetics"); });
    rollbackGenomeChanges(empty, other);
    // The rollback keeps the earlier message and appends its own sentence after a space, with the
    // number of genomes that stayed changed.
    EXPECT_EQ(other.message, "Failed to modify DS genome: x Could not restore 1 genome during the undo.");
    EXPECT_EQ(other.failures.size(), 1u);
}

TEST_F(GenomeSlotUpdaterTest, AFailedUndoCopyStopsBeforeTheGenomeIsTouched) {
    const fs::path genome = fx_.game.addGenome(Game::Ds, "norn.gen", GenomeBuilder::forBreed(Genus::Norn, 5));
    const auto original = test::readBytes(genome);
    const std::vector<GenusSlotMapping> mappings{shift(5, 6)};
    GenomeSlotUpdater updater(fx_.game.ds(), nullptr, undo_, result_, mappings);
    platform::ScopedFault fault(2); // the undo folder is made, the copy fails
    EXPECT_FALSE(updater.updateGenome(genome, "DS"));
    // Unlike a failed rewrite, a failed undo copy names the file in the message, and the genome
    // still has its original bytes because nothing is written before the copy exists.
    EXPECT_EQ(result_.message.rfind("Could not update DS genome norn.gen: backup failed (", 0), 0u)
        << result_.message;
    EXPECT_EQ(test::readBytes(genome), original);
}

TEST(BackupGenomes, CopiesGenomesWithNotesAndGoesOnAfterAFailure) {
    test::ReslotFixture fx;
    const fs::path a = fx.game.addGenome(Game::Ds, "a.gen", GenomeBuilder::forBreed(Genus::Norn, 5));
    // Only a.gen gets a notes file, so the expected list has three entries for two genomes, the
    // notes directly after their genome.
    fx.game.addGno(Game::Ds, "a.gen");
    const fs::path b = fx.game.addGenome(Game::Ds, "b.gen", GenomeBuilder::forBreed(Genus::Norn, 5));
    const fs::path root = fx.dir.path() / "backup";
    std::vector<fs::path> backups;
    EXPECT_TRUE(backupGenomes({a, b}, {}, "Genetics", backups)); // no backup folder: nothing to do
    EXPECT_TRUE(backups.empty());
    // The vanished genome in the middle is passed over without turning the result false.
    EXPECT_TRUE(backupGenomes({a, a.parent_path() / "gone.gen", b}, root, "Genetics", backups));
    EXPECT_EQ(backups, (std::vector<fs::path>{root / "Genetics/a.gen", root / "Genetics/a.gno",
                                              root / "Genetics/b.gen"}));

    backups.clear();
    {
        platform::ScopedFault fault(1); // the first genome's folder cannot be made
        EXPECT_FALSE(backupGenomes({a, b}, fx.dir.path() / "backup2", "C3_Genetics", backups));
    }
    // One failure makes the whole call return false, yet b.gen is still copied, and the list names
    // just the copies that were really made.
    EXPECT_EQ(backups, (std::vector<fs::path>{fx.dir.path() / "backup2/C3_Genetics/b.gen"}));
}

TEST(GenomeNames, CollectedLowerCasedPerGameAndListedByFolder) {
    BreedInfo breed;
    breed.dsGenome = "Norn.GEN";
    breed.c3Genome = "c3.gen";
    breed.extraGenomes = {{"Extra.gen", "", true}, {"Other.gen", "", false}};
    std::set<std::string> ds;
    std::set<std::string> c3;
    collectBreedFileNames(ds, c3, breed);
    // The sets hold lower-cased names because the games ignore case, so they suit comparing. The
    // list further down keeps the breed's own spelling and puts the two main genomes before the
    // extras.
    EXPECT_EQ(ds, (std::set<std::string>{"norn.gen", "extra.gen"}));
    EXPECT_EQ(c3, (std::set<std::string>{"c3.gen", "other.gen"}));
    std::vector<std::pair<std::string, std::string>> list;
    genomeFilesByFolder(list, breed);
    EXPECT_EQ(list, (std::vector<std::pair<std::string, std::string>>{{"Genetics", "Norn.GEN"},
                                                                      {"C3_Genetics", "c3.gen"},
                                                                      {"Genetics", "Extra.gen"},
                                                                      {"C3_Genetics", "Other.gen"}}));
}

} // namespace
} // namespace quorbel
