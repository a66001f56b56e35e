#pragma once
// A test seam in the file layer: every file-changing step of FileSystem.h counts as one
// operation, and a test can arm the seam so that chosen operations from now fail as if the
// system had refused them (one step, or a set of them: a step and a later rollback step). The
// seam also counts the syncs the file layer really performs, so a test can tell that a write
// reached the disk before it was moved into place. Outside tests it is never armed and costs a
// few atomic operations per step.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorbel::platform {

class FaultSeam {
public:
    // The n-th operation from now (1 = the next one) fails; 0 disarms. Resets the counts.
    static void failAt(int n);
    // Each listed operation from now fails (1 = the next one); an empty list disarms. Resets the
    // counts.
    static void failAtSteps(std::vector<int> steps);
    static void disarm() { failAt(0); }
    // Operations counted since the last failAt, failAtSteps or resetCount.
    static int operationCount();
    static void resetCount();
    // Called by the file layer before each step; true means: fail this step. The description
    // of the last failed step is kept for test messages, and every failed step in order.
    static bool shouldFail(const char* step);
    static std::string lastFailedStep();
    static std::vector<std::string> failedSteps();

    // Told the number of every step as it is counted, before the step runs: a crash test uses it
    // to end the process at a chosen step. Null removes it.
    using StepHook = void (*)(int step);
    static void setStepHook(StepHook hook);

    // Called by the file layer after each sync it performed (not after an injected failure).
    static void noteFileSync();
    static void noteFolderSync();
    // Syncs performed since the last arming or resetCount.
    static int fileSyncCount();
    static int folderSyncCount();

    // From now on isRamBacked (StorageKind.h) reports `folder` and every folder below it as held
    // in memory; an empty path ends that for every folder. Not reset by arming.
    static void reportRamBacked(const std::filesystem::path& folder);
    static bool reportedRamBacked(const std::filesystem::path& folder);
};

// Arms the seam for one scope and disarms it on exit.
class ScopedFault {
public:
    explicit ScopedFault(int n) { FaultSeam::failAt(n); }
    ScopedFault(std::initializer_list<int> steps) { FaultSeam::failAtSteps(steps); }
    explicit ScopedFault(std::vector<int> steps) { FaultSeam::failAtSteps(std::move(steps)); }
    ~ScopedFault() { FaultSeam::disarm(); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
};

} // namespace quorbel::platform
