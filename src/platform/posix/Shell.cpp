// Built for baseline x86-64 (see src/platform/CMakeLists.txt); plain C calls only.
#include "platform/Shell.h"
#include "platform/posix/WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorbel::platform {

namespace {

bool logForTest(const char* logPath, const char* address) {
    const int fd = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool ok = posix::writeAll(fd, address, std::strlen(address)) && posix::writeAll(fd, "\n", 1);
    ::close(fd);
    return ok;
}

} // namespace

bool openWithDesktop(const char* address) {
    const char* log = std::getenv("QUORBEL_TEST_OPEN_LOG");
    if (log != nullptr && log[0] != '\0') {
        return logForTest(log, address);
    }
    // xdg-open picks the desktop's default browser or file manager. The address is one argument
    // of its own, so nothing in it is ever read by a shell.
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(address), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // Reap it in the background so a long-running program leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace quorbel::platform
