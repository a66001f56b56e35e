/*
 * Checks the rescan of a single slot, which updates an existing breed record in place and returns
 * whether it added anything. Each test starts from a record that knows just an agent, puts
 * genomes, art, overlays or install records on disk, and calls the rescan. Ownership of a genome
 * is settled by install record, standing art or gene counts, and the tests pin which of these
 * wins. Passing a null C3 or an empty backup folder leaves that source out.
 */
#include "scan/BreedScanner.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include "EggAgents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::slotArt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// GoogleTest creates a new fixture object for every test, so each one works in its own temporary
// folder and no game file carries over.
class SlotRescan : public ::testing::Test {
protected:
    // A record as the main window has it for a breed known only through its agent.
    static BreedInfo agentOnly(std::uint8_t slot) {
        // Genomes, files and game flags stay at their defaults, so whatever a test finds in them
        // afterwards was put there by the rescan.
        BreedInfo breed;
        breed.slot = slot;
        breed.kind = BreedKind::ThirdParty;
        breed.name = "Agent breed";
        breed.agents.push_back({"egg.agents", "Egg", true, true});
        return breed;
    }

    test::TempDir dir;
};

TEST_F(SlotRescan, AddsOwnedGenomesAndArtOnceAndNothingOnASecondCall) {
    FakeInstallation game(dir.path(), true);
    game.addGenome(Game::Ds, "own.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    game.addGno(Game::Ds, "own.gen");
    game.addGenome(Game::C3, "c3.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    game.addGenome(Game::Ds, "official.gen", GenomeBuilder::forBreed(Genus::Norn, 1));
    // Two regions here with art, four in slot 41 without: art standing comes first.
    GenomeBuilder borrowed;
    // By gene count alone slot 41 would win, 4 to 2. Slot 40 gets the genome because it is the one
    // with art in this installation.
    borrowed.appearance(BodyRegion::Head, 40, Genus::Norn).appearance(BodyRegion::Body, 40, Genus::Norn);
    for (BodyRegion region : {BodyRegion::Legs, BodyRegion::Arms, BodyRegion::Tail, BodyRegion::Hair}) {
        borrowed.appearance(region, 41, Genus::Norn);
    }
    game.addGenome(Game::Ds, "borrowed.gen", borrowed);
    // Parts a and b in DS plus part c in C3 make the 3 sprites and 3 attachments expected below.
    game.addBreedArt(Game::Ds, slotArt(0, 40, "ab"));
    game.addBreedArt(Game::C3, slotArt(4, 40, "c")); // female
    // Slot 40 is written as hex 28 in file names, so a0428 reads as part a, digits 0 and 4, slot
    // 28.
    game.addFile(Game::Ds, GameFolder::Images, "over_a0428.c16", "overlay in Images");
    game.addFile(Game::Ds, GameFolder::OverlayData, "over_b0428.C16", "overlay");

    BreedInfo breed = agentOnly(40);
    ASSERT_TRUE(BreedScanner::rescanSlotFiles(Genus::Norn, 40, game.ds(), game.c3(), breed, {}));
    // Either DS genome may become the main one, and the other then becomes the extra, so the names
    // are compared without order. The check for an empty list avoids reading element 0 of nothing.
    const std::vector<std::string> genomes{breed.dsGenome,
                                           breed.extraGenomes.empty() ? "" : breed.extraGenomes[0].fileName};
    EXPECT_THAT(genomes, UnorderedElementsAre("own.gen", "borrowed.gen"));
    ASSERT_EQ(breed.extraGenomes.size(), 1u);
    EXPECT_TRUE(breed.extraGenomes[0].isDs);
    // The .gno file belongs to own.gen, so this field is filled only if that genome became the
    // main one.
    EXPECT_EQ(breed.dsGno, breed.dsGenome == "own.gen" ? "own.gno" : "");
    EXPECT_EQ(breed.c3Genome, "c3.gen");
    EXPECT_TRUE(breed.inDs && breed.inC3);
    // own.gen has 6 genes for slot 40 and borrowed.gen has 2. Genes of the extra genome and of
    // c3.gen are not added to them.
    EXPECT_EQ(breed.genes.size(), breed.dsGenome == "own.gen" ? 6u : 2u); // the DS genome's genes only
    EXPECT_EQ(breed.files.sprites.count(), 3u);
    EXPECT_EQ(breed.files.attachments.count(), 3u);
    EXPECT_THAT(breed.files.overlays, UnorderedElementsAre("over_a0428.c16", "over_b0428.C16"));
    EXPECT_EQ(breed.name, "Agent breed");
    EXPECT_EQ(breed.agents.size(), 1u);

    // The snapshot shows that a second call over the same files returns false and adds no
    // duplicates.
    const BreedInfo before = breed;
    EXPECT_FALSE(BreedScanner::rescanSlotFiles(Genus::Norn, 40, game.ds(), game.c3(), breed, {}));
    EXPECT_EQ(breed.dsGenome, before.dsGenome);
    EXPECT_EQ(breed.extraGenomes, before.extraGenomes);
    EXPECT_EQ(breed.genes, before.genes);
    EXPECT_EQ(breed.files, before.files);

    // Slot 41 owns none of them; an official slot never takes a genome.
    BreedInfo other = agentOnly(41);
    // borrowed.gen names slot 41 four times, yet it went to slot 40, so there is nothing to add
    // here.
    EXPECT_FALSE(BreedScanner::rescanSlotFiles(Genus::Norn, 41, game.ds(), game.c3(), other, {}));
    BreedInfo official = agentOnly(1);
    BreedScanner::rescanSlotFiles(Genus::Norn, 1, game.ds(), game.c3(), official, {});
    EXPECT_TRUE(official.dsGenome.empty());
}

TEST_F(SlotRescan, KeepsTheGenomeItHasAndAddsAnotherOneAsExtra) {
    FakeInstallation game(dir.path());
    game.addGenome(Game::Ds, "own.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    BreedInfo breed = agentOnly(40);
    // No file of this name is put on disk. The rescan must still keep the entry and not replace it
    // with own.gen.
    breed.dsGenome = "kept.gen";
    EXPECT_TRUE(BreedScanner::rescanSlotFiles(Genus::Norn, 40, game.ds(), nullptr, breed, {}));
    EXPECT_EQ(breed.dsGenome, "kept.gen");
    // The middle field is empty because own.gen has no .gno file here, and true marks it as a DS
    // genome.
    EXPECT_THAT(breed.extraGenomes, ElementsAre(ExtraGenome{"own.gen", "", true}));
    // An extra genome does not supply genes, so the list stays empty although own.gen has some.
    EXPECT_THAT(breed.genes, IsEmpty());
}

TEST_F(SlotRescan, StockOverlaysOfOverlayDataOnlyWhenARecordListsThem) {
    FakeInstallation game(dir.path());
    game.addFile(Game::Ds, GameFolder::OverlayData, "over_a00a.c16", "stock");
    game.addFile(Game::Ds, GameFolder::OverlayData, "over_b00a.c16", "stock");
    game.addFile(Game::Ds, GameFolder::Images, "over_c00a.c16", "stock, in Images");

    BreedInfo withoutRecords = agentOnly(0);
    // The backup folder is passed but no record has been written yet, so the Images overlay is the
    // one that counts.
    EXPECT_TRUE(
        BreedScanner::rescanSlotFiles(Genus::Norn, 0, game.ds(), nullptr, withoutRecords, game.backupDir()));
    EXPECT_THAT(withoutRecords.files.overlays, ElementsAre("over_c00a.c16"));

    // The record belongs to slot 40 but lists an overlay of slot 0. Its upper-case spelling still
    // matches the file, and the result carries the name as it is on disk. over_b00a.c16 is not
    // listed and stays out.
    test::writeRecord(game.backupDir(), Genus::Norn, 40, "stock.zip", {{Genus::Norn, 40}},
                      {{"Overlay Data", "OVER_A00A.c16", "", false, "", "", ""}});
    BreedInfo listed = agentOnly(0);
    EXPECT_TRUE(BreedScanner::rescanSlotFiles(Genus::Norn, 0, game.ds(), nullptr, listed, game.backupDir()));
    EXPECT_THAT(listed.files.overlays, ElementsAre("over_c00a.c16", "over_a00a.c16"));

    // The record still exists, but with an empty backup folder it is not read, so the result falls
    // back to the first one.
    BreedInfo noBackup = agentOnly(0);
    BreedScanner::rescanSlotFiles(Genus::Norn, 0, game.ds(), nullptr, noBackup, {});
    EXPECT_THAT(noBackup.files.overlays, ElementsAre("over_c00a.c16"));
}

TEST_F(SlotRescan, InstallRecordDecidesTheOwner) {
    FakeInstallation game(dir.path());
    // By genes slot 40 owns it; the record of slot 41 names it as its genome.
    GenomeBuilder genome = GenomeBuilder::forBreed(Genus::Norn, 40);
    // The genome now has 6 genes for slot 40 and 1 for slot 41.
    genome.appearance(BodyRegion::Head, 41, Genus::Norn);
    game.addGenome(Game::Ds, "moved.gen", genome);
    test::writeRecord(game.backupDir(), Genus::Norn, 41, "moved.zip", {{Genus::Norn, 41}},
                      {{"Genetics", "moved.gen", "", false, "", "", ""}});
    BreedInfo breed = agentOnly(41);
    EXPECT_TRUE(BreedScanner::rescanSlotFiles(Genus::Norn, 41, game.ds(), nullptr, breed, game.backupDir()));
    EXPECT_EQ(breed.dsGenome, "moved.gen");
    // The record hands over the whole file, but just the single head gene for slot 41 counts as a
    // gene of this breed.
    EXPECT_EQ(breed.genes.size(), 1u);
    BreedInfo byGenes = agentOnly(41);
    // Same files without the backup folder: genes decide, slot 40 wins, and slot 41 gets nothing.
    EXPECT_FALSE(BreedScanner::rescanSlotFiles(Genus::Norn, 41, game.ds(), nullptr, byGenes, {}));
}

} // namespace
} // namespace quorbel
