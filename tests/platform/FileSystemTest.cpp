#include "platform/FaultSeam.h"
#include "platform/FileSystem.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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
    const auto result = test::failEachStep([&] { dir.write("a.gen", "old"); },
                                           [&] { return bool(platform::writeFileReplacing(target, std::string_view("new"))); },
                                           [&](int step) {
                                               SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                                                            FaultSeam::lastFailedStep());
                                               EXPECT_EQ(readText(target), "old");
                                               EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"a.gen"});
                                           });
    EXPECT_GE(result.steps, 3);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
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
