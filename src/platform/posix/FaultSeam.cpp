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
    std::erase_if(steps, [](int step) { return step <= 0; });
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
    const int n = counted.fetch_add(1) + 1;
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

} // namespace quorbel::platform
