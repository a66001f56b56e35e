#pragma once
// A message box that needs nothing of the program to be running yet: the start-up processor
// check and the crash message use it before (or instead of) the GUI library. The text always goes
// to standard error too. The implementation is built for baseline x86-64 and takes plain C text.
//
// A window is shown only when a display is there; without one the message is only written to
// standard error and a Yes/No question counts as answered No. A test build may answer instead
// (platform/TestHooks.h).

namespace quorbel::platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// An error message box with the caption and the text (UTF-8, "\n" for line breaks).
MessageAnswer showErrorMessage(const char* caption, const char* text, MessageButtons buttons);

} // namespace quorbel::platform
