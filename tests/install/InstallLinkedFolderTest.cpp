// The installs through a Docking Station folder or a backup folder reached through a link to a
// folder do what they do through the folders themselves.

#include "install/BreedInstaller.h"
#include "platform/FaultSeam.h"
#include "support/FakeInstallation.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/InstallSetup.h"
#include "support/LinkedFolder.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::Linked;
using test::PrayBuilder;
using test::Snapshot;

// A breed of Norn slot 10 ("k") as an agent file and as a folder of loose files (genome, a head
// sprite and its body data, a body sprite, the egg agent), installed into slot 40, where an older
// head sprite waits to be replaced.
struct LinkedInstall : test::InstallSetup {
    fs::path package = dir / "downloads" / "Bengal.agents";
    fs::path folder = dir / "downloads" / "Bengal";

    explicit LinkedInstall(Linked linked, bool backups = true) {
        policy.enabled = backups;
        test::placeBackups(linked, game, policy);
        const PrayBuilder egg = PrayBuilder().plain(
            "EGGS", "Bengal egg", test::TagBuilder().string("Genetics File", "bengal").bytes());
        PrayBuilder agent = egg;
        agent.plain("FILE", "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes())
            .compressed("FILE", "a04k.c16", test::bytesOf("head sprite"))
            .plain("FILE", "a04k.att", "head points")
            .plain("FILE", "b04k.c16", "body sprite");
        dir.write("downloads/Bengal.agents", agent.bytes());
        dir.write("downloads/Bengal/bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
        dir.write("downloads/Bengal/a04k.c16", "head sprite");
        dir.write("downloads/Bengal/a04k.att", "head points");
        dir.write("downloads/Bengal/b04k.c16", "body sprite");
        dir.write("downloads/Bengal/Bengal.agents", egg.bytes());
        game.addFile(Game::Ds, GameFolder::Images, "A0428.c16", "an older head");
        test::addLinks(linked, game, dir.path());
    }

    // Both games' folders but the configuration files, which name the fixture's own folder, and a
    // backup folder in the game folder, which is compared by its copies.
    Snapshot gameFiles() const {
        Snapshot shot = games();
        std::erase_if(shot, [](const auto& entry) {
            return entry.first.ends_with("machine.cfg") || entry.first.starts_with("Docking Station/Backups");
        });
        return shot;
    }
};

using Install = std::function<InstallResult(LinkedInstall&)>;

const std::vector<std::pair<const char*, Install>>& installs() {
    static const std::vector<std::pair<const char*, Install>> all = {
        {"agent file",
         [](LinkedInstall& fx) { return BreedInstaller::installFromPray(fx.request(fx.package)); }},
        {"agent only",
         [](LinkedInstall& fx) { return BreedInstaller::installAgentOnly(fx.request(fx.package)); }},
        {"folder",
         [](LinkedInstall& fx) { return BreedInstaller::installFromDirectory(fx.request(fx.folder)); }},
    };
    return all;
}

// An install that replaces a file writes the same files, and keeps the same copy of the replaced
// one, through a linked game folder and a linked backup folder as through the folders themselves.
TEST(InstallLinkedFolder, InstallsThroughALinkedGameOrBackupFolder) {
    for (const auto& [kind, install] : installs()) {
        SCOPED_TRACE(kind);
        LinkedInstall plain(Linked::none);
        const InstallResult expected = install(plain);
        ASSERT_TRUE(expected.success) << expected.message;
        const Snapshot files = plain.gameFiles();
        for (const Linked linked : {Linked::game, Linked::backups, Linked::both}) {
            SCOPED_TRACE(test::describe(linked));
            LinkedInstall fx(linked);
            const InstallResult result = install(fx);
            ASSERT_TRUE(result.success) << result.message;
            EXPECT_EQ(fx.gameFiles(), files);
            EXPECT_EQ(result.installedFiles, expected.installedFiles);
            EXPECT_EQ(result.warnings, expected.warnings);
            EXPECT_EQ(test::copiesOf(result.backups), test::copiesOf(expected.backups));
            EXPECT_TRUE(readInstallRecord(fx.policy, Genus::Norn, 40).loaded);
            test::expectLinksKept(linked, fx.game);
        }
        if (std::string(kind) != "agent only") {
            EXPECT_EQ(files.at("Docking Station/Images/A0428.c16"), "head sprite");
            ASSERT_EQ(expected.backups.size(), 1u);
            EXPECT_EQ(test::readText(expected.backups[0]), "an older head");
        }
    }
}

// Every file step of each install fails in turn with the game folder and the backup folder each
// reached through a link:
// nothing is lost and every file left is named (InstallSetup::expectNothingLost).
TEST(InstallLinkedFolderFaults, EveryFailedStepThroughLinkedFoldersLosesNothing) {
    for (const auto& entry : installs()) {
        const char* kind = entry.first;
        const Install& install = entry.second;
        for (const bool backups : {true, false}) {
            SCOPED_TRACE(std::string(kind) + (backups ? ", with backups" : ", without backups"));
            std::unique_ptr<LinkedInstall> fx;
            Snapshot before;
            InstallResult result;
            int runs = 0;
            const auto loop = test::failEachStep(
                [&] {
                    fx.reset();
                    fx = std::make_unique<LinkedInstall>(Linked::both, backups);
                    before = fx->games();
                },
                [&] {
                    result = install(*fx);
                    // The first run, without a fault, installs.
                    EXPECT_TRUE(runs++ > 0 || result.success) << result.message;
                    return result.success;
                },
                [&](int step) {
                    SCOPED_TRACE("step " + std::to_string(step) + " (" +
                                 platform::FaultSeam::lastFailedStep() + ")");
                    fx->expectNothingLost(before, result);
                });
            EXPECT_GT(loop.steps, 3);
            EXPECT_FALSE(before.empty());
        }
    }
}

} // namespace
} // namespace quorbel
