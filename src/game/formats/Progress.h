#pragma once
// The progress report that long operations make: a message, the step reached and the total.

#include <functional>
#include <string>

namespace quorbel {

// May be empty; then no report is made.
using ProgressCallback = std::function<void(const std::string& message, int step, int total)>;

} // namespace quorbel
