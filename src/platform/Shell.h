#pragma once
// Opens an address (a web page, a folder) with the desktop's default program, without a shell.
// Built for baseline x86-64: the start-up processor check calls it.
//
// Test seam: when the environment variable QUORBEL_TEST_OPEN_LOG names a file, the address is
// appended to that file as one line instead of being opened.

namespace quorbel::platform {

// Starts the desktop's opener for the address and does not wait for it. False when it could not
// be started; whether the opener then succeeds is not known here.
bool openWithDesktop(const char* address);

} // namespace quorbel::platform
