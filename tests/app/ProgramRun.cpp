/*
 * Builds the environment and argument arrays, forks, and holds the child at a pipe until the
 * parent has run the beforeStart hook. The parent then polls for the child's end, kills it at the
 * deadline, and translates the wait status into a ProgramRun. Everything that allocates memory is
 * prepared before the fork, so the child can go straight to exec.
 */
#include "ProgramRun.h"

#include "support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorbel::test {

ProgramRun runProgram(const ProgramOptions& options, const std::filesystem::path& errorFile) {
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // A name listed in the options drops the inherited entry whether it has a value or not;
        // the next loop adds back those with a value. With DISPLAY mapped to no value, an
        // inherited "DISPLAY=:0" vanishes.
        if (options.environment.count(name) == 0) {
            variables.push_back(entry);
        }
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            variables.push_back(name + "=" + *value);
        }
    }
    // These pointers refer to the strings' own buffers, so variables must not change from here
    // until exec. The same holds for words and argv.
    std::vector<char*> envp;
    for (auto& v : variables) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> words = {options.program.empty() ? std::string(QUORBEL_PROGRAM)
                                                              : options.program.string()};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string errorPath = errorFile.string();

    int gate[2];
    if (::pipe(gate) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::close(gate[1]);
        char go;
        // Nothing is ever written to the pipe: read returns 0 once the parent closes its end. The
        // child had to close its own copy of the write end first, or that end of file would never
        // come.
        while (::read(gate[0], &go, 1) < 0 && errno == EINTR) {
        }
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(err, STDERR_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDIN_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    ::close(gate[0]);
    ProgramRun run;
    run.pid = pid;
    // No child exists, so the hook and the wait are skipped; pid stays negative and exited false.
    if (pid < 0) {
        ::close(gate[1]);
        return run;
    }
    if (options.beforeStart) {
        options.beforeStart(pid);
    }
    ::close(gate[1]);

    int status = 0;
    // The clock starts after the hook, whose running time does not count.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exited = WIFEXITED(status);
    // 126 is also what the child returns when execve fails.
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.signaled = WIFSIGNALED(status);
    run.signal = run.signaled ? WTERMSIG(status) : 0;
    run.standardError = readText(errorFile);
    return run;
}

} // namespace quorbel::test
