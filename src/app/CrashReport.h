#pragma once
// The crash report: when the process meets a fatal signal (segmentation fault, bus error,
// illegal instruction, floating-point error, abort) or a C++ exception that nothing catches, on
// any thread, a plain-text report with the exception and the call stack is written and the user
// is told where it is; then the process ends.

#include <filesystem>
#include <string_view>

namespace quorbel {

// Installs the crash handler for the rest of the process. The report is named
// "<programName>_crash_<YYYYmmdd_HHMMSS>_<process id>.txt" ("-2", "-3", ... before ".txt" when
// that name is taken) and goes into reportFolder, which is created when missing; when the folder
// is empty or cannot be made, or the report cannot be created there, into crashFallbackFolder().
// Call once, early in start-up; the application object calls it with "Quorbel", "1.0.1" and the
// settings folder.
// A test build may crash on purpose right after installing the handler (app/TestHooks.h).
void installCrashHandler(std::string_view programName, std::string_view version,
                         const std::filesystem::path& reportFolder);

// The system's temporary folder.
std::filesystem::path crashFallbackFolder();

} // namespace quorbel
