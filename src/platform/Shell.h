#pragma once
// Opens an address (a web page, a folder) with the desktop's default program, without a shell.
// Built for baseline x86-64: the start-up processor check calls it. A test build may take the
// address instead (platform/TestHooks.h).

namespace quorbel::platform {

// Starts the desktop's opener for the address and does not wait for it. False when it could not
// be started; whether the opener then succeeds is not known here.
bool openWithDesktop(const char* address);

} // namespace quorbel::platform
