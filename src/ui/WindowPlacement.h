#pragma once
// Saving and restoring the placement of a named window in the settings file (group
// "/Windows/<name>"), in device-independent pixels so that a change of display scaling keeps the
// window's size as the user sees it. Frames also keep whether they were maximised.

#include <string>

class wxWindow;

namespace quorbel {

// Writes the window's position and size (and, for a frame, whether it is maximised). Does nothing
// for no window or before the settings were loaded.
void saveWindowGeometry(const std::string& name, wxWindow* window);

// Places the window as saved; a top-level window is then kept on a display, and a frame saved
// maximised is maximised again. False, leaving the window alone, when there is no window, no
// loaded settings, or no complete saved placement.
bool restoreWindowGeometry(const std::string& name, wxWindow* window);

} // namespace quorbel
