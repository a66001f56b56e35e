/*
 * Checks where SlotGridPanel puts its cells, which cell a point hits, how labels are shortened and
 * which colours are drawn. The geometry tests set GetCellRect, which works in unscrolled grid
 * coordinates, against HitTest, which takes client points and allows for the scroll position.
 * Label layout is tested without a window by passing in a made-up text measure. The drawing tests
 * render single cells into a bitmap through drawnPixel, and the last one captures the shown panel
 * itself.
 */
#include "GridFixture.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cstdlib>
#include <string_view>

namespace quorbel {
namespace {

using test::SlotGridTest;

using GridGeometry = SlotGridTest;

TEST_F(GridGeometry, CellsOfBothSectionsAtMediumSize) {
    const int width = panel->GetClientSize().x;
    // The margins take 2 * 10 px and the 13 gaps 2 px each. A client width of 700 gives (700 - 46)
    // / 14 = 46, and the remainder of 10 px stays unused at the right.
    const int cell = (width - 20 - 26) / 14;
    ASSERT_GT(cell, 0);
    EXPECT_EQ(panel->cellWidth(), cell);
    EXPECT_EQ(panel->cellHeight(), 32);
    const auto at = [cell](int column, int y) { return wxRect(10 + column * (cell + 2), y, cell, 32); };
    EXPECT_EQ(panel->GetCellRect(0), at(0, 30));
    EXPECT_EQ(panel->GetCellRect(13), at(13, 30)) << "last cell of the first classic row";
    EXPECT_EQ(panel->GetCellRect(14), at(0, 64)) << "first of the second";
    EXPECT_EQ(panel->GetCellRect(25), at(11, 64)) << "Z in column 11";
    // The second classic row ends at 96; a 2 px gap and a 30 px header band lead to 128.
    EXPECT_EQ(panel->GetCellRect(26), at(0, 128)) << "1A opens the extended section 128 px down";
    EXPECT_EQ(panel->GetCellRect(39), at(13, 128));
    EXPECT_EQ(panel->GetCellRect(254), at(4, 128 + 16 * 34)) << "FE in column 4 of the 17th row";
    EXPECT_EQ(panel->GetVirtualSize().y, 716);
}

TEST_F(GridGeometry, CellSizeSettingChangesHeightsAndScrollArea) {
    struct Case {
        int setting;
        int cellHeight;
        int virtualHeight;
        int firstExtendedY;
    };
    // The height is a 30 px header and two classic rows, another header and 17 extended rows, then
    // 10 px at the bottom, each row being the cell height plus 2. Setting 0 gives 30 + 52 + 30 +
    // 442 + 10 = 564.
    const Case cases[] = {
        {0, 24, 30 + 52 + 30 + 17 * 26 + 10, 60 + 2 * 26},
        {1, 32, 716, 128},
        {2, 44, 30 + 92 + 30 + 17 * 46 + 10, 60 + 2 * 46},
        {5, 32, 716, 128}, // unknown values lay out like medium
        {-1, 32, 716, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        settings().gridCellSize = c.setting;
        // The setting is written straight into the settings object, so the test itself has to ask
        // for the new scroll area.
        panel->UpdateVirtualSize();
        EXPECT_EQ(panel->cellHeight(), c.cellHeight);
        EXPECT_EQ(panel->GetVirtualSize().y, c.virtualHeight);
        EXPECT_EQ(panel->GetCellRect(26).y, c.firstExtendedY);
    }
}

TEST_F(GridGeometry, HitTestFindsEveryCellAndNothingBetween) {
    for (int slot = 0; slot < 255; ++slot) {
        const wxRect r = panel->GetCellRect(slot);
        // GetBottomRight is the last pixel inside the rectangle, so the corners prove that the
        // outermost pixels still hit. ASSERT stops at the first bad slot instead of reporting
        // hundreds.
        ASSERT_EQ(panel->HitTest(wxPoint(r.x + r.width / 2, r.y + r.height / 2)), slot);
        ASSERT_EQ(panel->HitTest(r.GetTopLeft()), slot);
        ASSERT_EQ(panel->HitTest(r.GetBottomRight()), slot);
    }
    const wxRect first = panel->GetCellRect(0);
    EXPECT_EQ(panel->HitTest(wxPoint(first.GetRight() + 1, first.y + 5)), -1) << "gap between two cells";
    EXPECT_EQ(panel->HitTest(wxPoint(first.x + 5, first.GetBottom() + 1)), -1) << "gap between two rows";
    EXPECT_EQ(panel->HitTest(wxPoint(first.x + 5, 15)), -1) << "header band";
    EXPECT_EQ(panel->HitTest(wxPoint(5, first.y + 5)), -1) << "left margin";
    EXPECT_EQ(panel->HitTest(wxPoint(first.x + 5, 100)), -1) << "second header band";
    // 10 px past the edge is beyond the 2 px gap, where the next column's cell would be. A hit
    // test that only divided by the cell pitch would return 26 after Z.
    EXPECT_EQ(panel->HitTest(panel->GetCellRect(25).GetTopRight() + wxPoint(10, 0)), -1) << "after Z";
    EXPECT_EQ(panel->HitTest(panel->GetCellRect(254).GetTopRight() + wxPoint(10, 0)), -1) << "after FE";
}

TEST_F(GridGeometry, HitTestFollowsTheScrollPosition) {
    frame->Show();
    place(700, 300);
    panel->Scroll(0, 20); // 20 units of 10 px
    test::processEvents();
    int x = 0;
    int y = 0;
    panel->GetViewStart(&x, &y);
    ASSERT_EQ(y, 20);
    const wxRect cell = panel->GetCellRect(200);
    // Slot 200 starts at 128 + 12 * 34 = 536 in the grid, thus at 336 in the client area once
    // scrolled by 200.
    EXPECT_EQ(panel->HitTest(wxPoint(cell.x + 3, cell.y + 3 - 200)), 200);
    // Client y 33 is grid y 233, 105 px into the extended section: row index 3, so 26 + 3 * 14 =
    // 68.
    EXPECT_EQ(panel->HitTest(wxPoint(13, 33)), 68) << "where slot 0 was, 200 px further down: row 4 of 1A-FE";
    frame->Hide();
}

TEST_F(GridGeometry, NarrowAndEmptyClientAreasStaySafe) {
    // Margins and gaps need 46 px, so these widths leave nothing for cells. Width 0 would even
    // give -46 / 14 = -3, which must not come through as a negative cell width.
    for (const int width : {0, 1, 45, 46}) {
        SCOPED_TRACE(width);
        place(width, 200);
        EXPECT_GE(panel->cellWidth(), 0);
        EXPECT_EQ(panel->HitTest(wxPoint(10, 30)), panel->cellWidth() > 0 ? 0 : -1);
        // Painting such a grid must not fail (nothing to check but that it returns).
        wxBitmap bitmap(50, 50);
        wxMemoryDC dc(bitmap);
        panel->DrawSlotCell(dc, 3, panel->GetCellRect(3), true, true, false);
    }
}

TEST(CellLabelLayout, WrapsNamesAndCutsWhatStillDoesNotFit) {
    // A fixed 10 units per character makes the results independent of fonts.
    const auto tenPerCharacter = [](const wxString& text) { return static_cast<int>(text.length()) * 10; };
    struct Case {
        const char* what;
        const char* label; // UTF-8
        bool nameMode;
        int innerWidth;
        int lineLimit;
        std::vector<const char*> lines; // UTF-8
    };
    // The dots count towards the width: at 70, "One Two Three Four" gives "One Two", and the rest
    // becomes "Thre...", seven characters again. At 15 not even "F..." fits, yet one character is
    // kept. Blanks split lines only in name mode, and a long single word is cut rather than spread
    // over the free lines.
    const Case cases[] = {
        {"fits on one line", "Abc", true, 30, 3, {"Abc"}},
        {"a name that fits stays one line", "Ab Cd", true, 50, 3, {"Ab Cd"}},
        {"code too wide keeps one character", "FE", false, 15, 3, {"F..."}},
        {"code never wraps", "AB CD", false, 40, 3, {"A..."}},
        {"one line allowed: cut", "Long Name", true, 50, 1, {"Lo..."}},
        {"wrapped at words", "Alpha Beta Gamma", true, 100, 3, {"Alpha Beta", "Gamma"}},
        {"last line collects the rest and is cut", "One Two Three Four", true, 70, 2, {"One Two", "Thre..."}},
        {"long single word is cut", "Supercalifragilistic", true, 60, 3, {"Sup..."}},
        {"runs of blanks split once", "Ab   Cd  Ef", true, 50, 3, {"Ab Cd", "Ef"}},
        {"multi-byte characters are cut whole", "Ünïcödé Nørn", true, 70, 1, {"Ünïc..."}},
        {"multi-byte words wrap", "Ünïcödé Nørn", true, 70, 2, {"Ünïcödé", "Nørn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = layoutCellLabel(wxString::FromUTF8(c.label), c.nameMode, c.innerWidth, c.lineLimit,
                                         tenPerCharacter);
        // Stops on a wrong count, since the loop below would otherwise index past the end of
        // c.lines.
        ASSERT_EQ(got.size(), c.lines.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], wxString::FromUTF8(c.lines[i]));
        }
    }
}

// Runs twice, light and dark (see CMakeLists.txt).
using GridDrawing = SlotGridTest;

// The colour of one pixel of a cell drawn alone at (0, 0, 80, 40).
wxColour drawnPixel(SlotGridPanel& panel, int slot, bool hovered, bool selected, bool searchMode,
                    wxPoint at) {
    wxBitmap bitmap(80, 40, 24);
    {
        // The inner block ends the DC before ConvertToImage, because a bitmap should not be read
        // while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        panel.DrawSlotCell(dc, slot, wxRect(0, 0, 80, 40), hovered, selected, searchMode);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

wxColour plus(const wxColour& c, int amount) {
    // Without the cap, 240 + 30 would wrap round to 14 in an unsigned char.
    auto up = [amount](int v) { return static_cast<unsigned char>(std::min(255, v + amount)); };
    return wxColour(up(c.Red()), up(c.Green()), up(c.Blue()));
}

TEST_F(GridDrawing, FillFollowsKindHoverAndSearch) {
    putBreed(1, BreedKind::Official, "Official One");
    putBreed(2, BreedKind::ThirdParty, "Custom");
    putBreed(3, BreedKind::Available);
    const bool dark = isDarkTheme();
    const int hover = dark ? 20 : 30;
    struct Case {
        const char* what;
        int slot;
        bool hovered;
        bool searchMode;
        wxColour expected;
    };
    // In search mode the match colour replaces that of the kind, and hovering brightens whichever
    // fill was chosen.
    const Case cases[] = {
        {"empty", 0, false, false, availableSlotColour()},
        {"official", 1, false, false, officialSlotColour()},
        {"third-party", 2, false, false, thirdPartySlotColour()},
        {"available record", 3, false, false, availableSlotColour()},
        {"hovered third-party", 2, true, false, plus(thirdPartySlotColour(), hover)},
        {"search match", 1, false, true, searchMatchSlotColour()},
        {"hovered search match", 1, true, true, plus(searchMatchSlotColour(), hover)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // (8, 8) lies inside even the thick border, so this reads the fill.
        EXPECT_EQ(drawnPixel(*panel, c.slot, c.hovered, false, c.searchMode, wxPoint(8, 8)), c.expected);
    }
}

TEST_F(GridDrawing, DropTargetKeepsItsFillWhileHovered) {
    putBreed(5, BreedKind::ThirdParty, "Target");
    const wxRect cell = panel->GetCellRect(5);
    panel->UpdateDropHighlight(cell.GetTopLeft() + wxPoint(2, 2));
    ASSERT_EQ(panel->dropTargetSlot(), 5);
    // The drop target comes from the panel's own state, not from an argument. Although hovered is
    // true, the fill must not be brightened.
    EXPECT_EQ(drawnPixel(*panel, 5, true, false, false, wxPoint(8, 8)), dropTargetSlotColour());
    EXPECT_EQ(drawnPixel(*panel, 5, false, false, false, wxPoint(2, 20)), isDarkTheme() ? *wxWHITE : *wxBLACK)
        << "with the thick contrast border";
    panel->ClearDropHighlight();
    EXPECT_EQ(drawnPixel(*panel, 5, false, false, false, wxPoint(8, 8)), thirdPartySlotColour());
}

TEST_F(GridDrawing, SelectionDrawsAThickContrastBorder) {
    const wxColour contrast = isDarkTheme() ? *wxWHITE : *wxBLACK;
    // (2, 20) is in the left border and (40, 2) in the top one. An unselected cell already shows
    // its fill at x = 2, so that point tells the thick border from the thin.
    EXPECT_EQ(drawnPixel(*panel, 0, false, true, false, wxPoint(2, 20)), contrast);
    EXPECT_EQ(drawnPixel(*panel, 0, false, true, false, wxPoint(40, 2)), contrast);
    EXPECT_EQ(drawnPixel(*panel, 0, false, false, false, wxPoint(2, 20)), availableSlotColour())
        << "thin border only";
}

TEST_F(GridDrawing, PaintedPanelShowsBackgroundAndCells) {
    putBreed(0, BreedKind::Official); // no name: the centred code leaves the cell's left side clear
    frame->Show();
    place(700, 400);
    // The panel paints only when the event loop runs, so the capture has to wait for it.
    test::processEvents(std::chrono::milliseconds(200));
    const wxImage image = test::captureWindow(panel);
    const auto pixel = [&image](wxPoint p) { return test::pixelAt(image, p); };
    EXPECT_EQ(pixel(wxPoint(3, 3)), gridBackgroundColour());
    const wxRect official = panel->GetCellRect(0);
    EXPECT_EQ(pixel(official.GetTopLeft() + wxPoint(4, official.height / 2)), officialSlotColour());
    const wxRect available = panel->GetCellRect(30);
    EXPECT_EQ(pixel(available.GetTopLeft() + wxPoint(4, available.height / 2)), availableSlotColour());
    frame->Hide();
}

} // namespace
} // namespace quorbel
