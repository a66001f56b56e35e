// A delete through a Docking Station folder or a backup folder reached through a link to a folder
// does what it does through the folders themselves.

#include "delete/BreedDeleter.h"

#include "DeleteFixture.h"
#include "settings/AppSettings.h"
#include "support/DeleteFaultLoop.h"
#include "support/LinkedFolder.h"
#include "support/LinkedRun.h"

#include <gtest/gtest.h>

#include <utility>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::Linked;
using test::LinkedRun;

// Each run builds and deletes in a fixture of its own, so one link setup can't leave files behind
// for the next. The application settings are one shared instance, so they are reset before the
// return. The run comes back by value and is compared after its fixture has gone out of scope.
LinkedRun deleteWith(Linked linked) {
    DeleteFixture d;
    test::addDeletedBreed(d, linked);
    ReslotResult result = test::deleteBreedAndExtra(d);
    LinkedRun run = test::linkedRun(std::move(result), d.gameFiles(), linked, d.fx.game);
    AppSettings::instance().resetForTesting();
    return run;
}

TEST(DeleteLinkedFolder, DeletesTheBreedThroughALinkedGameOrBackupFolder) {
    const LinkedRun plain = deleteWith(Linked::none);
    ASSERT_TRUE(plain.result.success) << plain.result.message;
    // Without copies in the plain run, the comparisons below could pass with no backups on either
    // side.
    ASSERT_FALSE(plain.copies.empty());
    EXPECT_FALSE(plain.game.contains("Genetics/mover.gen"));
    EXPECT_EQ(plain.game.at("Sounds/shared.wav"), "original sound");
    for (const Linked linked : {Linked::game, Linked::backups, Linked::both}) {
        SCOPED_TRACE(test::describe(linked));
        const LinkedRun run = deleteWith(linked);
        test::expectSameAs(run, plain);
        EXPECT_EQ(run.result.agentsRemoved, plain.result.agentsRemoved);
        EXPECT_EQ(run.result.eggImagesRemoved, plain.result.eggImagesRemoved);
        EXPECT_EQ(run.result.restoredFiles.size(), plain.result.restoredFiles.size());
    }
}

TEST(DeleteLinkedFolderFaults, EveryFailingStepThroughLinkedFoldersLeavesACompleteDeleteOrTheBreed) {
    // Both folders are linked in each pass and only the backups flag changes, so failing steps are
    // tried with it on and off.
    for (const bool backups : {true, false}) {
        test::deleteFaultLoop(Linked::both, backups);
    }
    AppSettings::instance().resetForTesting();
}

} // namespace
} // namespace quorbel
