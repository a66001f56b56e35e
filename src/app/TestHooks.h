#pragma once
// Places where a test build changes what the program does at start-up. The program a player runs
// defines none of these functions, so each is null there and skipped; the test variant of the
// program (tests/program) defines them, following environment variables that the program's
// tests set.

class wxFrame;

namespace quorbel::test_hooks {

// Before the main window is made: lets the test answer every modal dialog.
[[gnu::weak, gnu::visibility("hidden")]] void installDialogAnswers();
// Once the main window is shown: lets the test close it as the user would.
[[gnu::weak, gnu::visibility("hidden")]] void closeAfterStart(wxFrame* frame);
// Right after the crash handler is installed: lets the test crash the process on purpose.
[[gnu::weak, gnu::visibility("hidden")]] void crashOnPurpose();

} // namespace quorbel::test_hooks
