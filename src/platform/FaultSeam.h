#pragma once
// A test seam in the file layer: every file-changing step of FileSystem.h counts as one
// operation, and a test can arm the seam so that the N-th operation from now fails as if the
// system had refused it. Outside tests it is never armed and costs one atomic load per step.

#include <string>

namespace quorbel::platform {

class FaultSeam {
public:
    // The n-th operation from now (1 = the next one) fails; 0 disarms.
    static void failAt(int n);
    static void disarm() { failAt(0); }
    // Operations counted since the last failAt or resetCount.
    static int operationCount();
    static void resetCount();
    // Called by the file layer before each step; true means: fail this step. The description
    // of the last failed step is kept for test messages.
    static bool shouldFail(const char* step);
    static std::string lastFailedStep();
};

// Arms the seam for one scope and disarms it on exit.
class ScopedFault {
public:
    explicit ScopedFault(int n) { FaultSeam::failAt(n); }
    ~ScopedFault() { FaultSeam::disarm(); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
};

} // namespace quorbel::platform
