#pragma once
// The panel below the genus notebook: the selected slot's name, genus, slot, type and install
// status, its genome files and how many sprite, body-data, overlay and agent files it has, the
// slot's command buttons, and a name box in which the user names a third-party breed (stored in
// the settings at once, written to disk one second after the last keystroke). It reads the main
// window's grid for every cell it shows and keeps no copy of a breed.

#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <set>

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace quorbel {

class MainWindow;

// "Agent and Breed Files", "Agent Only", "Breed Files Only" for a third-party breed; "-" for
// any other kind. `tooltip` explains the status (empty for "-").
struct BreedStatus {
    wxString value;
    wxString tooltip;
};
BreedStatus breedStatus(const BreedInfo& breed);

// The text of the Show Files report of a breed: its files grouped by kind, or "No files found.".
wxString slotFilesReport(const BreedInfo& breed);

class DetailsPanel : public wxPanel {
public:
    enum : int {
        ID_RESLOT = 6200,
        ID_DELETE = 6201,
        ID_SHOW_FILES = 6202,
        ID_NAME = 6203,
        ID_INSTALL_FILE = 6204,
        ID_INSTALL_FOLDER = 6205,
        ID_NAME_SAVE_TIMER = 6206,
    };
    static constexpr int kNameSaveDelayMs = 1000;

    DetailsPanel(wxWindow* parent, MainWindow* mainWindow);

    // Shows the slot; `selection` is the grid's selection (the shown slot alone when null).
    void ShowSlot(Genus genus, std::uint8_t slot, const std::set<int>* selection = nullptr);
    // Shows nothing: every row "-", no buttons.
    void Clear();
    // Visibility, enabled state and the reslot label of the five buttons.
    void UpdateReslotButton();

    bool hasSlot() const { return hasSlot_; }
    Genus shownGenus() const { return shownGenus_; }
    std::uint8_t shownSlot() const { return shownSlot_; }
    const std::set<int>& selection() const { return selection_; }
    bool nameSavePending() const { return nameDirty_; }

    // The controls, for the main window's layout and for tests.
    wxTextCtrl* nameBox = nullptr;
    wxStaticText* genusValue = nullptr;
    wxStaticText* slotValue = nullptr;
    wxStaticText* typeValue = nullptr;
    wxStaticText* statusValue = nullptr;
    wxStaticText* genomeValue = nullptr;
    wxStaticText* spritesValue = nullptr;
    wxStaticText* attachmentsValue = nullptr;
    wxStaticText* overlaysValue = nullptr;
    wxStaticText* agentsValue = nullptr;
    wxButton* reslotButton = nullptr;
    wxButton* deleteButton = nullptr;
    wxButton* showFilesButton = nullptr;
    wxButton* installFileButton = nullptr;
    wxButton* installFolderButton = nullptr;

private:
    const BreedInfo* shownBreed() const;
    void SavePendingName();

    void OnReslot(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnShowFiles(wxCommandEvent& event);
    void OnInstallFromFile(wxCommandEvent& event);
    void OnInstallFromFolder(wxCommandEvent& event);
    void OnNameChanged(wxCommandEvent& event);
    void OnNameEnter(wxCommandEvent& event);
    void OnNameFocusLost(wxFocusEvent& event);
    void OnNameSaveTimer(wxTimerEvent& event);

    MainWindow* mainWindow_;
    Genus shownGenus_ = Genus::Norn;
    std::uint8_t shownSlot_ = 0;
    bool hasSlot_ = false;
    std::set<int> selection_;
    wxTimer nameSaveTimer_;
    bool nameDirty_ = false;
};

} // namespace quorbel
