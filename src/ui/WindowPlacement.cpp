/*
 * Converts a window's placement between pixels and device-independent units on its way to and from
 * the settings. Both directions use a cast to wxFrame to decide whether the maximised state takes
 * part, so a window must be saved and restored as the same kind.
 */
#include "ui/WindowPlacement.h"

#include "settings/AppSettings.h"
#include "ui/Theme.h"

#include <wx/frame.h>
#include <wx/toplevel.h>

namespace quorbel {

namespace {

// -1 stands for "unset" in the file and must survive the conversion.
int toDip(wxWindow* window, int value) {
    return value == -1 ? -1 : window->ToDIP(value);
}

} // namespace

void saveWindowGeometry(const std::string& name, wxWindow* window) {
    AppSettings& settings = AppSettings::instance();
    if (window == nullptr || !settings.loaded()) {
        return;
    }
    const auto* frame = dynamic_cast<wxFrame*>(window);
    const wxPoint position = window->GetPosition();
    const wxSize size = window->GetSize();
    // A width of 1500 pixels at 150 % scaling is stored as 1000 and comes back as 1000 pixels at
    // 100 %.
    WindowGeometry geometry;
    geometry.x = toDip(window, position.x);
    geometry.y = toDip(window, position.y);
    geometry.width = toDip(window, size.x);
    geometry.height = toDip(window, size.y);
    geometry.maximized = frame != nullptr && frame->IsMaximized();
    (void)settings.writeWindowGeometry(name, geometry, frame != nullptr);
}

bool restoreWindowGeometry(const std::string& name, wxWindow* window) {
    if (window == nullptr) {
        return false;
    }
    auto* frame = dynamic_cast<wxFrame*>(window);
    const auto geometry = AppSettings::instance().readWindowGeometry(name, frame != nullptr);
    if (!geometry) {
        return false;
    }
    // Without the flag, wxWidgets reads a coordinate of -1 as "use the default" instead of as a
    // real position.
    window->SetSize(window->FromDIP(geometry->x), window->FromDIP(geometry->y),
                    window->FromDIP(geometry->width), window->FromDIP(geometry->height),
                    wxSIZE_ALLOW_MINUS_ONE);
    // Has to come before maximising: the normal rectangle is corrected first, so the window is
    // also reachable once the user leaves the maximised state.
    if (auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window)) {
        keepOnScreen(topLevel);
    }
    if (frame != nullptr && geometry->maximized) {
        frame->Maximize();
    }
    return true;
}

} // namespace quorbel
