/*
 * Checks backup folder creation and the write probe of the record folder against a fresh temporary
 * directory, comparing results, error texts and the tree left on disk. Failures come from real
 * obstacles, such as a file where a folder is needed, and from faults injected into numbered file
 * steps through platform::FaultSeam. Changing the number or order of file steps in the tested code
 * therefore moves the point where a ScopedFault strikes.
 */
#include "records/BackupFolders.h"

#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::TempDir;

// The part in parentheses is the reason; the creation failure test expects the same sentence with
// the system's error text in its place.
const std::string kNoFolderText =
    "The backup folder could not be created (no backup folder is set). Choose a "
    "writable folder or disable backups in Settings.";

TEST(BackupFolders, TimestampHasTheSortableForm) {
    const std::string stamp = currentTimestamp();
    // Zero padding is what makes the names sort by time: "2024-05-01_09-00-00" comes before
    // "2024-05-01_13-45-07", while an unpadded 9 would sort after 13.
    const std::string shape = "dddd-dd-dd_dd-dd-dd";
    // Must stop the test on a mismatch, because the loop indexes the stamp by the length of the
    // shape.
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                                    : stamp[i] == shape[i])
            << stamp;
    }
}

TEST(BackupFolders, OffMeansNoFolderAndNoError) {
    TempDir dir;
    // The second folder is a usable one, so the switch alone has to prevent its creation.
    for (const fs::path& folder : {fs::path(), dir / "backups"}) {
        // Preset so that a call which returns success without clearing the path is caught.
        fs::path made = "stale";
        EXPECT_TRUE(createBackupFolder({folder, false}, made));
        EXPECT_TRUE(made.empty());
    }
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{});
}

TEST(BackupFolders, EnabledWithoutAFolderIsRefusedWithItsText) {
    fs::path made = "stale";
    // Enabled backups with an empty path are an error, not a silent "off"; otherwise an operation
    // would go on without the backup the user asked for.
    const platform::FsResult refused = createBackupFolder({fs::path(), true}, made);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(refused.error, kNoFolderText);
    EXPECT_EQ(refused.kind, platform::FailureKind::other);
}

TEST(BackupFolders, TakenNamesGetNumberedSuffixes) {
    // Three operations in one second, with a file already bearing the third name.
    TempDir dir;
    // None of the parents exist, so the first call has to create the whole chain.
    const fs::path root = dir / "not" / "yet" / "there";
    for (int attempt = 0; attempt < 3; ++attempt) {
        // After a clock tick, the previous attempt may have left a folder named for the new
        // second, which would shift the suffixes of this one.
        fs::remove_all(dir / "not");
        // Taken before the calls and compared again after them: equal stamps mean the calls in
        // between shared one second.
        const std::string stamp = currentTimestamp();
        std::vector<fs::path> made(3);
        ASSERT_TRUE(createBackupFolder({root, true}, made[0]));
        ASSERT_TRUE(createBackupFolder({root, true}, made[1]));
        // A plain file blocks a name just as a folder does, so the third call has to pass over
        // "-3" and settle on "-4".
        dir.write("not/yet/there/" + stamp + "-3", "a file, not a folder");
        ASSERT_TRUE(createBackupFolder({root, true}, made[2]));
        if (currentTimestamp() != stamp) {
            continue; // the clock ticked over while we worked; the names would not line up
        }
        EXPECT_EQ(made[0], root / stamp);
        EXPECT_EQ(made[1], root / (stamp + "-2"));
        EXPECT_EQ(made[2], root / (stamp + "-4"));
        for (const fs::path& folder : made) {
            EXPECT_TRUE(fs::is_directory(folder));
        }
        return;
    }
    FAIL() << "the clock never stood still for three calls";
}

TEST(BackupFolders, CreationFailureQuotesTheSystemReason) {
    TempDir dir;
    dir.write("file", "x");
    fs::path made;
    // "file" is a regular file, so nothing can be created beneath it and the system answers
    // ENOTDIR.
    platform::FsResult refused = createBackupFolder({dir / "file" / "backups", true}, made);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(refused.error, "The backup folder could not be created (Not a directory). Choose a writable "
                             "folder or disable backups in Settings.");
    EXPECT_EQ(refused.errorCode, ENOTDIR);
    EXPECT_EQ(refused.path, dir / "file" / "backups");

    // A failure of the folder's own creation reads the same way and names that folder.
    platform::FaultSeam::resetCount();
    {
        // The first step makes "backups" and the second the stamped folder inside it, which is the
        // one that fails here.
        platform::ScopedFault fault(2);
        refused = createBackupFolder({dir / "backups", true}, made);
    }
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, "The backup folder could not be created (Input/output error). Choose a writable "
                             "folder or disable backups in Settings.");
    EXPECT_EQ(refused.reason, "Input/output error");
    // The last path component depends on the clock, so the parent alone is compared.
    EXPECT_EQ(refused.path.parent_path(), dir / "backups");
    EXPECT_EQ(listTree(dir / "backups"), std::vector<std::string>{});
}

TEST(RecordFolderProbe, NoFolderMeansNothingToProbe) {
    EXPECT_TRUE(installRecordFolderWritable({fs::path(), true}));
}

TEST(RecordFolderProbe, EveryFailedStepIsReportedAndLeavesNoProbe) {
    TempDir dir;
    // Backups are switched off here, yet the probe still works on the folder: records are kept
    // there whatever the switch says.
    const BackupPolicy policy{dir / "backups", false};
    platform::FsResult probed;
    // The first function restores the starting state, the second runs the probe with one file step
    // failing, and the third checks what that failure left behind.
    const auto result =
        test::failEachStep([&] { fs::remove_all(dir / "backups"); },
                           [&] { return bool(probed = installRecordFolderWritable(policy)); },
                           [&](int step) {
                               SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                                            platform::FaultSeam::lastFailedStep());
                               // Removing the probe file comes after the write has already proved
                               // the folder writable, so this failure has to be told apart from
                               // the others.
                               const bool removalFailed = platform::FaultSeam::lastFailedStep() == "remove";
                               if (removalFailed) {
                                   EXPECT_TRUE(probed); // the probe answered; its removal is not the question
                               } else {
                                   EXPECT_FALSE(fs::exists(dir / "backups" / "manifests" / ".write-test"));
                                   EXPECT_FALSE(probed.reason.empty());
                                   EXPECT_EQ(probed.errorCode, EIO);
                               }
                           });
    EXPECT_EQ(result.reportedSuccessDespiteFault, 1); // only the final removal may fail unnoticed
    // Without a fault, the probe creates the missing folders and leaves "manifests" behind, empty.
    ASSERT_TRUE(installRecordFolderWritable(policy));
    EXPECT_EQ(listTree(dir / "backups"), std::vector<std::string>{"manifests"});
}

TEST(RecordFolderProbe, ReasonTextsForEachFailure) {
    TempDir dir;
    dir.write("file", "x");
    platform::FsResult probed = installRecordFolderWritable({dir / "file", true});
    EXPECT_EQ(probed.reason, "Not a directory");

    fs::create_directories(dir / "b" / "manifests");
    {
        // With "manifests" already in place, the fault strikes the writing of the probe file,
        // which gets a fixed reason text instead of the system's "Input/output error".
        platform::ScopedFault fault(2); // the probe file itself
        probed = installRecordFolderWritable({dir / "b", true});
    }
    EXPECT_FALSE(probed);
    EXPECT_EQ(probed.reason, "the folder cannot be written to");
    EXPECT_EQ(probed.path, dir / "b" / "manifests") << "the folder that cannot be written to";
    // A leftover probe file must neither make the probe fail nor survive it.
    dir.write("b/manifests/.write-test", "left by an interrupted probe");
    EXPECT_TRUE(installRecordFolderWritable({dir / "b", true}));
    EXPECT_EQ(listTree(dir / "b" / "manifests"), std::vector<std::string>{});
}

TEST(RecordFolderProbe, ReadOnlyFolderCannotBeWrittenTo) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold for root";
    }
    TempDir dir;
    fs::create_directories(dir / "manifests");
    // Read and execute permission still let the folder be entered and listed, so creating the
    // probe file is what fails, with EACCES.
    fs::permissions(dir / "manifests", fs::perms::owner_read | fs::perms::owner_exec);
    const platform::FsResult probed = installRecordFolderWritable({dir.path(), true});
    EXPECT_FALSE(probed);
    EXPECT_EQ(probed.reason, "the folder cannot be written to");
    EXPECT_EQ(probed.errorCode, EACCES);
    fs::permissions(dir / "manifests", fs::perms::owner_all);
    EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{});
}

} // namespace
} // namespace quorbel
