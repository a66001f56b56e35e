#pragma once
// The dialog that moves several third-party breeds of one genus at once into free slots of one
// target genus: the selected breeds with the slots each takes along, the target genus, how many
// slots the batch needs against how many are free, every file the batch touches, and the batch
// itself, one breed after another, with its report.

#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "plan/BatchPlan.h"
#include "platform/FileFailure.h"
#include "reslot/ReslotResult.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class wxChoice;
class wxCollapsiblePane;
class wxListBox;
class wxStaticText;

namespace quorbel {

class MainWindow;

// A file a breed's move could not move: "a042a.c16 to a05ka.c16 (DS/Images): File exists", the
// name the file was to take included unless it keeps its name or the reason names it already.
std::string moveFailureText(const FileFailure& failure, const std::vector<GenusSlotMapping>& mappings);

// What the moves of a batch came to, gathered breed by breed for its report. Failures and
// warnings start with the breed's slot code ("28 (40): ..."), in the order the moves gave them.
struct BatchReslotTally {
    std::size_t total = 0;
    std::size_t moved = 0;
    std::size_t failed = 0;
    std::uint64_t genomes = 0;
    std::uint64_t renamed = 0;
    std::uint64_t agents = 0;
    std::uint64_t worldCreatures = 0;
    std::vector<std::string> failures;
    std::vector<std::string> warnings;
};
// Adds one breed's move: its files that could not move, its warnings, and either its counts or
// its message as one more failure.
void addToTally(BatchReslotTally& tally, const BatchMove& move, const ReslotResult& result);
// "Reslotted N of M breeds.\nK failed:\n\n", the failures as bullet lines, then every warning.
wxString batchReslotIncompleteText(const BatchReslotTally& tally);
// "Reslotted N breeds." and the counts; the warnings are shown under it as bullet lines.
wxString batchReslotCompleteText(const BatchReslotTally& tally);

class BatchReslotDialog : public wxDialog {
public:
    enum : int { ID_TARGET_GENUS = 6900 };

    BatchReslotDialog(wxWindow* parent, MainWindow& window, Genus genus,
                      const std::vector<std::uint8_t>& slots);
    ~BatchReslotDialog() override;

    // Recounts the needed and free slots for the target genus, refills the file list and sets the
    // status line and "Reslot All" from the counts.
    void UpdateCapacity();
    // Plans the batch, asks about referenced empty targets and affected creatures, moves each
    // breed in turn and reports the outcome. Ends the dialog with wxID_OK once at least one breed
    // moved; a refused plan or question, or a batch in which every breed failed, leaves it open.
    void Execute();

    MainWindow& window;
    Genus genus;
    std::vector<std::uint8_t> selectedSlots;
    Genus targetGenus;
    wxChoice* targetGenusChoice = nullptr;
    wxStaticText* capacityText = nullptr;
    wxStaticText* messageText = nullptr;
    wxListBox* breedList = nullptr;
    wxCollapsiblePane* filesPane = nullptr;

private:
    void OnOK(wxCommandEvent& event);
    void OnTargetGenusChanged(wxCommandEvent& event);
    // Ends a modal run with the code, or only sets it when the dialog is not shown modally.
    void Finish(int code);

    // The slots each selected third-party breed takes along, by its slot.
    std::map<std::uint8_t, std::vector<SlotKey>> linkedSlots_;
};

} // namespace quorbel
