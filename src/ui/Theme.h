#pragma once
// The slot grid's colours in a light and a dark set, chosen by the system theme at each call, and
// the check that keeps a restored top-level window reachable on some display.

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <optional>
#include <span>

class wxTopLevelWindow;
class wxWindow;

namespace quorbel {

// True when the system runs a dark theme: the GUI library's system appearance (on GTK it follows
// the GTK theme, GTK_THEME=Adwaita:dark included). Asked afresh at every call.
bool isDarkTheme();

wxColour gridBackgroundColour();
wxColour officialSlotColour();
wxColour thirdPartySlotColour();
wxColour availableSlotColour();
wxColour searchMatchSlotColour();
wxColour dropTargetSlotColour();

// The contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their relative luminances (sRGB),
// the lighter over the darker; 1 to 21.
double contrastRatio(const wxColour& a, const wxColour& b);

// The smallest contrast a coloured text keeps against its background.
inline constexpr double kMinTextContrast = 4.5;

// A text colour readable on `background`: `wanted` itself when it has a contrast of at least
// kMinTextContrast there, otherwise `wanted` mixed towards white (on a dark background) or
// black (on a light one) just far enough to reach it.
wxColour readableTextColour(const wxColour& wanted, const wxColour& background);

// The background of dialogs and their static boxes in the current theme.
wxColour dialogBackgroundColour();

// Gives a dialog's text the colour `wanted`, made readable on the dialog background. Every
// coloured text of the dialogs goes through here.
void setTextColour(wxWindow* text, const wxColour& wanted);

// The placement decision of keepOnScreen, on plain rectangles. `workAreas` are the displays'
// client areas by display index; `windowDisplay` and `pointDisplay` are the indices of the
// display that holds the window and of the one that holds its top-left corner (-1: none).
// None when some display shows at least `minVisible` of the window's title strip (its top
// `minVisible.y` pixels); otherwise the rectangle to move and size the window to.
std::optional<wxRect> keepOnScreenRect(const wxRect& window, std::span<const wxRect> workAreas,
                                       int windowDisplay, int pointDisplay, wxSize minVisible);

// Moves and shrinks the window onto a display when no display shows 80 x 24 DIP of its title strip.
void keepOnScreen(wxTopLevelWindow* window);

} // namespace quorbel
