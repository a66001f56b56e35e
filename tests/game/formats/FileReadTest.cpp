/*
 * Checks that reading a file gives either its whole content or a failure that says what went
 * wrong. The first tests look at tryReadFile itself: the bytes it delivers, and the path, reason,
 * error code and kind it reports. The last test puts a FIFO in place of a file and sends it
 * through the genome, PRAY and digest readers as well, since opening one for reading can block
 * until a writer comes.
 */
#include "game/formats/FileRead.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "game/formats/PrayTags.h"
#include "support/Fifo.h"
#include "support/TempDir.h"

#include <cerrno>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(TryReadFile, ReadsWholeFileAndReportsMissingOne) {
    test::TempDir dir;
    // The buffer starts with old bytes, so reading an empty file must clear it and not merely add
    // nothing.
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
    // Opening a folder can succeed on Linux and only the read fail, so this reason may come from a
    // later step than the one for a missing file.
    read = tryReadFile(dir.path(), bytes);
    EXPECT_FALSE(read) << "a folder is not a file";
    EXPECT_EQ(read.reason, "Is a directory");
    EXPECT_EQ(read.kind, platform::FailureKind::system) << "not a size limit";
}

TEST(TryReadFile, RefusesFilesAboveTheLimit) {
    test::TempDir dir;
    const auto big = dir / "big.gen";
    { std::ofstream(big).put('x'); }
    // One byte above the limit. The file must exist before it can be resized, hence the single
    // byte written first.
    std::filesystem::resize_file(big, (256ull << 20) + 1); // sparse: costs no disk
    std::vector<std::uint8_t> bytes;
    const platform::FsResult read = tryReadFile(big, bytes);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.reason, "larger than 256 MiB");
    EXPECT_EQ(read.kind, platform::FailureKind::tooLarge);
    // The refusal is the reader's own rule and no system call failed, so there is no error code;
    // callers tell the case by its kind.
    EXPECT_EQ(read.errorCode, 0);
}

// A FIFO where a player's file is expected gives an error at once, naming the path, at every
// place that reads one; nothing waits for a writer.
TEST(SpecialFiles, EveryReaderRefusesAFifoAtOnce) {
    test::TempDir dir;
    const auto fifo = test::makeFifo(dir / "fancy.gen");
    const std::string named = fifo.string();
    const std::string why = " (not a regular file)";
    struct Case {
        const char* place;
        std::function<std::string()> read; // the error text; empty when the reader gives none
    };
    const std::vector<Case> cases = {
        {"whole-file read",
         [&] {
             std::vector<std::uint8_t> bytes;
             const platform::FsResult read = tryReadFile(fifo, bytes);
             EXPECT_EQ(read.kind, platform::FailureKind::notRegular);
             EXPECT_EQ(read.path, fifo);
             // A read that wrongly succeeds returns a text without the path, so the search for the
             // path below fails.
             return read ? std::string("read") : named + " (" + read.reason + ")";
         }},
        {"genome read", [&] { return readGenomeFile(fifo).error; }},
        {"genome rewrite",
         [&] {
             GenusSlotMapping move;
             move.fromSlot = 26;
             move.toSlot = 27;
             return rewriteGenomeFile(fifo, {move}).error;
         }},
        {"PRAY file", [&] { return readPrayFile(fifo).error; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        std::string error;
        // The call runs under a time guard, so a reader that blocks shows up as a failed check
        // instead of hanging the whole run.
        EXPECT_TRUE(test::returnsPromptly(fifo, [&] { error = c.read(); }));
        EXPECT_NE(error.find(named + why), std::string::npos) << error;
    }
    // Readers that report no text still return at once, with nothing read.
    bool complete = true;
    int problem = 0;
    // These readers answer with an empty list, an empty string or false, the same as for a file
    // that holds nothing of interest.
    EXPECT_TRUE(test::returnsPromptly(fifo, [&] {
        EXPECT_TRUE(listPrayBlocks(fifo, &complete).empty());
        EXPECT_TRUE(readPrayBlocksOfType(fifo, "GENE").empty());
        EXPECT_FALSE(hasEggsBlock(fifo, &problem));
        EXPECT_EQ(fileSha1(fifo), "");
        EXPECT_FALSE(isGenomeFile(fifo));
    }));
}

} // namespace
} // namespace quorbel
