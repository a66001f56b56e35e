// An install record that is there but cannot be read is not "no record": a delete or reslot that
// took it so would leave the player's overwritten files unrestored and the record stranded.

#include "DeleteFixture.h"
#include "records/InstallRecord.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quorbel {
namespace {

using test::DeleteFixture;
namespace fs = std::filesystem;

enum class Operation { remove, reslot };
enum class Unreadable { folderInItsPlace, noReadPermission };

struct Case {
    Operation operation;
    Unreadable how;
    const char* reason;     // what the message must give as the system's reason
    std::uint8_t slot = 40; // whose record: the breed's own, or a linked slot's
};

// Makes the record at Norn `slot` unreadable; false when that is not possible here.
bool makeUnreadable(DeleteFixture& d, Unreadable how, std::uint8_t slot) {
    const fs::path record = installRecordPath(d.fx.policy.folder, Genus::Norn, slot);
    if (how == Unreadable::folderInItsPlace) {
        fs::remove(record);
        fs::create_directory(record);
        return true;
    }
    fs::permissions(record, fs::perms::none);
    return ::geteuid() != 0; // root reads it anyway
}

ReslotResult run(DeleteFixture& d, Operation operation) {
    if (operation == Operation::remove) {
        return d.deleteBreed();
    }
    return BreedReslotter::reslotBreed(40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 50, {}}}, d.ds(),
                                       d.fx.game.c3(), d.fx.policy, d.fx.grid, AppSettings::instance(), {},
                                       false);
}

// Invariant: nothing in the game folders or the records changes, the result is a failure, and its
// message names the record file and the system's reason.
void expectRefused(const Case& c) {
    DeleteFixture d;
    d.addFullBreed();
    if (!makeUnreadable(d, c.how, c.slot)) {
        GTEST_SKIP() << "root reads every file; scripts/unprivileged-tests.sh runs this as nobody";
    }
    const test::Snapshot files = d.gameFiles();
    const ReslotResult result = run(d, c.operation);
    const test::Snapshot after = d.gameFiles();
    fs::permissions(installRecordPath(d.fx.policy.folder, Genus::Norn, c.slot), fs::perms::owner_all,
                    fs::perm_options::add);
    EXPECT_FALSE(result.success);
    EXPECT_NE(result.message.find(std::to_string(c.slot) + ".manifest"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(std::string("(") + c.reason + ")"), std::string::npos) << result.message;
    EXPECT_EQ(after, files);
    EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
    EXPECT_FALSE(d.fx.grid.cell(Genus::Norn, 50));
    EXPECT_FALSE(fs::exists(installRecordPath(d.fx.policy.folder, Genus::Norn, 50)));
    AppSettings::instance().resetForTesting();
}

TEST(UnreadableRecord, StopsTheDeleteAndTheReslotBeforeAnythingChanges) {
    for (const Operation operation : {Operation::remove, Operation::reslot}) {
        SCOPED_TRACE(operation == Operation::remove ? "delete" : "reslot");
        expectRefused({operation, Unreadable::folderInItsPlace, "Is a directory"});
    }
    // The record of a linked slot may list files the install overwrote just as well; both the
    // slot that stays (41) and the one that goes with the breed (42).
    for (const std::uint8_t linked : {41, 42}) {
        SCOPED_TRACE("delete, the record of linked slot " + std::to_string(linked));
        expectRefused({Operation::remove, Unreadable::folderInItsPlace, "Is a directory", linked});
    }
}

// Run as an unprivileged user by scripts/unprivileged-tests.sh.
TEST(UnreadableRecord, ARecordWithoutReadPermissionStopsADelete) {
    expectRefused({Operation::remove, Unreadable::noReadPermission, "Permission denied"});
}

TEST(UnreadableRecord, ARecordWithoutReadPermissionStopsAReslot) {
    expectRefused({Operation::reslot, Unreadable::noReadPermission, "Permission denied"});
}

TEST(UnreadableRecord, TheReaderTellsNoRecordFromAnUnreadableOne) {
    DeleteFixture d;
    d.addFullBreed();
    const InstallRecord none = readInstallRecord(d.fx.policy, Genus::Norn, 77);
    EXPECT_FALSE(none.loaded);
    EXPECT_TRUE(none.readFailure);
    makeUnreadable(d, Unreadable::folderInItsPlace, 40);
    const InstallRecord unreadable = readInstallRecord(d.fx.policy, Genus::Norn, 40);
    EXPECT_FALSE(unreadable.loaded);
    ASSERT_FALSE(unreadable.readFailure);
    EXPECT_EQ(unreadable.readFailure.path, installRecordPath(d.fx.policy.folder, Genus::Norn, 40));
}

} // namespace
} // namespace quorbel
