#include "records/BackupFolders.h"

#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <unistd.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::TempDir;

const std::string kNoFolderText =
    "The backup folder could not be created (no backup folder is set). Choose a "
    "writable folder or disable backups in Settings.";

TEST(BackupFolders, TimestampHasTheSortableForm) {
    const std::string stamp = currentTimestamp();
    const std::string shape = "dddd-dd-dd_dd-dd-dd";
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                                    : stamp[i] == shape[i])
            << stamp;
    }
}

TEST(BackupFolders, OffMeansNoFolderAndNoError) {
    TempDir dir;
    for (const fs::path& folder : {fs::path(), dir / "backups"}) {
        fs::path made = "stale";
        std::string error;
        EXPECT_TRUE(createBackupFolder({folder, false}, made, error));
        EXPECT_TRUE(made.empty());
        EXPECT_TRUE(error.empty());
    }
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{});
}

TEST(BackupFolders, EnabledWithoutAFolderIsRefusedWithItsText) {
    fs::path made = "stale";
    std::string error;
    EXPECT_FALSE(createBackupFolder({fs::path(), true}, made, error));
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(error, kNoFolderText);
}

TEST(BackupFolders, TakenNamesGetNumberedSuffixes) {
    // Three operations in one second, with a file already bearing the third name.
    TempDir dir;
    const fs::path root = dir / "not" / "yet" / "there";
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::remove_all(dir / "not");
        const std::string stamp = currentTimestamp();
        std::vector<fs::path> made(3);
        std::string error;
        ASSERT_TRUE(createBackupFolder({root, true}, made[0], error)) << error;
        ASSERT_TRUE(createBackupFolder({root, true}, made[1], error)) << error;
        dir.write("not/yet/there/" + stamp + "-3", "a file, not a folder");
        ASSERT_TRUE(createBackupFolder({root, true}, made[2], error)) << error;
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
    std::string error;
    EXPECT_FALSE(createBackupFolder({dir / "file" / "backups", true}, made, error));
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(error, "The backup folder could not be created (Not a directory). Choose a writable folder or "
                     "disable backups in Settings.");

    // A failure of the folder's own creation reads the same way.
    platform::FaultSeam::resetCount();
    {
        platform::ScopedFault fault(2);
        EXPECT_FALSE(createBackupFolder({dir / "backups", true}, made, error));
    }
    EXPECT_EQ(error, "The backup folder could not be created (Input/output error). Choose a writable folder "
                     "or disable backups in Settings.");
    EXPECT_EQ(listTree(dir / "backups"), std::vector<std::string>{});
}

TEST(RecordFolderProbe, NoFolderMeansNothingToProbe) {
    std::string reason;
    EXPECT_TRUE(installRecordFolderWritable({fs::path(), true}, reason));
    EXPECT_TRUE(reason.empty());
}

TEST(RecordFolderProbe, EveryFailedStepIsReportedAndLeavesNoProbe) {
    TempDir dir;
    const BackupPolicy policy{dir / "backups", false};
    std::string reason;
    const auto result = test::failEachStep(
        [&] {
            fs::remove_all(dir / "backups");
            reason.clear();
        },
        [&] { return installRecordFolderWritable(policy, reason); },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            const bool removalFailed = platform::FaultSeam::lastFailedStep() == "remove";
            if (removalFailed) {
                EXPECT_TRUE(reason.empty()); // the probe answered; its removal is not the question
            } else {
                EXPECT_FALSE(fs::exists(dir / "backups" / "manifests" / ".write-test"));
                EXPECT_FALSE(reason.empty());
            }
        });
    EXPECT_EQ(result.reportedSuccessDespiteFault, 1); // only the final removal may fail unnoticed
    ASSERT_TRUE(installRecordFolderWritable(policy, reason));
    EXPECT_EQ(listTree(dir / "backups"), std::vector<std::string>{"manifests"});
}

TEST(RecordFolderProbe, ReasonTextsForEachFailure) {
    TempDir dir;
    dir.write("file", "x");
    std::string reason;
    EXPECT_FALSE(installRecordFolderWritable({dir / "file", true}, reason));
    EXPECT_EQ(reason, "Not a directory");

    fs::create_directories(dir / "b" / "manifests");
    {
        platform::ScopedFault fault(2); // the probe file itself
        EXPECT_FALSE(installRecordFolderWritable({dir / "b", true}, reason));
    }
    EXPECT_EQ(reason, "the folder cannot be written to");
    dir.write("b/manifests/.write-test", "left by an interrupted probe");
    EXPECT_TRUE(installRecordFolderWritable({dir / "b", true}, reason));
    EXPECT_EQ(listTree(dir / "b" / "manifests"), std::vector<std::string>{});
}

TEST(RecordFolderProbe, ReadOnlyFolderCannotBeWrittenTo) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold for root";
    }
    TempDir dir;
    fs::create_directories(dir / "manifests");
    fs::permissions(dir / "manifests", fs::perms::owner_read | fs::perms::owner_exec);
    std::string reason;
    EXPECT_FALSE(installRecordFolderWritable({dir.path(), true}, reason));
    EXPECT_EQ(reason, "the folder cannot be written to");
    fs::permissions(dir / "manifests", fs::perms::owner_all);
    EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{});
}

} // namespace
} // namespace quorbel
