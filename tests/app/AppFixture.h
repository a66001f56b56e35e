#pragma once
// A temporary home for one run of the program: settings folder, temporary folder, the file that
// records what the program "opened", and the environment that points the program at them.

#include "ProgramRun.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::test {

class AppHome {
public:
    AppHome() {
        std::filesystem::create_directories(tmp());
        // The program's own test seams: no window, an answer of No, opening only recorded.
        options.environment = {
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"TMPDIR", tmp().string()},
            {"XDG_STATE_HOME", (dir / "state").string()},
            {"QUORBEL_TEST_MESSAGE_ANSWER", "no"},
            {"QUORBEL_TEST_OPEN_LOG", openLog().string()},
            // A normal start ends by itself, its dialogs answered as above.
            {"QUORBEL_TEST_CLOSE_AFTER_START", "1"},
            {"HOME", dir.path().string()},
            {"XDG_DOCUMENTS_DIR", (dir / "Documents").string()},
            {"ORVANE_CPUCHECK_FORCE_FAIL", std::nullopt},
            {"QUORBEL_TEST_CRASH", std::nullopt},
            // The sanitizer runtime would otherwise take the fatal signals for itself, and give
            // every thread the alternate signal stack that a release build must make itself.
            {"ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:handle_sigfpe=0:"
                             "use_sigaltstack=0:detect_stack_use_after_return=0:detect_leaks=0"},
        };
    }

    std::filesystem::path settingsFolder() const { return dir / "config" / "quorbel"; }
    std::filesystem::path tmp() const { return dir / "tmp"; }
    std::filesystem::path openLog() const { return dir / "opened.txt"; }

    ProgramRun run() { return runProgram(options, dir / "stderr.txt"); }

    // Names of the files in a folder, sorted.
    static std::vector<std::string> files(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    ProgramOptions options;
};

} // namespace quorbel::test
