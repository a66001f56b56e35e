#pragma once
// Places where a test build changes what the message box and the desktop opener do. The program
// a player runs defines none of these functions, so each is null there and the box and the opener
// do exactly what they say; the test variant of the program and the test suites link definitions
// (tests/program) that follow environment variables. Built for baseline x86-64, like their callers.

#include "platform/MessageBox.h"

namespace quorbel::platform::test_hooks {

// True when the test answers the box (then in `answer`) and no window is shown.
[[gnu::weak, gnu::visibility("hidden")]] bool answerMessage(MessageButtons buttons, MessageAnswer& answer);

// True when the test takes the address instead of the desktop; `opened` is then the opener's
// answer.
[[gnu::weak, gnu::visibility("hidden")]] bool openAddress(const char* address, bool& opened);

} // namespace quorbel::platform::test_hooks
