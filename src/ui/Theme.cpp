/*
 * Picks each grid colour from a light and a dark value by asking the system appearance on the
 * spot, so nothing is cached and a theme change shows at the next call. Text colours go through a
 * contrast check against the background and are shifted only when they fall short. The window part
 * splits the decision, made on plain rectangles, from the display queries that feed it, so the
 * decision can run without a screen.
 */
#include "ui/Theme.h"

#include <wx/display.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorbel {

bool isDarkTheme() {
    // The Windows build also reads the personalisation value AppsUseLightTheme; GTK has no such
    // setting beside the theme itself, which the system appearance already reflects.
    return wxSystemSettings::GetAppearance().IsDark();
}

namespace {

// The first three bytes are the light colour, the last three the dark one; swapped groups would
// still compile.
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

namespace {

// Undoes the sRGB curve: channels 0 to 10 take the linear branch (10 / 255 = 0.039), 11 and above
// the power branch.
double channelLuminance(unsigned char channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so white gives 1 and black 0, which makes their contrast 1.05 / 0.05 =
// 21.
double luminance(const wxColour& colour) {
    return 0.2126 * channelLuminance(colour.Red()) + 0.7152 * channelLuminance(colour.Green()) +
           0.0722 * channelLuminance(colour.Blue());
}

} // namespace

double contrastRatio(const wxColour& a, const wxColour& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour readableTextColour(const wxColour& wanted, const wxColour& background) {
    if (contrastRatio(wanted, background) >= kMinTextContrast) {
        return wanted;
    }
    // The contrasts of white and black with one background multiply to 21, so the better one is at
    // least 4.58. That is above kMinTextContrast, so the fallback at the end is readable too.
    const wxColour toward =
        contrastRatio(*wxWHITE, background) >= contrastRatio(*wxBLACK, background) ? *wxWHITE : *wxBLACK;
    const auto mix = [&](int step, int steps) {
        const auto channel = [&](unsigned char from, unsigned char to) {
            // The arithmetic is done in int, so going down works: from 200 to 0 at step 51 of 255
            // gives 200 - 40 = 160.
            return static_cast<unsigned char>(from + (to - from) * step / steps);
        };
        return wxColour(channel(wanted.Red(), toward.Red()), channel(wanted.Green(), toward.Green()),
                        channel(wanted.Blue(), toward.Blue()));
    };
    constexpr int kSteps = 255;
    // The first step that passes is the closest to the wanted colour. Step 255 is left out because
    // it equals `toward`.
    for (int step = 1; step < kSteps; ++step) {
        const wxColour mixed = mix(step, kSteps);
        if (contrastRatio(mixed, background) >= kMinTextContrast) {
            return mixed;
        }
    }
    return toward;
}

wxColour dialogBackgroundColour() {
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

void setTextColour(wxWindow* text, const wxColour& wanted) {
    if (text != nullptr) {
        text->SetForegroundColour(readableTextColour(wanted, dialogBackgroundColour()));
    }
}

std::optional<wxRect> keepOnScreenRect(const wxRect& window, std::span<const wxRect> workAreas,
                                       int windowDisplay, int pointDisplay, wxSize minVisible) {
    if (workAreas.empty()) {
        return std::nullopt;
    }
    const wxRect titleStrip(window.x, window.y, window.width, minVisible.y);
    // Each display must show enough by itself; parts on two displays are not added up. As the
    // strip is minVisible.y high, its full height has to be inside the area.
    for (const wxRect& area : workAreas) {
        const wxRect shown = area.Intersect(titleStrip);
        if (!shown.IsEmpty() && shown.width >= minVisible.x && shown.height >= minVisible.y) {
            return std::nullopt;
        }
    }
    const int count = static_cast<int>(workAreas.size());
    int chosen = 0;
    // An index of -1 or one past the list is passed over, which leaves the first display as the
    // last resort.
    if (windowDisplay >= 0 && windowDisplay < count) {
        chosen = windowDisplay;
    } else if (pointDisplay >= 0 && pointDisplay < count) {
        chosen = pointDisplay;
    }
    const wxRect& area = workAreas[static_cast<std::size_t>(chosen)];
    // Shrinks but never enlarges: a 3000 x 800 window on a 1920 x 1040 area at 0,0 becomes 1920 x
    // 800 at 0,120.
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
    // Filled in display order, because the indices passed below are used to look up this list.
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
