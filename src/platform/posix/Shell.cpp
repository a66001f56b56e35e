// Built for baseline x86-64 (see src/platform/CMakeLists.txt); plain C calls only.
#include "platform/Shell.h"
#include "platform/TestHooks.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorbel::platform {

bool openWithDesktop(const char* address) {
    if (bool opened = false; test_hooks::openAddress != nullptr && test_hooks::openAddress(address, opened)) {
        return opened;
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
