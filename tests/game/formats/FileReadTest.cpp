#include "game/formats/FileRead.h"
#include "support/TempDir.h"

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
    std::string why;
    EXPECT_FALSE(tryReadFile(dir / "missing", bytes, &why));
    EXPECT_NE(why.find("No such file"), std::string::npos);
    EXPECT_FALSE(tryReadFile(dir.path(), bytes, &why)) << "a folder is not a file";
    EXPECT_EQ(why, "Is a directory") << "not a size limit";
}

TEST(TryReadFile, RefusesFilesAboveTheLimit) {
    test::TempDir dir;
    const auto big = dir / "big.gen";
    { std::ofstream(big).put('x'); }
    std::filesystem::resize_file(big, (256ull << 20) + 1); // sparse: costs no disk
    std::vector<std::uint8_t> bytes;
    std::string why;
    EXPECT_FALSE(tryReadFile(big, bytes, &why));
    EXPECT_EQ(why, "larger than 256 MiB");
}

} // namespace
} // namespace quorbel
