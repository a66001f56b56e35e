#pragma once
// The program's one top-level window: a notebook with the slot grid of each genus, a search box,
// a colour legend and a three-field status bar. It owns the game configuration of both games,
// the current slot grid and the warnings of the last scan; loading the configuration and the
// scan run inside it, the first ones before the window is shown.

#include "app/OperationDialogs.h"
#include "game/config/SplitInstall.h"
#include "game/formats/Types.h"
#include "ui/MainWindow.h"

#include <wx/frame.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

class wxNotebook;
class wxBookCtrlEvent;
class wxPanel;
class wxTextCtrl;

namespace quorbel {

class SlotGridPanel;

// The progress dialog's value (0-100) for a scan report of `step` out of `total`; -1, meaning
// "leave the dialog as it is", when the total is zero or less.
int scanProgressValue(int step, int total);

class MainFrame : public wxFrame, public MainWindow {
public:
    enum : int {
        ID_REFRESH = 6001,
        ID_INSTALL_FILE = 6002,
        ID_INSTALL_FOLDER = 6003,
        ID_SEARCH = 6004,
        ID_REFRESH_BUTTON = 6005,
        ID_SETTINGS_BUTTON = 6006,
        ID_FOCUS_SEARCH = 6007,
    };

    // Builds the window, loads the configuration and runs the first scan (or, when there is no
    // usable Docking Station folder, opens the settings dialog). The caller shows the window.
    explicit MainFrame(const wxString& title);
    ~MainFrame() override;

    // Repaints the four slot grids and shows the current grid's selected slot again.
    void RefreshViews() override;

    // Entry points of the operations: each asks CheckChangesUnavailable first, checks the
    // configuration and the package, opens its dialog and refreshes the views when the dialog
    // reports a change. A slot of -1 means no target slot was chosen.
    void InstallFromFile(Genus genus, int slot) override;
    void InstallFromFolder(Genus genus, int slot) override;
    void InstallPath(const std::filesystem::path& path, Genus genus, int slot) override;
    void ReslotBreed(Genus genus, std::uint8_t slot) override;
    void ReslotBreeds(Genus genus, const std::vector<std::uint8_t>& slots) override;
    void DoDelete(Genus genus, std::uint8_t slot) override;

    // The pickers and dialogs the entry points open.
    OperationDialogs dialogs = defaultOperationDialogs();

    // Reads the game folders of both games from the settings and the games' machine.cfg files.
    // False, leaving the folders as they were, when Docking Station's configuration could not
    // be read; messages tell the user why, except for an unset or missing folder.
    bool LoadConfiguration();
    // True, after telling the user, when Docking Station keeps its data per user: then no
    // install, reslot or delete may change anything.
    bool CheckChangesUnavailable();
    void ShowPerUserDataNotice();
    // The per-user worlds and exported-creature folders, Docking Station's first.
    std::vector<std::filesystem::path> SplitWorldRoots() const override;
    std::vector<std::filesystem::path> SplitExportRoots() const override;

    void UpdateStatusBar();
    // Lists the warnings of the last scan (the first 20) in a message box.
    void ShowScanWarnings();

    // Warnings of the last successful scan, in the order found.
    std::vector<std::string> scanWarnings;
    SplitInstall dsSplit;
    SplitInstall c3Split;
    Genus currentGenus = Genus::Norn;
    wxNotebook* notebook = nullptr;
    std::array<SlotGridPanel*, kGenusCount> gridPanels{};
    wxTextCtrl* searchBox = nullptr;

private:
    void SetupStatusBar();
    void ScanBreeds();
    // After a failed load for a new game folder: nothing of the previous game stays in force.
    void ForgetGame();
    void ApplyThemeColours();
    // Re-reads the files of a third-party breed whose breed files the game may have extracted
    // from its agent since the last scan.
    void RereadAgentOnlyBreed(Genus genus, std::uint8_t slot);

    void OnClose(wxCloseEvent& event);
    void OnGenusPageChanged(wxBookCtrlEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnInstallMenu(wxCommandEvent& event);
    void OnSearchChanged(wxCommandEvent& event);
    void OnFocusSearch(wxCommandEvent& event);
    void OnSearchKeyDown(wxKeyEvent& event);
    void OnStatusBarDoubleClick(wxMouseEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    // The legend's colour swatches: official, third-party, available.
    std::array<wxPanel*, 3> legendSwatches{};
};

} // namespace quorbel
