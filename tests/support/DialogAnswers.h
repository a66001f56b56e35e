#pragma once
// Answers the modal dialogs that code under test opens (message boxes, pickers, our own dialogs),
// so that a test neither blocks nor needs a person, and records what was shown. Each answer is a
// function of the dialog: it returns the id the dialog should end with at once, or wxID_NONE to
// let the dialog really run modally; a test that does so usually queues its actions on the dialog
// with CallAfter first. Without a queued answer the dialog ends with wxID_CANCEL and the test
// fails, naming it.

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quorbel::test {

struct ShownDialog {
    std::string title;
    std::string message; // message boxes only
    long style = 0;      // message boxes only
};

class DialogAnswers : public wxModalDialogHook {
public:
    using Answer = std::function<int(wxDialog*)>;

    DialogAnswers() { Register(); }
    ~DialogAnswers() override { Unregister(); }

    // The next dialog is answered by this function.
    void then(Answer answer) { answers_.push_back(std::move(answer)); }
    // The next dialog ends at once with this id.
    void thenEnd(int id) {
        answers_.push_back([id](wxDialog*) { return id; });
    }

    std::vector<ShownDialog> shown;
    std::size_t pending() const { return answers_.size(); }

protected:
    int Enter(wxDialog* dialog) override {
        ShownDialog record;
        record.title = dialog->GetTitle().utf8_string();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            record.message = box->GetMessage().utf8_string();
            record.style = box->GetMessageDialogStyle();
        }
        shown.push_back(record);
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << record.title << "\": " << record.message;
            return wxID_CANCEL;
        }
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        return answer(dialog);
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<Answer> answers_;
};

} // namespace quorbel::test
