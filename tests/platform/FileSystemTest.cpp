#include "platform/FaultSeam.h"
#include "platform/FileSystem.h"
#include "support/FaultLoop.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace quorbel {
namespace {

using platform::FaultSeam;
using test::listTree;
using test::readText;
using test::TempDir;

TEST(WriteFileReplacing, ReplacesContentAndLeavesNoWorkingFile) {
    TempDir dir;
    const auto target = dir.write("a.gen", "old");
    dir.write("a.gen.new", "stale leftover");
    ASSERT_TRUE(platform::writeFileReplacing(target, std::string_view("new content")));
    EXPECT_EQ(readText(target), "new content");
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"a.gen"});
}

TEST(WriteFileReplacing, EveryFailedStepLeavesTargetUntouched) {
    // Invariant: the target keeps its old bytes and no ".new" file is left, whichever step fails.
    TempDir dir;
    const auto target = dir / "a.gen";
    std::vector<std::string> steps;
    const auto result = test::failEachStep([&] { dir.write("a.gen", "old"); },
                                           [&] { return bool(platform::writeFileReplacing(target, std::string_view("new"))); },
                                           [&](int step) {
                                               steps.push_back(FaultSeam::lastFailedStep());
                                               SCOPED_TRACE("failed step " + std::to_string(step) + ": " + steps.back());
                                               EXPECT_EQ(readText(target), "old");
                                               EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"a.gen"});
                                           });
    EXPECT_GE(result.steps, 3);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
    // The working copy reaches the disk before it replaces the target.
    EXPECT_EQ(steps, (std::vector<std::string>{"open", "write", "sync", "move"}));
}

TEST(CopyFile, FailedCopyLeavesNothingUnderTheTargetName) {
    TempDir dir;
    const auto from = dir.write("src.c16", std::string(200000, 'x'));
    const auto to = dir / "backup" / "src.c16";
    std::filesystem::create_directories(to.parent_path());
    const auto result = test::failEachStep([&] { std::filesystem::remove(to); },
                                           [&] { return bool(platform::copyFile(from, to)); },
                                           [&](int) {
                                               EXPECT_EQ(listTree(to.parent_path()), std::vector<std::string>{});
                                               EXPECT_EQ(readText(from).size(), 200000u);
                                           });
    EXPECT_GE(result.steps, 4);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
    ASSERT_TRUE(platform::copyFile(from, to));
    EXPECT_EQ(readText(to), readText(from));
}

// A failure names the file the caller asked about, with the system's error number: the file moved
// (not its new name), the target of a write or copy (not the working file beside it).
TEST(FsResult, FailureNamesTheCallersFileAndTheErrorNumber) {
    TempDir dir;
    const auto a = dir.write("a.c16", "a");
    const auto b = dir.write("b.c16", "b");
    const auto nowhere = dir / "no" / "x.c16";
    struct Case {
        const char* what;
        std::function<platform::FsResult()> step;
        std::filesystem::path path;
        int errorCode;
    };
    const Case cases[] = {
        {"remove a missing file", [&] { return platform::removeFile(dir / "gone"); }, dir / "gone", ENOENT},
        {"move a missing file", [&] { return platform::moveFileReplacing(dir / "gone", b); }, dir / "gone",
         ENOENT},
        {"move into a missing folder", [&] { return platform::moveFileReplacing(a, nowhere); }, a, ENOENT},
        {"rename onto a taken name", [&] { return platform::renameNoReplace(a, b); }, a, EEXIST},
        {"copy from a missing file", [&] { return platform::copyFile(dir / "gone", b); }, dir / "gone",
         ENOENT},
        {"copy into a missing folder", [&] { return platform::copyFile(a, nowhere); }, nowhere, ENOENT},
        {"replace in a missing folder",
         [&] { return platform::writeFileReplacing(nowhere, std::string_view("x")); }, nowhere, ENOENT},
        {"create a folder that exists", [&] { return platform::createDirectory(dir.path()); }, dir.path(),
         EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::FsResult result = c.step();
        EXPECT_FALSE(result);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.errorCode, c.errorCode);
        EXPECT_EQ(result.kind, platform::FailureKind::system);
        EXPECT_EQ(result.reason, platform::systemErrorText(c.errorCode));
    }
    EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"a.c16", "b.c16"}));
}

TEST(RenameNoReplace, NeverReplacesAnExistingEntry) {
    TempDir dir;
    const auto a = dir.write("A.c16", "upper");
    const auto b = dir.write("a.c16", "lower");
    const auto refused = platform::renameNoReplace(a, b);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("a.c16"), std::string::npos);
    EXPECT_EQ(readText(a), "upper");
    EXPECT_EQ(readText(b), "lower");
    std::filesystem::remove(b);
    ASSERT_TRUE(platform::renameNoReplace(a, b));
    EXPECT_EQ(readText(b), "upper");
}

TEST(MoveFileReplacing, ReplacesTargetAndReportsMissingSource) {
    TempDir dir;
    const auto a = dir.write("x", "one");
    const auto b = dir.write("y", "two");
    ASSERT_TRUE(platform::moveFileReplacing(a, b));
    EXPECT_EQ(readText(b), "one");
    const auto missing = platform::moveFileReplacing(dir / "gone", b);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos);
    EXPECT_EQ(missing.reason, platform::systemErrorText(ENOENT)) << "the reason alone, without the paths";
}

// Across file systems the move copies and then removes the source. As with a replace-existing,
// copy-allowed move, a source that cannot be removed after a complete copy does not undo the move:
// whatever step fails, the target is either as it was (source intact) or replaced and reported so.
TEST(MoveFileReplacing, AcrossFileSystemsEveryStepEndsInOneOfTwoWholeStates) {
    TempDir here;
    std::unique_ptr<TempDir> there;
    {
        const test::ScopedEnv tmp("TMPDIR", "/dev/shm");
        there = std::make_unique<TempDir>();
    }
    struct stat a {}, b {};
    if (::stat(here.path().c_str(), &a) != 0 || ::stat(there->path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const auto from = there->path() / "x.gen";
    const auto to = here / "x.gen";
    bool moved = false;
    const auto result = test::failEachStep(
        [&] {
            there->write("x.gen", "new");
            here.write("x.gen", "old");
        },
        [&] { return moved = bool(platform::moveFileReplacing(from, to)); },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " + FaultSeam::lastFailedStep());
            EXPECT_EQ(readText(to), moved ? "new" : "old");
            if (!moved) {
                EXPECT_EQ(readText(from), "new");
            }
            EXPECT_EQ(listTree(here.path()), std::vector<std::string>{"x.gen"});
        });
    EXPECT_GE(result.steps, 6);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 1) << "only the failed removal of the source";
    there->write("x.gen", "new");
    ASSERT_TRUE(platform::moveFileReplacing(from, to));
    EXPECT_EQ(readText(to), "new");
    EXPECT_FALSE(std::filesystem::exists(from));
}

TEST(CreateFileExclusive, RefusesATakenName) {
    TempDir dir;
    const auto taken = dir.write("probe.tmp", "keep me");
    EXPECT_FALSE(platform::createFileExclusive(taken, "x"));
    EXPECT_EQ(readText(taken), "keep me");
    EXPECT_TRUE(platform::createFileExclusive(dir / "fresh.tmp", "x"));
}

} // namespace
} // namespace quorbel
