// The message box and desktop opener of the test builds, driven by environment variables that the
// program's tests set; without them both behave as in the program a player runs. Built for
// baseline x86-64 like the start-up processor check that calls them; plain C calls only.
//
// QUORBEL_TEST_MESSAGE_ANSWER (any value): no window is shown; a Yes/No question is answered Yes
// when the value is "yes" and No otherwise, an OK box is answered OK.
// QUORBEL_TEST_OPEN_LOG (a file): the address is appended to that file as one line instead of
// being opened.
#include "platform/TestHooks.h"
#include "platform/posix/WriteAll.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorbel::platform::test_hooks {

bool answerMessage(MessageButtons buttons, MessageAnswer& answer) {
    const char* value = std::getenv("QUORBEL_TEST_MESSAGE_ANSWER");
    if (value == nullptr) {
        return false;
    }
    if (buttons == MessageButtons::YesNo) {
        answer = std::strcmp(value, "yes") == 0 ? MessageAnswer::Yes : MessageAnswer::No;
    } else {
        answer = MessageAnswer::Ok;
    }
    return true;
}

bool openAddress(const char* address, bool& opened) {
    const char* log = std::getenv("QUORBEL_TEST_OPEN_LOG");
    if (log == nullptr || log[0] == '\0') {
        return false;
    }
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    opened = fd >= 0 && posix::writeAll(fd, address, std::strlen(address)) && posix::writeAll(fd, "\n", 1);
    if (fd >= 0) {
        ::close(fd);
    }
    return true;
}

} // namespace quorbel::platform::test_hooks
