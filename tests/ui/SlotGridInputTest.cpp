/*
 * Sends synthetic clicks, keys, motion and scroll events to a SlotGridPanel and compares its
 * selection, primary slot, context slot, hover slot, tooltip and menus with expected values. The
 * fixture helpers click, key, mouse and command deliver the input, putBreed fills slots
 * beforehand, and main records the calls that reach the main window until take() hands them over.
 * GridSelection is an alias of the shared fixture and gives these tests a suite name of their own.
 * Steps within one click case build on each other, so their order matters.
 */
#include "GridFixture.h"

#include <wx/menu.h>

namespace quorbel {
namespace {

using test::SlotGridTest;
using GridSelection = SlotGridTest;

// Copies the selection so that EXPECT_EQ can compare it in iteration order with a literal list.
// Both iterators must belong to one container, so this works only while selection() returns a
// reference or view.
std::vector<int> selected(const SlotGridPanel& panel) {
    return std::vector<int>(panel.selection().begin(), panel.selection().end());
}

TEST_F(GridSelection, ClicksWithCtrlAndShift) {
    DetailsPanel* details = addDetailsPanel();
    struct Step {
        int slot;
        bool ctrl;
        bool shift;
        std::vector<int> selection;
        int primary;
        int shown; // slot in the details panel
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In the fourth case, taking out 5 leaves 30 primary because 5 was not the primary; adding 5
    // again makes it so. The Shift-click on 2 then runs from the primary 5. Had it run from 30,
    // slots 6 to 29 would be selected too.
    const Case cases[] = {
        {"a plain click selects one slot", {{7, false, false, {7}, 7, 7}, {30, false, false, {30}, 30, 30}}},
        {"Ctrl-click on the only selected slot empties the selection but still shows the slot",
         {{7, false, false, {7}, 7, 7}, {7, true, false, {}, -1, 7}}},
        {"Ctrl-click on the primary makes the highest remaining slot primary",
         {{3, false, false, {3}, 3, 3},
          {9, true, false, {3, 9}, 9, 9},
          {40, true, false, {3, 9, 40}, 40, 40},
          {40, true, false, {3, 9}, 9, 9}}},
        {"Shift adds the range by slot number and keeps the primary",
         {{5, false, false, {5}, 5, 5},
          {30, true, false, {5, 30}, 30, 30},
          {5, true, false, {30}, 30, 30},
          {5, true, false, {5, 30}, 5, 5},
          {2, false, true, {2, 3, 4, 5, 30}, 5, 5}}},
        {"Shift with no primary acts like a plain click",
         {{8, false, false, {8}, 8, 8}, {8, true, false, {}, -1, 8}, {12, false, true, {12}, 12, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(0);       // start from a known state: a plain click on A ...
        click(0, true); // ... taken back, leaving nothing selected
        ASSERT_TRUE(panel->selection().empty());
        for (const Step& step : c.steps) {
            click(step.slot, step.ctrl, step.shift);
            EXPECT_EQ(selected(*panel), step.selection) << "after clicking " << step.slot;
            EXPECT_EQ(panel->primarySlot(), step.primary);
            EXPECT_TRUE(details->hasSlot());
            EXPECT_EQ(details->shownSlot(), step.shown);
            EXPECT_EQ(std::vector<int>(details->selection().begin(), details->selection().end()),
                      step.selection);
        }
    }
    // The last case ends with slot 12 selected, so a margin click that cleared the selection would
    // be noticed.
    const std::vector<int> before = selected(*panel);
    mouse(wxEVT_LEFT_DOWN, wxPoint(3, 3)); // the margin
    EXPECT_EQ(selected(*panel), before) << "a click beside the cells changes nothing";
}

TEST_F(GridSelection, ArrowKeysMoveASingleSelection) {
    struct Case {
        int from; // -1: nothing selected
        int key;
        int to;
    };
    // No selection counts as standing on slot 0: Right gives 1, Down 14. Rows start at 0 and 14,
    // then at 26, 40 and so on up to 250. Right runs on from 13 to 14, but Left stops at a row
    // start and Right at 25, the end of its section. Up and Down keep the column across sections
    // (20, in column 6, goes to 32); where the target row is too short they take its last cell, as
    // from 12 or 38 to 25.
    const Case cases[] = {
        {-1, WXK_RIGHT, 1},    {-1, WXK_DOWN, 14},  {-1, WXK_LEFT, 0},   {-1, WXK_UP, 0},
        {13, WXK_RIGHT, 14},   {14, WXK_LEFT, 14},  {25, WXK_RIGHT, 25}, {12, WXK_DOWN, 25},
        {10, WXK_DOWN, 24},    {20, WXK_DOWN, 32},  {14, WXK_UP, 0},     {27, WXK_UP, 15},
        {38, WXK_UP, 25},      {39, WXK_RIGHT, 40}, {40, WXK_LEFT, 40},  {250, WXK_DOWN, 254},
        {254, WXK_RIGHT, 254}, {60, WXK_UP, 46},    {30, WXK_DOWN, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " key " << c.key);
        click(200); // a second selected slot: a move leaves only its target, no move keeps both
        if (c.from >= 0) {
            click(c.from, true);
        } else {
            click(200, true);
        }
        const std::vector<int> before = selected(*panel);
        key(c.key);
        // A key that cannot move must leave both slots selected, so Left from 14 expects {14,
        // 200}. From -1 the target never equals the start, so Left has to select slot 0.
        EXPECT_EQ(selected(*panel), c.to == c.from ? before : std::vector<int>{c.to});
        EXPECT_EQ(panel->primarySlot(), c.to);
    }
}

TEST_F(GridSelection, ArrowKeyScrollsTheTargetIntoView) {
    frame->Show();
    place(700, 200);
    click(30);
    for (int i = 0; i < 14; ++i) {
        key(WXK_DOWN); // down to the last rows of the extended section
    }
    const wxRect cell = panel->GetCellRect(panel->primarySlot());
    int x = 0;
    int y = 0;
    // GetCellRect gives unscrolled positions and GetViewStart counts units of 10 px, so y * 10 is
    // the topmost visible pixel row of the grid.
    panel->GetViewStart(&x, &y);
    EXPECT_GT(y, 0);
    EXPECT_LE(cell.GetBottom(), y * 10 + panel->GetClientSize().y) << "the target's bottom is visible";
    EXPECT_GE(cell.y, y * 10);
    // Fourteen steps return to 30, two more reach the top row by way of 18, and the other two find
    // no row above.
    for (int i = 0; i < 18; ++i) {
        key(WXK_UP);
    }
    panel->GetViewStart(&x, &y);
    EXPECT_LE(y * 10, panel->GetCellRect(panel->primarySlot()).y) << "back up: the top is visible";
    frame->Hide();
}

// Labels of a menu in order, "---" for a separator, "(off)" after a disabled item.
std::vector<std::string> menuLines(const wxMenu& menu) {
    std::vector<std::string> lines;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            lines.push_back("---");
            continue;
        }
        // Ids outside 6100 to 6104 are written as 0, so the expected text does not depend on them.
        // GetItemLabel keeps mnemonic marks and accelerators, so adding one to a label changes the
        // line.
        std::string line =
            std::to_string(item->GetId() >= 6100 && item->GetId() <= 6104 ? item->GetId() : 0) + " " +
            item->GetItemLabel().utf8_string();
        if (!item->IsEnabled()) {
            line += " (off)";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(GridSelection, ContextMenuOfEachKindOfCell) {
    putBreed(3, BreedKind::ThirdParty, "One");
    putBreed(9, BreedKind::ThirdParty, "Two");
    putBreed(14, BreedKind::Official, "Official");
    putBreed(20, BreedKind::ThirdParty, "Lone");
    putBreed(21, BreedKind::Available, "");
    // Selected: two third-party breeds, an official one and an empty slot.
    click(3);
    click(9, true);
    click(14, true);
    click(40, true);
    struct Case {
        int slot;
        std::vector<std::string> lines;
    };
    // Slots 3, 40 and 14 are selected and get the group entry, whose count of 2 leaves out the
    // official breed and the empty slot. Of these, slot 3 alone holds a third-party breed and adds
    // entries for itself. Slot 20 is outside the selection and gets the single-breed menu; 21, an
    // available record, is treated like the empty slot 50.
    const Case cases[] = {
        {3,
         {"6101 Reslot 2 Selected Breeds...", "---", "6100 Reslot This Breed...",
          "6102 Delete This Breed..."}},
        {40, {"6101 Reslot 2 Selected Breeds...", "---"}},
        {14, {"6101 Reslot 2 Selected Breeds...", "---"}},
        {20,
         {"6100 Reslot...", "6102 Delete...", "---", "6103 Install File into This Slot...",
          "6104 Install Folder into This Slot..."}},
        {21, {"6103 Install from File...", "6104 Install from Folder..."}},
        {50, {"6103 Install from File...", "6104 Install from Folder..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const std::unique_ptr<wxMenu> menu = panel->ContextMenuFor(c.slot);
        EXPECT_EQ(menuLines(*menu), c.lines);
        EXPECT_EQ(panel->contextSlot(), c.slot);
    }
    click(14); // the official breed alone
    EXPECT_EQ(menuLines(*panel->ContextMenuFor(14)),
              std::vector<std::string>{"0 Official Breed (Protected) (off)"});
    click(3); // one third-party breed selected: the single-breed menu
    EXPECT_EQ(menuLines(*panel->ContextMenuFor(3)).front(), "6100 Reslot...");
}

TEST_F(GridSelection, CommandsAndDoubleClicksReachTheMainWindow) {
    putBreed(3, BreedKind::ThirdParty, "One");
    putBreed(9, BreedKind::ThirdParty, "Two");
    putBreed(14, BreedKind::Official, "Official");
    // Clicked out of slot order and mixed with an official breed and an empty slot, so that both
    // the sorting and the filtering show in reslot-many.
    click(9);
    click(14, true);
    click(3, true);
    click(60, true);
    main.take();

    (void)panel->ContextMenuFor(9);
    // All ids follow a single ContextMenuFor(9), so handling one command must not change the
    // context slot for the next.
    for (const int id : {6101, 6100, 6102, 6103, 6104}) {
        command(id);
    }
    EXPECT_EQ(main.take(), (std::vector<std::string>{"reslot-many 0 3 9", "reslot 0 9", "delete 0 9",
                                                     "install-file 0 9", "install-folder 0 9"}))
        << "only the third-party breeds of the selection, in slot order; the others on the context slot";

    mouse(wxEVT_LEFT_DCLICK, centreOf(3));
    mouse(wxEVT_LEFT_DCLICK, centreOf(40));
    mouse(wxEVT_LEFT_DCLICK, centreOf(14));
    mouse(wxEVT_LEFT_DCLICK, wxPoint(2, 2));
    EXPECT_EQ(main.take(), (std::vector<std::string>{"reslot 0 3", "install-file 0 40"}))
        << "an official breed and the margin do nothing";
    // The double-click on 14 moved the context slot although it started nothing; the one in the
    // margin left it alone.
    EXPECT_EQ(panel->contextSlot(), 14);
}

TEST_F(GridSelection, HoverTooltipShowsWhatTheCellDoesNot) {
    putBreed(26, BreedKind::ThirdParty, "Zebra Nörn");
    putBreed(27, BreedKind::Official, "Bruin");
    putBreed(28, BreedKind::Available, "Leftover");
    const auto hover = [this](int slot) {
        mouse(wxEVT_MOTION, slot < 0 ? wxPoint(2, 2) : centreOf(slot));
        EXPECT_EQ(panel->hoverSlot(), slot);
        return panel->GetToolTipText().utf8_string();
    };
    // With names in the cells the tooltip gives code and number, the code being the slot in
    // hexadecimal (26 is 1A); without them it gives the name.
    settings().showNameInGrid = true;
    EXPECT_EQ(hover(26), "1A (26)");
    EXPECT_EQ(hover(27), "1B (27)");
    EXPECT_EQ(hover(28), "") << "an available record";
    EXPECT_EQ(hover(29), "") << "an empty slot";
    settings().showNameInGrid = false;
    EXPECT_EQ(hover(26), "Zebra Nörn");
    EXPECT_EQ(hover(-1), "");

    // Leaving the window or losing the focus (a dialog opens) takes the tooltip with the hover
    // cell; coming back over another cell shows that cell's own.
    settings().showNameInGrid = true;
    // The two constants are event tags of different template types; converting both gives the
    // braced list one element type.
    for (const wxEventType away : {wxEventType(wxEVT_LEAVE_WINDOW), wxEventType(wxEVT_KILL_FOCUS)}) {
        // Each pass starts over on 26, because the one before ended on an empty slot, where there
        // is no tooltip left to clear.
        mouse(wxEVT_MOTION, centreOf(26));
        ASSERT_EQ(panel->GetToolTipText(), "1A (26)");
        if (away == wxEVT_KILL_FOCUS) {
            wxFocusEvent lost(wxEVT_KILL_FOCUS);
            panel->ProcessWindowEvent(lost);
        } else {
            wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
            panel->ProcessWindowEvent(leave);
        }
        EXPECT_EQ(panel->hoverSlot(), -1);
        EXPECT_EQ(panel->GetToolTipText(), "");
        mouse(wxEVT_ENTER_WINDOW, centreOf(27));
        EXPECT_EQ(panel->hoverSlot(), 27);
        EXPECT_EQ(panel->GetToolTipText(), "1B (27)");
        mouse(wxEVT_ENTER_WINDOW, centreOf(29));
        EXPECT_EQ(panel->GetToolTipText(), "") << "an empty slot has none";
    }
}

TEST_F(GridSelection, ScrollingUnderARestingPointerMovesTheHover) {
    frame->Show();
    place(700, 300);
    test::processEvents();
    const wxPoint resting = centreOf(30);
    // A scroll event carries no pointer position, so the real pointer has to rest on the cell; a
    // synthetic motion event alone would not do.
    panel->WarpPointer(resting.x, resting.y);
    test::processEvents();
    if (panel->ScreenToClient(wxGetMousePosition()) != resting) {
        GTEST_SKIP() << "the pointer cannot be placed on this display";
    }
    mouse(wxEVT_MOTION, resting);
    ASSERT_EQ(panel->hoverSlot(), 30);
    wxScrollWinEvent scroll(wxEVT_SCROLLWIN_THUMBTRACK, 17, wxVERTICAL); // 170 px: five rows further
    scroll.SetEventObject(panel);
    panel->ProcessWindowEvent(scroll);
    test::processEvents();
    int x = 0;
    int y = 0;
    panel->GetViewStart(&x, &y);
    ASSERT_EQ(y, 17);
    // Rows are 34 px apart, so 170 px bring slot 30 + 70 = 100 under the pointer. The fixed number
    // also catches a HitTest that is wrong in the same way as the hover.
    EXPECT_EQ(panel->hoverSlot(), panel->HitTest(resting));
    EXPECT_EQ(panel->hoverSlot(), 30 + 5 * 14);
    // The pointer goes back out of the way of later tests' windows.
    const wxPoint away = panel->ScreenToClient(wxPoint(1590, 1190));
    panel->WarpPointer(away.x, away.y);
    frame->Hide();
}

} // namespace
} // namespace quorbel
