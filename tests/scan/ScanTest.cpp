/*
 * Builds small fake installations on disk, runs the whole breed scan on them and compares the
 * grid, the warnings and the progress reports with exact expected values. Each test first lays out
 * genomes, art, agents or install records, then scans, because the scan reads what is in the
 * folders at that moment. The tests cover how a genome gets its own slot, when further slots are
 * linked to it, how two games merge into one cell, and how unreadable files turn into warnings
 * while the scan still succeeds.
 */
#include "game/formats/SlotCode.h"
#include "game/model/BreedNames.h"
#include "records/InstallRecord.h"
#include "scan/BreedScanner.h"
#include "scan/ScanWarnings.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include "GridLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::BreedSlotFiles;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One line per filled cell (official cells with nothing found are left out).
std::vector<std::string> describe(const SlotGrid& grid) {
    return test::describeGrid(grid);
}

// GoogleTest builds a new fixture for each test, so the names and the folder start fresh every
// time. The installation is made in the test itself, because its second argument decides whether
// there is a docked C3.
class Scan : public ::testing::Test {
protected:
    BreedNameMap names;

    TempDir dir;
};

// The defaulted comparison covers all three fields, so a report with the right text but the wrong
// step fails the match.
struct Report {
    std::string message;
    int step;
    int total;
    friend bool operator==(const Report&, const Report&) = default;
};

TEST_F(Scan, ReportsEveryPhaseInOrderAndAlwaysSucceeds) {
    FakeInstallation game(dir.path());
    game.addGenome(Game::Ds, "norn.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    std::vector<Report> reports;
    const BreedScanResult result = BreedScanner::scan(
        game.ds(), nullptr,
        [&](const std::string& m, int s, int t) {
            reports.push_back({m, s, t});
        },
        {}, names);
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.error.empty());
    // ElementsAre fixes the number of reports as well as their order, so a phase added, dropped or
    // reported twice fails here. The steps only rise, from 0 to 100.
    EXPECT_THAT(reports,
                ElementsAre(Report{"Scanning game folders...", 0, 100}, Report{"Reading genomes...", 5, 100},
                            Report{"Processing genomes...", 20, 100},
                            Report{"Parsing agent files...", 50, 100},
                            Report{"Processing agent files...", 75, 100},
                            Report{"Finding sprite-only slots...", 90, 100},
                            Report{"Reading install records...", 93, 100}, Report{"Finalizing...", 95, 100},
                            Report{"Complete", 100, 100}));

    // No callback: the same grid, and nothing else changes.
    const BreedScanResult quiet = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    EXPECT_TRUE(quiet.success);
    // This scan runs on the folders the first one has already worked on, so equal grids also show
    // that the first scan left nothing behind that changes the next result.
    EXPECT_EQ(describe(quiet.grid), describe(result.grid));
    EXPECT_EQ(quiet.warnings, result.warnings);

    // Nothing at all, and folders that do not exist: still a successful scan, which names the
    // missing folder once.
    GameDirectories nowhere;
    // Genetics and images share one missing path, and the same object then stands for both games.
    // Four mentions of one folder must still give a single warning, worded for the DS genetics
    // folder.
    nowhere.genetics = dir / "none";
    nowhere.images = dir / "none";
    const BreedScanResult empty = BreedScanner::scan(nowhere, &nowhere, {}, dir / "no backups", names);
    EXPECT_TRUE(empty.success);
    EXPECT_THAT(empty.warnings, ElementsAre(missingFolderWarning("DS", "Genetics", (dir / "none").string())));
    EXPECT_THAT(describe(empty.grid), IsEmpty());
}

TEST_F(Scan, GenomeProblemsBecomeWarningsAndTheScanGoesOn) {
    FakeInstallation game(dir.path());
    const fs::path tiny = game.addFile(Game::Ds, GameFolder::Genetics, "tiny.gen", "dna3");
    // Two genes name slot 255, yet one warning is expected for the file. The legs gene is the only
    // usable reference, so it makes Norn 40 the genome's own slot. The cell still counts three
    // genes, and it shows no genus because the genome has no genus gene.
    game.addGenome(Game::Ds, "reserved.gen",
                   GenomeBuilder()
                       .appearance(BodyRegion::Head, 255, Genus::Norn)
                       .appearance(BodyRegion::Body, 255, Genus::Norn)
                       .appearance(BodyRegion::Legs, 40, Genus::Norn));
    game.addGenome(Game::Ds, "plain.gen", GenomeBuilder().genusGene(Genus::Norn)); // no appearance gene
    const fs::path notGenome = game.addFile(Game::Ds, GameFolder::Genetics, "text.gen", "hello");

    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    // The match ignores order, so the test does not depend on how the folder lists its files.
    // Nothing is expected for plain.gen: a genome without appearance genes gives neither a warning
    // nor a cell.
    EXPECT_THAT(
        result.warnings,
        ::testing::UnorderedElementsAre(
            notGenome.string() + " could not be read as a genome. Its slot was not included in the scan.",
            "Failed to parse genome: " + tiny.string() + " (File too small to be a valid genome)",
            "reserved.gen references reserved slot FF. Creatures reads those references as slot 00. "
            "Reslotting skips them."));
    EXPECT_THAT(describe(result.grid),
                ElementsAre("Norn 28 (40) Third-Party ds=reserved.gen inDs primary genes=3"));
    // The reserved slot must stay out of the referenced set, although two genes name it.
    EXPECT_EQ(result.grid.referenced, (std::set<SlotKey>{{Genus::Norn, 40}}));
}

TEST_F(Scan, GenomeResultsKeepTheListingOrderAcrossBatches) {
    FakeInstallation game(dir.path());
    // The padding shrinks as the index grows: file 0 gets 16 * 20000 = 320000 extra bytes and file
    // 16 gets none.
    for (int i = 0; i < 17; ++i) {
        // Files of different sizes, so the tasks of a batch finish in no particular order; each
        // gives one warning, so the warnings show the order of the results.
        game.addGenome(Game::Ds, "reserved" + std::to_string(i) + ".gen",
                       GenomeBuilder()
                           .appearance(BodyRegion::Head, 255, Genus::Norn)
                           .raw(std::string(static_cast<std::size_t>(16 - i) * 20000, 'x')));
    }
    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    std::vector<std::string> expected;
    // The expected order is taken from the scanner's own listing and not from the numbers in the
    // names, since a directory may list its files in any order.
    for (const fs::path& path : BreedScanner::findGenomeFiles(game.ds().genetics, nullptr)) {
        expected.push_back(path.filename().string() +
                           " references reserved slot FF. Creatures reads those references as slot 00. "
                           "Reslotting skips them.");
    }
    // Without this check, an empty listing and an empty list of warnings would compare as equal.
    ASSERT_EQ(expected.size(), 17u);
    EXPECT_EQ(result.warnings, expected);
}

TEST_F(Scan, GenomesOfOfficialSlotsJoinTheOfficialBreeds) {
    FakeInstallation game(dir.path(), true);
    // The head comes from slot 0, the body and legs from slot 1. Both cells are official, so both
    // show the genome, and neither becomes a primary slot or gets a gene count.
    const auto official = GenomeBuilder()
                              .appearance(BodyRegion::Head, 0, Genus::Norn)
                              .appearance(BodyRegion::Body, 1, Genus::Norn)
                              .appearance(BodyRegion::Legs, 1, Genus::Norn);
    game.addGenome(Game::Ds, "mix.gen", official);
    game.addGenome(Game::C3, "mix.gen", official);
    game.addGno(Game::C3, "mix.gen");
    game.addFile(Game::C3, GameFolder::Images, "a01b.c16", "bengal head"); // official art in C3 only

    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, {}, names);
    EXPECT_THAT(describe(result.grid),
                ElementsAre("Norn A (0) Official 'Bruin' ds=mix.gen c3=mix.gen+mix.gno inDs inC3",
                            "Norn B (1) Official 'Bengal' ds=mix.gen c3=mix.gen+mix.gno inDs inC3 art=1"));
    EXPECT_EQ(result.grid.referenced, (std::set<SlotKey>{{Genus::Norn, 0}, {Genus::Norn, 1}}));

    // A second genome of the same official slots becomes an extra genome, once per game.
    game.addGenome(Game::Ds, "other.gen", official);
    // C3 is left out this time, so only the two DS genomes compete for the cell and exactly one of
    // them is the extra.
    const BreedScanResult again = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    const BreedInfo& bengal = *again.grid.cell(Genus::Norn, 1);
    ASSERT_EQ(bengal.extraGenomes.size(), 1u);
    EXPECT_TRUE(bengal.extraGenomes[0].isDs);
    // Which of the two files comes first is not fixed, so the test asks only that the extra
    // differs from the main genome.
    EXPECT_NE(bengal.extraGenomes[0].fileName, bengal.dsGenome);
    EXPECT_FALSE(bengal.inC3); // no C3 now, and no DS art
    EXPECT_TRUE(bengal.inDs);  // through its genome
}

TEST_F(Scan, OneBreedFromBothGamesWithFurtherGenomesAsExtras) {
    FakeInstallation game(dir.path(), true);
    // Both games get the same two files, and only b.gen has notes. That lets the checks below tell
    // whether the notes stay with their genome, whichever file is taken first.
    for (const Game g : {Game::Ds, Game::C3}) {
        game.addGenome(g, "a.gen", GenomeBuilder::forBreed(Genus::Geat, 60));
        game.addGenome(g, "b.gen", GenomeBuilder::forBreed(Genus::Geat, 60));
        game.addGno(g, "b.gen");
    }
    // The name has to be set before the scan, which takes the map as an argument.
    names.setBreedName(Genus::Geat, 60, "Sky Geat");

    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, {}, names);
    const BreedInfo& breed = *result.grid.cell(Genus::Geat, 60);
    EXPECT_EQ(breed.kind, BreedKind::ThirdParty);
    EXPECT_EQ(breed.name, "Sky Geat");
    EXPECT_TRUE(breed.inDs && breed.inC3 && breed.primary);
    // The first file of each folder is the breed's genome there, the other one an extra genome.
    ASSERT_EQ(breed.extraGenomes.size(), 2u);
    const std::set<std::string> both{"a.gen", "b.gen"};
    // Comparing sets leaves open which file became the main genome, but still proves that the main
    // one and the extra are different files. The DS extra is expected before the C3 one.
    EXPECT_EQ((std::set<std::string>{breed.dsGenome, breed.extraGenomes[0].fileName}), both);
    EXPECT_EQ((std::set<std::string>{breed.c3Genome, breed.extraGenomes[1].fileName}), both);
    EXPECT_TRUE(breed.extraGenomes[0].isDs);
    EXPECT_FALSE(breed.extraGenomes[1].isDs);
    for (const ExtraGenome& extra : breed.extraGenomes) {
        EXPECT_EQ(extra.gnoName, extra.fileName == "b.gen" ? "b.gno" : "");
    }
    EXPECT_EQ(breed.dsGno, breed.dsGenome == "b.gen" ? "b.gno" : "");
    // Four genomes feed this cell, but the count stays at the six genes of one genome; they are
    // not added up.
    EXPECT_EQ(breed.genes.size(), 6u);
    EXPECT_TRUE(breed.hasGenusGene);
    EXPECT_EQ(breed.genusGene, Genus::Geat);
}

TEST_F(Scan, SharedGeneticsFolderIsReadForBothGamesAndSharedAgentFolderOnce) {
    FakeInstallation game(dir.path(), true);
    game.addGenome(Game::Ds, "shared.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    const fs::path agent = game.addFile(Game::Ds, GameFolder::Agents, "broken.agents", "not PRAY");
    // With one folder for both games, the same file must appear as both the DS and the C3 genome
    // of the cell.
    game.dirs(Game::C3).genetics = game.ds().genetics;
    // The same agent folder under another path.
    fs::create_directory_symlink(game.ds().resourceFiles, dir / "agents link");
    // The link gives the folder a second spelling, so comparing path texts would not find the
    // match. The single agent warning expected below shows that the folder was read once.
    game.dirs(Game::C3).resourceFiles = dir / "agents link";

    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, {}, names);
    EXPECT_THAT(describe(result.grid),
                ElementsAre("Norn 28 (40) Third-Party ds=shared.gen c3=shared.gen inDs inC3 "
                            "primary genes=6 genus=Norn"));
    EXPECT_THAT(result.warnings,
                ElementsAre("Could not read agent " + agent.string() +
                            " (invalid agent file). Breeds from this agent may be missing from the scan."));
}

// Describes Norn art of age 0 for one slot. Each letter and sex stands for a sprite and its body
// data, and the grid counts both: "ab" with the default two sexes gives 2 * 2 * 2 = 8, while "a"
// with sex 0 alone gives 2.
BreedSlotFiles art(std::uint8_t slot, std::string letters, std::vector<std::uint8_t> sexes = {0, 1}) {
    BreedSlotFiles files;
    files.genus = 0;
    files.slot = slot;
    files.letters = std::move(letters);
    files.ages = {0};
    files.sexes = std::move(sexes);
    return files;
}

// Three of the four appearance genes name slot 40, so without an install record 40 is the genome's
// own slot and 41 a secondary one. The own slot counts all four, a secondary slot only those that
// name it: one for 41 here. The genus gene is not part of the count.
GenomeBuilder spreadGenome() {
    // Head, legs and arms from Norn 40, the body from Norn 41.
    return GenomeBuilder()
        .genusGene(Genus::Norn)
        .appearance(BodyRegion::Head, 40, Genus::Norn)
        .appearance(BodyRegion::Legs, 40, Genus::Norn)
        .appearance(BodyRegion::Arms, 40, Genus::Norn)
        .appearance(BodyRegion::Body, 41, Genus::Norn);
}

TEST_F(Scan, SlotsOfOneBreedAreLinkedToItsOwnSlot) {
    FakeInstallation game(dir.path());
    game.addGenome(Game::Ds, "spread.gen", spreadGenome());
    // Both slots have art for what the genome takes from them; 40 has more genes.
    game.addBreedArt(Game::Ds, art(40, "a", {0}));
    game.addBreedArt(Game::Ds, art(41, "b", {0}));

    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    // The secondary slot has no genome file of its own in the line. It takes the genome's file
    // name as its name, and the link is shown from both sides.
    EXPECT_THAT(describe(result.grid),
                ElementsAre("Norn 28 (40) Third-Party ds=spread.gen inDs primary genes=4 genus=Norn art=2 "
                            "link=Norn 29 (41)",
                            "Norn 29 (41) Third-Party 'spread.gen' genes=1 art=2 link=Norn 28 (40)"));
}

// Here body.gen makes 41 its own slot, so the claim of spread.gen on it is dropped: no link on
// either side, and the gene count of 41 is the six of body.gen. There is no art, as a cell with a
// genome stays in the grid without it.
TEST_F(Scan, AnotherGenomesOwnSlotIsNeverASecondarySlot) {
    FakeInstallation game(dir.path());
    game.addGenome(Game::Ds, "spread.gen", spreadGenome());
    game.addGenome(Game::Ds, "body.gen", GenomeBuilder::forBreed(Genus::Norn, 41));

    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    EXPECT_THAT(describe(result.grid),
                ElementsAre("Norn 28 (40) Third-Party ds=spread.gen inDs primary genes=4 genus=Norn",
                            "Norn 29 (41) Third-Party ds=body.gen inDs primary genes=6 genus=Norn"));
}

TEST_F(Scan, SlotsInstalledFromDifferentPackagesAreNotLinked) {
    FakeInstallation game(dir.path());
    game.addGenome(Game::Ds, "spread.gen", spreadGenome());
    // Writes a record that makes the slot its own primary and lists no files, so only the source
    // can influence the scan. A failed ASSERT in here leaves just the lambda and not the test.
    auto writeRecord = [&](std::uint8_t slot, const std::string& source) {
        InstallRecord record;
        record.source = source;
        record.hasPrimary = true;
        record.primaryGenus = Genus::Norn;
        record.primarySlot = slot;
        record.slots.insert({Genus::Norn, slot});
        ASSERT_TRUE(writeInstallRecord(record, game.backupDir(), Genus::Norn, slot));
    };
    writeRecord(40, "first.agents");
    writeRecord(41, "second.agents");
    // Art keeps the slots (a slot with nothing at all leaves the grid); 40 has more genes.
    game.addBreedArt(Game::Ds, art(40, "a", {0}));
    game.addBreedArt(Game::Ds, art(41, "b", {0}));

    // The backup folder must be the one the records were written to. Unlike in the linked case,
    // slot 41 gets no name from the genome.
    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, game.backupDir(), names);
    EXPECT_THAT(describe(result.grid),
                ElementsAre("Norn 28 (40) Third-Party ds=spread.gen inDs primary genes=4 genus=Norn art=2",
                            "Norn 29 (41) Third-Party genes=1 art=2"));

    // With one source the two slots are one breed again.
    writeRecord(41, "first.agents");
    // Only the source of slot 41 has changed since the last scan, so the link that appears now
    // comes from the matching sources.
    const BreedScanResult linked = BreedScanner::scan(game.ds(), nullptr, {}, game.backupDir(), names);
    EXPECT_EQ(linked.grid.cell(Genus::Norn, 41)->links.size(), 1u);
}

TEST_F(Scan, InstallRecordNamesTheOwnSlotOfAGenome) {
    FakeInstallation game(dir.path());
    // By its genes the genome belongs to Norn 40; its install record says Norn 41.
    game.addGenome(Game::Ds, "spread.gen", spreadGenome());
    // The record ties the genome to slot 41 through its file entry. The entry says "Spread.gen"
    // while the file is "spread.gen", so the match must ignore case.
    InstallRecord record;
    record.source = "spread.agents";
    record.hasPrimary = true;
    record.primaryGenus = Genus::Norn;
    record.primarySlot = 41;
    InstallRecordEntry entry;
    entry.category = "Genetics";
    entry.name = "Spread.gen";
    record.files.push_back(entry);
    ASSERT_TRUE(writeInstallRecord(record, game.backupDir(), Genus::Norn, 41));
    // Art keeps the secondary slot in the grid; the record still decides the owner.
    game.addBreedArt(Game::Ds, art(40, "a", {0}));

    // The roles are swapped compared with the genes alone: 41 is the primary slot with all four
    // genes, and 40 keeps just the three that name it. Slot 41 needs no art, because the genome
    // file itself holds it in the grid.
    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, game.backupDir(), names);
    EXPECT_THAT(
        describe(result.grid),
        ElementsAre(
            "Norn 28 (40) Third-Party 'spread.gen' genes=3 art=2 link=Norn 29 (41)",
            "Norn 29 (41) Third-Party ds=spread.gen inDs primary genes=4 genus=Norn link=Norn 28 (40)"));
}

// A small installation: an official breed with a genome and art, two third-party breeds in DS
// (one with an upper-case sprite name), a Grendel genome without art and a genome that is cut short;
// the docked C3 adds a copy of one DS genome, a breed of its own and official art.
void fillFixture(const FakeInstallation& game) {
    game.addGenome(Game::Ds, "norn.fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    game.addGno(Game::Ds, "norn.fancy.gen");
    game.addBreedArt(Game::Ds, art(40, "ab"));
    game.addGenome(Game::Ds, "norn.g.gen", GenomeBuilder::forBreed(Genus::Norn, 6));
    game.addFile(Game::Ds, GameFolder::Images, "a00G.c16", "g head");
    game.addGenome(Game::Ds, "grendel.gen", GenomeBuilder::forBreed(Genus::Grendel, 30));
    game.addGenome(Game::Ds, "bengal.gen", GenomeBuilder().appearance(BodyRegion::Head, 1, Genus::Norn));
    game.addFile(Game::Ds, GameFolder::Images, "a01b.c16", "bengal head");
    game.addFile(Game::Ds, GameFolder::Genetics, "broken.gen", "dna3");
    // The same fixture serves both tests below. Without a docked C3 there are no C3 folders to
    // fill, so this part is skipped.
    if (game.hasC3()) {
        game.addGenome(Game::C3, "norn.fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
        game.addGenome(Game::C3, "ettin.gen", GenomeBuilder::forBreed(Genus::Ettin, 50));
        game.addFile(Game::C3, GameFolder::Images, "b01b.c16", "bengal body");
    }
}

TEST_F(Scan, FixtureInstallationOfDsAlone) {
    FakeInstallation game(dir.path());
    fillFixture(game);
    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, game.backupDir(), names);
    EXPECT_THAT(
        describe(result.grid),
        ElementsAre(
            "Norn B (1) Official 'Bengal' ds=bengal.gen inDs art=1",
            "Norn G (6) Third-Party ds=norn.g.gen inDs primary genes=6 genus=Norn art=1",
            "Norn 28 (40) Third-Party ds=norn.fancy.gen+norn.fancy.gno inDs primary genes=6 genus=Norn "
            "art=8",
            "Grendel 1E (30) Third-Party ds=grendel.gen inDs primary genes=6 genus=Grendel"));
    EXPECT_THAT(result.warnings,
                ElementsAre("Failed to parse genome: " + (game.ds().genetics / "broken.gen").string() +
                            " (File too small to be a valid genome)"));
    // Official slots count as referenced too. The genome that is cut short adds nothing to the
    // set.
    EXPECT_EQ(
        result.grid.referenced,
        (std::set<SlotKey>{{Genus::Norn, 1}, {Genus::Norn, 6}, {Genus::Norn, 40}, {Genus::Grendel, 30}}));
    // The scan itself renames the sprite to its lower-case slot letter. The second check needs a
    // file system that tells upper from lower case.
    EXPECT_TRUE(fs::exists(game.ds().images / "a00g.c16"));
    EXPECT_FALSE(fs::exists(game.ds().images / "a00G.c16"));
}

TEST_F(Scan, FixtureInstallationOfDsWithDockedC3) {
    FakeInstallation game(dir.path(), true);
    fillFixture(game);
    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, game.backupDir(), names);
    // The Bengal cell is in C3 through its art alone, as no C3 genome names it; one head sprite
    // from DS and one body sprite from C3 make art=2. The copied genome of Norn 40 adds its C3
    // file name to the existing cell, not an extra genome.
    EXPECT_THAT(
        describe(result.grid),
        ElementsAre("Norn B (1) Official 'Bengal' ds=bengal.gen inDs inC3 art=2",
                    "Norn G (6) Third-Party ds=norn.g.gen inDs primary genes=6 genus=Norn art=1",
                    "Norn 28 (40) Third-Party ds=norn.fancy.gen+norn.fancy.gno c3=norn.fancy.gen inDs inC3 "
                    "primary genes=6 genus=Norn art=8",
                    "Grendel 1E (30) Third-Party ds=grendel.gen inDs primary genes=6 genus=Grendel",
                    "Ettin 32 (50) Third-Party c3=ettin.gen inC3 primary genes=6 genus=Ettin"));
    EXPECT_EQ(result.warnings.size(), 1u);
    // Four slots come from DS and Ettin 50 from C3. Norn 40 is named in both games but counts
    // once, because the slots form a set.
    EXPECT_EQ(result.grid.referenced.size(), 5u);
}

} // namespace
} // namespace quorbel
