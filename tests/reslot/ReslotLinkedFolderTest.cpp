// A reslot through a Docking Station folder or a backup folder reached through a link to a folder
// does what it does through the folders themselves.

#include "reslot/BreedReslotter.h"

#include "ReslotFixture.h"
#include "settings/AppSettings.h"
#include "support/LinkedFolder.h"
#include "support/LinkedRun.h"
#include "support/ReslotFaultLoop.h"

#include <gtest/gtest.h>

#include <utility>

namespace quorbel {
namespace {

using test::Game;
using test::Linked;
using test::LinkedRun;

// Runs one reslot in a fixture of its own, so that runs differ only in which folders are links.
// The snapshot is taken while the fixture still exists, and the settings singleton is reset so the
// next run starts from the same state.
LinkedRun reslotWith(Linked linked) {
    test::ReslotFixture fx;
    test::addMovingPair(fx, linked);
    ReslotResult result = test::reslotMovingPair(fx);
    LinkedRun run = test::linkedRun(std::move(result), test::snapshotOf(fx.game.installFolder(Game::Ds)),
                                    linked, fx.game);
    AppSettings::instance().resetForTesting();
    return run;
}

// The run without links is the yardstick. It must succeed and have made backup copies first, or
// matching it would prove little about the linked runs.
TEST(ReslotLinkedFolder, MovesTheBreedThroughALinkedGameOrBackupFolder) {
    const LinkedRun plain = reslotWith(Linked::none);
    ASSERT_TRUE(plain.result.success) << plain.result.message;
    ASSERT_FALSE(plain.copies.empty());
    EXPECT_TRUE(test::workingNamesIn(plain.game).empty());
    for (const Linked linked : {Linked::game, Linked::backups, Linked::both}) {
        SCOPED_TRACE(test::describe(linked));
        const LinkedRun run = reslotWith(linked);
        test::expectSameAs(run, plain);
        EXPECT_EQ(run.result.agentsUpdated, plain.result.agentsUpdated);
        EXPECT_EQ(run.result.creaturesUpdated, plain.result.creaturesUpdated);
        EXPECT_EQ(run.result.worldCreaturesUpdated, plain.result.worldCreaturesUpdated);
    }
}

// The expectations lie in the shared fault loop; here both the game folder and the backup folder
// are links in each call.
TEST(ReslotLinkedFolderFaults, EveryFailedStepThroughLinkedFoldersLeavesItAsItWasOrTheReslotComplete) {
    test::reslotFaultLoop(true, Linked::both);
    test::reslotFaultLoop(false, Linked::both);
}

} // namespace
} // namespace quorbel
