/*
 * Edits the application settings in three tabs. The constructor builds the tabs, which create the
 * controls, and then copies the current settings into them. The browse handlers change only the
 * text fields, so the settings keep their values until OnOK has checked the Docking Station folder
 * and written all fields back; Cancel leaves them as they were. The Paths tab stands apart: it
 * displays the configuration folder and can open it, but holds nothing that OnOK reads.
 */
#include "ui/SettingsDialog.h"

#include "game/config/GameConfig.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "settings/AppSettings.h"
#include "ui/GuiText.h"
#include "ui/Theme.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The page needs its sizer from the start, because addBox adds each box through the page's
// GetSizer. The notebook passed as parent owns the page.
wxScrolledWindow* makePage(wxWindow* book) {
    auto* page = new wxScrolledWindow(book, wxID_ANY);
    page->SetScrollRate(5, 5);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

// A labelled box of the page, added to the page's sizer.
wxStaticBoxSizer* addBox(wxWindow* page, const wxString& title) {
    // Controls placed in the box take its GetStaticBox() as parent, not the page, which is how
    // wxWidgets wants the contents of a static box to be parented.
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, title);
    page->GetSizer()->Add(box, 0, wxEXPAND | wxALL, page->FromDIP(5));
    return box;
}

} // namespace

SettingsDialog::SettingsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    const AppSettings& settings = AppSettings::instance();
    // Kept so that OnOK can tell whether either game folder was changed while the dialog was open.
    originalDsDir = settings.dsDirectory;
    originalC3Dir = settings.c3Directory;

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* book = new wxNotebook(this, wxID_ANY);
    // The tabs have to be created before the values are loaded below, since the control members
    // are assigned in the Create functions.
    book->AddPage(CreateDirectoriesTab(book), "Directories");
    book->AddPage(CreateDisplayTab(book), "Display");
    book->AddPage(CreatePathsTab(book), "Paths");
    sizer->Add(book, 1, wxEXPAND | wxALL, FromDIP(5));
    sizer->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
               wxEXPAND | wxLEFT | wxRIGHT, FromDIP(5));
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, FromDIP(5));
    SetSizer(sizer);

    // ChangeValue sets the text without sending a text event, unlike SetValue.
    dsDirText->ChangeValue(toGui(settings.dsDirectory));
    c3DirText->ChangeValue(toGui(settings.c3Directory));
    backupCheck->SetValue(settings.backupEnabled);
    backupDirText->ChangeValue(toGui(settings.backupDirectory));
    // The position carries the meaning: 0 is the breed name and 1 the slot, in the order
    // CreateDisplayTab appends them. OnOK reads it back the same way, so a reordering has to
    // change all three places.
    showInGridChoice->SetSelection(settings.showNameInGrid ? 0 : 1);
    // A stored size outside 0 to 2 falls back to 1, the medium size: a value of 7 selects
    // "Medium", and OnOK then stores 1.
    gridSizeChoice->SetSelection(
        settings.gridCellSize >= 0 && settings.gridCellSize <= 2 ? settings.gridCellSize : 1);
    scanWarningsCheck->SetValue(settings.showScanWarnings);

    // The buttons sit deep inside the notebook pages, but their events travel up through the
    // parents to the dialog, where the ids tell them apart. The OK handler does not skip its
    // event, so the default closing does not happen and a failed check can keep the dialog open.
    Bind(wxEVT_BUTTON, &SettingsDialog::OnBrowseMachineCfg, this, ID_BROWSE_DS);
    Bind(wxEVT_BUTTON, &SettingsDialog::OnBrowseC3Dir, this, ID_BROWSE_C3);
    Bind(wxEVT_BUTTON, &SettingsDialog::OnBrowseBackupDir, this, ID_BROWSE_BACKUP);
    Bind(wxEVT_BUTTON, &SettingsDialog::OnOK, this, wxID_OK);

    SetSize(FromDIP(wxSize(650, 550)));
    Centre(wxBOTH);
}

// Creates the controls for both game folders and the backups but leaves them empty; the
// constructor fills them afterwards. The Creatures 3 field may stay blank, while OnOK refuses a
// blank Docking Station field.
wxWindow* SettingsDialog::CreateDirectoriesTab(wxWindow* book) {
    wxScrolledWindow* page = makePage(book);
    const int gap = page->FromDIP(5);

    auto* ds = addBox(page, "Docking Station Directory");
    ds->Add(new wxStaticText(ds->GetStaticBox(), wxID_ANY,
                             "Choose the folder containing Docking Station's machine.cfg."),
            0, wxALL, gap);
    auto* dsRow = new wxBoxSizer(wxHORIZONTAL);
    dsDirText =
        new wxTextCtrl(ds->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, page->FromDIP(wxSize(400, -1)));
    dsRow->Add(dsDirText, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, gap);
    dsRow->Add(new wxButton(ds->GetStaticBox(), ID_BROWSE_DS, "Browse..."), 0, wxALIGN_CENTER_VERTICAL);
    ds->Add(dsRow, 0, wxEXPAND | wxALL, gap);

    auto* c3 = addBox(page, "Creatures 3 Directory (Optional)");
    c3->Add(new wxStaticText(c3->GetStaticBox(), wxID_ANY,
                             "Choose your Creatures 3 folder, or leave this blank to use the\n"
                             "location in Docking Station's machine.cfg."),
            0, wxALL, gap);
    auto* c3Row = new wxBoxSizer(wxHORIZONTAL);
    c3DirText =
        new wxTextCtrl(c3->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, page->FromDIP(wxSize(400, -1)));
    c3Row->Add(c3DirText, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, gap);
    c3Row->Add(new wxButton(c3->GetStaticBox(), ID_BROWSE_C3, "Browse..."), 0, wxALIGN_CENTER_VERTICAL);
    c3->Add(c3Row, 0, wxEXPAND | wxALL, gap);

    auto* backup = addBox(page, "Backup Settings");
    backupCheck = new wxCheckBox(backup->GetStaticBox(), ID_BACKUP_CHECK,
                                 "Keep backups when installing, reslotting, or deleting breeds");
    backup->Add(backupCheck, 0, wxALL, gap);
    auto* backupRow = new wxBoxSizer(wxHORIZONTAL);
    backupRow->Add(new wxStaticText(backup->GetStaticBox(), wxID_ANY, "Backup directory:"), 0,
                   wxRIGHT | wxALIGN_CENTER_VERTICAL, gap);
    backupDirText = new wxTextCtrl(backup->GetStaticBox(), wxID_ANY, "", wxDefaultPosition,
                                   page->FromDIP(wxSize(350, -1)));
    backupRow->Add(backupDirText, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, gap);
    backupRow->Add(new wxButton(backup->GetStaticBox(), ID_BROWSE_BACKUP, "Browse..."), 0,
                   wxALIGN_CENTER_VERTICAL);
    backup->Add(backupRow, 0, wxEXPAND | wxALL, gap);
    return page;
}

wxWindow* SettingsDialog::CreateDisplayTab(wxWindow* book) {
    wxScrolledWindow* page = makePage(book);
    const int gap = page->FromDIP(5);
    auto* box = addBox(page, "Display Settings");
    wxWindow* parent = box->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, page->FromDIP(10), page->FromDIP(10));
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(parent, wxID_ANY, "Show in grid:"), 0, wxALIGN_CENTER_VERTICAL);
    showInGridChoice = new wxChoice(parent, ID_SHOW_IN_GRID);
    showInGridChoice->Append("Breed Name");
    showInGridChoice->Append("Breed Slot");
    grid->Add(showInGridChoice, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(parent, wxID_ANY, "Grid size:"), 0, wxALIGN_CENTER_VERTICAL);
    gridSizeChoice = new wxChoice(parent, wxID_ANY);
    // The item position is stored directly as gridCellSize, so inserting or reordering sizes would
    // change the meaning of values already saved.
    gridSizeChoice->Append("Small");
    gridSizeChoice->Append("Medium");
    gridSizeChoice->Append("Large");
    grid->Add(gridSizeChoice, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(grid, 0, wxEXPAND | wxALL, gap);
    scanWarningsCheck = new wxCheckBox(parent, wxID_ANY, "Show a dialog when a scan finds warnings");
    box->Add(scanWarningsCheck, 0, wxALL, gap);
    return page;
}

wxWindow* SettingsDialog::CreatePathsTab(wxWindow* book) {
    wxScrolledWindow* page = makePage(book);
    const int gap = page->FromDIP(5);
    auto* box = addBox(page, "Application Paths");
    wxWindow* parent = box->GetStaticBox();

    auto* intro =
        new wxStaticText(parent, wxID_ANY, "Location of Quorbel's configuration file (config.ini).");
    intro->Wrap(page->FromDIP(500));
    box->Add(intro, 0, wxALL, gap);
    // Bold through markup: GTK measures it at once, while a bold font set afterwards is measured
    // only when the window is realised, after the layout, and the label would be cut.
    auto* heading = new wxStaticText(parent, wxID_ANY, "");
    heading->SetLabelMarkup("<b>Configuration Directory</b>");
    box->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, gap);

    const fs::path folder = settingsFolder();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The label starts from a width of 100 and stretches with the row. A path that does not fit is
    // shortened in the middle, and the tooltip shows it in full.
    auto* path = new wxStaticText(parent, wxID_ANY, toGui(folder), wxDefaultPosition,
                                  page->FromDIP(wxSize(100, -1)), wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    path->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    path->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    path->SetToolTip(toGui(folder));
    row->Add(path, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, gap);
    auto* open = new wxButton(parent, wxID_ANY, "Open", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    open->SetToolTip("Open the configuration folder");
    // The folder is captured by value, because the local variable is gone by the time the button
    // is clicked.
    open->Bind(wxEVT_BUTTON, [this, folder](wxCommandEvent&) { OnOpenConfigFolder(folder); });
    row->Add(open, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(row, 0, wxEXPAND | wxALL, gap);

    auto* note =
        new wxStaticText(parent, wxID_ANY,
                         "config.ini stores application settings, window positions, and custom breed names.");
    setTextColour(note, wxColour(96, 96, 96));
    note->Wrap(page->FromDIP(500));
    box->Add(note, 0, wxALL, gap);
    return page;
}

// Takes the folder that holds the chosen file. For Games/DS/machine.cfg the field becomes
// Games/DS, and an empty backup field becomes Games/DS/Backups. A backup folder already entered is
// kept, even if it belongs to the previous choice.
void SettingsDialog::UseMachineCfg(const fs::path& machineCfg) {
    const fs::path folder = machineCfg.parent_path();
    dsDirText->ChangeValue(toGui(folder));
    if (backupDirText->GetValue().empty()) {
        backupDirText->ChangeValue(toGui(folder / "Backups"));
    }
}

void SettingsDialog::OnBrowseMachineCfg(wxCommandEvent&) {
    // The second filter lets the user pick a file of any name. That does no harm at this point, as
    // just its folder is used and OnOK looks for machine.cfg there.
    wxFileDialog dialog(this, "Select machine.cfg", "", "machine.cfg",
                        "Config Files (machine.cfg)|machine.cfg|All Files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        UseMachineCfg(pathFromGui(dialog.GetPath()));
    }
}

void SettingsDialog::OnBrowseC3Dir(wxCommandEvent&) {
    // Unlike the backup dialog, this one accepts existing folders only.
    wxDirDialog dialog(this, "Select Creatures 3 Directory", "", wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        c3DirText->ChangeValue(dialog.GetPath());
    }
}

void SettingsDialog::OnBrowseBackupDir(wxCommandEvent&) {
    // The user may name a folder that does not exist yet; the first backup creates it.
    wxDirDialog dialog(this, "Select Backup Directory", "", wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() == wxID_OK) {
        backupDirText->ChangeValue(dialog.GetPath());
    }
}

// All checks come before the first assignment, so each early return leaves the settings unchanged
// and the dialog open for a correction.
void SettingsDialog::OnOK(wxCommandEvent&) {
    const fs::path ds = pathFromGui(dsDirText->GetValue());
    if (ds.empty()) {
        wxMessageBox("Select a Docking Station directory.", "Docking Station Folder Required",
                     wxOK | wxICON_WARNING, this);
        return;
    }
    bool hasCfg = false;
    // The check can throw when the file system refuses access. That is reported separately from a
    // missing machine.cfg, because the folder may be the right one and merely unreadable at the
    // moment.
    try {
        hasCfg = hasMachineCfg(ds);
    } catch (const fs::filesystem_error& error) {
        wxMessageBox("The selected directory could not be checked for machine.cfg:\n" + toGui(error.what()),
                     "Cannot Use This Folder", wxOK | wxICON_WARNING, this);
        return;
    }
    if (!hasCfg) {
        wxMessageBox("The selected directory does not contain a readable machine.cfg.",
                     "Cannot Use This Folder", wxOK | wxICON_WARNING, this);
        return;
    }
    const fs::path c3 = pathFromGui(c3DirText->GetValue());
    // Paths are compared as written, without asking the disk. The same folder spelled differently,
    // such as with a trailing separator, therefore counts as changed.
    foldersChanged = ds != originalDsDir || c3 != originalC3Dir;

    AppSettings& settings = AppSettings::instance();
    settings.dsDirectory = ds;
    settings.c3Directory = c3;
    settings.backupEnabled = backupCheck->GetValue();
    settings.backupDirectory = pathFromGui(backupDirText->GetValue());
    settings.showNameInGrid = showInGridChoice->GetSelection() == 0;
    // The selection lies between 0 and 2 here, because the constructor has selected one of the
    // three sizes.
    settings.gridCellSize = gridSizeChoice->GetSelection();
    settings.showScanWarnings = scanWarningsCheck->GetValue();
    // A settings file that cannot be written is no reason to keep the dialog open: the values
    // are in force for this run either way.
    (void)settings.save();
    EndModal(wxID_OK);
}

void SettingsDialog::OnOpenConfigFolder(const fs::path& folder) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // The file type is tested and not just the error code, since a missing folder may come with an
    // error code set as well. Missing is handled by creating the folder; other errors, such as
    // denied access, end in a message.
    const bool missing = status.type() == fs::file_type::not_found;
    if (ec && !missing) {
        wxMessageBox(wxString::Format("Could not read directory:\n%s\n\nError: %s", toGui(folder),
                                      toGui(platform::systemErrorText(ec.value()))),
                     "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    // The folder is created on demand so that the file manager has something to open. If that
    // fails, the reason is shown and nothing is opened.
    if (missing) {
        const platform::FsResult created = platform::createDirectories(folder);
        if (!created) {
            wxMessageBox(wxString::Format("Could not create directory:\n%s\n\nError: %s", toGui(folder),
                                          toGui(created.why())),
                         "Error", wxOK | wxICON_ERROR, this);
            return;
        }
    }
    platform::openWithDesktop(folder.c_str());
}

} // namespace quorbel
