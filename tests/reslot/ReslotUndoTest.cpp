#include "reslot/ReslotUndo.h"

#include "platform/FaultSeam.h"
#include "records/BackupFolders.h"
#include "support/FaultLoop.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace quorbel {
namespace {

using test::readText;
using test::TempDir;
namespace fs = std::filesystem;

class ReslotUndoTest : public ::testing::Test {
protected:
    ReslotUndoTest() : temp_("TMPDIR", (dir_.path() / "tmp").string()) { fs::create_directories(tmp()); }
    fs::path tmp() const { return dir_.path() / "tmp"; }
    fs::path game(const std::string& name, const std::string& text) const {
        return dir_.write("game/" + name, text);
    }

    TempDir dir_;
    test::ScopedEnv temp_;
};

TEST_F(ReslotUndoTest, KeepsEachFileOnceAndPutsItBack) {
    const fs::path file = game("norn.gen", "before");
    std::string error;
    {
        ReslotUndo undo;
        ASSERT_TRUE(undo.keepCopy(file, error)) << error;
        fs::path spelled = file.parent_path() / "." / file.filename();
        std::ofstream(file) << "changed once";
        // A second call, also under another spelling of the same path, keeps the first content.
        ASSERT_TRUE(undo.keepCopy(spelled, error));
        EXPECT_EQ(undo.copies().size(), 1u);
        EXPECT_EQ(readText(undo.copies().begin()->second), "before");
        EXPECT_EQ(undo.copies().begin()->second.filename(), "1-norn.gen");
        EXPECT_EQ(undo.folder().parent_path(), tmp());
        EXPECT_EQ(undo.folder().filename().string().rfind("Quorbel-undo-", 0), 0u);

        std::vector<FileFailure> failures;
        undo.restoreCopy(failures, file, "Genetics");
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(readText(file), "before");
        EXPECT_EQ(test::listTree(file.parent_path()), std::vector<std::string>{"norn.gen"});
    }
    // The store removes its folder with the copies when it goes.
    EXPECT_TRUE(test::listTree(tmp()).empty());
}

TEST_F(ReslotUndoTest, CaseSpellingsAreTwoKeysAndNumbersSkipFailedCopies) {
    const fs::path a = game("a.gen", "A");
    const fs::path b = game("B.gen", "B");
    const fs::path c = game("c.gen", "C");
    ReslotUndo undo;
    std::string error;
    ASSERT_TRUE(undo.keepCopy(a, error));
    {
        // The first step of the copy fails: no number is used up and no entry is made.
        platform::ScopedFault fault(1);
        EXPECT_FALSE(undo.keepCopy(b, error));
        EXPECT_FALSE(error.empty());
    }
    ASSERT_TRUE(undo.keepCopy(b, error));
    ASSERT_TRUE(undo.keepCopy(c, error));
    ASSERT_TRUE(undo.keepCopy(a.parent_path() / "A.gen", error)); // does not exist: nothing kept
    std::vector<std::string> names;
    for (const auto& [key, copy] : undo.copies()) {
        names.push_back(copy.filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1-a.gen", "2-B.gen", "3-c.gen"}));
    EXPECT_EQ(test::listTree(undo.folder()), names); // no partial copy stays
}

TEST_F(ReslotUndoTest, UndoFolderNames) {
    const fs::path file = game("x.gen", "x");
    // The time stamp names the folder; retry when the second turns over between setup and use.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string base = "Quorbel-undo-" + currentTimestamp();
        fs::create_directory(tmp() / base);
        fs::create_directory(tmp() / (base + "-2"));
        ReslotUndo undo;
        std::string error;
        ASSERT_TRUE(undo.keepCopy(file, error)) << error;
        if (undo.folder().filename().string().rfind(base, 0) == 0) {
            EXPECT_EQ(undo.folder(), tmp() / (base + "-3"));
            return;
        }
    }
    FAIL() << "the clock kept turning over";
}

TEST_F(ReslotUndoTest, AFileUnderTheFolderNameIsAnErrorNotANextName) {
    const fs::path file = game("x.gen", "x");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string base = "Quorbel-undo-" + currentTimestamp();
        std::ofstream(tmp() / base) << "not a folder";
        ReslotUndo undo;
        std::string error;
        if (!undo.keepCopy(file, error)) {
            EXPECT_EQ(error.rfind("a folder to hold a copy of it could not be made: ", 0), 0u) << error;
            EXPECT_TRUE(undo.folder().empty());
            return;
        }
    }
    FAIL() << "the clock kept turning over";
}

TEST_F(ReslotUndoTest, RestoreUsesAFreeWorkingNameAndReportsMissingCopies) {
    const fs::path file = game("norn.gen", "before");
    const fs::path leftover = game("norn.gen.qrl-undo", "someone's");
    ReslotUndo undo;
    std::string error;
    ASSERT_TRUE(undo.keepCopy(file, error));
    std::ofstream(file) << "after";

    std::vector<FileFailure> failures;
    undo.restoreCopy(failures, file, "Genetics");
    undo.restoreCopy(failures, file.parent_path() / "never.gen", "My Agents");
    EXPECT_EQ(readText(file), "before");
    EXPECT_EQ(readText(leftover), "someone's");
    EXPECT_FALSE(fs::exists(file.string() + ".qrl-undo-2"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0],
              (FileFailure{"never.gen", "My Agents",
                           "could not be changed back: no copy of it was made before it was changed"}));
}

TEST_F(ReslotUndoTest, EveryFailedRestoreStepLeavesTheFileAndNoWorkingCopy) {
    const fs::path file = game("norn.gen", "before");
    ReslotUndo undo;
    std::string error;
    ASSERT_TRUE(undo.keepCopy(file, error));
    for (int step = 1;; ++step) {
        std::ofstream(file) << "after";
        std::vector<FileFailure> failures;
        platform::FaultSeam::failAt(step);
        undo.restoreCopy(failures, file, "Genetics");
        const bool faultHit = platform::FaultSeam::operationCount() >= step;
        platform::FaultSeam::disarm();
        if (!faultHit) {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(readText(file), "before");
            break;
        }
        ASSERT_EQ(failures.size(), 1u) << "step " << step;
        EXPECT_EQ(failures[0].reason.rfind("could not be changed back: ", 0), 0u);
        EXPECT_EQ(readText(file), "after") << "step " << step;
        EXPECT_EQ(test::listTree(file.parent_path()), std::vector<std::string>{"norn.gen"})
            << "step " << step;
    }
}

TEST_F(ReslotUndoTest, KeptFolderOutlivesTheStore) {
    const fs::path file = game("norn.gen", "before");
    fs::path folder;
    {
        ReslotUndo undo;
        std::string error;
        ASSERT_TRUE(undo.keepCopy(file, error));
        undo.keepFolder();
        folder = undo.folder();
    }
    EXPECT_EQ(readText(folder / "1-norn.gen"), "before");
}

// A copy kept for a change records its put-back in the log, once per file; a change that failed
// drops it; the rollback puts the changed files back and reports under each file's label.
TEST_F(ReslotUndoTest, KeptCopiesComeBackThroughTheLog) {
    const fs::path genome = game("norn.gen", "original");
    const fs::path agent = game("norn.agents", "agent original");
    const fs::path world = game("w.gen", "world original");
    ReslotUndo undo;
    std::string error;
    ASSERT_TRUE(undo.keepCopy(genome, "Genetics", error));
    ASSERT_TRUE(undo.keepCopy(genome, "Genetics", error)); // already kept: nothing more to undo
    std::ofstream(genome) << "rewritten";
    ASSERT_TRUE(undo.keepCopy(agent, "My Agents", error));
    undo.unchanged(); // its write failed and left it as it was
    ASSERT_TRUE(undo.keepCopy(world, "Worlds/Albia", error));
    std::ofstream(world) << "world rewritten";
    EXPECT_EQ(undo.log().size(), 2u);
    ASSERT_TRUE(fs::remove(undo.folder() / "3-w.gen")); // the copy is lost: the put-back fails

    const std::vector<FileFailure> failures = undo.log().rollback();
    EXPECT_EQ(readText(genome), "original");
    EXPECT_EQ(readText(agent), "agent original");
    EXPECT_EQ(readText(world), "world rewritten");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "w.gen");
    EXPECT_EQ(failures[0].where, "Worlds/Albia");
    EXPECT_EQ(failures[0].reason.rfind("could not be changed back: ", 0), 0u) << failures[0].reason;
}

// Copies staged together are written first and synced in one pass: none is a kept copy, and none
// is synced, until the pass; then each is in place and the folder synced once. A failed step of
// the staging or the pass keeps no copy and leaves no file behind; the originals are untouched.
TEST_F(ReslotUndoTest, StagedCopiesBecomeDurableTogether) {
    const fs::path a = game("a.gen", "A");
    const fs::path b = game("b.agents", "B");
    {
        ReslotUndo undo;
        std::string error;
        platform::FaultSeam::resetCount();
        ASSERT_TRUE(undo.stageCopy(a, error)) << error;
        ASSERT_TRUE(undo.stageCopy(b, error)) << error;
        ASSERT_TRUE(undo.stageCopy(a, error)) << error; // once per file
        EXPECT_TRUE(undo.copies().empty());
        EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 0);
        fs::path failed;
        ASSERT_TRUE(undo.makeStagedDurable(error, failed)) << error;
        EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 2);
        EXPECT_EQ(platform::FaultSeam::folderSyncCount(), 1);
        EXPECT_EQ(test::listTree(undo.folder()), (std::vector<std::string>{"1-a.gen", "2-b.agents"}));
        // Kept already: the change's undo is recorded without another copy.
        ASSERT_TRUE(undo.keepCopy(b, "My Agents", error));
        EXPECT_EQ(undo.log().size(), 1u);
        EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 2);
        undo.log().commit();
    }

    bool ok = false;
    std::optional<ReslotUndo> undo;
    const auto loop = test::failEachStep(
        [&] {
            undo.reset();
            undo.emplace();
        },
        [&] {
            std::string error;
            fs::path failed;
            ok = undo->stageCopy(a, error) && undo->stageCopy(b, error) &&
                 undo->makeStagedDurable(error, failed);
            if (!ok) {
                EXPECT_FALSE(error.empty());
            }
            return ok;
        },
        [&](int step) {
            SCOPED_TRACE("step " + std::to_string(step) + " (" + platform::FaultSeam::lastFailedStep() + ")");
            EXPECT_FALSE(ok);
            // Only a failed sync of the folder leaves copies kept: whole and synced, but not sure
            // to be under their names on disk, so the change that needed them does not start.
            if (platform::FaultSeam::lastFailedStep() != "sync folder") {
                EXPECT_LT(undo->copies().size(), 2u);
            }
            undo.reset();
            EXPECT_EQ(readText(a), "A");
            EXPECT_EQ(readText(b), "B");
            EXPECT_TRUE(test::listTree(tmp()).empty());
        });
    EXPECT_GE(loop.steps, 9); // two copies of three steps, two syncs, a rename each and the folder
    EXPECT_EQ(loop.reportedSuccessDespiteFault, 0);
}

} // namespace
} // namespace quorbel
