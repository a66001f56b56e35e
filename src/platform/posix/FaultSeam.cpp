#include "platform/FaultSeam.h"

#include <atomic>
#include <mutex>

namespace quorbel::platform {

namespace {
std::atomic<int> armedAt{0};
std::atomic<int> counted{0};
std::mutex lastMutex;
std::string lastStep;
} // namespace

void FaultSeam::failAt(int n) {
    counted.store(0);
    armedAt.store(n);
}

int FaultSeam::operationCount() { return counted.load(); }

void FaultSeam::resetCount() { counted.store(0); }

bool FaultSeam::shouldFail(const char* step) {
    const int n = counted.fetch_add(1) + 1;
    const int armed = armedAt.load();
    if (armed <= 0 || n != armed) {
        return false;
    }
    std::lock_guard lock(lastMutex);
    lastStep = step;
    return true;
}

std::string FaultSeam::lastFailedStep() {
    std::lock_guard lock(lastMutex);
    return lastStep;
}

} // namespace quorbel::platform
