#pragma once
// What the views and dialogs of this library see of the program's main window. The window class
// itself lives with the application and implements this; the views hold a pointer to it, read the
// grid and the folders directly and call back its operations.

#include "game/config/GameConfig.h"
#include "game/model/SlotGrid.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorbel {

class DetailsPanel;

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // Repaints every slot grid and shows the selected slot of the current genus again.
    virtual void RefreshViews() = 0;

    // The operations the views start. A slot of -1 means that no target slot was chosen. Each
    // checks first that changes are allowed, and refreshes the views when its dialog succeeds.
    virtual void InstallFromFile(Genus genus, int slot) = 0;
    virtual void InstallFromFolder(Genus genus, int slot) = 0;
    // Installs the package at `path` (agent file, ZIP archive or folder).
    virtual void InstallPath(const std::filesystem::path& path, Genus genus, int slot) = 0;
    virtual void ReslotBreed(Genus genus, std::uint8_t slot) = 0;
    virtual void ReslotBreeds(Genus genus, const std::vector<std::uint8_t>& slots) = 0;
    virtual void DoDelete(Genus genus, std::uint8_t slot) = 0;

    // The worlds and exported-creature folders of per-user game data, Docking Station's first;
    // none when neither game keeps its data per user.
    virtual std::vector<std::filesystem::path> SplitWorldRoots() const { return {}; }
    virtual std::vector<std::filesystem::path> SplitExportRoots() const { return {}; }

    // Breeds of every genus and slot: replaced by each successful scan, changed in place by the
    // operations (and by the details panel's name box).
    SlotGrid slotGrid;
    // Resolved folders of Docking Station and of Creatures 3 (all empty when unavailable).
    GameDirectories dsDirs;
    GameDirectories c3Dirs;
    // The panel below the grids that shows the selected slot; null until it is built.
    DetailsPanel* detailsPanel = nullptr;
};

// The Creatures 3 folders of the window's configuration when they make a usable installation.
inline const GameDirectories* c3Of(const MainWindow& window) {
    return window.c3Dirs.complete() ? &window.c3Dirs : nullptr;
}

} // namespace quorbel
