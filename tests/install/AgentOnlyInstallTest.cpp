// Installing only a package's egg agent, rewritten for the chosen slots.

#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "install/BreedInstaller.h"
#include "records/InstallRecord.h"
#include "support/FakeInstallation.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/InstallSetup.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;
using Names = std::vector<std::string>;

using test::isWorkingName;

// Checks an install that puts a package's agent file into My Agents and leaves the other game
// folders alone. eggPackage() builds the input, with Norn slot 10 in its sprite names.
// AgentOnlyFixture writes it under downloads and runs installAgentOnly(), and the tests compare
// the result with snapshots of the games folder, the breed grid, the names and the install record.
// Mappings and grid cells have to be set before install() is called. The fault tests create the
// fixture themselves, so that each run with a failing file step or folder listing starts from a
// fresh installation.
PrayBuilder eggPackage(const std::string& spriteName = "a04k.c16") {
    PrayBuilder package;
    package.plain("EGGS", "Bengal egg", test::TagBuilder().string("Genetics File", "bengal").bytes());
    package.plain("FILE", "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
    package.compressed("FILE", spriteName, test::bytesOf("head"));
    package.plain("FILE", "b04k.c16", "body");
    return package;
}

// Both sides stay in the Norn genus. The numbers show up in file names as codes: 10 is the "k" of
// a04k.c16, and 40 becomes the hexadecimal "28" of a0428.c16.
GenusSlotMapping shift(std::uint8_t from, std::uint8_t to) {
    return {Genus::Norn, from, Genus::Norn, to, {}};
}

// The dir used by package comes from InstallSetup; bases are constructed before members, so it is
// ready when the path is built.
struct AgentOnlyFixture : ::testing::Test, test::InstallSetup {
    fs::path package = dir / "downloads" / "Bengal.agents";

    void writePackage(const PrayBuilder& builder) { dir.write("downloads/Bengal.agents", builder.bytes()); }
    // The request is built anew on each call, so a test can change package or mappings between two
    // installs.
    InstallResult install() { return BreedInstaller::installAgentOnly(request(package)); }
    fs::path agents() const { return game.folder(Game::Ds, GameFolder::Agents); }
    // Hides InstallSetup::games(), which keeps the backups in its snapshot. Downloads lies beside
    // the games folder, so writing a package never shows up as a difference here.
    test::Snapshot games() const { return test::withoutBackups(test::snapshotOf(dir / "games")); }
};

TEST_F(AgentOnlyFixture, IntoAnEmptySlotOnlyTheRewrittenAgentIsWritten) {
    writePackage(eggPackage());
    auto before = games();
    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.filesInstalled, 1u);
    // The genome travels inside the agent file, so it does not count as an installed genome.
    EXPECT_EQ(result.genomesInstalled, 0u);
    EXPECT_EQ(result.installedFiles, (std::vector<NamedFile>{{"Bengal.agents", "My Agents"}}));
    auto after = games();
    // With the one expected file taken out, equality shows that no other file was added, changed
    // or removed. Erasing a missing key does nothing, so the agent's presence is proved by reading
    // it below.
    after.erase("Docking Station/My Agents/Bengal.agents");
    EXPECT_EQ(after, before) << "no other game folder is touched";

    const PrayFile written = readPrayFile(agents() / "Bengal.agents");
    ASSERT_TRUE(written.ok);
    Names fileBlocks;
    for (const PrayBlock& block : written.blocks) {
        // The package also carries an EGGS block, which has no place in this list of file names.
        if (block.type == "FILE")
            fileBlocks.push_back(block.name());
    }
    // The sprite names get the new slot code, while the genome block keeps its name. It is never
    // placed in a shared genetics folder.
    EXPECT_EQ(fileBlocks, (Names{"bengal.gen", "a0428.c16", "b0428.c16"}));
    EXPECT_TRUE(readInstallRecord(policy, Genus::Norn, 40).loaded);

    const BreedInfo& cell = *grid.cell(Genus::Norn, 40);
    EXPECT_EQ(cell.kind, BreedKind::ThirdParty);
    EXPECT_EQ(cell.name, "Bengal egg");
    EXPECT_EQ(cell.agents, (std::vector<BreedAgent>{{"Bengal.agents", "Bengal egg", true, true}}));
    EXPECT_TRUE(cell.primary);
    ASSERT_FALSE(cell.genes.empty());
    // Head and body have sprites, so those genes moved; the others keep their slot.
    EXPECT_EQ(cell.genes[0].slot, 40);
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "Bengal egg");
}

TEST_F(AgentOnlyFixture, IntoAnOccupiedSlotTheAgentJoinsThatBreed) {
    writePackage(eggPackage());
    // A breed already in the first target slot, with its own name and genome, to show what the
    // agent may add and what it must leave.
    BreedInfo tiger;
    tiger.genus = Genus::Norn;
    tiger.slot = 40;
    tiger.kind = BreedKind::ThirdParty;
    tiger.name = "Tiger";
    tiger.dsGenome = "tiger.gen";
    grid.put(Genus::Norn, 40, tiger);
    // Three targets: the second is taken, only the third gets a cell of its own.
    BreedInfo other = tiger;
    other.slot = 41;
    other.name = "Other";
    grid.put(Genus::Norn, 41, other);
    // The order matters: the first target, 40, is the slot the agent is attached to, and slot 42
    // later links back to it.
    mappings = {shift(10, 40), shift(11, 41), shift(12, 42)};

    const InstallResult result = install();
    ASSERT_TRUE(result.success) << result.message;
    const BreedInfo& cell = *grid.cell(Genus::Norn, 40);
    // The breed keeps its name and genome; the agent is added to its list and the genes are filled
    // in.
    EXPECT_EQ(cell.name, "Tiger");
    EXPECT_EQ(cell.dsGenome, "tiger.gen");
    EXPECT_EQ(cell.agents, (std::vector<BreedAgent>{{"Bengal.agents", "Bengal egg", true, true}}));
    EXPECT_FALSE(cell.genes.empty());
    // An occupied slot that is not the first target is left as it was, without the agent.
    EXPECT_EQ(grid.cell(Genus::Norn, 41)->name, "Other");
    EXPECT_TRUE(grid.cell(Genus::Norn, 41)->agents.empty());
    ASSERT_TRUE(grid.cell(Genus::Norn, 42));
    EXPECT_EQ(grid.cell(Genus::Norn, 42)->name, "Bengal egg");
    // The new cell does not stand alone: its first link leads to slot 40, where the agent is
    // listed.
    EXPECT_EQ(grid.cell(Genus::Norn, 42)->links.front(), (SlotLink{Genus::Norn, 40, true, false}));
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "Bengal egg") << "the custom name follows the egg";

    // Installed again: the agent is listed once.
    EXPECT_TRUE(install().success);
    EXPECT_EQ(grid.cell(Genus::Norn, 40)->agents.size(), 1u);
}

// Requests turned down before a file is written. They report through the message alone and leave
// the failures list empty, unlike an install that starts and is rolled back.
TEST_F(AgentOnlyFixture, Refusals) {
    writePackage(eggPackage());
    dir.write("downloads/broken.agents", "not PRAY");
    const auto before = games();
    struct Case {
        bool myAgents;
        fs::path package;
        std::vector<GenusSlotMapping> mappings;
        std::string message;
    };
    // The table copies the fixture's package path now. The loop overwrites that member, so
    // building the cases later would pick up the path of an earlier case.
    const Case cases[] = {
        {true, package, {}, "No slot mappings provided"},
        {true, package, {shift(10, 255)}, "This package uses reserved slot FF and cannot be installed."},
        // Before the agent file is even looked at.
        {false, dir / "downloads/missing.agents", {shift(10, 40)}, "My Agents directory not found"},
        {true,
         dir / "downloads/broken.agents",
         {shift(10, 40)},
         "Failed to parse agent file: Invalid PRAY file: missing header"},
    };
    // Kept before the loop, because the third case empties resourceFiles and the fourth needs the
    // folder back.
    const fs::path myAgents = agents();
    for (const Case& c : cases) {
        game.dirs(Game::Ds).resourceFiles = c.myAgents ? myAgents : fs::path();
        package = c.package;
        mappings = c.mappings;
        const InstallResult result = install();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(result.failures.empty());
        EXPECT_EQ(games(), before);
    }
}

TEST_F(AgentOnlyFixture, ABlockNameTooLongForTheNewSlotIsRolledBack) {
    // 128 bytes, the most a block name holds: the two-digit slot code makes it one longer.
    const std::string longName = "over" + std::string(115, '1') + "_a04k.c16";
    // 4 + 115 + 9 characters. Replacing "k" with "28" gives 129, one over the limit, so the test
    // depends on this exact length.
    ASSERT_EQ(longName.size(), 128u);
    writePackage(eggPackage(longName));
    const auto before = games();
    const InstallResult result = install();
    EXPECT_FALSE(result.success);
    ASSERT_EQ(result.failures.size(), 1u);
    // The failure quotes the name as it stands in the package, not the longer one that could not
    // be stored.
    EXPECT_EQ(
        result.failures[0],
        (FileFailure{"Bengal.agents", "My Agents",
                     "'" + longName +
                         "' would have a filename that's too long for the agent after changing slots"}));
    EXPECT_TRUE(result.message.ends_with("Nothing was installed.")) << result.message;
    EXPECT_EQ(result.filesInstalled, 0u);
    EXPECT_EQ(games(), before);
    // The grid must not show a breed for an agent that was never installed.
    EXPECT_FALSE(grid.cell(Genus::Norn, 40));
}

// Every file step fails in turn: My Agents is as it was, and the result says nothing was installed.
TEST(AgentOnlyInstallFaults, EveryFailedStepLeavesTheGamesAsTheyWere) {
    // TestBody() is pure virtual in ::testing::Test. The empty override lets the fixture be
    // created by hand, once per run, instead of once per test.
    struct Fixture : AgentOnlyFixture {
        void TestBody() override {}
    };
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        // Declared outside the lambdas because prepare, operation and check each run separately
        // and share this state.
        std::unique_ptr<Fixture> fx;
        std::map<std::string, std::string> before;
        InstallResult result;
        const auto loop = test::failEachStep(
            [&] {
                fx = std::make_unique<Fixture>();
                fx->policy.enabled = backups;
                fx->writePackage(eggPackage());
                // A file of the same name is already there, so the install has to replace it and a
                // rollback has to bring its old bytes back.
                fx->game.addFile(Game::Ds, GameFolder::Agents, "Bengal.agents",
                                 "an unowned file of the name");
                before = fx->games();
            },
            [&] {
                result = fx->install();
                return result.success;
            },
            [&](int step) {
                const std::string failed = platform::FaultSeam::lastFailedStep();
                SCOPED_TRACE("step " + std::to_string(step) + " (" + failed + ")");
                // Holds for both outcomes: no file under a working name may stay behind, whether
                // the install succeeded or not.
                for (const auto& [name, content] : fx->games())
                    EXPECT_FALSE(isWorkingName(name)) << name;
                // Some failed steps do not stop the install. Such a success has to be one that
                // aSuccessMayFollow() accepts for that step, and the agent must be readable; the
                // checks for an untouched game then do not apply.
                if (result.success) {
                    EXPECT_TRUE(test::aSuccessMayFollow({failed}, result)) << failed;
                    EXPECT_TRUE(readPrayFile(fx->agents() / "Bengal.agents").ok);
                    return;
                }
                EXPECT_EQ(fx->games(), before);
                EXPECT_FALSE(fx->grid.cell(Genus::Norn, 40));
                EXPECT_FALSE(readInstallRecord(fx->policy, Genus::Norn, 40).loaded);
                EXPECT_FALSE(result.message.empty());
            });
        // Guards against a loop that passes because it hardly ran: at least four steps must have
        // been tried.
        EXPECT_GT(loop.steps, 3);
    }
}

// Each step fails, and then each step of the rollback it sets off: nothing is lost.
TEST(AgentOnlyInstallFaults, EachStepThenEachRollbackStepFailingLosesNothing) {
    struct Fixture : AgentOnlyFixture {
        void TestBody() override {}
    };
    std::unique_ptr<Fixture> fx;
    test::Snapshot before;
    InstallResult result;
    // Captured by reference and read in each prepare(), so setting it before a loop is enough to
    // switch all of that loop's runs.
    bool backups = true;
    const auto prepare = [&] {
        fx = std::make_unique<Fixture>();
        fx->policy.enabled = backups;
        fx->writePackage(eggPackage());
        fx->game.addFile(Game::Ds, GameFolder::Agents, "Bengal.agents", "an unowned agent");
        // The qualified call picks the snapshot that includes backups, which the fixture's own
        // games() would drop.
        before = fx->InstallSetup::games();
    };
    const auto operation = [&] {
        result = fx->install();
        return result.success;
    };
    // With backups on and off: the agent the install replaces has its copy in the backup folder or
    // in the install's folder of the state folder.
    for (const bool on : {true, false}) {
        backups = on;
        SCOPED_TRACE(on ? "backups on" : "backups off");
        const auto runs =
            test::failEachStepThenEachLater(prepare, operation, [&](const test::FaultPair& pair) {
                SCOPED_TRACE(pair.label() + " (" + platform::FaultSeam::lastFailedStep() + ")");
                fx->expectNothingLost(before, result);
            });
        EXPECT_GT(runs.runs, 5);
    }
    // The loop above ends with backups off, so they are turned on again for the listing runs.
    backups = true;
    // Here reading a folder fails instead of a file step. The install has to give up, since it
    // cannot know what the folder holds, and leave the games unchanged apart from backups.
    test::failEachListing(prepare, operation, [&](int listing) {
        SCOPED_TRACE("listing " + std::to_string(listing) + " of " +
                     platform::ListingSeam::lastFailedFolder());
        EXPECT_FALSE(result.success);
        EXPECT_EQ(test::withoutBackups(fx->InstallSetup::games()), test::withoutBackups(before));
        // The folder may be named in the message or in one of the failure reasons, so both are
        // joined before the search.
        std::string said = result.message;
        for (const FileFailure& failure : result.failures)
            said += " " + failure.reason;
        EXPECT_NE(said.find(platform::ListingSeam::lastFailedFolder() + ": Input/output error"),
                  std::string::npos)
            << said;
    });
}

} // namespace
} // namespace quorbel
