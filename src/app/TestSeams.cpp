/*
 * Lets the program's tests drive it without a person: one function answers modal dialogs, the
 * other closes the main window.
 */
#include "app/TestSeams.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorbel {

namespace {

// Stands in for the user: wxWidgets calls Enter before showing a modal dialog, and any result
// other than wxID_NONE becomes the answer without the dialog appearing.
class AnsweringHook : public wxModalDialogHook {
public:
    explicit AnsweringHook(bool yes) : yes_(yes) {}

protected:
    int Enter(wxDialog* dialog) override {
        wxString message;
        long style = 0;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            message = box->GetMessage();
            style = box->GetMessageDialogStyle();
        }
        std::fprintf(stderr, "dialog: %s: %s\n", dialog->GetTitle().utf8_str().data(), message.utf8_str().data());
        std::fflush(stderr);
        // The order of the tests matters. A Yes/No box must get wxID_YES or wxID_NO, even if it
        // also has Cancel.
        if (style & wxYES_NO) {
            return yes_ ? wxID_YES : wxID_NO;
        }
        // A message box without Cancel can only be acknowledged, so "no" also gives OK here.
        if (dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr && !(style & wxCANCEL)) {
            return wxID_OK;
        }
        return yes_ ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    bool yes_;
};

} // namespace

void installTestDialogAnswers() {
    const char* answer = std::getenv("QUORBEL_TEST_MESSAGE_ANSWER");
    if (answer == nullptr || (std::strcmp(answer, "yes") != 0 && std::strcmp(answer, "no") != 0)) {
        return;
    }
    // Lives as long as the process: the library may ask it until the last dialog is gone.
    static AnsweringHook hook(std::strcmp(answer, "yes") == 0);
    hook.Register();
}

void closeAfterStartForTest(wxFrame* frame) {
    const char* close = std::getenv("QUORBEL_TEST_CLOSE_AFTER_START");
    if (frame == nullptr || close == nullptr || std::strcmp(close, "1") != 0) {
        return;
    }
    // Queued rather than called directly, so the close happens from the event loop, after OnInit
    // has returned.
    frame->CallAfter([frame] {
        std::fprintf(stderr, "closing: %s\n", frame->GetTitle().utf8_str().data());
        std::fflush(stderr);
        frame->Close();
    });
}

} // namespace quorbel
