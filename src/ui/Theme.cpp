#include "ui/Theme.h"

#include <wx/display.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

namespace quorbel {

bool isDarkTheme() {
    // The Windows build also reads the personalisation value AppsUseLightTheme; GTK has no such
    // setting beside the theme itself, which the system appearance already reflects.
    return wxSystemSettings::GetAppearance().IsDark();
}

namespace {

wxColour themed(unsigned char lr, unsigned char lg, unsigned char lb, unsigned char dr, unsigned char dg,
                unsigned char db) {
    return isDarkTheme() ? wxColour(dr, dg, db) : wxColour(lr, lg, lb);
}

} // namespace

wxColour gridBackgroundColour() {
    return themed(255, 255, 255, 30, 30, 30);
}
wxColour officialSlotColour() {
    return themed(111, 168, 220, 58, 89, 115);
}
wxColour thirdPartySlotColour() {
    return themed(246, 178, 107, 128, 94, 56);
}
wxColour availableSlotColour() {
    return themed(147, 196, 125, 60, 94, 75);
}
wxColour searchMatchSlotColour() {
    return themed(255, 229, 153, 112, 101, 47);
}
wxColour dropTargetSlotColour() {
    return themed(64, 224, 208, 0, 180, 180);
}

std::optional<wxRect> keepOnScreenRect(const wxRect& window, std::span<const wxRect> workAreas,
                                       int windowDisplay, int pointDisplay, wxSize minVisible) {
    if (workAreas.empty()) {
        return std::nullopt;
    }
    const wxRect titleStrip(window.x, window.y, window.width, minVisible.y);
    for (const wxRect& area : workAreas) {
        const wxRect shown = area.Intersect(titleStrip);
        if (!shown.IsEmpty() && shown.width >= minVisible.x && shown.height >= minVisible.y) {
            return std::nullopt;
        }
    }
    const int count = static_cast<int>(workAreas.size());
    int chosen = 0;
    if (windowDisplay >= 0 && windowDisplay < count) {
        chosen = windowDisplay;
    } else if (pointDisplay >= 0 && pointDisplay < count) {
        chosen = pointDisplay;
    }
    const wxRect& area = workAreas[static_cast<std::size_t>(chosen)];
    const int width = std::min(window.width, area.width);
    const int height = std::min(window.height, area.height);
    return wxRect(area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height);
}

void keepOnScreen(wxTopLevelWindow* window) {
    if (window == nullptr) {
        return;
    }
    const wxRect rect(window->GetPosition(), window->GetSize());
    std::vector<wxRect> areas;
    const unsigned int displays = wxDisplay::GetCount();
    for (unsigned int i = 0; i < displays; ++i) {
        areas.push_back(wxDisplay(i).GetClientArea());
    }
    const wxSize minVisible(window->FromDIP(80), window->FromDIP(24));
    const auto target = keepOnScreenRect(rect, areas, wxDisplay::GetFromWindow(window),
                                         wxDisplay::GetFromPoint(rect.GetTopLeft()), minVisible);
    if (target) {
        window->SetSize(*target);
    }
}

} // namespace quorbel
