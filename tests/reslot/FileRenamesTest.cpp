#include "reslot/FileRenames.h"

#include "ReslotFixture.h"
#include "platform/FaultSeam.h"
#include "platform/UndoLog.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::readText;
using test::TempDir;
namespace fs = std::filesystem;

GenusSlotMapping shift(std::uint8_t from, std::uint8_t to) {
    return {Genus::Norn, from, Genus::Norn, to, {}};
}

class FileRenamesTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir_.path() / "Images"; }
    void put(const std::string& name) const { dir_.write("Images/" + name, "content of " + name); }
    void put(const std::string& name, const std::string& text) const { dir_.write("Images/" + name, text); }
    TempDir dir_;
    ReslotResult result_;
    UndoLog log_;
};

TEST_F(FileRenamesTest, SwapPassesThroughWorkingNames) {
    // Slots f (5) and g (6) trade places: each new name is the other file's old name.
    put("a00f.c16");
    put("a00g.c16");
    put("a00f.c16.qrl-moving"); // left over from an earlier run: never touched
    ReslotResult result;
    const auto n = renameFolderFiles({shift(5, 6), shift(6, 5)}, result, folder(), {"a00f.c16", "a00g.c16"},
                                     "DS/Images", log_);
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(readText(folder() / "a00g.c16"), "content of a00f.c16");
    EXPECT_EQ(readText(folder() / "a00f.c16"), "content of a00g.c16");
    EXPECT_EQ(readText(folder() / "a00f.c16.qrl-moving"), "content of a00f.c16.qrl-moving");
    EXPECT_EQ(result.renamedFiles, (std::vector<RenamedFile>{{"a00f.c16", "a00g.c16", "DS/Images"},
                                                             {"a00g.c16", "a00f.c16", "DS/Images"}}));
}

TEST_F(FileRenamesTest, AForeignFileInTheWayBlocksTheWholeFolder) {
    // The games see names that differ only in case as one file.
    for (const char* foreign : {"a00g.c16", "A00G.C16"}) {
        TempDir dir;
        const fs::path images = dir.path() / "Images";
        dir.write("Images/a00f.c16", "mine");
        dir.write("Images/b00f.c16", "mine too");
        dir.write(std::string("Images/") + foreign, "someone else's");
        const test::Snapshot before = test::snapshotOf(images);
        ReslotResult result;
        UndoLog log;
        EXPECT_EQ(
            renameFolderFiles({shift(5, 6)}, result, images, {"a00f.c16", "b00f.c16"}, "DS/Images", log), 0u);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(test::snapshotOf(images), before) << foreign;
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0],
                  (FileFailure{"a00f.c16", "DS/Images",
                               "a file named a00g.c16 is already there and does not belong to this breed"}));
        EXPECT_TRUE(result.renamedFiles.empty());
    }
}

TEST_F(FileRenamesTest, QuietCases) {
    put("a00f.c16");
    put("a00h.c16");
    ReslotResult result;
    // a00e.c16 vanished before the call, a00h.c16 keeps its name; the missing folder renames nothing.
    EXPECT_EQ(renameFolderFiles({shift(5, 6), shift(7, 7)}, result, folder(),
                                {"a00e.c16", "a00f.c16", "a00h.c16"}, "DS/Images", log_),
              1u);
    EXPECT_EQ(
        renameFolderFiles({shift(5, 6)}, result, dir_.path() / "missing", {"a00f.c16"}, "DS/Images", log_),
        0u);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(test::listTree(folder()), (std::vector<std::string>{"a00g.c16", "a00h.c16"}));
}

TEST_F(FileRenamesTest, EveryFailedStepLeavesTheFolderAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<GenusSlotMapping> mappings;
        int steps;
    };
    const Case cases[] = {
        // A chain f -> g -> h plus a plain move of slot i: names cross inside the folder, so every
        // file passes through a working name (two moves each).
        {"chain", {"a00f.c16", "a00g.c16", "b00i.c16"}, {shift(5, 6), shift(6, 7), shift(8, 9)}, 6},
        // No new name is another file's old name: each file moves once, straight to its new name.
        {"plain moves", {"a00f.c16", "b00f.c16", "b00i.c16"}, {shift(5, 6), shift(8, 9)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Snapshot before;
        ReslotResult result;
        std::uint64_t renamed = 0;
        const auto loop = test::failEachStep(
            [&] {
                fs::remove_all(folder());
                for (const std::string& name : c.names) {
                    put(name);
                }
                before = test::snapshotOf(folder());
                result = {};
            },
            [&] {
                UndoLog log;
                renamed = renameFolderFiles(c.mappings, result, folder(), c.names, "DS/Images", log);
                if (renamed == 0) {
                    const std::vector<FileFailure> undone = log.rollback();
                    result.failures.insert(result.failures.end(), undone.begin(), undone.end());
                }
                log.commit();
                return renamed != 0;
            },
            [&](int step) {
                EXPECT_EQ(renamed, 0u) << "step " << step;
                EXPECT_EQ(test::snapshotOf(folder()), before) << "step " << step;
                EXPECT_FALSE(result.failures.empty()) << "step " << step;
                EXPECT_TRUE(result.renamedFiles.empty()) << "step " << step;
            });
        EXPECT_EQ(loop.steps, c.steps);
        EXPECT_EQ(loop.reportedSuccessDespiteFault, 0);
    }
}

// The log's rollback walks both passes back: in a chain the names cross again without meeting,
// and a leftover working name of an earlier run is never touched.
TEST_F(FileRenamesTest, TheRollbackBringsCrossingNamesBack) {
    put("a00f.c16", "f");
    put("a00g.c16", "g");
    put("a00h.c16.qrl-moving", "left over");
    ASSERT_EQ(renameFolderFiles({shift(5, 6), shift(6, 7)}, result_, folder(), {"a00f.c16", "a00g.c16"},
                                "DS/Images", log_),
              2u);
    EXPECT_EQ(readText(folder() / "a00h.c16"), "g");
    EXPECT_TRUE(log_.rollback().empty());
    EXPECT_EQ(readText(folder() / "a00f.c16"), "f");
    EXPECT_EQ(readText(folder() / "a00g.c16"), "g");
    EXPECT_EQ(test::listTree(folder()),
              (std::vector<std::string>{"a00f.c16", "a00g.c16", "a00h.c16.qrl-moving"}));
}

// A file gone from its new name, and an old name taken meanwhile (in another case: the same name
// to the games), are reported with what to do; the rest comes back. In a chain the file whose old
// name is taken waits under its working name, after a plain move under its new name.
TEST_F(FileRenamesTest, TheRollbackReportsMissingAndBlockedFilesAndPutsTheRestBack) {
    for (const bool chained : {true, false}) {
        SCOPED_TRACE(chained ? "chain" : "plain moves");
        fs::remove_all(folder());
        ReslotResult result;
        UndoLog log;
        put("a00f.c16", "a");
        put("b00f.c16", "b");
        put("c00f.c16", "c");
        std::vector<std::string> names{"a00f.c16", "b00f.c16", "c00f.c16"};
        std::vector<GenusSlotMapping> mappings{shift(5, 6)};
        if (chained) {
            put("a00g.c16", "g"); // takes a00f's place in the chain f -> g -> h
            names.push_back("a00g.c16");
            mappings.push_back(shift(6, 7));
        }
        ASSERT_EQ(renameFolderFiles(mappings, result, folder(), names, "DS/Images", log), names.size());
        fs::remove(folder() / "c00g.c16");
        put("B00F.C16", "someone took the old name");
        const std::vector<FileFailure> failures = log.rollback();
        EXPECT_EQ(readText(folder() / "a00f.c16"), "a");
        const std::string bWaits = chained ? "b00f.c16.qrl-moving" : "b00g.c16";
        EXPECT_EQ(readText(folder() / bWaits), "b");
        EXPECT_EQ(readText(folder() / "B00F.C16"), "someone took the old name");
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_EQ(failures[0].file, "c00f.c16");
        EXPECT_EQ(failures[0].reason.rfind("could not be moved back (", 0), 0u) << failures[0].reason;
        EXPECT_NE(failures[0].reason.find("Rename 'c00g.c16' to c00f.c16 manually."), std::string::npos);
        EXPECT_EQ(failures[1], (FileFailure{"b00f.c16", "DS/Images",
                                            "could not be restored because the destination is occupied. This "
                                            "breed's copy remains as " +
                                                bWaits}));
    }
}

} // namespace
} // namespace quorbel
