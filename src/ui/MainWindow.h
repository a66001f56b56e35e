#pragma once
// What the views and dialogs of this library see of the program's main window. The window class
// itself lives with the application and implements this; the views hold a pointer to it, read the
// grid and the folders directly and call back its operations.

#include "game/config/GameConfig.h"
#include "game/model/SlotGrid.h"

namespace quorbel {

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // Repaints every slot grid (and the details of the selected slot).
    virtual void RefreshViews() = 0;

    // Breeds of every genus and slot: replaced by each successful scan, changed in place by the
    // operations.
    SlotGrid slotGrid;
    // Resolved folders of Docking Station and of Creatures 3 (all empty when unavailable).
    GameDirectories dsDirs;
    GameDirectories c3Dirs;
};

} // namespace quorbel
