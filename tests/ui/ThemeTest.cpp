/*
 * Checks the theme colours in both appearances and the rule that brings an unreachable window back
 * on screen. The rule is tested twice: as plain arithmetic on made-up display rectangles through
 * keepOnScreenRect, then on a real frame through keepOnScreen. The colour test picks its expected
 * column from the environment, so one run covers only one appearance.
 */
#include "ui/Theme.h"
#include "support/GuiTest.h"

#include <wx/display.h>
#include <wx/frame.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace quorbel {
namespace {

using test::GuiTest;

// The suite runs twice: as is (light) and with GTK_THEME=Adwaita:dark (see CMakeLists.txt).
bool darkRun() {
    // An unset variable gives a null pointer, which must be tested before the string_view is
    // built; it counts as light.
    const char* theme = std::getenv("GTK_THEME");
    return theme != nullptr && std::string_view(theme).ends_with(":dark");
}

using ThemeColours = GuiTest;

TEST_F(ThemeColours, FollowTheSystemAppearance) {
    // Stops here if the toolkit did not take up the requested theme, as each comparison below
    // would then use the wrong column.
    ASSERT_EQ(isDarkTheme(), darkRun());
    struct Case {
        const char* what;
        wxColour (*colour)();
        wxColour light;
        wxColour dark;
    };
    const Case cases[] = {
        {"background", gridBackgroundColour, {255, 255, 255}, {30, 30, 30}},
        {"official", officialSlotColour, {111, 168, 220}, {58, 89, 115}},
        {"third-party", thirdPartySlotColour, {246, 178, 107}, {128, 94, 56}},
        {"available", availableSlotColour, {147, 196, 125}, {60, 94, 75}},
        {"search match", searchMatchSlotColour, {255, 229, 153}, {112, 101, 47}},
        {"drop target", dropTargetSlotColour, {64, 224, 208}, {0, 180, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxColour got = c.colour();
        EXPECT_EQ(got, darkRun() ? c.dark : c.light) << got.GetAsString(wxC2S_CSS_SYNTAX);
        EXPECT_EQ(got.Alpha(), 255);
    }
}

// A window is left alone when at least 80 x 24 of its top strip lies within a single display.
// Otherwise it is centred on one display, and shrunk first if it is larger.
TEST(KeepOnScreenRect, OnlyTheTitleStripOfOneDisplayCounts) {
    const wxSize min(80, 24);
    const std::vector<wxRect> one = {wxRect(0, 0, 1600, 1200)};
    const std::vector<wxRect> two = {wxRect(0, 0, 1000, 800), wxRect(1000, 0, 1000, 800)};
    const std::vector<wxRect> taskBarOnTop = {wxRect(0, 40, 1600, 1160)};
    struct Case {
        const char* what;
        const std::vector<wxRect>* displays;
        wxRect window;
        // Indices into displays, with -1 for none. The display of the window wins, then that of
        // the point, then display 0.
        int windowDisplay;
        int pointDisplay;
        // Empty means the window may stay where it is.
        std::optional<wxRect> expected;
    };
    // Worked example: at x 1521 only 1600 - 1521 = 79 px show, so the window is centred at ((1600
    // - 400) / 2, (1200 - 300) / 2) = (600, 450). Under the task bar the area's own origin is
    // added: y = 40 + (1160 - 30) / 2 = 605.
    const Case cases[] = {
        {"100 px of the strip inside the right edge, body below the bottom",
         &one,
         {1500, 1100, 400, 600},
         0,
         0,
         std::nullopt},
        {"exactly 80 x 24 shown", &one, {1520, 1176, 400, 300}, 0, 0, std::nullopt},
        {"79 px shown", &one, {1521, 100, 400, 300}, 0, 0, wxRect(600, 450, 400, 300)},
        {"60 px on each of two displays", &two, {940, 100, 120, 300}, 0, 0, wxRect(440, 250, 120, 300)},
        {"larger than the chosen display: shrunk, at its top left",
         &one,
         {-5000, -5000, 3000, 2000},
         -1,
         -1,
         wxRect(0, 0, 1600, 1200)},
        {"above every display, held by none: display 0",
         &two,
         {100, -500, 800, 400},
         -1,
         -1,
         wxRect(100, 200, 800, 400)},
        {"the display holding the corner when none holds the window",
         &two,
         {100, -500, 800, 400},
         -1,
         1,
         wxRect(1100, 200, 800, 400)},
        {"the display holding the window first",
         &two,
         {100, -500, 800, 400},
         1,
         0,
         wxRect(1100, 200, 800, 400)},
        {"strip hidden under a task bar", &taskBarOnTop, {100, 0, 800, 30}, 0, 0, wxRect(400, 605, 800, 30)},
        {"odd remainder rounds toward zero", &one, {-900, 0, 801, 301}, 0, 0, wxRect(399, 449, 801, 301)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = keepOnScreenRect(c.window, *c.displays, c.windowDisplay, c.pointDisplay, min);
        // Has to be fatal: the dereference of c.expected below relies on both being set together.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
    EXPECT_FALSE(keepOnScreenRect(wxRect(0, 0, 10, 10), {}, -1, -1, min)) << "no display: nothing to do";
}

using KeepOnScreen = GuiTest;

TEST_F(KeepOnScreen, MovesALostFrameOntoTheDisplay) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lost");
    frame->SetSize(-4000, -4000, 400, 300);
    keepOnScreen(frame);
    // The client area may not start at 0,0 when a panel takes up an edge, so its origin is part of
    // the expected position.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(frame->GetPosition(),
              wxPoint(area.x + (area.width - 400) / 2, area.y + (area.height - 300) / 2));
    EXPECT_EQ(frame->GetSize(), wxSize(400, 300));

    // Well over 80 x 24 of the title strip shows here, so the second call must not centre the
    // frame again.
    frame->SetSize(area.x + 50, area.y + 60, 400, 300);
    keepOnScreen(frame);
    EXPECT_EQ(frame->GetPosition(), wxPoint(area.x + 50, area.y + 60)) << "a reachable frame stays";
    frame->Destroy();
    keepOnScreen(nullptr);
}

} // namespace
} // namespace quorbel
