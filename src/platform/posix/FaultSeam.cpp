/*
 * Numbers the steps of file operations and makes chosen ones fail, so that tests can reach the
 * error paths. A caller asks shouldFail before a step; the call takes the next number and looks it
 * up in the list set by failAt or failAtSteps, which also restart the counting. Counters, hook and
 * the armed flag are atomics, so a check while disarmed takes no lock; the lists are read and
 * changed under stateMutex.
 */
#include "platform/FaultSeam.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace quorbel::platform {

namespace {
std::atomic<bool> armed{false};
std::atomic<int> counted{0};
std::atomic<int> fileSyncs{0};
std::atomic<int> folderSyncs{0};
std::atomic<FaultSeam::StepHook> stepHook{nullptr};
std::mutex stateMutex;
std::vector<int> failing; // sorted step numbers, guarded by stateMutex
std::vector<std::string> failedNames;
std::vector<std::filesystem::path> ramBacked; // guarded by stateMutex

void resetCounts() {
    counted.store(0);
    fileSyncs.store(0);
    folderSyncs.store(0);
}
} // namespace

void FaultSeam::failAt(int n) {
    failAtSteps(n > 0 ? std::vector<int>{n} : std::vector<int>{});
}

void FaultSeam::failAtSteps(std::vector<int> steps) {
    // Steps count from 1, so zero and negative numbers could never match; a list of nothing else
    // disarms the seam.
    std::erase_if(steps, [](int step) { return step <= 0; });
    // shouldFail uses a binary search, which needs this order.
    std::sort(steps.begin(), steps.end());
    std::lock_guard lock(stateMutex);
    armed.store(false);
    resetCounts();
    failing = std::move(steps);
    if (!failing.empty()) {
        failedNames.clear(); // disarming keeps them for the test's messages
    }
    armed.store(!failing.empty());
}

int FaultSeam::operationCount() {
    return counted.load();
}

void FaultSeam::resetCount() {
    resetCounts();
}

bool FaultSeam::shouldFail(const char* step) {
    // fetch_add returns the old value, hence the + 1. With failing = {2, 5}, the second and fifth
    // calls after a reset return true and the others false.
    const int n = counted.fetch_add(1) + 1;
    // The hook runs for armed and disarmed steps alike, and before the mutex is taken, so it may
    // call the locking functions here without a deadlock.
    if (const StepHook hook = stepHook.load()) {
        hook(n);
    }
    if (!armed.load()) {
        return false;
    }
    std::lock_guard lock(stateMutex);
    if (!std::binary_search(failing.begin(), failing.end(), n)) {
        return false;
    }
    failedNames.emplace_back(step);
    return true;
}

std::string FaultSeam::lastFailedStep() {
    std::lock_guard lock(stateMutex);
    return failedNames.empty() ? std::string() : failedNames.back();
}

std::vector<std::string> FaultSeam::failedSteps() {
    std::lock_guard lock(stateMutex);
    return failedNames;
}

void FaultSeam::setStepHook(StepHook hook) {
    stepHook.store(hook);
}

void FaultSeam::noteFileSync() {
    fileSyncs.fetch_add(1);
}
void FaultSeam::noteFolderSync() {
    folderSyncs.fetch_add(1);
}
int FaultSeam::fileSyncCount() {
    return fileSyncs.load();
}
int FaultSeam::folderSyncCount() {
    return folderSyncs.load();
}

void FaultSeam::reportRamBacked(const std::filesystem::path& folder) {
    std::lock_guard lock(stateMutex);
    // An empty path is the request to forget all reports.
    if (folder.empty()) {
        ramBacked.clear();
        return;
    }
    ramBacked.push_back(folder.lexically_normal());
}

bool FaultSeam::reportedRamBacked(const std::filesystem::path& folder) {
    std::lock_guard lock(stateMutex);
    if (ramBacked.empty()) {
        return false;
    }
    const std::filesystem::path asked = folder.lexically_normal();
    return std::any_of(ramBacked.begin(), ramBacked.end(), [&](const std::filesystem::path& reported) {
        // Compares whole path elements, not characters: a reported /mnt/ram covers /mnt/ram and
        // /mnt/ram/a but not /mnt/ram2. A reported /mnt/ram/ ends in an empty element, which the
        // second test lets differ.
        const auto [mismatch, rest] =
            std::mismatch(reported.begin(), reported.end(), asked.begin(), asked.end());
        return mismatch == reported.end() || (std::next(mismatch) == reported.end() && mismatch->empty());
    });
}

} // namespace quorbel::platform
