#pragma once
// Test-only behaviour of the program, switched on by environment variables that the program's
// own tests set; without them nothing here does anything.
//
// QUORBEL_TEST_MESSAGE_ANSWER ("yes" or "no"): every modal dialog (message boxes, pickers, the
// settings dialog) is answered at once without being shown, and its title and message are written
// to standard error as "dialog: <title>: <message>". "yes" answers Yes or OK, "no" answers No or
// Cancel; a box with only an OK button gets OK.
// QUORBEL_TEST_CLOSE_AFTER_START ("1"): once start-up is done, the main window is closed as the
// user would close it, after writing "closing: <title>" to standard error.

class wxFrame;

namespace quorbel {

void installTestDialogAnswers();
void closeAfterStartForTest(wxFrame* frame);

} // namespace quorbel
