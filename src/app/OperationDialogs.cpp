/*
 * Adapts the concrete pickers and operation dialogs to the plain function signatures that the
 * OperationDialogs table stores. Each function blocks until the user is done and hands back a path
 * or a modal result code; a dialog object built here lives on the stack and is gone when the
 * function returns. The operation dialogs get the frame twice, as the parent window and as the
 * object they work on.
 */
#include "app/OperationDialogs.h"

#include "app/MainFrame.h"
#include "ui/BatchReslotDialog.h"
#include "ui/DeleteDialog.h"
#include "ui/GuiText.h"
#include "ui/InstallDialog.h"
#include "ui/ReslotDialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace quorbel {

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

int runInstallDialog(MainFrame& frame, const std::filesystem::path& package, bool isAgentFile, Genus genus,
                     int slot) {
    InstallDialog dialog(&frame, frame, package, isAgentFile, genus, slot);
    return dialog.ShowModal();
}

int runReslotDialog(MainFrame& frame, Genus genus, std::uint8_t slot) {
    ReslotDialog dialog(&frame, frame, genus, slot);
    return dialog.ShowModal();
}

int runBatchReslotDialog(MainFrame& frame, Genus genus, const std::vector<std::uint8_t>& slots) {
    BatchReslotDialog dialog(&frame, frame, genus, slots);
    return dialog.ShowModal();
}

int runDeleteDialog(MainFrame& frame, Genus genus, std::uint8_t slot) {
    // No dialog object is built here: the delete command asks and reports by itself, and its
    // return value is passed on unchanged.
    return runDeleteCommand(&frame, frame, genus, slot);
}

OperationDialogs defaultOperationDialogs() {
    // Filled by position, so the order must follow the members of OperationDialogs. The two
    // pickers share a signature, and swapping them would still compile.
    return OperationDialogs{pickPackageFile, pickPackageFolder,    runInstallDialog,
                            runReslotDialog, runBatchReslotDialog, runDeleteDialog};
}

} // namespace quorbel
