#pragma once
// The delete command of one slot: which breed is meant (the breed's own slot when a linked slot
// was chosen), a "Confirm Delete" dialog with what the delete would remove, the linked slots and
// extra files to take along, the creatures check, the delete itself and its report.

#include "delete/DeletePreview.h"
#include "game/config/GameConfig.h"
#include "game/formats/SlotKey.h"
#include "game/model/SlotGrid.h"
#include "reslot/ReslotResult.h"
#include "ui/ReportText.h"

#include <wx/colour.h>
#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class wxWindow;

namespace quorbel {

class MainWindow;

// The slot whose breed a delete of (genus, slot) concerns: none when the cell holds no
// third-party breed; for a linked slot, the first linked cell that is its breed's own slot.
std::optional<SlotKey> deleteTarget(const SlotGrid& grid, Genus genus, std::uint8_t slot);

// "Delete Foo (Norn 1A (26))?", or "Delete Norn 1A (26)?" for a breed without a name.
wxString deleteHeading(const BreedInfo& breed, SlotKey target);

// The files the delete removes: the target breed's genomes with their ".gno" companions, the
// breed files of `breedFiles` ((file name, folder label) pairs of the slots that go), the egg
// images of `eggImages`, its agents and exported creatures.
std::vector<FileChange>
deleteFileList(const BreedInfo& breed, const std::vector<std::pair<std::string, std::string>>& breedFiles,
               const std::vector<std::pair<std::string, std::string>>& eggImages = {});
// The egg images (name, "DS Images" or "C3 Images") that the delete removes with the breed's own
// agents: those the agents name that no other agent file names and that are no breed files.
std::vector<std::pair<std::string, std::string>>
deleteEggImages(const BreedInfo& breed, const GameDirectories& ds, const GameDirectories* c3);

// The summary of the files: the target breed's genomes, agents and exports, and the sprites,
// attachments and overlays of every filled cell of `slots` (those that go).
wxString deleteSummary(const SlotGrid& grid, const BreedInfo& breed, const std::vector<SlotKey>& slots);

// A line of the linked-slot list and of the extras list, and whether it starts checked.
wxString linkedSlotItemText(const UninstallLinkedSlot& linked);
bool linkedSlotStartsChecked(const UninstallLinkedSlot& linked);
wxString extraItemText(const UninstallExtra& extra);
bool extraStartsChecked(const UninstallExtra& extra);
// The note on breeds that draw artwork from the deleted slots (eight named, then "and N more").
wxString artworkUsersText(const std::vector<ArtUser>& users);

// The report of a delete that worked: its text, "Deleted" or "Deleted with warnings", and the
// message box's icon.
struct DeleteReport {
    wxString text;
    wxString title;
    long icon = 0;
};
DeleteReport deleteSuccessReport(const ReslotResult& result);
// "Failed to delete breed: " with the message, the problems and the warnings.
wxString deleteFailureText(const ReslotResult& result);

// A note's colour as given, made readable on the dialog background (see readableTextColour).
wxColour noteColour(const wxColour& light);

// Backups count as on only when they are enabled and a backup folder is set.
bool backupsOn();

// The whole command: the confirmation, the creatures check, the delete and its report. Shows
// every outcome; refreshes the window after a failed delete (a delete that worked is refreshed by
// the caller). wxID_OK when the breed was deleted.
int runDeleteCommand(wxWindow* parent, MainWindow& window, Genus genus, std::uint8_t slot);

} // namespace quorbel
