#pragma once
// The pickers and operation dialogs that the main window's entry points open, one small function
// each. The window calls them through a table (MainFrame::dialogs) so that a test can see where
// an entry point leads without a person at the screen.

#include "game/formats/Types.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

class wxWindow;

namespace quorbel {

class MainFrame;

struct OperationDialogs {
    // The chosen package file or folder; empty when the user cancelled.
    std::function<std::filesystem::path(wxWindow* parent)> pickPackageFile;
    std::function<std::filesystem::path(wxWindow* parent)> pickPackageFolder;
    // Each shows its dialog modally and answers how it ended: wxID_OK once its operation has
    // changed the game folders. A slot of -1 leaves the choice to the install dialog.
    std::function<int(MainFrame& frame, const std::filesystem::path& package, bool isAgentFile, Genus genus,
                      int slot)>
        install;
    std::function<int(MainFrame& frame, Genus genus, std::uint8_t slot)> reslot;
    std::function<int(MainFrame& frame, Genus genus, const std::vector<std::uint8_t>& slots)> batchReslot;
    // Confirms and runs the delete of the breed in the slot, reporting the outcome; wxID_OK when
    // the breed was deleted.
    std::function<int(MainFrame& frame, Genus genus, std::uint8_t slot)> deleteBreed;
};

std::filesystem::path pickPackageFile(wxWindow* parent);
std::filesystem::path pickPackageFolder(wxWindow* parent);
int runInstallDialog(MainFrame& frame, const std::filesystem::path& package, bool isAgentFile, Genus genus,
                     int slot);
int runReslotDialog(MainFrame& frame, Genus genus, std::uint8_t slot);
int runBatchReslotDialog(MainFrame& frame, Genus genus, const std::vector<std::uint8_t>& slots);
int runDeleteDialog(MainFrame& frame, Genus genus, std::uint8_t slot);

// The table of the functions above.
OperationDialogs defaultOperationDialogs();

} // namespace quorbel
