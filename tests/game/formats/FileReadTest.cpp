#include "game/formats/FileRead.h"
#include "support/TempDir.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(TryReadFile, ReadsWholeFileAndReportsMissingOne) {
    test::TempDir dir;
    std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(tryReadFile(dir.write("empty", ""), bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(tryReadFile(dir.write("x", "dna3gend"), bytes));
    EXPECT_EQ(bytes.size(), 8u);
    platform::FsResult read = tryReadFile(dir / "missing", bytes);
    EXPECT_FALSE(read);
    EXPECT_NE(read.reason.find("No such file"), std::string::npos);
    EXPECT_EQ(read.errorCode, ENOENT);
    EXPECT_EQ(read.path, dir / "missing");
    read = tryReadFile(dir.path(), bytes);
    EXPECT_FALSE(read) << "a folder is not a file";
    EXPECT_EQ(read.reason, "Is a directory");
    EXPECT_EQ(read.kind, platform::FailureKind::system) << "not a size limit";
}

TEST(TryReadFile, RefusesFilesAboveTheLimit) {
    test::TempDir dir;
    const auto big = dir / "big.gen";
    { std::ofstream(big).put('x'); }
    std::filesystem::resize_file(big, (256ull << 20) + 1); // sparse: costs no disk
    std::vector<std::uint8_t> bytes;
    const platform::FsResult read = tryReadFile(big, bytes);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.reason, "larger than 256 MiB");
    EXPECT_EQ(read.kind, platform::FailureKind::tooLarge);
    EXPECT_EQ(read.errorCode, 0);
}

} // namespace
} // namespace quorbel
