// Installing a breed from an agent file, all or nothing.

#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "install/BreedInstaller.h"
#include "install/InstallCommit.h"
#include "platform/FolderListing.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RecordReadScope.h"
#include "scan/Leftovers.h"
#include "support/BreedFiles.h"
#include "support/FakeInstallation.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/InstallSetup.h"
#include "support/KillTest.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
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
using test::TagBuilder;
using Names = std::vector<std::string>;

using test::hasWorkingName;
using test::Snapshot;
using test::snapshotOf;

Bytes eggTags(const std::string& genetics, const std::vector<std::pair<std::string, int>>& dependencies) {
    TagBuilder tags;
    tags.string("Genetics File", genetics);
    tags.integer("Dependency Count", static_cast<std::int32_t>(dependencies.size()));
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        tags.string("Dependency " + std::to_string(i + 1), dependencies[i].first);
        tags.integer("Dependency Category " + std::to_string(i + 1), dependencies[i].second);
    }
    return tags.bytes();
}

// A breed of Norn slot 10 ("k"): genome, notes, a head and a body sprite, head body data, an egg.
PrayBuilder breedPackage(const GenomeBuilder& genome = GenomeBuilder::forBreed(Genus::Norn, 10)) {
    PrayBuilder package;
    package.compressed(
        "EGGS", "Bengal egg",
        eggTags("bengal", {{"bengal.gen", 3}, {"a04k.c16", 2}, {"b04k.c16", 2}, {"a04k.att", 4}}));
    package.plain("FILE", "bengal.gen", genome.bytes());
    package.plain("FILE", "bengal.gno", "notes");
    package.compressed("FILE", "a04k.c16", test::bytesOf("head sprite"));
    package.plain("FILE", "a04k.att", "head points");
    package.compressed("FILE", "b04k.c16", test::bytesOf("body sprite"));
    return package;
}

GenusSlotMapping shift(std::uint8_t from, std::uint8_t to) {
    return {Genus::Norn, from, Genus::Norn, to, {}};
}

struct InstallFixture : ::testing::Test, test::InstallSetup {
    fs::path package = dir / "downloads" / "Bengal.agents";
    std::vector<std::pair<std::string, int>> progress;

    void writePackage(const Bytes& bytes) { dir.write("downloads/Bengal.agents", bytes); }

    InstallResult install(Game target = Game::Ds, bool creatures = false) {
        const GameDirectories& dirs = target == Game::Ds ? game.ds() : *game.c3();
        const GameDirectories* second = target == Game::Ds ? game.c3() : &game.ds();
        progress.clear();
        InstallRequest asked{.source = package,
                             .dirs = dirs,
                             .secondDirs = second,
                             .policy = policy,
                             .grid = grid,
                             .mappings = mappings,
                             .options = {.includeCreatures = creatures},
                             .names = &names};
        asked.progress = [this](const std::string& text, int step, int total) {
            EXPECT_EQ(total, 3);
            progress.emplace_back(text, step);
        };
        return BreedInstaller::installFromPray(asked);
    }
    fs::path folder(Game g, GameFolder kind) const { return game.folder(g, kind); }
    // A small breed keeps the tables of fault pairs short: a genome, notes and a sprite that
    // replace the player's files (their own notes among them), and the egg.
    void writeSmallBreedOverPlayersFiles() {
        writePackage(PrayBuilder()
                         .plain("EGGS", "Bengal egg", eggTags("bengal", {}))
                         .plain("FILE", "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes())
                         .plain("FILE", "bengal.gno", "notes")
                         .plain("FILE", "a04k.c16", "head sprite")
                         .bytes());
        game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
        game.addFile(Game::Ds, GameFolder::Genetics, "bengal.gno", kPlayersNotes);
    }
    static constexpr const char* kPlayersNotes = "the player's own notes";
    std::vector<int> steps() const {
        std::vector<int> out;
        for (const auto& p : progress) {
            out.push_back(p.second);
        }
        return out;
    }
};

class InstallIntoEitherGame : public InstallFixture, public ::testing::WithParamInterface<Game> {};

TEST_P(InstallIntoEitherGame, WritesEveryFileUnderItsNewSlotAndRecordsIt) {
    const Game target = GetParam();
    const Game other = target == Game::Ds ? Game::C3 : Game::Ds;
    writePackage(breedPackage().bytes());
    const Snapshot otherBefore = snapshotOf(game.installFolder(other));

    const InstallResult result = install(target);
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.message, "");
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    EXPECT_EQ(result.filesInstalled, 5u);
    EXPECT_EQ(result.genomesInstalled, 1u);
    EXPECT_EQ(steps(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(result.installedFiles, (std::vector<NamedFile>{{"bengal.gen", "Genetics"},
                                                             {"bengal.gno", "Genetics"},
                                                             {"a0428.c16", "Images"},
                                                             {"a0428.att", "Body Data"},
                                                             {"b0428.c16", "Images"},
                                                             {"Bengal.agents", "My Agents"}}));
    EXPECT_EQ(snapshotOf(game.installFolder(other)), otherBefore);

    // The genes of the regions the package has sprites for (head and body) name slot 40 now; the
    // others still draw on slot 10.
    const GenomeInfo genome = readGenomeFile(folder(target, GameFolder::Genetics) / "bengal.gen");
    ASSERT_TRUE(genome.ok);
    ASSERT_EQ(genome.genes.size(), 6u);
    for (const AppearanceGene& gene : genome.genes) {
        const bool moved = gene.region == BodyRegion::Head || gene.region == BodyRegion::Body;
        EXPECT_EQ(gene.slot, moved ? 40 : 10) << bodyRegionName(gene.region);
    }
    EXPECT_EQ(test::readText(folder(target, GameFolder::Images) / "a0428.c16"), "head sprite");
    EXPECT_FALSE(fs::exists(folder(target, GameFolder::Images) / "a04k.c16"));

    // The egg agent in My Agents carries its files under the new names.
    const PrayFile agent = readPrayFile(folder(target, GameFolder::Agents) / "Bengal.agents");
    ASSERT_TRUE(agent.ok);
    Names blockNames;
    for (const PrayBlock& block : agent.blocks) {
        blockNames.push_back(block.name());
    }
    EXPECT_EQ(blockNames,
              (Names{"Bengal egg", "bengal.gen", "bengal.gno", "a0428.c16", "a0428.att", "b0428.c16"}));
    EXPECT_EQ(parseGenome(agent.blocks[1].data).genes.front().slot, 40);

    // The record lists every file with the digest of what was written.
    const InstallRecord record = readInstallRecord(policy, Genus::Norn, 40);
    ASSERT_TRUE(record.loaded);
    ASSERT_EQ(record.files.size(), 6u);
    const std::map<std::string, GameFolder> folders = {{"Genetics", GameFolder::Genetics},
                                                       {"Images", GameFolder::Images},
                                                       {"Body Data", GameFolder::BodyData},
                                                       {"My Agents", GameFolder::Agents}};
    for (const InstallRecordEntry& entry : record.files) {
        EXPECT_EQ(entry.sha1, fileSha1(folder(target, folders.at(entry.category)) / entry.name))
            << entry.name;
        EXPECT_FALSE(entry.replaced);
    }
    EXPECT_EQ(record.source, package.string());
    EXPECT_EQ(record.mappings, mappings);

    // The grid shows the breed at once, and the slot has the egg's name.
    ASSERT_TRUE(grid.cell(Genus::Norn, 40));
    const BreedInfo& cell = *grid.cell(Genus::Norn, 40);
    EXPECT_EQ(cell.kind, BreedKind::ThirdParty);
    EXPECT_EQ(cell.name, "Bengal egg");
    EXPECT_EQ(cell.dsGenome, "bengal.gen");
    EXPECT_EQ(cell.dsGno, "bengal.gno");
    EXPECT_EQ(cell.agents, (std::vector<BreedAgent>{{"Bengal.agents", "Bengal egg", true, true}}));
    EXPECT_TRUE(cell.files.coversRegion(BodyRegion::Head));
    EXPECT_TRUE(cell.hasGenusGene);
    EXPECT_TRUE(cell.primary);
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "Bengal egg");
}

INSTANTIATE_TEST_SUITE_P(Games, InstallIntoEitherGame, ::testing::Values(Game::Ds, Game::C3),
                         [](const auto& param) { return param.param == Game::Ds ? "Ds" : "C3"; });

TEST_F(InstallFixture, RefusalsWriteNothing) {
    writePackage(breedPackage().bytes());
    dir.write("downloads/broken.agents", "not a package");
    struct Case {
        std::vector<GenusSlotMapping> mappings;
        fs::path package;
        std::string message;
    };
    const fs::path good = package;
    const Case cases[] = {
        {{}, good, "No slot mappings provided"},
        // The reserved slot is named before the conflict of two sources on one target.
        {{shift(10, 40), shift(11, 40), shift(12, 255)},
         good,
         "This package uses reserved slot FF and cannot be installed."},
        {{shift(10, 0)}, good, ""}, // an official slot: the planning check's text
        {{shift(10, 40)}, dir / "downloads" / "broken.agents", "Failed to parse PRAY file: "},
    };
    const Snapshot before = games();
    for (const Case& c : cases) {
        mappings = c.mappings;
        package = c.package;
        const InstallResult result = install();
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.failures.empty());
        EXPECT_TRUE(result.message.starts_with(c.message)) << result.message;
        EXPECT_FALSE(result.message.empty());
        EXPECT_EQ(games(), before);
        EXPECT_FALSE(grid.cell(Genus::Norn, 40));
    }
    mappings = {shift(10, 40), shift(11, 40)};
    package = good;
    EXPECT_FALSE(install().message.empty());
}

TEST_F(InstallFixture, AnotherBreedsEggAgentIsNeverOverwritten) {
    writePackage(breedPackage().bytes());
    game.addFile(Game::Ds, GameFolder::Agents, "bengal.AGENTS", "the tiger's egg");
    BreedInfo tiger;
    tiger.kind = BreedKind::ThirdParty;
    tiger.name = "Tiger";
    tiger.agents.push_back({"bengal.agents", "Tiger egg", true, true});
    grid.put(Genus::Norn, 50, tiger);
    const Snapshot before = games();

    InstallResult result = install();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(
        result.message,
        "'bengal.AGENTS' is the egg agent for \"Tiger\" at Norn 32 (50). Installing would overwrite it. If "
        "you're updating that breed, choose Norn 32 (50) as the destination.");
    EXPECT_EQ(games(), before);

    // The same file owned by the slot being installed into is an update: replaced silently.
    grid.erase(Genus::Norn, 50);
    grid.put(Genus::Norn, 40, tiger);
    result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_TRUE(readPrayFile(folder(Game::Ds, GameFolder::Agents) / "bengal.AGENTS").ok);
}

// An unowned agent of the name is replaced; the warning says a backup was kept only with backups on.
TEST(AgentInstallReplacing, AnUnownedAgentOfTheNameIsReplacedWithABackupOnlyWhenBackupsAreOn) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        Fixture fx;
        fx.policy.enabled = backups;
        fx.writePackage(breedPackage().bytes());
        fx.game.addFile(Game::Ds, GameFolder::Agents, "Bengal.agents", "someone's file");
        const InstallResult result = fx.install();
        ASSERT_TRUE(result.success) << result.message;
        const std::string replaced = "An existing My Agents file named 'Bengal.agents' was replaced.";
        EXPECT_EQ(result.warnings, Names{backups ? replaced + " A backup was kept." : replaced});
        ASSERT_EQ(result.backups.size(), backups ? 1u : 0u);
        if (backups) {
            EXPECT_EQ(test::readText(result.backups.front()), "someone's file");
        }
        EXPECT_TRUE(readPrayFile(fx.folder(Game::Ds, GameFolder::Agents) / "Bengal.agents").ok);
    }
}

TEST_F(InstallFixture, WithoutMyAgentsTheBreedInstallsWithoutItsEgg) {
    game.dirs(Game::Ds).resourceFiles.clear();
    writePackage(breedPackage().bytes());
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.warnings,
              Names{"Bengal.agents could not be saved because My Agents is not configured. The "
                    "breed was installed without an egg agent."});
    EXPECT_TRUE(grid.cell(Genus::Norn, 40)->agents.empty());
    EXPECT_FALSE(fs::exists(folder(Game::Ds, GameFolder::Agents) / "Bengal.agents"));
}

TEST_F(InstallFixture, ATruncatedPackageInstallsItsReadablePartAndChecksTheEgg) {
    // The last block (the body sprite the egg depends on) is cut short.
    writePackage(breedPackage().cutBy(5));
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_TRUE(result.warnings[0].starts_with("Bengal.agents is damaged (")) << result.warnings[0];
    EXPECT_TRUE(result.warnings[0].ends_with("). Only the readable portion was installed."));
    EXPECT_EQ(result.warnings[1],
              "Creatures won't show the egg for Bengal.agents. Missing 1 of 4 required files "
              "(b04k.c16). Reinstall from a complete copy of the package.");
    EXPECT_EQ(result.filesInstalled, 4u);
    EXPECT_FALSE(fs::exists(folder(Game::Ds, GameFolder::Images) / "b0428.c16"));
}

TEST_F(InstallFixture, ASecondMappingFillsALinkedSlot) {
    PrayBuilder pkg = breedPackage();
    pkg.plain("FILE", "c04l.c16", "legs of slot 11"); // Norn slot 11 ("l") to 41 ("29")
    writePackage(pkg.bytes());
    mappings = {shift(10, 40), shift(11, 41)};
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(fs::exists(folder(Game::Ds, GameFolder::Images) / "c0429.c16"));

    const BreedInfo& first = *grid.cell(Genus::Norn, 40);
    ASSERT_TRUE(grid.cell(Genus::Norn, 41));
    const BreedInfo& second = *grid.cell(Genus::Norn, 41);
    EXPECT_EQ(first.links, (std::vector<SlotLink>{{Genus::Norn, 41, true, false}}));
    EXPECT_EQ(second.links, (std::vector<SlotLink>{{Genus::Norn, 40, true, false}}));
    EXPECT_EQ(second.name, "Bengal egg");
    EXPECT_EQ(second.dsGenome, "");
    EXPECT_TRUE(second.agents.empty());
    EXPECT_FALSE(second.primary);
    EXPECT_FALSE(second.files.spriteFileNames(0, 41).empty());
    EXPECT_TRUE(readInstallRecord(policy, Genus::Norn, 40).slots.contains({Genus::Norn, 41}));
}

TEST_F(InstallFixture, AGenomeNameTakenByAnotherBreedIsInstalledUnderANewName) {
    game.addGenome(Game::Ds, "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 60));
    const Snapshot before = snapshotOf(folder(Game::Ds, GameFolder::Genetics));
    writePackage(breedPackage().bytes());
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    ASSERT_EQ(result.genomeRenames.size(), 2u);
    const std::string newName = result.genomeRenames[0].second;
    EXPECT_EQ(result.genomeRenames[0].first, "bengal.gen");
    EXPECT_EQ(result.genomeRenames[1].first, "bengal.gno");
    EXPECT_EQ(fs::path(result.genomeRenames[1].second).stem(), fs::path(newName).stem());
    EXPECT_EQ(readGenomeFile(folder(Game::Ds, GameFolder::Genetics) / "bengal.gen").genes.front().slot, 60);
    EXPECT_EQ(readGenomeFile(folder(Game::Ds, GameFolder::Genetics) / newName).genes.front().slot, 40);
    EXPECT_EQ(grid.cell(Genus::Norn, 40)->dsGenome, newName);
    EXPECT_EQ(grid.cell(Genus::Norn, 40)->dsGno, result.genomeRenames[1].second);
    // The egg asks for the genome under its new name.
    const PrayFile agent = readPrayFile(folder(Game::Ds, GameFolder::Agents) / "Bengal.agents");
    const PrayTags tags = parsePrayTags(agent.blocks.front().data);
    ASSERT_TRUE(tags.lastString("Genetics File"));
    EXPECT_EQ(tags.lastString("Genetics File")->value + ".gen", newName);
    EXPECT_EQ(agent.blocks[1].name(), newName);
}

// Another breed owns bengal.gen: the scripts that load the genome follow its new name, the
// wildcard form as well as the plain one.
TEST_F(InstallFixture, ScriptStringsLoadingARenamedGenomeFollowItWithOrWithoutAWildcard) {
    game.addGenome(Game::Ds, "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 60));
    const std::string script = "gene load targ 1 \"bengal*\"\ngene load targ 2 \"bengal\"\n"
                               "gene load targ 3 \"other*\"\ngene load targ 4 \"*\"";
    writePackage(breedPackage()
                     .plain("AGNT", "Bengal hatchery", TagBuilder().string("Script 1", script).bytes())
                     .bytes());
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    ASSERT_FALSE(result.genomeRenames.empty());
    const std::string stem = fs::path(result.genomeRenames[0].second).stem().string();
    const PrayFile agent = readPrayFile(folder(Game::Ds, GameFolder::Agents) / "Bengal.agents");
    const auto hatchery = std::find_if(agent.blocks.begin(), agent.blocks.end(),
                                       [](const PrayBlock& block) { return block.type == "AGNT"; });
    ASSERT_NE(hatchery, agent.blocks.end());
    const PrayTags tags = parsePrayTags(hatchery->data);
    ASSERT_TRUE(tags.lastString("Script 1"));
    EXPECT_EQ(tags.lastString("Script 1")->value,
              "gene load targ 1 \"" + stem + "*\"\ngene load targ 2 \"" + stem +
                  "\"\ngene load targ 3 \"other*\"\ngene load targ 4 \"*\"");
}

// A genome of the same name whose one appearance gene draws on a slot the install does not
// target belongs to another breed: the package's genome is renamed and the other left alone.
TEST_F(InstallFixture, ASameNamedGenomeWithOneGeneOutsideTheTargetsIsForeign) {
    game.addGenome(Game::Ds, "bengal.gen",
                   GenomeBuilder().genusGene(Genus::Norn).appearance(BodyRegion::Head, 60, Genus::Norn));
    const Snapshot before = snapshotOf(folder(Game::Ds, GameFolder::Genetics));
    writePackage(breedPackage().bytes());
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    ASSERT_FALSE(result.genomeRenames.empty());
    EXPECT_EQ(result.genomeRenames[0].first, "bengal.gen");
    EXPECT_NE(result.genomeRenames[0].second, "bengal.gen");
    const Snapshot after = snapshotOf(folder(Game::Ds, GameFolder::Genetics));
    EXPECT_EQ(after.at("bengal.gen"), before.at("bengal.gen"));
}

// The engine refuses what the dialog refuses: an agent file without any breed file.
TEST_F(InstallFixture, APackageWithoutABreedFileIsRefusedWithTheDialogsMessage) {
    writePackage(PrayBuilder()
                     .plain("AGNT", "Toy", TagBuilder().string("Script 1", "inst").bytes())
                     .plain("FILE", "toy.c16", "a toy's sprite")
                     .plain("FILE", "toy.catalogue", "catalogue")
                     .bytes());
    const Snapshot before = games();
    const InstallResult result = install();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "No genome or breed sprite files were found in this package.");
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(games(), before);
    EXPECT_FALSE(grid.cell(Genus::Norn, 40));
}

// A store of names that counts its saves and can be told to fail them.
class SavingNames : public BreedNameMap {
public:
    platform::FsResult save() override {
        ++saves;
        return failing
                   ? platform::FsResult::failure("The settings could not be saved: disk full", "disk full")
                   : platform::FsResult::success();
    }
    int saves = 0;
    bool failing = false;
};

TEST_F(InstallFixture, TheBreedNameIsSavedAfterACommitAndAFailedSaveIsShown) {
    writePackage(breedPackage().bytes());
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing save" : "save");
        SavingNames store;
        store.failing = failing;
        const InstallResult result = BreedInstaller::installFromPray(InstallRequest{.source = package,
                                                                                    .dirs = game.ds(),
                                                                                    .policy = policy,
                                                                                    .grid = grid,
                                                                                    .mappings = mappings,
                                                                                    .names = &store});
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(store.saves, 1);
        EXPECT_EQ(store.breedName(Genus::Norn, 40), "Bengal egg");
        const bool warned =
            std::any_of(result.warnings.begin(), result.warnings.end(), [](const std::string& w) {
                return w.starts_with("The breed name \"Bengal egg\" could not be saved (") &&
                       w.find("disk full") != std::string::npos;
            });
        EXPECT_EQ(warned, failing);
    }
    // A refused install saves nothing.
    SavingNames store;
    mappings.clear();
    EXPECT_FALSE(BreedInstaller::installFromPray(InstallRequest{.source = package,
                                                                .dirs = game.ds(),
                                                                .policy = policy,
                                                                .grid = grid,
                                                                .mappings = mappings,
                                                                .names = &store})
                     .success);
    EXPECT_EQ(store.saves, 0);
}

TEST_F(InstallFixture, SkippedAndReservedFilesAreReported) {
    PrayBuilder pkg = breedPackage();
    pkg.plain("FILE", "hatch.wav", "sound");    // no Sounds folder
    pkg.plain("FILE", "a04ff.c16", "reserved"); // slot FF
    pkg.plain("FILE", "a04m.c16", "slot 12");   // no mapping moves slot 12
    pkg.plain("FILE", "broken.gen", "junk");
    writePackage(pkg.bytes());
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.unmappedFiles, Names{"a04m.c16"});
    EXPECT_EQ(
        result.warnings,
        (Names{
            "broken.gen in Bengal.agents is not a readable genome and was skipped. The egg may not hatch "
            "correctly.",
            "1 file uses reserved slot FF and was skipped:\n    a04ff.c16",
            "1 package file was skipped. Check the package instructions for manual setup.\n    hatch.wav"}));
}

// A package whose renamed files would meet under one name in the egg agent: the egg would show the
// wrong sprite, so nothing is installed.
TEST_F(InstallFixture, AnEggAgentWhoseFilesWouldShareANameIsRefused) {
    writePackage(breedPackage().plain("FILE", "A0428.c16", "slot 40's own head").bytes());
    const Snapshot before = games();
    const InstallResult result = install();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.failures,
              (std::vector<FileFailure>{{"Bengal.agents", "My Agents",
                                         "'a04k.c16' would take the name of another file of the agent after "
                                         "changing slots"}}));
    EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
    EXPECT_EQ(games(), before);
}

TEST_F(InstallFixture, APackageWithNothingToInstallIsRolledBack) {
    // Its only breed file is of a slot that no mapping moves.
    writePackage(PrayBuilder()
                     .compressed("EGGS", "Bengal egg", eggTags("bengal", {}))
                     .plain("FILE", "readme.txt", "x")
                     .plain("FILE", "a04z.c16", "another slot's head")
                     .bytes());
    const Snapshot before = games();
    const InstallResult result = install();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
    EXPECT_EQ(result.failures,
              (std::vector<FileFailure>{{"Bengal.agents", "", "the package contained no files to install"}}));
    EXPECT_EQ(games(), before); // the egg agent was written and removed again
    EXPECT_FALSE(grid.cell(Genus::Norn, 40));
    EXPECT_EQ(steps(), (std::vector<int>{0, 1, 2}));
}

// Packages made to do harm: each gives a clear error or warning and writes nothing outside the
// game folders.
TEST_F(InstallFixture, HostilePackages) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool installs;
        std::string says; // the start of the message, or a warning's text
    };
    const Bytes genome = GenomeBuilder::forBreed(Genus::Norn, 10).bytes();
    Case cases[] = {
        {"names that leave the folder or mean a device",
         breedPackage().plain("FILE", "../../../escape.c16", "x").plain("FILE", "CON.wav", "x").bytes(),
         false, "1 file could not be installed. Nothing was installed."},
        {"a block declaring 300 MB",
         breedPackage().header("FILE", "huge.c16", 16, 300u * 1024 * 1024, 1).append(Bytes(16, 0)).bytes(),
         false, "Failed to parse PRAY file: "},
        {"an egg naming files outside the game folders",
         PrayBuilder(breedPackage().bytes())
             .plain("EGGS", "Evil egg",
                    eggTags("../../../outside", {{"../../../../etc/passwd", 11}, {"/tmp/x", 3}}))
             .plain("FILE", "a04k.bmp", Bytes(40, 1))
             .cutBy(3),
         true, "Creatures won't show the egg for Bengal.agents. Missing 2 of 6"},
        {"a genome without appearance genes", breedPackage(GenomeBuilder().genusGene(Genus::Norn)).bytes(),
         true,
         "bengal.gen in Bengal.agents has no appearance genes, so its creatures will not look like this "
         "breed."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid.clear();
        fs::remove_all(game.root() / "games");
        game = FakeInstallation(dir / "games", true);
        writePackage(c.bytes);
        const Snapshot outsideBefore = snapshotOf(dir / "downloads");
        const Snapshot before = games();
        const InstallResult result = install();
        EXPECT_EQ(result.success, c.installs) << result.message;
        if (c.installs) {
            bool said = false;
            for (const std::string& warning : result.warnings) {
                said = said || warning.starts_with(c.says);
            }
            EXPECT_TRUE(said) << (result.warnings.empty() ? "no warning" : result.warnings.back());
        } else {
            EXPECT_TRUE(result.message.starts_with(c.says)) << result.message;
            EXPECT_EQ(games(), before);
        }
        EXPECT_EQ(snapshotOf(dir / "downloads"), outsideBefore);
        EXPECT_FALSE(fs::exists(dir / "escape.c16"));
        EXPECT_FALSE(fs::exists(dir / "games" / "escape.c16"));
        EXPECT_FALSE(hasWorkingName(games()));
    }
}

// The package's own file name goes into My Agents as it is: a name the games' platform reads as
// another file is refused by the writer, with the block-name check's message.
TEST_F(InstallFixture, APackageFileNameTheGamesCannotHoldIsRefused) {
    const struct {
        std::string name;
        std::string reason;
    } cases[] = {
        {"CON.agents", "the file name is a device name on Windows"},
        {"P.agents.", "the file name ends in a dot or a space, which Windows drops"},
        {"Ben\x01gal.agents", "the file name contains a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package = dir / "downloads" / c.name;
        dir.write(fs::path("downloads") / c.name, breedPackage().bytes());
        const Snapshot before = games();
        const InstallResult result = install();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
        EXPECT_EQ(result.failures, (std::vector<FileFailure>{{c.name, "My Agents", c.reason}}));
        EXPECT_EQ(games(), before);
        EXPECT_FALSE(hasWorkingName(games()));
    }
}

// A block name holding a NUL would be written under the name cut there: it is named with the
// block-name check's reason and nothing of the package is written, by either install of the file.
TEST_F(InstallFixture, ABlockNameHoldingANulIsNamedAndRefused) {
    writePackage(breedPackage().plain("FILE", std::string("b04k.c16\0/../../evil", 21), "x").bytes());
    const Snapshot before = games();
    for (const bool agentOnly : {false, true}) {
        SCOPED_TRACE(agentOnly ? "agent only" : "breed");
        const InstallRequest request{
            .source = package, .dirs = game.ds(), .policy = policy, .grid = grid, .mappings = mappings};
        const InstallResult result =
            agentOnly ? BreedInstaller::installAgentOnly(request) : BreedInstaller::installFromPray(request);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
        EXPECT_EQ(result.failures,
                  (std::vector<FileFailure>{
                      {"b04k.c16", "FILE block", "the file name contains a control character"}}));
        EXPECT_EQ(games(), before);
        EXPECT_FALSE(fs::exists(dir / "evil"));
    }
}

// Every file step of an install fails in turn: each time the game folders are as they were, no
// working name is left, no record and no grid cell was added, and the result says it was rolled back.
TEST(AgentInstallFaults, EveryFailedStepLeavesTheGamesAsTheyWere) {
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        std::unique_ptr<InstallFixture> fx;
        Snapshot before;
        InstallResult result;
        struct Fixture : InstallFixture {
            void TestBody() override {}
        };
        std::set<std::string> failedKinds;
        const auto loop = test::failEachStep(
            [&] {
                fx = std::make_unique<Fixture>();
                fx->policy.enabled = backups;
                fx->writePackage(breedPackage().bytes());
                // Files the install replaces, and the second game's folders, which it reads.
                fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
                fx->game.addFile(Game::Ds, GameFolder::Agents, "Bengal.agents", "someone's file");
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
                EXPECT_FALSE(hasWorkingName(after));
                if (result.success) {
                    // Only clearing up after itself (the record folder's probe, the temporary
                    // copies) may fail without undoing the install; then the install is whole.
                    EXPECT_TRUE(test::aSuccessMayFollow({failed}, result)) << failed;
                    EXPECT_TRUE(readInstallRecord(fx->policy, Genus::Norn, 40).loaded);
                    EXPECT_TRUE(fx->grid.cell(Genus::Norn, 40));
                    EXPECT_EQ(test::readText(fx->folder(Game::Ds, GameFolder::Images) / "A0428.c16"),
                              "head sprite");
                    return;
                }
                // The folder the backups go into may stay; no record, no game file changed.
                std::erase_if(after, [](const auto& e) { return e.first.starts_with("Backups"); });
                Snapshot games = before;
                std::erase_if(games, [](const auto& e) { return e.first.starts_with("Backups"); });
                EXPECT_EQ(after, games);
                EXPECT_FALSE(readInstallRecord(fx->policy, Genus::Norn, 40).loaded);
                EXPECT_FALSE(fx->grid.cell(Genus::Norn, 40));
                EXPECT_EQ(fx->names.breedName(Genus::Norn, 40), "");
                EXPECT_FALSE(result.message.empty());
                // The agent under the egg's name is back: no warning says it was replaced.
                for (const std::string& warning : result.warnings) {
                    EXPECT_EQ(warning.find("was replaced"), std::string::npos) << warning;
                }
                if (!result.failures.empty()) {
                    EXPECT_TRUE(result.message.ends_with(" Nothing was installed.")) << result.message;
                    EXPECT_EQ(result.filesInstalled, 0u);
                    EXPECT_TRUE(result.installedFiles.empty());
                }
            });
        EXPECT_GT(loop.steps, 6);
        // The sync pass of the new files and the sync of a changed folder are among the failed steps.
        EXPECT_TRUE(failedKinds.contains("sync") && failedKinds.contains("sync folder"));
    }
}

// The last folder sync of the install fails, once every file is in place, and then each step of
// the rollback that follows: a replaced file that could not be put back is named and its original
// kept, a new file that stays is named, and the message says the rollback was incomplete.
TEST(AgentInstallFaults, ARollbackThatFailsTooLosesNothingAndSaysWhat) {
    std::unique_ptr<InstallFixture> fx;
    InstallResult result;
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    const auto prepare = [&] {
        fx = std::make_unique<Fixture>();
        fx->writePackage(breedPackage().bytes());
        fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
    };
    const auto operation = [&] {
        result = fx->install();
        return result.success;
    };
    const auto reported = [&](const std::string& name, const std::string& reason) {
        return std::any_of(result.failures.begin(), result.failures.end(), [&](const FileFailure& f) {
            return f.file == name && f.reason.starts_with(reason);
        });
    };
    // Find the step of the last folder sync, counting back from the end.
    prepare();
    platform::FaultSeam::failAt(0);
    operation();
    const int steps = platform::FaultSeam::operationCount();
    int agentStep = 0;
    int taken = 0;
    for (int step = steps; step > 0 && agentStep == 0; --step) {
        prepare();
        platform::ScopedFault fault(step);
        operation();
        if (platform::FaultSeam::lastFailedStep() == "sync folder" && !result.success) {
            agentStep = step;
            taken = platform::FaultSeam::operationCount();
        }
    }
    ASSERT_GT(agentStep, 0);
    std::vector<test::FaultPair> pairs;
    for (int later = agentStep + 1; later <= taken; ++later) {
        pairs.push_back({agentStep, later});
    }
    int incomplete = 0;
    const auto runs = test::failStepPairs(pairs, prepare, operation, [&](const test::FaultPair& pair) {
        SCOPED_TRACE(pair.label() + " (" + platform::FaultSeam::lastFailedStep() + ")");
        EXPECT_FALSE(result.success);
        const fs::path images = fx->folder(Game::Ds, GameFolder::Images);
        if (test::readText(images / "A0428.c16") != "an older head") {
            EXPECT_TRUE(reported("A0428.c16", "could not be put back: "));
            EXPECT_TRUE(std::any_of(result.backups.begin(), result.backups.end(), [](const fs::path& copy) {
                return fs::exists(copy) && test::readText(copy) == "an older head";
            }));
        }
        for (const auto& [name, label] :
             std::vector<std::pair<std::string, GameFolder>>{{"bengal.gen", GameFolder::Genetics},
                                                             {"a0428.att", GameFolder::BodyData},
                                                             {"b0428.c16", GameFolder::Images}}) {
            if (fs::exists(fx->folder(Game::Ds, label) / name)) {
                EXPECT_TRUE(reported(name, "could not remove the file this install wrote")) << name;
            }
        }
        const bool undoFailed =
            result.message.find(" The install was rolled back, but ") != std::string::npos;
        EXPECT_EQ(undoFailed, !result.message.ends_with(" Nothing was installed.")) << result.message;
        incomplete += undoFailed;
        EXPECT_FALSE(fx->grid.cell(Genus::Norn, 40));
        EXPECT_FALSE(readInstallRecord(fx->policy, Genus::Norn, 40).loaded);
    });
    EXPECT_GT(runs.runs, 5);
    EXPECT_GT(incomplete, 0);
}

// The steps a full disk refuses: those that need room. Removals, renames and folder syncs pass.
bool needsRoom(const std::string& step) {
    static const std::set<std::string> kNeedRoom = {"create", "create copy", "write",  "write copy",
                                                    "sync",   "mkdir",       "mkdirs", "close"};
    return kNeedRoom.contains(step);
}

// Runs `operation` with the disk full from step `from` on: every later step that needs room fails.
// Which steps those are is known only from a run, so the set is narrowed until every failed step
// is one that needs room.
void runWithTheDiskFullFrom(int from, const std::function<void()>& prepare,
                            const std::function<void()>& operation) {
    std::vector<int> failing;
    for (int step = from; step < from + 2000; ++step) {
        failing.push_back(step);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        prepare();
        std::vector<std::string> failed;
        {
            platform::ScopedFault fault(failing);
            operation();
            failed = platform::FaultSeam::failedSteps();
        }
        std::vector<int> narrowed;
        bool changed = false;
        for (std::size_t index = 0; index < failing.size(); ++index) {
            const bool passes = index < failed.size() && !needsRoom(failed[index]);
            changed = changed || passes;
            if (!passes) {
                narrowed.push_back(failing[index]);
            }
        }
        if (!changed) {
            return; // the last run was the full disk's
        }
        failing = std::move(narrowed);
    }
    ADD_FAILURE() << "the full disk's steps did not settle";
}

// With backups off the install replaces the player's own notes, and then the disk fills: from each
// step of the install on, and, as two faults, at the install record's write and then at each step
// of the rollback. The notes are never lost: they are back at their place, or their copy stays in
// the install's folder of the state folder, named in the result's copies and a warning, and the
// message says that the file could not be put back and where its copy is (never that it could not
// be removed).
TEST(AgentInstallFaults, AFullDiskWithoutBackupsKeepsThePlayersFileItReplaced) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    std::unique_ptr<Fixture> fx;
    InstallResult result;
    const auto prepare = [&] {
        fx = std::make_unique<Fixture>();
        fx->policy.enabled = false;
        fx->writeSmallBreedOverPlayersFiles();
    };
    const auto operation = [&] {
        result = fx->install();
        return result.success;
    };
    int notPutBack = 0;
    const auto check = [&](const std::string& label) {
        SCOPED_TRACE(label + "\n" + result.message);
        const fs::path notes = fx->folder(Game::Ds, GameFolder::Genetics) / "bengal.gno";
        if (result.success) {
            EXPECT_EQ(test::readText(notes), "notes");
            EXPECT_TRUE(readInstallRecord(fx->policy, Genus::Norn, 40).loaded);
            return;
        }
        for (const FileFailure& failure : result.failures) {
            EXPECT_FALSE(failure.file == "bengal.gno" &&
                         failure.reason.find("could not be removed") != std::string::npos)
                << failure.reason;
        }
        if (test::readText(notes) == Fixture::kPlayersNotes) {
            return;
        }
        ++notPutBack;
        const fs::path state = fx->dir / "state" / "quorbel"; // the fixture's state folder
        const auto copy =
            std::find_if(result.backups.begin(), result.backups.end(), [&](const fs::path& path) {
                return fs::exists(path) && test::readText(path) == Fixture::kPlayersNotes;
            });
        ASSERT_NE(copy, result.backups.end()) << "the player's notes are lost\n"
                                              << ::testing::PrintToString(result.backups) << "\n"
                                              << ::testing::PrintToString(test::snapshotOf(fx->dir.path()));
        EXPECT_TRUE(copy->string().starts_with(state.string())) << *copy;
        EXPECT_TRUE(
            std::any_of(result.warnings.begin(), result.warnings.end(), [&](const std::string& warning) {
                return warning.find(copy->string()) != std::string::npos;
            }));
        EXPECT_NE(result.message.find("1 file could not be put back (its copy is " + copy->string() + ")"),
                  std::string::npos);
        EXPECT_TRUE(
            std::any_of(result.failures.begin(), result.failures.end(), [&](const FileFailure& failure) {
                return failure.file == "bengal.gno" &&
                       failure.reason.starts_with("could not be put back: ") &&
                       failure.reason.ends_with("; its copy is " + copy->string());
            }));

        // The install's journal stays beside the copy, and the next scan names the install, the
        // notes it wrote over and where their copy is.
        const std::vector<InterruptedOperation> left = readInterruptedOperations(state);
        ASSERT_EQ(left.size(), 1u);
        const OperationPlan& plan = left[0].plan;
        EXPECT_EQ(plan.operation, "install");
        EXPECT_EQ(plan.slots, (std::vector<SlotKey>{SlotKey{Genus::Norn, 40}}));
        EXPECT_EQ(plan.records.size(), 1u);
        EXPECT_EQ(left[0].journal.parent_path(), copy->parent_path().parent_path());
        EXPECT_TRUE(std::any_of(plan.steps.begin(), plan.steps.end(), [&](const JournalStep& step) {
            return step.to == notes && step.from.filename().string().starts_with("bengal.gno.qrl-");
        }));
        EXPECT_TRUE(std::any_of(left[0].copies.begin(), left[0].copies.end(), [&](const JournalCopy& c) {
            return c.copy == *copy && c.original == notes;
        }));
        EXPECT_NE(interruptedOperationText(left[0]).find("put the copy " + copy->string() +
                                                         " back under the name bengal.gno"),
                  std::string::npos)
            << interruptedOperationText(left[0]);
    };

    prepare();
    platform::FaultSeam::failAt(0);
    operation();
    const int steps = platform::FaultSeam::operationCount();
    for (int from = 1; from <= steps; ++from) {
        runWithTheDiskFullFrom(from, prepare, operation);
        check("the disk full from step " + std::to_string(from));
    }
    EXPECT_GT(notPutBack, 0);

    // The first step of the record's write, found by failing each step alone.
    int recordStep = 0;
    int taken = 0;
    for (int step = 1; step <= steps && recordStep == 0; ++step) {
        prepare();
        platform::ScopedFault fault(step);
        operation();
        if (std::any_of(result.failures.begin(), result.failures.end(), [](const FileFailure& failure) {
                return failure.reason.starts_with("the install record could not be saved");
            })) {
            recordStep = step;
            taken = platform::FaultSeam::operationCount();
        }
    }
    ASSERT_GT(recordStep, 0);
    std::vector<test::FaultPair> pairs;
    for (int later = recordStep + 1; later <= taken; ++later) {
        pairs.push_back({recordStep, later});
    }
    const int fullDiskLosses = notPutBack;
    test::failStepPairs(pairs, prepare, operation, [&](const test::FaultPair& pair) {
        check(pair.label() + " (" + platform::FaultSeam::lastFailedStep() + ")");
        EXPECT_FALSE(result.success);
    });
    EXPECT_GT(notPutBack, fullDiskLosses);
}

// The install record's write fails at each of its steps, and then the removal of its working file
// too: the install is rolled back, and a working file left beside the records is named in the
// failure, with what to do with it.
TEST(AgentInstallFaults, ARecordWriteWhoseWorkingFileStaysNamesIt) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    std::unique_ptr<Fixture> fx;
    InstallResult result;
    const auto prepare = [&] {
        fx = std::make_unique<Fixture>();
        fx->writeSmallBreedOverPlayersFiles();
    };
    const auto operation = [&] {
        result = fx->install();
        return result.success;
    };
    const auto recordFailure = [&] {
        return std::find_if(result.failures.begin(), result.failures.end(), [](const FileFailure& failure) {
            return failure.reason.starts_with(kRecordNotSaved);
        });
    };
    // The steps of the record's write: those whose failure alone fails it.
    std::vector<test::FaultPair> pairs;
    test::failEachStep(prepare, operation, [&](int step) {
        if (recordFailure() != result.failures.end()) {
            for (int later = step + 1; later <= platform::FaultSeam::operationCount(); ++later) {
                pairs.push_back({step, later});
            }
        }
    });
    ASSERT_FALSE(pairs.empty());
    int leftNamed = 0;
    test::failStepPairs(pairs, prepare, operation, [&](const test::FaultPair& pair) {
        const auto failure = recordFailure();
        if (failure == result.failures.end()) {
            return;
        }
        SCOPED_TRACE(pair.label() + ": " + failure->reason);
        EXPECT_FALSE(result.success);
        const fs::path records = installRecordPath(fx->policy.folder, Genus::Norn, 40).parent_path();
        for (const auto& [name, content] : snapshotOf(records)) {
            if (test::isWorkingName(name)) {
                ++leftNamed;
                EXPECT_NE(failure->reason.find((records / name).string()), std::string::npos) << name;
            }
        }
    });
    EXPECT_GT(leftNamed, 0);
}

// Each step fails in turn, with backups on and off: when the step is one of the install's journal
// (its folder, the file, their syncs), the install stops before its first file and says why, and
// the games, the backup folder and the state folder hold no file they did not hold before.
TEST(AgentInstallFaults, AnInstallWhoseJournalCannotBeWrittenChangesNothing) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    const auto files = [](const fs::path& folder) {
        Snapshot shot = snapshotOf(folder);
        std::erase_if(shot, [](const auto& entry) { return entry.second == "<dir>"; });
        return shot;
    };
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        std::unique_ptr<Fixture> fx;
        Snapshot before;
        const auto prepare = [&] {
            fx = std::make_unique<Fixture>();
            fx->policy.enabled = backups;
            fx->writeSmallBreedOverPlayersFiles();
            before = fx->games();
        };
        int stopped = 0;
        InstallResult result;
        const auto loop = test::failEachStep(
            prepare,
            [&] {
                result = fx->install();
                return result.success;
            },
            [&](int step) {
                const std::string told =
                    "The install's journal could not be written, so nothing was installed (";
                if (!result.message.starts_with(told)) {
                    return;
                }
                SCOPED_TRACE("step " + std::to_string(step) + ": " + result.message);
                ++stopped;
                EXPECT_FALSE(result.success);
                EXPECT_TRUE(result.failures.empty());
                EXPECT_EQ(fx->games(), before);
                EXPECT_EQ(files(fx->game.backupDir()), Snapshot{});
                EXPECT_EQ(files(fx->dir / "state"), Snapshot{});
            });
        EXPECT_GT(loop.steps, 20);
        EXPECT_GE(stopped, 3);
    }
}

// Each step fails, and then each step of the rollback it sets off, with backups on and off: whatever
// the rollback could not undo is named, no original is lost (the player's own notes file that the
// install replaces is at its place or in a named copy, also when the copy lives in the state
// folder), and the message says how far the rollback got. The state folder keeps nothing unless
// something could not be undone.
TEST(AgentInstallFaults, EachStepThenEachRollbackStepFailingLosesNothing) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        std::unique_ptr<Fixture> fx;
        test::Snapshot before;
        InstallResult result;
        int keptCopies = 0;
        const auto runs = test::failEachStepThenEachLater(
            [&] {
                fx = std::make_unique<Fixture>();
                fx->policy.enabled = backups;
                fx->writeSmallBreedOverPlayersFiles();
                before = fx->games();
            },
            [&] {
                result = fx->install();
                return result.success;
            },
            [&](const test::FaultPair& pair) {
                SCOPED_TRACE(pair.label() + " (" + platform::FaultSeam::lastFailedStep() + ")");
                fx->expectNothingLost(before, result);
                // Every copy left in the state folder is named, in the result's copies and a
                // warning; with backups on the copies go into the backup folder only.
                const fs::path state = fx->dir / "state" / "quorbel"; // the fixture's state folder
                for (const auto& [relative, content] : test::snapshotOf(state)) {
                    if (content == "<dir>") {
                        continue;
                    }
                    const fs::path copy = state / relative;
                    const fs::path folder = state / *fs::path(relative).begin();
                    const auto names = [&](const fs::path& path) {
                        return std::any_of(result.warnings.begin(), result.warnings.end(),
                                           [&](const std::string& warning) {
                                               return warning.find(path.string()) != std::string::npos;
                                           });
                    };
                    // The journal stays for the next scan only when something was not undone.
                    if (copy.filename() == kJournalFileName) {
                        EXPECT_TRUE(names(folder.string() + " is no longer needed") ||
                                    result.message.find(" The install was rolled back, but ") !=
                                        std::string::npos)
                            << result.message;
                        continue;
                    }
                    EXPECT_FALSE(backups) << relative;
                    // A copy still needed is named itself; the folder of copies no longer needed
                    // that could not be removed is named instead.
                    if (!names(folder.string() + " is no longer needed")) {
                        EXPECT_NE(std::find(result.backups.begin(), result.backups.end(), copy),
                                  result.backups.end())
                            << relative;
                        EXPECT_TRUE(names(copy)) << relative;
                    }
                    keptCopies += content == Fixture::kPlayersNotes ? 1 : 0;
                }
            });
        EXPECT_GT(runs.runs, 50);
        if (!backups) {
            EXPECT_GT(keptCopies, 0); // some rollbacks could not put the notes back and kept their copy
        }
    }
}

// An installation of many breeds: Genetics and My Agents full of other breeds' files, and records
// of other slots that name files of both. A fresh install lists each of those folders at most once
// (the checks and the writer share the listing), lists no art folder and reads no record but its
// own slot's; a real foreign genome and a real owner of the egg agent are still found.
TEST_F(InstallFixture, AnInstallIntoALargeInstallationListsEachFolderOnceAndReadsOnlyTheRecordsItNeeds) {
    constexpr int kBreeds = 60;
    for (int i = 0; i < kBreeds; ++i) {
        const auto slot = static_cast<std::uint8_t>(100 + i);
        const std::string stem = "other" + std::to_string(i);
        const fs::path genome =
            game.addGenome(Game::Ds, stem + ".gen", GenomeBuilder::forBreed(Genus::Norn, slot));
        const fs::path agent = game.addFile(Game::Ds, GameFolder::Agents, stem + ".agents", "egg " + stem);
        game.addFile(Game::Ds, GameFolder::Images, test::breedFileName('a', 0, 4, slot, "c16"), "art");
        InstallRecord record;
        record.loaded = true;
        record.source = stem + ".agents";
        record.installed = "2024-01-01_00-00-00";
        record.slots = {{Genus::Norn, slot}};
        record.files = {{"Genetics", stem + ".gen", fileSha1(genome), false, "", "", ""},
                        {"My Agents", stem + ".agents", fileSha1(agent), false, "", "", ""}};
        ASSERT_TRUE(writeInstallRecord(record, policy, Genus::Norn, slot));
    }
    const std::string ds = folder(Game::Ds, GameFolder::Genetics).lexically_normal().string();
    const std::string c3 = folder(Game::C3, GameFolder::Genetics).lexically_normal().string();
    const std::string agents = folder(Game::Ds, GameFolder::Agents).lexically_normal().string();
    const std::string backups = policy.folder.lexically_normal().string();
    const std::string records = (policy.folder / "manifests").lexically_normal().string();
    const auto installCounted = [&](std::map<std::string, int>& listed,
                                    std::map<std::pair<std::string, SlotKey>, int>& reads) {
        platform::ListingSeam::countFolders();
        RecordReadLog::reset();
        InstallResult result = install();
        listed = platform::ListingSeam::listedFolders();
        reads = RecordReadLog::reads();
        platform::ListingSeam::disarm();
        return result;
    };
    std::map<std::string, int> listed;
    std::map<std::pair<std::string, SlotKey>, int> reads;

    writePackage(breedPackage().bytes());
    InstallResult result = installCounted(listed, reads);
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.genomeRenames.empty());
    for (const auto& [listedFolder, times] : listed) {
        EXPECT_TRUE(listedFolder == ds || listedFolder == c3 || listedFolder == agents ||
                    listedFolder == records)
            << listedFolder;
        EXPECT_TRUE(times == 1 || listedFolder == records) << listedFolder;
    }
    for (const auto& [record, times] : reads) {
        EXPECT_EQ(record, std::make_pair(backups, SlotKey{Genus::Norn, 40}));
    }

    // A genome of another breed under the package's genome name is renamed around, and the egg
    // agent that a record of another slot wrote is refused: both need the records, read once each.
    const auto undo = [&](const InstallResult& done) {
        for (const auto& [name, label] : done.installedFiles) {
            fs::remove(game.folder(Game::Ds, label == "Genetics"    ? GameFolder::Genetics
                                             : label == "My Agents" ? GameFolder::Agents
                                             : label == "Images"    ? GameFolder::Images
                                                                    : GameFolder::BodyData) /
                       name);
        }
        fs::remove(installRecordPath(policy.folder, Genus::Norn, 40));
    };
    undo(result);
    game.addGenome(Game::Ds, "Bengal.GEN", GenomeBuilder::forBreed(Genus::Norn, 70));
    result = installCounted(listed, reads);
    ASSERT_TRUE(result.success) << result.message;
    ASSERT_EQ(result.genomeRenames.size(), 2u);
    EXPECT_EQ(result.genomeRenames[0].first, "bengal.gen");
    EXPECT_FALSE(reads.empty());
    for (const auto& [record, times] : reads) {
        EXPECT_EQ(times, 1) << slotLabel(record.second);
    }
    for (const auto& [listedFolder, times] : listed) {
        EXPECT_TRUE(times == 1 || listedFolder == records) << listedFolder;
    }

    undo(result);
    const fs::path egg = folder(Game::Ds, GameFolder::Agents) / "bengal.AGENTS";
    fs::rename(folder(Game::Ds, GameFolder::Agents) / "other7.agents", egg);
    InstallRecord owner = readInstallRecord(policy, Genus::Norn, 107);
    owner.files.back().name = "bengal.AGENTS";
    ASSERT_TRUE(writeInstallRecord(owner, policy, Genus::Norn, 107));
    const Snapshot before = games();
    result = installCounted(listed, reads);
    EXPECT_FALSE(result.success);
    EXPECT_NE(result.message.find("'bengal.AGENTS' is the egg agent for \"other7.agents\""),
              std::string::npos)
        << result.message;
    EXPECT_EQ(games(), before);
    for (const auto& [record, times] : reads) {
        EXPECT_EQ(times, 1) << slotLabel(record.second);
    }
}

// Every folder listing the install makes fails in turn (the package's, the game folders' for the
// genome names, the egg agent and the spellings on disk): the install stops, writes nothing and
// names the folder and the reason.
TEST(AgentInstallFaults, EveryFailedListingStopsTheInstall) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    std::unique_ptr<Fixture> fx;
    test::Snapshot before;
    InstallResult result;
    const int listings = test::failEachListing(
        [&] {
            fx = std::make_unique<Fixture>();
            fx->writePackage(breedPackage().bytes());
            fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
            before = fx->games();
        },
        [&] {
            result = fx->install();
            return result.success;
        },
        [&](int listing) {
            const std::string folder = platform::ListingSeam::lastFailedFolder();
            SCOPED_TRACE("listing " + std::to_string(listing) + " of " + folder);
            EXPECT_FALSE(result.success);
            fx->expectNothingLost(before, result);
            EXPECT_EQ(test::withoutBackups(fx->games()), test::withoutBackups(before));
            std::string said = result.message;
            for (const FileFailure& failure : result.failures)
                said += " " + failure.reason;
            EXPECT_NE(said.find(folder), std::string::npos) << said;
            EXPECT_NE(said.find("Input/output error"), std::string::npos) << said;
        });
    // My Agents and both games' Genetics, each listed once for the checks and the writer together.
    EXPECT_GE(listings, 3);
}

// The install, which replaces two of the player's sprite files and their own notes, is killed
// (SIGKILL) as a random file step begins or at a random moment, with backups on, off, and on with a
// state folder held in memory (the copies and journal then go below the backup folder). Every
// original keeps its bytes (under its name, a working name, a backup or a copy of the install),
// a file under its own name is never left half written, and the game and backup folders are as
// before the install or as after it, or else the next scan names the interrupted install.
TEST(AgentInstallFaults, AKilledInstallLosesNoOriginalAndTheScanNamesWhatItLeft) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    struct Config {
        const char* label;
        bool backups;
        bool stateInMemory;
    };
    int runs = 0;
    test::InstallKillTally tally;
    for (const Config config : {Config{"backups on", true, false}, Config{"backups off", false, false},
                                Config{"state folder in memory", true, true}}) {
        SCOPED_TRACE(config.label);
        std::unique_ptr<Fixture> fx;
        Snapshot before;
        const auto prepare = [&] {
            fx = std::make_unique<Fixture>();
            fx->policy.enabled = config.backups;
            fx->writePackage(breedPackage().bytes());
            fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
            fx->game.addFile(Game::Ds, GameFolder::BodyData, "A0428.ATT", "older head points");
            fx->game.addFile(Game::Ds, GameFolder::Genetics, "bengal.gno", Fixture::kPlayersNotes);
            platform::FaultSeam::reportRamBacked(config.stateInMemory ? fx->dir / "state" : fs::path());
            before = snapshotOf(fx->game.root());
        };
        const auto operation = [&] { fx->install(); };
        prepare();
        ASSERT_TRUE(fx->install().success);
        const Snapshot after = test::comparable(snapshotOf(fx->game.root()));
        const auto kills = test::killAtRandomPoints(
            prepare, operation,
            [&](const test::KillRun&) {
                const Snapshot now = test::comparable(snapshotOf(fx->game.root()));
                if (now == after) {
                    return std::string(); // whole: without backups the originals are gone
                }
                // The copies of the install may be in the state folder: all of the fixture's folder.
                const std::string problem = test::originalsKept(
                    before, snapshotOf(fx->dir.path()),
                    {{"A0428.c16", "head sprite"}, {"A0428.ATT", "head points"}, {"bengal.gno", "notes"}});
                return problem + test::interruptedInstallNamed(
                                     before, now,
                                     leftoverWarnings(fx->game.ds(), fx->game.c3(),
                                                      {{}, fx->dir / "state" / "quorbel", fx->policy.folder}),
                                     {Genus::Norn, 40}, tally);
            },
            {40, std::chrono::milliseconds(8000), 0});
        platform::FaultSeam::reportRamBacked({});
        runs += kills.runs;
        EXPECT_GT(kills.steps, 10);
        EXPECT_GT(kills.killedEarly, 0);
        EXPECT_TRUE(kills.failures.empty())
            << "seed " << kills.seed << ": " << ::testing::PrintToString(kills.failures);
    }
    // Some kills land between the install's first change and its end.
    EXPECT_GT(tally.named, 0) << runs << " runs";
}

// An install into a large installation looks its target names up one by one: no art folder is
// listed, however many files it holds, and a file there under another spelling is still the one
// the install replaces. Every listing the install makes fails once in turn to name its folder.
TEST(AgentInstallScale, TheArtFoldersOfALargeInstallationAreNeverListed) {
    struct Fixture : InstallFixture {
        void TestBody() override {}
    };
    std::unique_ptr<Fixture> fx;
    const auto prepare = [&] {
        fx = std::make_unique<Fixture>();
        fx->writePackage(breedPackage().bytes());
        for (int i = 0; i < 400; ++i) { // other breeds' files
            const std::string stem = "z" + std::to_string(1000 + i);
            fx->game.addFile(Game::Ds, GameFolder::Images, stem + ".c16", "sprite");
            fx->game.addFile(Game::Ds, GameFolder::BodyData, stem + ".att", "points");
            fx->game.addFile(Game::Ds, GameFolder::OverlayData, "over1_" + stem + ".s16", "overlay");
        }
        fx->game.addFile(Game::Ds, GameFolder::Images, "A0428.C16", "an older head");
    };
    std::set<std::string> listed;
    const int listings = test::failEachListing(
        prepare, [&] { return fx->install().success; },
        [&](int) {
            const fs::path folder = platform::ListingSeam::lastFailedFolder();
            listed.insert(folder.lexically_relative(fx->game.root()).string());
        });
    EXPECT_GT(listings, 0);
    for (const Game game : {Game::Ds, Game::C3}) {
        for (const GameFolder art : {GameFolder::Images, GameFolder::BodyData, GameFolder::OverlayData}) {
            const std::string folder = fx->folder(game, art).lexically_relative(fx->game.root()).string();
            EXPECT_FALSE(listed.contains(folder)) << folder;
        }
    }

    prepare();
    const InstallResult result = fx->install();
    ASSERT_TRUE(result.success) << result.message;
    const fs::path images = fx->folder(Game::Ds, GameFolder::Images);
    EXPECT_EQ(test::readText(images / "A0428.C16"), "head sprite");
    EXPECT_FALSE(fs::exists(images / "a0428.c16"));
    EXPECT_FALSE(fs::exists(images / "A0428.c16"));
}

} // namespace
} // namespace quorbel
