#include "reslot/ReslotUndo.h"

#include "platform/FaultSeam.h"
#include "records/RestoreStore.h"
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
    ReslotUndoTest()
        : temp_("TMPDIR", (dir_.path() / "tmp").string()), state_("XDG_STATE_HOME", state().string()) {
        fs::create_directories(tmp());
    }
    fs::path tmp() const { return dir_.path() / "tmp"; }
    fs::path state() const { return dir_.path() / "state"; }
    fs::path game(const std::string& name, const std::string& text) const {
        return dir_.write("game/" + name, text);
    }

    TempDir dir_;
    test::ScopedEnv temp_;
    test::ScopedEnv state_;
    platform::DurableBatch batch_;
    RestoreStore store_{"reslot", {}, batch_, state()};
};

// The copies are the store's, kept until the reslot ends: in the reslot's folder of the state
// folder, never in the system temporary folder; one per file, and put back from there.
TEST_F(ReslotUndoTest, KeepsEachFileOnceInTheStateFolderAndPutsItBack) {
    const fs::path file = game("norn.gen", "before");
    std::string error;
    {
        ReslotUndo undo(store_);
        ASSERT_TRUE(undo.keepCopy(file, error)) << error;
        fs::path spelled = file.parent_path() / "." / file.filename();
        std::ofstream(file) << "changed once";
        // A second call, also under another spelling of the same path, keeps the first content.
        ASSERT_TRUE(undo.keepCopy(spelled, error));
        ASSERT_EQ(undo.copies().size(), 1u);
        const fs::path copy = undo.copies().begin()->second;
        EXPECT_EQ(readText(copy), "before");
        EXPECT_EQ(copy, undo.folder() / "game" / "norn.gen");
        EXPECT_EQ(undo.folder().parent_path(), state());
        EXPECT_EQ(undo.folder().filename().string().rfind("reslot-", 0), 0u);
        EXPECT_TRUE(test::listTree(tmp()).empty());

        std::vector<FileFailure> failures;
        undo.restoreCopy(failures, file, "Genetics");
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(readText(file), "before");
        EXPECT_EQ(test::listTree(file.parent_path()), std::vector<std::string>{"norn.gen"});
    }
    // The undo closes the store when it goes: the folder goes with the copies.
    EXPECT_TRUE(test::listTree(state()).empty());
}

// Files of one name in folders of one name (two worlds' Genetics), also in other letter cases, get
// copies of their own, each under a free name; a failed copy leaves nothing of itself.
TEST_F(ReslotUndoTest, CopiesOfOneNameGetFreeNames) {
    const fs::path a = game("Albia/Genetics/w.gen", "A");
    const fs::path b = game("Other/genetics/W.gen", "B");
    const fs::path c = game("Third/Genetics/w.gen", "C");
    ReslotUndo undo(store_);
    std::string error;
    ASSERT_TRUE(undo.keepCopy(a, error)) << error;
    {
        platform::ScopedFault fault(1); // the copy's first step
        EXPECT_FALSE(undo.keepCopy(b, error));
        EXPECT_FALSE(error.empty());
    }
    ASSERT_TRUE(undo.keepCopy(b, error)) << error;
    ASSERT_TRUE(undo.keepCopy(c, error)) << error;
    ASSERT_TRUE(undo.keepCopy(game("x", "").parent_path() / "gone.gen", error)); // nothing to keep
    std::map<std::string, std::string> byContent;
    for (const auto& [file, copy] : undo.copies()) {
        byContent[readText(copy)] = fs::relative(copy, undo.folder()).generic_string();
    }
    const std::map<std::string, std::string> expected{
        {"A", "Genetics/w.gen"}, {"B", "genetics/W-3.gen"}, {"C", "Genetics/w-4.gen"}};
    EXPECT_EQ(byContent, expected);
}

TEST_F(ReslotUndoTest, PutBackUsesAFreeWorkingNameAndReportsMissingCopies) {
    const fs::path file = game("norn.gen", "before");
    const fs::path leftover = game("norn.gen.qrl-undo", "someone's");
    ReslotUndo undo(store_);
    std::string error;
    ASSERT_TRUE(undo.keepCopy(file, error));
    std::ofstream(file) << "after";

    std::vector<FileFailure> failures;
    undo.restoreCopy(failures, file, "Genetics");
    undo.restoreCopy(failures, file.parent_path() / "never.gen", "My Agents");
    EXPECT_EQ(readText(file), "before");
    EXPECT_EQ(readText(leftover), "someone's");
    EXPECT_EQ(test::listTree(file.parent_path()),
              (std::vector<std::string>{"norn.gen", "norn.gen.qrl-undo"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0],
              (FileFailure{"never.gen", "My Agents",
                           "could not be put back: no copy of it was made before it was changed"}));
}

// Each step of a put-back fails in turn: the file stays as it was and no working copy stays, and
// the failure says it could not be put back and where its copy is; a folder sync that fails once
// the file is back keeps the store (with a warning naming the copy) and is no failure.
TEST_F(ReslotUndoTest, EveryFailedPutBackStepLeavesTheFileAndNamesTheCopy) {
    const fs::path file = game("norn.gen", "before");
    ReslotUndo undo(store_);
    std::string error;
    ASSERT_TRUE(undo.keepCopy(file, error));
    const fs::path copy = undo.copies().begin()->second;
    for (int step = 1;; ++step) {
        std::ofstream(file) << "after";
        std::vector<FileFailure> failures;
        platform::FaultSeam::failAt(step);
        undo.restoreCopy(failures, file, "Genetics");
        const bool faultHit = platform::FaultSeam::operationCount() >= step;
        const std::string failed = platform::FaultSeam::lastFailedStep();
        platform::FaultSeam::disarm();
        if (!faultHit) {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(readText(file), "before");
            break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + " (" + failed + ")");
        EXPECT_EQ(test::listTree(file.parent_path()), std::vector<std::string>{"norn.gen"});
        EXPECT_EQ(readText(copy), "before");
        if (failed == "sync folder") {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(readText(file), "before");
            EXPECT_TRUE(store_.kept());
            ASSERT_FALSE(store_.warnings().empty());
            EXPECT_NE(store_.warnings().back().find(copy.string()), std::string::npos);
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].reason.rfind("could not be put back: ", 0), 0u) << failures[0].reason;
        EXPECT_NE(failures[0].reason.find("; its copy is " + copy.string()), std::string::npos);
        EXPECT_EQ(readText(file), "after");
    }
}

TEST_F(ReslotUndoTest, AKeptFolderOutlivesTheUndo) {
    const fs::path file = game("norn.gen", "before");
    fs::path copy;
    {
        ReslotUndo undo(store_);
        std::string error;
        ASSERT_TRUE(undo.keepCopy(file, error));
        undo.keepFolder();
        copy = undo.copies().begin()->second;
        EXPECT_TRUE(undo.discard());
    }
    EXPECT_EQ(readText(copy), "before");
}

// A copy kept for a change records its put-back in the log, once per file; a change that failed
// drops it; the rollback puts the changed files back and reports under each file's label.
TEST_F(ReslotUndoTest, KeptCopiesComeBackThroughTheLog) {
    const fs::path genome = game("norn.gen", "original");
    const fs::path agent = game("norn.agents", "agent original");
    const fs::path world = game("w.gen", "world original");
    ReslotUndo undo(store_);
    std::string error;
    ASSERT_TRUE(undo.keepCopy(genome, "Genetics", error));
    ASSERT_TRUE(undo.keepCopy(genome, "Genetics", error)); // already kept: nothing more to undo
    std::ofstream(genome) << "rewritten";
    ASSERT_TRUE(undo.keepCopy(agent, "My Agents", error));
    undo.unchanged(); // its write failed and left it as it was
    ASSERT_TRUE(undo.keepCopy(world, "Worlds/Albia", error));
    std::ofstream(world) << "world rewritten";
    EXPECT_EQ(undo.log().size(), 2u);
    ASSERT_TRUE(fs::remove(undo.copies().at(world))); // the copy is lost: the put-back fails

    const std::vector<FileFailure> failures = undo.log().rollback();
    EXPECT_EQ(readText(genome), "original");
    EXPECT_EQ(readText(agent), "agent original");
    EXPECT_EQ(readText(world), "world rewritten");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "w.gen");
    EXPECT_EQ(failures[0].where, "Worlds/Albia");
    EXPECT_EQ(failures[0].reason.rfind("could not be put back: ", 0), 0u) << failures[0].reason;
}

// Copies staged together are written first and synced in one pass: none is a kept copy, and none
// is synced, until the pass; then each is in place, the folders synced, and the journal names them
// all in one rewrite. A failed step of the staging, the pass or the journal keeps no copy and
// leaves no file behind; the originals are untouched.
TEST_F(ReslotUndoTest, StagedCopiesBecomeDurableTogetherAndJoinTheJournalOnce) {
    const fs::path a = game("a.gen", "A");
    const fs::path b = game("b.agents", "B");
    {
        ASSERT_TRUE(store_.open());
        OperationJournal journal;
        ASSERT_TRUE(OperationJournal::begin(store_.folder(), {"reslot", {}, {}, {}, {}}, journal));
        ReslotUndo undo(store_, &journal);
        std::string error;
        platform::FaultSeam::resetCount();
        ASSERT_TRUE(undo.stageCopy(a, error)) << error;
        ASSERT_TRUE(undo.stageCopy(b, error)) << error;
        ASSERT_TRUE(undo.stageCopy(a, error)) << error; // once per file
        EXPECT_TRUE(undo.copies().empty());
        EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 0);
        fs::path failed;
        ASSERT_TRUE(undo.makeStagedDurable(error, failed)) << error;
        EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 3); // the copies, then the journal once
        EXPECT_EQ(test::listTree(undo.folder() / "game"), (std::vector<std::string>{"a.gen", "b.agents"}));
        const std::vector<JournalCopy> expected{{undo.folder() / "game" / "a.gen", a.lexically_normal()},
                                                {undo.folder() / "game" / "b.agents", b.lexically_normal()}};
        EXPECT_EQ(journal.plan().copies, expected);
        // Kept already: the change's undo is recorded without another copy.
        ASSERT_TRUE(undo.keepCopy(b, "My Agents", error));
        EXPECT_EQ(undo.log().size(), 1u);
        EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 3);
        undo.log().commit();
        ASSERT_TRUE(journal.finish());
    }
    EXPECT_TRUE(test::listTree(state()).empty());

    bool ok = false;
    std::optional<OperationJournal> journal;
    std::optional<ReslotUndo> undo;
    std::optional<platform::DurableBatch> batch;
    std::optional<RestoreStore> store;
    const auto loop = test::failEachStep(
        [&] {
            undo.reset();
            journal.reset();
            store.reset();
            batch.reset();
            fs::remove_all(state());
            batch.emplace();
            store.emplace("reslot", fs::path(), *batch, state());
            journal.emplace();
            ASSERT_TRUE(store->open());
            ASSERT_TRUE(OperationJournal::begin(store->folder(), {"reslot", {}, {}, {}, {}}, *journal));
            undo.emplace(*store, &*journal);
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
            const std::string failed = platform::FaultSeam::lastFailedStep();
            SCOPED_TRACE("step " + std::to_string(step) + " (" + failed + ")");
            EXPECT_FALSE(ok);
            // A failed sync of a folder or a failed journal leaves copies kept: whole and synced,
            // but the change that needed them does not start.
            if (journal->plan().copies.empty() && failed != "sync folder") {
                EXPECT_LT(undo->copies().size(), 2u);
            }
            ASSERT_TRUE(journal->finish());
            undo.reset();
            EXPECT_EQ(readText(a), "A");
            EXPECT_EQ(readText(b), "B");
            EXPECT_TRUE(test::listTree(state()).empty());
        });
    EXPECT_GE(loop.steps, 9); // two copies of three steps, two syncs, a rename each, folders, journal
    EXPECT_EQ(loop.reportedSuccessDespiteFault, 0);
}

} // namespace
} // namespace quorbel
