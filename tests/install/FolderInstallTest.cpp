// Installing a breed from a folder of loose files and agent files, honouring the chosen variants.

#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "install/BreedInstaller.h"
#include "install/Staging.h"
#include "records/InstallRecord.h"
#include "scan/Leftovers.h"
#include "support/FakeInstallation.h"
#include "support/FaultLoop.h"
#include "support/Fifo.h"
#include "support/GenomeBuilder.h"
#include "support/InstallSetup.h"
#include "support/KillTest.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;
using Names = std::vector<std::string>;

using test::isWorkingName;
using test::Snapshot;
using test::snapshotOf;

// The three versions of the genome tell themselves apart by their number of genes.
GenomeBuilder blueGenome() {
    return GenomeBuilder::forBreed(Genus::Norn, 10).appearance(BodyRegion::Tail, 10, Genus::Norn);
}
GenomeBuilder redGenome() {
    return GenomeBuilder::forBreed(Genus::Norn, 10);
}
GenomeBuilder agentGenome() {
    return GenomeBuilder::forBreed(Genus::Norn, 10)
        .appearance(BodyRegion::Tail, 10, Genus::Norn)
        .appearance(BodyRegion::Hair, 10, Genus::Norn);
}
std::size_t genesIn(const fs::path& genome) {
    return readGenomeFile(genome).genes.size();
}

PrayBuilder eggAgent(const std::string& egg = "Bengal egg") {
    PrayBuilder agent;
    agent.plain("EGGS", egg, test::TagBuilder().string("Genetics File", "bengal").bytes());
    agent.plain("FILE", "bengal.gen", agentGenome().bytes());
    agent.plain("FILE", "c04k.c16", "legs from the agent");
    return agent;
}

struct FolderFixture : ::testing::Test, test::InstallSetup {
    fs::path source = dir / "downloads" / "Bengal";
    std::vector<VariantGroup> groups;
    std::vector<int> steps;

    // Two colourings of the genome, shared art and genome notes, and the egg agent, whose own
    // copy of the genome is a third version.
    void writeBreed() {
        write("blue/bengal.gen", blueGenome().bytes());
        write("red/bengal.gen", redGenome().bytes());
        write("bengal.gno", "notes");
        write("a04k.c16", "head");
        write("a04k.att", "head points");
        write("b04k.c16", "body");
        write("Bengal.agents", eggAgent().bytes());
    }
    void write(const std::string& relative, const Bytes& bytes) {
        dir.write(fs::path("downloads/Bengal") / relative, bytes);
    }
    void write(const std::string& relative, std::string_view text) { write(relative, test::bytesOf(text)); }

    InstallResult install(bool creatures = false) {
        steps.clear();
        InstallRequest asked = request(source);
        asked.progress = [this](const std::string&, int step, int total) {
            EXPECT_EQ(total, 3);
            steps.push_back(step);
        };
        asked.options = {.includeCreatures = creatures, .variantGroups = groups};
        return BreedInstaller::installFromDirectory(asked);
    }
    fs::path folder(GameFolder kind) const { return game.folder(Game::Ds, kind); }
    // Both games' folders; the record folder's probe may leave "Backups/manifests" behind.
    Snapshot games() const {
        Snapshot shot = snapshotOf(game.installFolder(Game::Ds).parent_path());
        std::erase_if(shot, [](const auto& e) { return e.first.starts_with("Backups/"); });
        return shot;
    }
};

TEST_F(FolderFixture, OnlyTheChosenCopyIsWrittenAndTheEggCarriesIt) {
    writeBreed();
    groups = findVariantGroups(source);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].alternatives.size(), 3u);
    EXPECT_EQ(groups[0].selected, 0u) << "by default the version inside the egg agent";
    groups[0].selected = 1; // blue
    ASSERT_EQ(groups[0].alternatives[1].locations, std::vector<fs::path>{"blue"});

    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(result.installedFiles, (std::vector<NamedFile>{{"a0428.att", "Body Data"},
                                                             {"a0428.c16", "Images"},
                                                             {"b0428.c16", "Images"},
                                                             {"bengal.gno", "Genetics"},
                                                             {"bengal.gen", "Genetics"},
                                                             {"c0428.c16", "Images"},
                                                             {"Bengal.agents", "My Agents"}}));
    EXPECT_EQ(result.filesInstalled, 6u) << "the egg agent itself is not counted";
    EXPECT_EQ(result.genomesInstalled, 1u);
    EXPECT_EQ(genesIn(folder(GameFolder::Genetics) / "bengal.gen"), 7u) << "the blue genome";

    // The egg hatches the blue genome too, moved to the new slot.
    const PrayFile egg = readPrayFile(folder(GameFolder::Agents) / "Bengal.agents");
    ASSERT_TRUE(egg.ok);
    const PrayBlock* genome = nullptr;
    for (const PrayBlock& block : egg.blocks)
        genome = block.name() == "bengal.gen" ? &block : genome;
    ASSERT_NE(genome, nullptr);
    const GenomeInfo packed = parseGenome(genome->data);
    EXPECT_EQ(packed.genes.size(), 7u);
    EXPECT_EQ(packed.genes.front().slot, 40);

    // The notes sort before the blue folder's genome, so they are written but not attached.
    const BreedInfo& cell = *grid.cell(Genus::Norn, 40);
    EXPECT_EQ(cell.dsGenome, "bengal.gen");
    EXPECT_EQ(cell.dsGno, "");
    EXPECT_EQ(cell.name, "Bengal egg");
    EXPECT_EQ(cell.agents, (std::vector<BreedAgent>{{"Bengal.agents", "Bengal egg", true, true}}));
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "Bengal egg");
    const InstallRecord record = readInstallRecord(policy, Genus::Norn, 40);
    ASSERT_TRUE(record.loaded);
    EXPECT_EQ(record.files.size(), 7u);
}

TEST_F(FolderFixture, TheAgentsOwnCopyIsTheDefault) {
    writeBreed();
    const InstallResult result = install(); // no groups given: found here
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(genesIn(folder(GameFolder::Genetics) / "bengal.gen"), 8u);
    EXPECT_FALSE(
        fs::exists(folder(GameFolder::Genetics) / ("bengal.gen" + std::string(platform::kPartSuffix))));
}

TEST_F(FolderFixture, AnUnreadableChosenCopyLeavesTheAgentsOwn) {
    writeBreed();
    groups = findVariantGroups(source);
    groups[0].selected = 2; // red
    fs::remove(source / "red/bengal.gen");
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(
        result.warnings,
        Names{"Could not read the selected version of bengal.gen. Using the copy bundled with the agent."});
    EXPECT_FALSE(fs::exists(folder(GameFolder::Genetics) / "bengal.gen"))
        << "no chosen copy was there to install";
}

TEST_F(FolderFixture, FilesWithoutADestinationAreReported) {
    write("bengal.gen", redGenome().bytes());
    write("a04k.c16", "head");
    write("a05m.c16", "a slot no mapping names");
    write("a04ff.c16", "the reserved slot");
    write("readme.txt", "text");
    write("Sam.creature", eggAgent().bytes());
    write("sub/bengal.gno", "notes after their genome");
    // A file the install replaces, under the spelling it has in the game.
    game.addFile(Game::Ds, GameFolder::Images, "A0428.C16", "older head");
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.unmappedFiles, Names{"a05m.c16"});
    EXPECT_EQ(result.installedFiles,
              (std::vector<NamedFile>{
                  {"A0428.C16", "Images"}, {"bengal.gen", "Genetics"}, {"bengal.gno", "Genetics"}}));
    EXPECT_EQ(test::readText(folder(GameFolder::Images) / "A0428.C16"), "head");
    EXPECT_EQ(grid.cell(Genus::Norn, 40)->dsGno, "bengal.gno");
    EXPECT_FALSE(fs::exists(folder(GameFolder::Exports) / "Sam.creature"));
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_EQ(result.warnings[0], "1 file uses reserved slot FF and was skipped:\n    a04ff.c16");
    EXPECT_EQ(result.warnings[1],
              "1 package file was skipped. Check the package instructions for manual setup.\n    readme.txt");
}

TEST_F(FolderFixture, AGenomeNameTakenByAnotherBreedIsInstalledUnderANewNameWithItsNotes) {
    game.addGenome(Game::Ds, "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 60));
    write("bengal.gen", redGenome().bytes());
    write("bengal.gno", "notes");
    write("a04k.c16", "head");
    write("Bengal.agents", eggAgent().bytes());
    groups = findVariantGroups(source);
    ASSERT_EQ(groups.size(), 1u);
    groups[0].selected = 0; // the loose genome in the root
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    ASSERT_EQ(result.genomeRenames.size(), 2u);
    const std::string newName = result.genomeRenames[0].second;
    const std::string newNotes = result.genomeRenames[1].second;
    EXPECT_EQ(fs::path(newNotes).stem(), fs::path(newName).stem());
    EXPECT_EQ(readGenomeFile(folder(GameFolder::Genetics) / "bengal.gen").genes.front().slot, 60);
    EXPECT_EQ(readGenomeFile(folder(GameFolder::Genetics) / newName).genes.front().slot, 40);
    EXPECT_EQ(test::readText(folder(GameFolder::Genetics) / newNotes), "notes");
    EXPECT_EQ(grid.cell(Genus::Norn, 40)->dsGenome, newName);
    EXPECT_EQ(grid.cell(Genus::Norn, 40)->dsGno, newNotes);
    // The egg carries the chosen genome under the new name too.
    const PrayFile egg = readPrayFile(folder(GameFolder::Agents) / "Bengal.agents");
    ASSERT_GE(egg.blocks.size(), 2u);
    EXPECT_EQ(egg.blocks[1].name(), newName);
    EXPECT_EQ(parseGenome(egg.blocks[1].data).genes.size(), 6u) << "the root's version";
}

TEST_F(FolderFixture, TwoEggAgentsTheFirstInNameOrderNamesTheBreed) {
    write("a04k.c16", "head");
    write("zoo/Second.agents", eggAgent("Second egg").bytes());
    write("First.agents", eggAgent("First egg").bytes());
    write("Plain.agent", PrayBuilder().plain("FILE", "b04k.c16", "body").bytes());
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    const BreedInfo& cell = *grid.cell(Genus::Norn, 40);
    EXPECT_EQ(cell.name, "First egg");
    EXPECT_EQ(cell.agents, (std::vector<BreedAgent>{{"First.agents", "First egg", true, true},
                                                    {"Second.agents", "Second egg", true, true}}));
    EXPECT_TRUE(fs::exists(folder(GameFolder::Agents) / "Plain.agent")) << "written, though it has no egg";
}

TEST_F(FolderFixture, WithoutMyAgentsTheFolderInstallSaysSo) {
    game.dirs(Game::Ds).resourceFiles.clear();
    writeBreed();
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.warnings,
              Names{"Bengal.agents could not be saved because My Agents is not configured. The "
                    "breed was installed without an egg agent."});
    EXPECT_TRUE(grid.cell(Genus::Norn, 40)->agents.empty());
}

// A link, a FIFO or a device file in place of a breed file is never followed or opened; each is
// named in the warnings, and nothing outside the game folders changes.
TEST_F(FolderFixture, LinksAndSpecialFilesInTheFolderAreNamedAndLeftAlone) {
    write("a04k.c16", "head");
    dir.write("elsewhere/b04k.c16", "not the package's");
    fs::create_symlink(dir / "elsewhere/b04k.c16", source / "b04k.c16");
    fs::create_directory_symlink(dir / "elsewhere", source / "linked");
    const fs::path fifo = test::makeFifo(source / "c04k.c16");
    Names expected{"b04k.c16 skipped: not a regular file.", "c04k.c16 skipped: not a regular file."};
    // A device needs the right to make one (root here); /dev/null's numbers.
    if (::mknod((source / "d04k.c16").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        expected.push_back("d04k.c16 skipped: not a regular file.");
    expected.push_back("linked skipped: not a regular file.");
    const Snapshot outside = snapshotOf(dir / "elsewhere");
    InstallResult result;
    EXPECT_TRUE(test::returnsPromptly(fifo, [&] { result = install(); }));
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.installedFiles, (std::vector<NamedFile>{{"a0428.c16", "Images"}}));
    EXPECT_EQ(result.warnings, expected);
    EXPECT_EQ(snapshotOf(dir / "elsewhere"), outside);
}

// An archive whose entries differ only in letter case unpacks to two files here, but the games
// see one name: one is installed and the warning names the one dropped and the one kept.
TEST_F(FolderFixture, EntriesDifferingOnlyInLetterCaseInstallOneAndNameBoth) {
    const fs::path archive = dir.write("downloads/Bengal.zip", test::ZipBuilder()
                                                                   .add("a04k.c16", "lower-case head")
                                                                   .add("A04K.C16", "upper-case head")
                                                                   .add("b04k.c16", "body")
                                                                   .build());
    const StagedSource staged = stageInstallSource(archive);
    ASSERT_TRUE(staged.ok) << staged.error;
    source = staged.folder;
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.warnings,
              Names{"a04k.c16 was not installed: its name differs from A04K.C16 only in letter case, and the "
                    "games see one file. A04K.C16 was installed."});
    EXPECT_EQ(result.installedFiles,
              (std::vector<NamedFile>{{"A0428.C16", "Images"}, {"b0428.c16", "Images"}}));
    EXPECT_EQ(test::readText(folder(GameFolder::Images) / "A0428.C16"), "upper-case head");
    EXPECT_FALSE(fs::exists(folder(GameFolder::Images) / "a0428.c16"));
}

TEST_F(FolderFixture, RefusalsWriteNothing) {
    writeBreed();
    const Snapshot before = games();
    struct Case {
        std::vector<GenusSlotMapping> mappings;
        fs::path source;
        std::string message;
    };
    const Case cases[] = {
        {{}, source, "No slot mappings provided"},
        {{{Genus::Norn, 10, Genus::Norn, 255, {}}},
         source,
         "This package uses reserved slot FF and cannot be installed."},
        {mappings, dir / "missing",
         "Could not read the entire package (No such file or directory). Nothing was installed."},
    };
    for (const Case& c : cases) {
        mappings = c.mappings;
        source = c.source;
        const InstallResult result = install();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(games(), before);
    }
}

TEST_F(FolderFixture, AnUnreadableSubFolderInstallsNothing) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    writeBreed();
    write("locked/d04k.c16", "arms");
    fs::permissions(source / "locked", fs::perms::none);
    const Snapshot before = games();
    const InstallResult result = install();
    fs::permissions(source / "locked", fs::perms::owner_all);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Could not read the entire package (" + (source / "locked").string() +
                                  ": Permission denied). Nothing was installed.");
    EXPECT_EQ(games(), before);
}

// Every file step of a folder install with two variants and an agent file fails in turn: each
// time the game folders are as they were, no record or grid cell was added and the result says
// the install was rolled back.
TEST(FolderInstallFaults, EveryFailedStepLeavesTheGamesAsTheyWere) {
    struct Fixture : FolderFixture {
        void TestBody() override {}
    };
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        std::unique_ptr<Fixture> fx;
        Snapshot before;
        InstallResult result;
        std::set<std::string> failedKinds;
        const auto loop = test::failEachStep(
            [&] {
                fx = std::make_unique<Fixture>();
                fx->policy.enabled = backups;
                fx->writeBreed();
                fx->groups = findVariantGroups(fx->source);
                fx->groups[0].selected = 1;
                fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
                before = fx->games();
            },
            [&] {
                result = fx->install();
                return result.success;
            },
            [&](int step) {
                const std::string failed = platform::FaultSeam::lastFailedStep();
                failedKinds.insert(failed);
                SCOPED_TRACE("step " + std::to_string(step) + " (" + failed + ")");
                Snapshot after = fx->games();
                for (const auto& [name, content] : after)
                    EXPECT_FALSE(isWorkingName(name)) << name;
                if (result.success) {
                    // Only clearing up after itself may fail without undoing the install.
                    EXPECT_TRUE(test::aSuccessMayFollow({failed}, result)) << failed;
                    EXPECT_EQ(test::readText(fx->folder(GameFolder::Images) / "A0428.c16"), "head");
                    EXPECT_TRUE(readInstallRecord(fx->policy, Genus::Norn, 40).loaded);
                    return;
                }
                std::erase_if(after, [](const auto& e) { return e.first.starts_with("Backups"); });
                Snapshot games = before;
                std::erase_if(games, [](const auto& e) { return e.first.starts_with("Backups"); });
                EXPECT_EQ(after, games);
                EXPECT_FALSE(readInstallRecord(fx->policy, Genus::Norn, 40).loaded);
                EXPECT_FALSE(fx->grid.cell(Genus::Norn, 40));
                EXPECT_EQ(fx->names.breedName(Genus::Norn, 40), "");
                EXPECT_FALSE(result.message.empty());
                if (!result.failures.empty()) {
                    EXPECT_TRUE(result.message.ends_with(" Nothing was installed.")) << result.message;
                    EXPECT_TRUE(result.installedFiles.empty());
                    EXPECT_EQ(fx->steps.back(), 2) << "no progress past the rollback";
                }
            });
        EXPECT_GT(loop.steps, 10);
        // The sync pass of the new files and the sync of a changed folder are among the failed steps.
        EXPECT_TRUE(failedKinds.contains("sync") && failedKinds.contains("sync folder"));
    }
}

// Each step fails, and then each step of the rollback it sets off: nothing is lost and whatever
// is left is named.
TEST(FolderInstallFaults, EachStepThenEachRollbackStepFailingLosesNothing) {
    struct Fixture : FolderFixture {
        void TestBody() override {}
    };
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        std::unique_ptr<Fixture> fx;
        Snapshot before;
        InstallResult result;
        const auto runs = test::failEachStepThenEachLater(
            [&] {
                fx = std::make_unique<Fixture>();
                fx->policy.enabled = backups;
                // A small breed keeps the table of pairs short: a loose sprite that replaces a file
                // (copied in) and an agent file with a sprite of its own (written from its block).
                fx->write("a04k.c16", "head");
                PrayBuilder agent;
                agent.plain("EGGS", "Bengal egg",
                            test::TagBuilder().string("Genetics File", "bengal").bytes());
                agent.plain("FILE", "c04k.c16", "legs from the agent");
                fx->write("Bengal.agents", agent.bytes());
                fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
                before = fx->InstallSetup::games();
            },
            [&] {
                result = fx->install();
                return result.success;
            },
            [&](const test::FaultPair& pair) {
                SCOPED_TRACE(pair.label() + " (" + platform::FaultSeam::lastFailedStep() + ")");
                fx->expectNothingLost(before, result);
            });
        EXPECT_GT(runs.runs, 50);
    }
}

// Every folder listing fails in turn, the package's (its root and each sub-folder, once for all
// the looks at the package) and the game folders': the install stops and names the folder.
TEST(FolderInstallFaults, EveryFailedListingStopsTheInstall) {
    struct Fixture : FolderFixture {
        void TestBody() override {}
    };
    std::unique_ptr<Fixture> fx;
    Snapshot before;
    InstallResult result;
    std::set<std::string> folders;
    const int listings = test::failEachListing(
        [&] {
            fx = std::make_unique<Fixture>();
            fx->writeBreed();
            fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
            before = fx->InstallSetup::games();
        },
        [&] {
            result = fx->install();
            return result.success;
        },
        [&](int listing) {
            const std::string folder = platform::ListingSeam::lastFailedFolder();
            SCOPED_TRACE("listing " + std::to_string(listing) + " of " + folder);
            folders.insert(folder);
            EXPECT_FALSE(result.success);
            fx->expectNothingLost(before, result);
            EXPECT_EQ(test::withoutBackups(fx->InstallSetup::games()), test::withoutBackups(before));
            std::string said = result.message;
            for (const FileFailure& failure : result.failures)
                said += " " + failure.reason;
            EXPECT_NE(said.find(folder + ": Input/output error"), std::string::npos) << said;
        });
    EXPECT_GT(listings, 4);
    // The sub-folders of the package are among them: a walk of the package that fails is seen.
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(),
                            [](const std::string& folder) { return folder.ends_with("/Bengal/blue"); }));
}

// The folder install is killed (SIGKILL) as a random file step begins or at a random moment: every
// file of the games it replaces keeps its bytes under its name, a working name, its backup or a copy
// of the install, and the game and backup folders are as before or as after the install, or else
// the next scan names the interrupted install and every file out of place.
TEST(FolderInstallFaults, AKilledInstallLosesNoOriginalAndTheScanNamesWhatItLeft) {
    struct Fixture : FolderFixture {
        void TestBody() override {}
    };
    std::unique_ptr<Fixture> fx;
    Snapshot before;
    const auto prepare = [&] {
        fx = std::make_unique<Fixture>();
        fx->writeBreed();
        fx->groups = findVariantGroups(fx->source);
        fx->groups[0].selected = 1;
        fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
        fx->game.addFile(Game::Ds, GameFolder::BodyData, "a0428.att", "older head points");
        before = snapshotOf(fx->game.root());
    };
    prepare();
    ASSERT_TRUE(fx->install().success);
    const Snapshot after = test::comparable(snapshotOf(fx->game.root()));
    test::InstallKillTally tally;
    const auto kills = test::killAtRandomPoints(
        prepare, [&] { fx->install(); },
        [&](const test::KillRun&) {
            const Snapshot now = test::comparable(snapshotOf(fx->game.root()));
            if (now == after) {
                return std::string();
            }
            return test::originalsKept(before, snapshotOf(fx->dir.path()),
                                       {{"A0428.c16", "head"}, {"a0428.att", "head points"}}) +
                   test::interruptedInstallNamed(
                       before, now,
                       leftoverWarnings(fx->game.ds(), fx->game.c3(),
                                        {{}, fx->dir / "state" / "quorbel", fx->policy.folder}),
                       {Genus::Norn, 40}, tally);
        },
        {60, std::chrono::milliseconds(8000), 0});
    EXPECT_GT(kills.steps, 10);
    EXPECT_GT(kills.killedEarly, 0);
    EXPECT_TRUE(kills.failures.empty())
        << "seed " << kills.seed << ": " << ::testing::PrintToString(kills.failures);
    EXPECT_GT(tally.named, 0) << kills.runs << " runs";
}

} // namespace
} // namespace quorbel
