#pragma once
// The dialog that moves one third-party breed, with every slot it takes along, to other slots:
// one row per source slot with a target genus and slot, a live preview of what the move changes,
// and the reslot itself with its report.

#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "reslot/ReslotResult.h"
#include "ui/ReportText.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class wxChoice;
class wxCollapsiblePane;
class wxCollapsiblePaneEvent;
class wxFlexGridSizer;
class wxStaticText;

namespace quorbel {

class MainWindow;

// The handler of a collapsible pane's changed event that lays the dialog out again and fits it
// to its contents, so that it grows and shrinks with the pane.
std::function<void(wxCollapsiblePaneEvent&)> relayoutAfterPaneToggle(wxWindow* dialog);

// What the preview counts.
struct ReslotPreviewCounts {
    std::size_t genomes = 0;
    std::size_t sprites = 0;
    std::size_t attachments = 0;
    std::size_t agents = 0;
};
// The counts' lines ("Genome modified: 1\n", "Sprites renamed: 2\n", ...), those of 0 left out.
wxString reslotCountLines(const ReslotPreviewCounts& counts);

// The result dialog's first text: "Reslot complete." and the counts.
wxString reslotCompleteText(const ReslotResult& result);
// "[heading]" blocks of "  old -> new" lines, in the result's order.
wxString renamedFilesText(const ReslotResult& result);
// "Reslot failed: " with the message, at most ten failed files and every warning.
wxString reslotFailureText(const ReslotResult& result);

class ReslotDialog : public wxDialog {
public:
    enum : int { ID_GENUS_CHOICE = 6400, ID_SLOT_CHOICE = 6500 };

    struct SourceSlot {
        Genus genus = Genus::Norn;
        std::uint8_t slot = 0;
    };
    struct MappingRow {
        Genus sourceGenus = Genus::Norn;
        std::uint8_t sourceSlot = 0;
        wxStaticText* label = nullptr;
        wxChoice* genusChoice = nullptr;
        wxChoice* slotChoice = nullptr;
        bool referencedOnly = false; // the breed only references the slot
    };

    // For the breed of (genus, slot): its own slot when that is a slot the breed takes along.
    ReslotDialog(wxWindow* parent, MainWindow& window, Genus genus, std::uint8_t slot);
    ~ReslotDialog() override;

    // Refills one row's target-slot choice from the free slots of its target genus, without the
    // targets the other rows hold, keeping its selection where it can.
    void FillSlotChoices(std::size_t row);
    // One mapping per row with both choices set, identity mappings included.
    std::vector<GenusSlotMapping> BuildMappings() const;
    // Recounts what the move changes, and enables "Reslot" only for a plan that can run.
    void UpdatePreview();
    // Checks the rows, asks about affected creatures, runs the reslot and reports it; ends the
    // dialog with wxID_OK only after a reslot that worked.
    void Execute();

    bool updateSavedWorlds = false;
    MainWindow& window;
    Genus genus;
    std::uint8_t slot;
    std::vector<SourceSlot> sourceSlots;
    std::vector<std::set<SlotKey>> exportSlotSets;
    bool exportsIncomplete = false;
    std::vector<MappingRow> rows;
    wxFlexGridSizer* mappingGrid = nullptr;
    wxStaticText* summaryText = nullptr;
    wxStaticText* warningText = nullptr;
    wxCollapsiblePane* filesPane = nullptr;
    // The planned changes the pane shows, as last computed.
    std::vector<FileChange> plannedChanges;

private:
    void OnOK(wxCommandEvent& event);
    void OnTargetGenusChanged(wxCommandEvent& event);
    void OnTargetSlotChanged(wxCommandEvent& event);
    void ShowResult(const ReslotResult& result);
};

} // namespace quorbel
