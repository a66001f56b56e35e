#pragma once
// Starts the built program (by default its test variant) as a child process with a controlled
// environment and waits for it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorbel::test {

struct ProgramRun {
    bool exited = false;
    int exitCode = -1;
    bool signaled = false;
    int signal = 0;
    bool timedOut = false;
    pid_t pid = 0;
    std::string standardError;
};

struct ProgramOptions {
    // The executable; empty: the test variant of the program.
    std::filesystem::path program;
    // How long the program may run before it is killed (and the run counts as timed out).
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // Variables to set (a value) or to remove (no value), over this process's environment.
    std::map<std::string, std::optional<std::string>> environment;
    // Command-line arguments after the program name.
    std::vector<std::string> arguments;
    // Runs after the child exists and before it starts the program (it knows the child's id).
    std::function<void(pid_t)> beforeStart;
};

// Runs the program (no core dumps, standard error captured into errorFile and returned).
ProgramRun runProgram(const ProgramOptions& options, const std::filesystem::path& errorFile);

} // namespace quorbel::test
