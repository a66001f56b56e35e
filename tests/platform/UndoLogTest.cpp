#include "platform/UndoLog.h"
#include "platform/FaultSeam.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using platform::FaultSeam;
using test::listTree;
using test::readText;

struct Outcome {
    bool done = false;
    std::vector<FileFailure> failures;
};

// Moves every file aside under a ".qrl-removing" name, as a delete stages what it removes. The
// undo of each move is recorded before the move; the first failed move rolls the others back.
// `beforeRollback` lets a test arm the next fault for the undo steps.
Outcome stageAll(const fs::path& folder, const std::vector<std::string>& names,
                 const std::function<void()>& beforeRollback = {}) {
    UndoLog log;
    Outcome outcome;
    for (const std::string& name : names) {
        const fs::path original = folder / name;
        const fs::path staged = folder / (name + ".qrl-removing");
        log.record("DS/Images", [=] { return platform::moveFileReplacing(staged, original); });
        if (platform::FsResult moved = platform::moveFileReplacing(original, staged); !moved) {
            log.dropLast(); // the move changed nothing
            outcome.failures.push_back(fileFailure(moved, "DS/Images"));
            break;
        }
        // On disk: `name` is staged.
    }
    if (outcome.failures.empty()) {
        log.commit();
        outcome.done = true;
        return outcome;
    }
    if (beforeRollback) {
        beforeRollback();
    }
    for (FileFailure& failure : log.rollback()) {
        outcome.failures.push_back(std::move(failure));
    }
    return outcome;
}

const std::vector<std::string> kNames{"a0028.c16", "b0028.c16", "c0028.c16"};

void layOut(const test::TempDir& dir) {
    fs::remove_all(dir.path());
    for (const std::string& name : kNames) {
        dir.write(name, "bytes of " + name);
    }
}

TEST(UndoLog, CommittedStepsStay) {
    test::TempDir dir;
    layOut(dir);
    FaultSeam::resetCount();
    const Outcome outcome = stageAll(dir.path(), kNames);
    EXPECT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(FaultSeam::operationCount(), 3) << "one move a file, and no undo after the commit";
    EXPECT_EQ(listTree(dir.path()),
              (std::vector<std::string>{"a0028.c16.qrl-removing", "b0028.c16.qrl-removing",
                                        "c0028.c16.qrl-removing"}));
}

// A step fails, and then (optionally) one of the undo steps after it. Invariant: every file's bytes
// are under its own name or, when its undo failed, under its working name, which the failures name;
// the step's failure comes first, then the undo's.
TEST(UndoLog, AFailedStepAndThenAFailedUndoStep) {
    test::TempDir dir;
    for (int step = 1; step <= 3; ++step) {
        const int moved = step - 1;
        for (int undoStep = 0; undoStep <= moved; ++undoStep) {
            SCOPED_TRACE("step " + std::to_string(step) + " fails, then undo step " +
                         std::to_string(undoStep));
            layOut(dir);
            FaultSeam::failAt(step);
            const Outcome outcome = stageAll(dir.path(), kNames, [&] { FaultSeam::failAt(undoStep); });
            FaultSeam::disarm();

            EXPECT_FALSE(outcome.done);
            std::vector<FileFailure> expected{{kNames[step - 1], "DS/Images", "Input/output error"}};
            // Undo runs the last step first: undo step k puts back the file of step moved - k + 1.
            const int stuck = undoStep == 0 ? -1 : moved - undoStep;
            if (stuck >= 0) {
                expected.push_back({kNames[stuck] + ".qrl-removing", "DS/Images", "Input/output error"});
            }
            EXPECT_EQ(outcome.failures, expected);
            std::vector<std::string> onDisk;
            for (int i = 0; i < 3; ++i) {
                const std::string name = i == stuck ? kNames[i] + ".qrl-removing" : kNames[i];
                EXPECT_EQ(readText(dir / name), "bytes of " + kNames[i]);
                onDisk.push_back(name);
            }
            std::sort(onDisk.begin(), onDisk.end());
            EXPECT_EQ(listTree(dir.path()), onDisk) << "nothing else is left";
        }
    }
}

TEST(UndoLog, RollbackRunsEveryUndoLastFirstAndReportsEachFailure) {
    std::vector<std::string> ran;
    UndoLog log;
    log.record([&](std::vector<FileFailure>&) { ran.push_back("first"); });
    log.record([&](std::vector<FileFailure>& failures) {
        ran.push_back("second");
        failures.push_back({"tabby.gen", "Genetics", "could not be changed back: no copy of it was made"});
    });
    log.record("My Agents", [&] {
        ran.push_back("third");
        return platform::FsResult::failure("Cannot move", "Input/output error",
                                           "/game/My Agents/Tabby.agents", EIO);
    });
    log.record([&](std::vector<FileFailure>&) -> void {
        ran.push_back("fourth");
        throw std::runtime_error("disk gone");
    });
    log.record([&](std::vector<FileFailure>&) { ran.push_back("dropped"); });
    log.dropLast();
    EXPECT_EQ(log.size(), 4u);

    const std::vector<FileFailure> failures = log.rollback();
    EXPECT_EQ(ran, (std::vector<std::string>{"fourth", "third", "second", "first"}));
    EXPECT_EQ(failures, (std::vector<FileFailure>{
                            {"", "", "an undo step stopped: disk gone"},
                            {"Tabby.agents", "My Agents", "Input/output error"},
                            {"tabby.gen", "Genetics", "could not be changed back: no copy of it was made"},
                        }));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(log.rollback().empty()) << "a second rollback has nothing left to undo";
}

TEST(UndoLog, AnEarlyExitRollsBackAndACommitForgets) {
    int undone = 0;
    {
        UndoLog log;
        log.record([&](std::vector<FileFailure>&) { ++undone; });
        log.record([&](std::vector<FileFailure>& failures) {
            ++undone;
            failures.push_back({"x", "", "unreported"});
        });
    }
    EXPECT_EQ(undone, 2) << "left without commit or rollback, the steps are undone";
    {
        UndoLog log;
        log.record([&](std::vector<FileFailure>&) { ++undone; });
        log.commit();
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(undone, 2) << "a committed log undoes nothing";
}

} // namespace
} // namespace quorbel
