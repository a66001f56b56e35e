/*
 * Runs whole breed scans over a made-up installation and checks what agent files add to the
 * result: breeds in the slot grid, their names, warnings and progress reports. Each test puts its
 * agents, genomes and art on disk first, since the scan reads the folders when called. The name
 * map goes into the scan and can come back changed, so tests look at both the map and the grid. In
 * these agents a0428.c16 stands for Norn slot 40 and a0429.c16 for 41.
 */
#include "game/model/BreedNames.h"
#include "scan/BreedScanner.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include "EggAgents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::eggAgent;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using ::testing::ElementsAre;

class AgentPhase : public ::testing::Test {
protected:
    // Both input and output of a scan: names set beforehand are respected, and new ones may be
    // added. The framework builds a new fixture per test, so nothing carries over.
    BreedNameMap names;

    // The reference points into the result, which must outlive it. An empty slot is reported as a
    // failure and yields a blank breed, so the caller's later checks run without reading an empty
    // cell. Where a slot should be empty, ask the grid itself.
    const BreedInfo& breed(const BreedScanResult& result, std::uint8_t slot, Genus genus = Genus::Norn) {
        const SlotGrid::Cell& cell = result.grid.cell(genus, slot);
        EXPECT_TRUE(cell.has_value()) << "no breed in slot " << int(slot);
        static const BreedInfo none;
        return cell ? *cell : none;
    }

    test::TempDir dir;
};

TEST_F(AgentPhase, ReportsOncePerBatchOfEight) {
    FakeInstallation game(dir.path());
    // Nine files make one full batch of eight and one batch of a single file.
    for (int i = 0; i < 9; ++i) {
        game.addFile(Game::Ds, GameFolder::Agents, "egg" + std::to_string(i) + ".agents",
                     eggAgent("Egg", "", {"a0428.c16"}));
    }
    std::vector<std::pair<std::string, int>> reports;
    BreedScanner::scan(
        game.ds(), nullptr, [&](const std::string& m, int s, int) { reports.emplace_back(m, s); }, {}, names);
    std::vector<std::pair<std::string, int>> agentReports;
    for (const auto& report : reports) {
        // Other parts of the scan report through the same callback, so their messages are left
        // out.
        if (report.first.find("agent files") != std::string::npos) {
            agentReports.push_back(report);
        }
    }
    // The steps fit 50 + 25 * done / 9 in whole numbers: 50 at the start, 72 after eight files and
    // 75 after nine.
    EXPECT_THAT(agentReports, ElementsAre(std::pair{std::string("Parsing agent files..."), 50},
                                          std::pair{std::string("Parsing agent files..."), 72},
                                          std::pair{std::string("Parsing agent files..."), 75},
                                          std::pair{std::string("Processing agent files..."), 75}));
}

TEST_F(AgentPhase, EggNamesBecomeNamesOfSlotsThatHaveNone) {
    FakeInstallation game(dir.path(), true);
    names.setBreedName(Genus::Norn, 41, "Custom");
    // The same file name in both agent folders; DS files come first.
    game.addFile(Game::Ds, GameFolder::Agents, "egg.agents", eggAgent("First", "", {"a0428.c16"}));
    game.addFile(Game::C3, GameFolder::Agents, "egg.agents", eggAgent("Second", "", {"a0428.c16"}));
    game.addFile(Game::Ds, GameFolder::Agents, "named.agents", eggAgent("Ignored", "", {"a0429.c16"}));
    // The sole art on disk is in the C3 folder. That is why slot 40 counts as present in C3 but
    // not in DS, even though a DS agent names it.
    game.addBreedArt(Game::C3, test::slotArt(0, 40, "a"));

    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, {}, names);
    const BreedInfo& first = breed(result, 40);
    EXPECT_EQ(first.kind, BreedKind::ThirdParty);
    EXPECT_EQ(first.name, "First");
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "First");
    // Equal file names do not merge the two agents: both are listed, told apart by the DS flag,
    // and the first one gives the breed its name.
    EXPECT_THAT(first.agents, ElementsAre(BreedAgent{"egg.agents", "First", true, true},
                                          BreedAgent{"egg.agents", "Second", false, true}));
    EXPECT_FALSE(first.inDs);
    EXPECT_TRUE(first.inC3);
    EXPECT_EQ(first.files.sprites.count(), 1u);

    const BreedInfo& named = breed(result, 41);
    EXPECT_EQ(named.name, "Custom");
    EXPECT_EQ(names.breedName(Genus::Norn, 41), "Custom");
    EXPECT_THAT(named.agents, ElementsAre(BreedAgent{"named.agents", "Ignored", true, true}));
}

TEST_F(AgentPhase, CarriedGenomesMakeBreedsWithTheirGenesAndGenus) {
    FakeInstallation game(dir.path());
    // Six genes belong to Norn 40 and one extra head gene to Ettin 50. The six expected below show
    // that the borrowed gene is not counted for the Norn breed.
    const GenomeBuilder genome =
        GenomeBuilder::forBreed(Genus::Norn, 40).appearance(BodyRegion::Head, 50, Genus::Ettin);
    game.addFile(Game::Ds, GameFolder::Agents, "new.agents",
                 test::PrayBuilder()
                     .compressed("EGGS", "Newcomer", test::eggTags("new"))
                     .compressed("FILE", "new.gen", genome.bytes())
                     .compressed("FILE", "a0428.c16", test::bytesOf("head"))
                     .bytes());
    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    const BreedInfo& own = breed(result, 40);
    EXPECT_EQ(own.name, "Newcomer");
    EXPECT_EQ(own.genes.size(), 6u);
    EXPECT_TRUE(own.hasGenusGene);
    EXPECT_EQ(own.genusGene, Genus::Norn);
    EXPECT_FALSE(own.inDs); // the carried art is not on disk
    // The borrowed Ettin slot has no files and no primary egg: the scan drops it again.
    EXPECT_FALSE(result.grid.cell(Genus::Ettin, 50).has_value());
    // The list of referenced slots keeps Ettin 50 even though its cell is gone.
    EXPECT_EQ(result.grid.referenced, (std::set<SlotKey>{{Genus::Norn, 40}, {Genus::Ettin, 50}}));
    EXPECT_TRUE(result.warnings.empty());
}

TEST_F(AgentPhase, BadAndCutShortAgentsBecomeWarnings) {
    FakeInstallation game(dir.path());
    // The three bytes after the header match its first size but can't be unpacked into ten.
    const fs::path broken =
        game.addFile(Game::Ds, GameFolder::Agents, "broken.agents",
                     test::PrayBuilder().header("EGGS", "Egg", 3, 10, 1).append("bad").bytes());
    game.addFile(Game::Ds, GameFolder::Agents, "cut.agents",
                 test::PrayBuilder(eggAgent("Cut", "", {"a0428.c16"}))
                     .plain("FILE", "x.gen", test::Bytes(100, 1))
                     .cutBy(10));
    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    EXPECT_THAT(
        result.warnings,
        ::testing::UnorderedElementsAre(
            "Failed to parse agent: " + broken.string() + " (Failed to decompress block: Egg)",
            "cut.agents is incomplete (The archive ends before 'x.gen' is complete). Some breed slots may "
            "be missing from the scan."));
    // The egg block stands before the cut, so its name still reaches the slot, and the broken
    // agent beside it does not stop the scan.
    EXPECT_EQ(breed(result, 40).name, "Cut");
}

TEST_F(AgentPhase, SecondarySlotsTakeTheOwnersDisplayName) {
    FakeInstallation game(dir.path());
    // Four genes for slot 40 against one for 41 make 40 the owner and 41 a secondary slot.
    GenomeBuilder spread;
    for (BodyRegion region : {BodyRegion::Body, BodyRegion::Legs, BodyRegion::Arms, BodyRegion::Tail}) {
        spread.appearance(region, 40, Genus::Norn);
    }
    spread.appearance(BodyRegion::Head, 41, Genus::Norn);
    game.addGenome(Game::Ds, "spread.gen", spread);
    game.addBreedArt(Game::Ds, test::slotArt(0, 40, "b"));
    game.addBreedArt(Game::Ds, test::slotArt(0, 41, "a"));
    // A non-primary egg entry for the owner: its display name comes from the agent alone.
    game.addFile(Game::Ds, GameFolder::Agents, "spread.agents",
                 eggAgent("Spready", "", {"a0428.c16", "a0429.c16"}));

    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    const BreedInfo& own = breed(result, 40);
    // The egg names two slots and no genome, so it is primary for neither and sets no breed name;
    // the name shown is taken from the agent entry instead.
    EXPECT_TRUE(own.name.empty());
    EXPECT_EQ(own.displayName(), "Spready");
    EXPECT_EQ(breed(result, 41).name, "Spready");
    // The borrowed name lives in this scan's result and is not stored in the map, unlike a name
    // from a primary egg.
    EXPECT_TRUE(names.breedName(Genus::Norn, 41).empty());
}

} // namespace
} // namespace quorbel
