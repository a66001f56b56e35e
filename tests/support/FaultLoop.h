#pragma once
// Drives an operation through every failure point of the file layer: it runs once cleanly to count
// its file steps, then once per step with exactly that step failing. The pair form goes on to the
// roll-back: for a step N that fails, each later step M of that failed run (the undo of what was
// done before N) fails too.

#include "platform/FaultSeam.h"
#include "platform/FolderListing.h"

#include <functional>
#include <string>
#include <vector>

namespace quorbel::test {

// `prepare` lays out the fixture afresh before each run; `operation` runs the code under test and
// returns whether it reported success; `verify(step)` checks the invariant after the run in which
// file step `step` failed (the operation must have reported failure, which this helper checks
// through `failedAsExpected`). Returns the number of steps of the clean run.
struct FaultLoopResult {
    int steps = 0;
    int reportedSuccessDespiteFault = 0; // runs in which the operation claimed success anyway
};

inline FaultLoopResult failEachStep(const std::function<void()>& prepare,
                                    const std::function<bool()>& operation,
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

// Step `first` of the operation fails, and then step `second` of the same run (a later one: the
// roll-back that `first` set off).
struct FaultPair {
    int first = 0;
    int second = 0;
    std::string label() const {
        return "step " + std::to_string(first) + " then step " + std::to_string(second);
    }
};

struct FaultPairResult {
    int runs = 0;
    int reportedSuccessDespiteFault = 0;
};

// The table of every pair the operation has: for each step N of the clean run, the steps that the
// run with N failing takes after N. Empty when no failed step is followed by another.
inline std::vector<FaultPair> faultPairs(const std::function<void()>& prepare,
                                         const std::function<bool()>& operation) {
    std::vector<FaultPair> pairs;
    prepare();
    platform::FaultSeam::failAt(0);
    operation();
    const int steps = platform::FaultSeam::operationCount();
    for (int first = 1; first <= steps; ++first) {
        prepare();
        int taken = 0;
        {
            platform::ScopedFault fault(first);
            operation();
            taken = platform::FaultSeam::operationCount();
        }
        for (int second = first + 1; second <= taken; ++second) {
            pairs.push_back({first, second});
        }
    }
    return pairs;
}

// Runs the operation once per pair of the table with both of its steps failing; `verify` checks
// the invariant after each run. A run that reports success counts in reportedSuccessDespiteFault.
inline FaultPairResult failStepPairs(const std::vector<FaultPair>& table,
                                     const std::function<void()>& prepare,
                                     const std::function<bool()>& operation,
                                     const std::function<void(const FaultPair&)>& verify) {
    FaultPairResult result;
    for (const FaultPair& pair : table) {
        prepare();
        platform::ScopedFault fault({pair.first, pair.second});
        if (operation()) {
            ++result.reportedSuccessDespiteFault;
        }
        ++result.runs;
        verify(pair);
    }
    return result;
}

// Both together: every step, and every roll-back step after it, fail in turn.
inline FaultPairResult failEachStepThenEachLater(const std::function<void()>& prepare,
                                                 const std::function<bool()>& operation,
                                                 const std::function<void(const FaultPair&)>& verify) {
    return failStepPairs(faultPairs(prepare, operation), prepare, operation, verify);
}

// Every folder listing of the operation fails in turn (platform/FolderListing.h): it runs once
// cleanly to count its listings, then once per listing with exactly that one failing; `verify`
// gets the listing's number. Returns the number of listings of the clean run.
inline int failEachListing(const std::function<void()>& prepare, const std::function<bool()>& operation,
                           const std::function<void(int listing)>& verify) {
    prepare();
    platform::ListingSeam::failAt(0);
    operation();
    const int listings = platform::ListingSeam::listingCount();
    for (int listing = 1; listing <= listings; ++listing) {
        prepare();
        platform::ScopedListingFault fault(listing);
        operation();
        verify(listing);
    }
    return listings;
}

} // namespace quorbel::test
