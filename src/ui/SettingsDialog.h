#pragma once
// The settings dialog: game folders, backup switch and folder, display options, and where the
// settings file lives. OK checks the Docking Station folder, stores every value in the settings
// store, saves it and tells the caller whether a game folder changed.

#include <wx/dialog.h>

#include <filesystem>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace quorbel {

class SettingsDialog : public wxDialog {
public:
    enum : int {
        ID_BROWSE_DS = 6300,
        ID_BROWSE_C3 = 6301,
        ID_BROWSE_BACKUP = 6302,
        ID_BACKUP_CHECK = 6303,
        ID_SHOW_IN_GRID = 6304,
    };

    explicit SettingsDialog(wxWindow* parent);

    // Valid after the dialog ended with OK: the Docking Station or Creatures 3 folder entered
    // differs from what the settings held when the dialog was built.
    bool foldersChanged = false;

    // What the Docking Station browse button does with the machine.cfg the user picked: the
    // folder holding it becomes the Docking Station folder, and an empty backup field gets that
    // folder's "Backups".
    void UseMachineCfg(const std::filesystem::path& machineCfg);

    wxTextCtrl* dsDirText = nullptr;
    wxTextCtrl* c3DirText = nullptr;
    wxCheckBox* backupCheck = nullptr;
    wxTextCtrl* backupDirText = nullptr;
    wxChoice* showInGridChoice = nullptr;
    wxChoice* gridSizeChoice = nullptr;
    wxCheckBox* scanWarningsCheck = nullptr;

private:
    wxWindow* CreateDirectoriesTab(wxWindow* book);
    wxWindow* CreateDisplayTab(wxWindow* book);
    wxWindow* CreatePathsTab(wxWindow* book);

    void OnBrowseMachineCfg(wxCommandEvent& event);
    void OnBrowseC3Dir(wxCommandEvent& event);
    void OnBrowseBackupDir(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnOpenConfigFolder(const std::filesystem::path& folder);

    std::filesystem::path originalDsDir;
    std::filesystem::path originalC3Dir;
};

} // namespace quorbel
