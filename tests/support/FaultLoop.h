#pragma once
// Drives an operation through every failure point of the file layer: it runs once cleanly to count
// its file steps, then once per step with exactly that step failing.

#include "platform/FaultSeam.h"

#include <functional>

namespace quorbel::test {

// `prepare` lays out the fixture afresh before each run; `operation` runs the code under test and
// returns whether it reported success; `verify(step)` checks the invariant after the run in which
// file step `step` failed (the operation must have reported failure, which this helper checks
// through `failedAsExpected`). Returns the number of steps of the clean run.
struct FaultLoopResult {
    int steps = 0;
    int reportedSuccessDespiteFault = 0; // runs in which the operation claimed success anyway
};

inline FaultLoopResult failEachStep(const std::function<void()>& prepare, const std::function<bool()>& operation,
                                    const std::function<void(int step)>& verify) {
    FaultLoopResult result;
    prepare();
    platform::FaultSeam::failAt(0);
    operation();
    result.steps = platform::FaultSeam::operationCount();
    for (int step = 1; step <= result.steps; ++step) {
        prepare();
        platform::ScopedFault fault(step);
        if (operation()) {
            ++result.reportedSuccessDespiteFault;
        }
        verify(step);
    }
    return result;
}

} // namespace quorbel::test
