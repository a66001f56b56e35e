#include "app/OperationDialogs.h"

#include "app/MainFrame.h"
#include "ui/BatchReslotDialog.h"
#include "ui/GuiText.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace quorbel {

namespace {

// The operation dialogs are not part of this build yet: say so and change nothing.
int notAvailable(MainFrame& frame, const char* operation) {
    wxMessageBox(wxString::Format("%s is not available in this build yet. No changes were made.", operation),
                 "Not Available", wxOK | wxICON_INFORMATION, &frame);
    return wxID_CANCEL;
}

} // namespace

std::filesystem::path pickPackageFile(wxWindow* parent) {
    wxFileDialog dialog(parent, "Select a Breed Package", "", "",
                        "Breed Files (*.agent;*.agents;*.zip)|*.agent;*.agents;*.zip|"
                        "Agent Files (*.agent;*.agents)|*.agent;*.agents|ZIP Archives (*.zip)|*.zip",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return {};
    }
    return pathFromGui(dialog.GetPath());
}

std::filesystem::path pickPackageFolder(wxWindow* parent) {
    wxDirDialog dialog(parent, "Select Folder with Breed Files", "",
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return {};
    }
    return pathFromGui(dialog.GetPath());
}

int runInstallDialog(MainFrame& frame, const std::filesystem::path&, bool, Genus, int) {
    return notAvailable(frame, "Installing");
}

int runReslotDialog(MainFrame& frame, Genus, std::uint8_t) {
    return notAvailable(frame, "Reslotting");
}

int runBatchReslotDialog(MainFrame& frame, Genus genus, const std::vector<std::uint8_t>& slots) {
    BatchReslotDialog dialog(&frame, frame, genus, slots);
    return dialog.ShowModal();
}

int runDeleteDialog(MainFrame& frame, Genus, std::uint8_t) {
    return notAvailable(frame, "Deleting");
}

OperationDialogs defaultOperationDialogs() {
    return OperationDialogs{pickPackageFile, pickPackageFolder,    runInstallDialog,
                            runReslotDialog, runBatchReslotDialog, runDeleteDialog};
}

} // namespace quorbel
