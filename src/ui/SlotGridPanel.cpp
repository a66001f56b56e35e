/*
 * Paints the breed slots of one genus as a scrolling grid and turns mouse, keyboard, menu and drag
 * input into selection changes or calls on MainWindow. Breed data is read from the frame's
 * slotGrid whenever it is needed; the panel itself keeps slot numbers, with -1 for "none" in the
 * hover, primary, context and drop-target slots. Cell rectangles are in logical, unscrolled
 * coordinates: HitTest converts client points into them and RefreshSlotCell converts back. A
 * filter replaces the two sections with a list of matches, which a timer moves from their old
 * places to their new ones.
 */
#include "ui/SlotGridPanel.h"

#include "game/formats/SlotCode.h"
#include "settings/AppSettings.h"
#include "ui/DetailsPanel.h"
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"

#include <wx/dcbuffer.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace quorbel {

namespace {

// Lengths here are in device-independent pixels and go through FromDIP before use; the slot and
// row counts do not.
constexpr int kMargin = 10;     // left and right, each
constexpr int kGap = 2;         // between cells, both directions
constexpr int kHeaderBand = 30; // height of each section's header band
constexpr int kHeaderTextPos = 10;
constexpr int kBottomMargin = 10;
constexpr int kCornerRadius = 3;
// Taken off a cell's width and height once in total, so a centred label keeps 2 on each side.
constexpr int kLabelInset = 4;
// Slots 0 to 25 form the first section and 26 onwards the second. OnKeyDown has the same boundary
// as the literals 25 and 26, so a change here must be made there too.
constexpr int kClassicSlots = 26;
// Slots 26 to 254 are 229 cells; at 14 to a row that is 16 full rows and one of 5.
constexpr int kExtendedRows = 17;

// 0 small, 1 medium, 2 large; anything else lays out like medium.
int cellSizeIndex() {
    // Read from the settings at each call, so a new size applies to the next layout or paint. The
    // result indexes three-element tables, which is why an out-of-range value must not get
    // through.
    const int size = AppSettings::instance().gridCellSize;
    return size >= 0 && size <= 2 ? size : 1;
}

// Adds the amount to each channel and caps it at 255, so 240 + 30 gives 255 instead of wrapping
// round to 14. The amount must not be negative, as there is no lower cap.
wxColour lightened(const wxColour& colour, int amount) {
    auto up = [amount](unsigned char channel) {
        return static_cast<unsigned char>(std::min(255, channel + amount));
    };
    return wxColour(up(colour.Red()), up(colour.Green()), up(colour.Blue()), 255);
}

} // namespace

// Splits a label into the lines to draw in one cell. Text measurement comes in as a function, so
// the layout itself needs no device context.
std::vector<wxString> layoutCellLabel(const wxString& label, bool nameMode, int innerWidth, int lineLimit,
                                      const std::function<int(const wxString&)>& width) {
    // Drops characters from the end until the text plus "..." fits. At least one character stays,
    // so in a very narrow cell the result can still be wider than innerWidth.
    const auto shorten = [&](wxString text) {
        while (text.length() > 1 && width(text + "...") > innerWidth) {
            text.RemoveLast();
        }
        return text + "...";
    };
    if (width(label) <= innerWidth) {
        return {label};
    }
    // Slot codes are never wrapped, and a cell with room for one line has nowhere to wrap to.
    if (!nameMode || lineLimit < 2) {
        return {shorten(label)};
    }
    // Runs of white space count as one separator, so no empty words arise and the lines are
    // rejoined with single spaces.
    std::vector<wxString> words;
    wxString word;
    for (const wxUniChar ch : label) {
        if (wxIsspace(ch)) {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word += ch;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    std::vector<wxString> lines;
    wxString current;
    // Greedy wrapping: words join the current line while it fits. With one unit per character,
    // width 9 and two lines, "Silver Meadow Norn" gives "Silver", then "Meadow Norn" as the
    // remainder, which is 11 wide and is cut to "Meadow...".
    for (std::size_t i = 0; i < words.size(); ++i) {
        const wxString candidate = current.empty() ? words[i] : current + " " + words[i];
        if (width(candidate) <= innerWidth) {
            current = candidate;
            continue;
        }
        // Empty when the very first word is too wide by itself; without this test a blank line
        // would come before it.
        if (!current.empty()) {
            lines.push_back(current);
        }
        current = words[i];
        // Only the last permitted line is left, so it takes all remaining words and the final pass
        // shortens it if needed. This is what keeps the result within lineLimit.
        if (static_cast<int>(lines.size()) >= lineLimit - 1) {
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                current += " " + words[j];
            }
            break;
        }
    }
    if (!current.empty()) {
        lines.push_back(current);
    }
    // Catches both the overfull last line and any single word wider than the cell.
    for (wxString& line : lines) {
        if (width(line) > innerWidth) {
            line = shorten(line);
        }
    }
    return lines;
}

// The initial size only matters until the page's sizer places the panel; with the default
// placeholder size GTK would first allocate the scroll bar a negative length.
SlotGridPanel::SlotGridPanel(wxWindow* parent, MainWindow* frame, Genus genus)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxVSCROLL | wxWANTS_CHARS,
                       "panel"),
      frame_(frame), genus_(genus), animationTimer_(this, ID_ANIMATION_TIMER) {
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system from erasing
    // the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(gridBackgroundColour());
    // Vertical scrolling only, in steps of 10 device-independent pixels. ScrollIntoView reads this
    // unit back to work out its target row.
    SetScrollRate(0, FromDIP(10));
    UpdateVirtualSize();
    // The window takes ownership of the drop target, so it is not deleted here.
    SetDropTarget(new SlotGridDropTarget(this));
    Bind(wxEVT_PAINT, &SlotGridPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &SlotGridPanel::OnSize, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &SlotGridPanel::OnSysColourChanged, this);
    Bind(wxEVT_LEFT_DOWN, &SlotGridPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &SlotGridPanel::OnLeftDClick, this);
    Bind(wxEVT_RIGHT_DOWN, &SlotGridPanel::OnRightDown, this);
    Bind(wxEVT_MOTION, &SlotGridPanel::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &SlotGridPanel::OnLeaveWindow, this);
    Bind(wxEVT_ENTER_WINDOW, &SlotGridPanel::OnEnterWindow, this);
    Bind(wxEVT_KILL_FOCUS, &SlotGridPanel::OnFocusLost, this);
    Bind(wxEVT_KEY_DOWN, &SlotGridPanel::OnKeyDown, this);
    // wxWidgets sends a separate event type for each kind of scrolling; all of them must reach
    // OnScroll, or the hover cell would go stale after that kind.
    Bind(wxEVT_SCROLLWIN_TOP, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &SlotGridPanel::OnScroll, this);
    Bind(wxEVT_MENU, &SlotGridPanel::OnReslot, this, ID_RESLOT);
    Bind(wxEVT_MENU, &SlotGridPanel::OnReslotSelected, this, ID_RESLOT_SELECTED);
    Bind(wxEVT_MENU, &SlotGridPanel::OnDelete, this, ID_DELETE);
    Bind(wxEVT_MENU, &SlotGridPanel::OnInstallFromFile, this, ID_INSTALL_FILE);
    Bind(wxEVT_MENU, &SlotGridPanel::OnInstallFromFolder, this, ID_INSTALL_FOLDER);
    Bind(wxEVT_TIMER, &SlotGridPanel::OnAnimationTimer, this, ID_ANIMATION_TIMER);
}

// Divides what is left after margins and gaps evenly among the columns; the remainder stays empty
// at the right. With 14 columns, 600 pixels and no scaling: (600 - 20 - 26) / 14 = 39. A window
// narrower than its margins gives 0, not a negative width.
int SlotGridPanel::cellWidth() const {
    const int available = GetClientSize().x - FromDIP(2 * kMargin) - (kColumns - 1) * FromDIP(kGap);
    return std::max(0, available / kColumns);
}

int SlotGridPanel::cellHeight() const {
    // Small, medium and large, indexed by cellSizeIndex(). Each entry in rowPitch() is the
    // matching height plus kGap, so the two tables must change together.
    static constexpr int heights[] = {24, 32, 44};
    return FromDIP(heights[cellSizeIndex()]);
}

int SlotGridPanel::rowPitch() const {
    static constexpr int pitches[] = {26, 34, 46};
    return FromDIP(pitches[cellSizeIndex()]);
}

// Gives a slot's place in the normal grid, in logical coordinates, whether or not a search is
// showing. SetFilter relies on this for the starting point of new matches.
wxRect SlotGridPanel::GetCellRect(int slot) const {
    const int width = cellWidth();
    const int height = cellHeight();
    int column = 0;
    int y = 0;
    if (slot < kClassicSlots) {
        column = slot % kColumns;
        y = FromDIP(kHeaderBand) + (slot / kColumns) * (height + FromDIP(kGap));
    } else {
        const int k = slot - kClassicSlots;
        column = k % kColumns;
        // Both header bands and the two classic rows lie above this section. With small cells,
        // slot 26 starts at 30 + 30 + 2 * 26 = 112.
        y = FromDIP(kHeaderBand) + FromDIP(kHeaderBand) + (k / kColumns + 2) * (height + FromDIP(kGap));
    }
    const int x = FromDIP(kMargin) + column * (width + FromDIP(kGap));
    return wxRect(x, y, width, height);
}

// Places search results by their position in the result list, not by slot number, under a single
// header band.
wxPoint SlotGridPanel::SearchCellPosition(int index) const {
    const int x = FromDIP(kMargin) + (index % kColumns) * (cellWidth() + FromDIP(kGap));
    const int y = FromDIP(kHeaderBand) + (index / kColumns) * (cellHeight() + FromDIP(kGap));
    return wxPoint(x, y);
}

// Uses the animated position, so painting, hit testing and refreshing all follow a cell while it
// moves.
wxRect SlotGridPanel::searchCellRect(const SearchResultCell& cell) const {
    return wxRect(static_cast<int>(cell.currentX), static_cast<int>(cell.currentY), cellWidth(),
                  cellHeight());
}

// Takes a client point and returns the slot under it, or -1 over a gap, margin or header. During a
// search only the matches can be hit.
int SlotGridPanel::HitTest(const wxPoint& point) const {
    const wxPoint logical = CalcUnscrolledPosition(point);
    if (searchMode()) {
        for (const SearchResultCell& cell : searchResults_) {
            if (searchCellRect(cell).Contains(logical)) {
                return cell.slot;
            }
        }
        return -1;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (GetCellRect(slot).Contains(logical)) {
            return slot;
        }
    }
    return -1;
}

// Sets the scrollable height to fit both sections. Medium cells, unscaled: 30 + 2 * 34 + 30 + 17 *
// 34 + 10 = 716. The height depends on the cell size, so this must run again after that setting
// changes for the scroll range to match.
void SlotGridPanel::UpdateVirtualSize() {
    const int pitch = rowPitch();
    const int height = FromDIP(kHeaderBand) + 2 * pitch + FromDIP(kHeaderBand) + kExtendedRows * pitch +
                       FromDIP(kBottomMargin);
    SetVirtualSize(GetClientSize().x, height);
}

void SlotGridPanel::RefreshSlotCell(int slot) {
    // Callers pass the old and new slot without checking them, so -1 has to be accepted here.
    if (slot < 0 || slot >= kSlotCount) {
        return;
    }
    wxRect rect;
    if (searchMode()) {
        const auto found = std::find_if(searchResults_.begin(), searchResults_.end(),
                                        [slot](const SearchResultCell& cell) { return cell.slot == slot; });
        // During a search, a slot that is not among the matches has nothing on screen to repaint.
        if (found == searchResults_.end()) {
            return;
        }
        rect = searchCellRect(*found);
    } else {
        rect = GetCellRect(slot);
    }
    // RefreshRect expects client coordinates, while the cell rectangle is logical. The two extra
    // pixels on each side take in the border at the cell's edge.
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    RefreshRect(wxRect(rect.x - 2, rect.y - 2, rect.width + 4, rect.height + 4), false);
}

void SlotGridPanel::OnSize(wxSizeEvent& event) {
    UpdateVirtualSize();
    if (searchMode() && !searchResults_.empty()) {
        for (std::size_t i = 0; i < searchResults_.size(); ++i) {
            // A new width changes the cell width and so every result's place.
            const wxPoint target = SearchCellPosition(static_cast<int>(i));
            SearchResultCell& cell = searchResults_[i];
            cell.targetX = static_cast<float>(target.x);
            cell.targetY = static_cast<float>(target.y);
            // While cells are moving only the target is changed, and the next timer tick heads for
            // the new place. At rest no tick would come, so the cell has to be moved at once.
            if (!animating_) {
                cell.currentX = cell.targetX;
                cell.currentY = cell.targetY;
            }
        }
    }
    Refresh();
    event.Skip();
}

void SlotGridPanel::OnSysColourChanged(wxSysColourChangedEvent& event) {
    // The theme changed while the program runs: take the new set of colours.
    SetBackgroundColour(gridBackgroundColour());
    Refresh();
    event.Skip();
}

void SlotGridPanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll offset, so everything below can draw in logical coordinates.
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();

    wxFont headerFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    headerFont.SetNumericWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(headerFont);
    dc.SetTextForeground(isDarkTheme() ? *wxWHITE : *wxBLACK);

    if (searchMode()) {
        dc.DrawText(searchResultsHeader(searchResults_.size()), FromDIP(kHeaderTextPos),
                    FromDIP(kHeaderTextPos));
        for (const SearchResultCell& cell : searchResults_) {
            DrawSlotCell(dc, cell.slot, searchCellRect(cell), cell.slot == hoverSlot_,
                         selection_.count(cell.slot) != 0, true);
        }
        return;
    }
    // Each value is the first header band, two row pitches and the text offset: for small cells 30
    // + 2 * 26 + 10 = 92. A change to the pitches or the band height must be carried over here.
    static constexpr int secondHeaderY[] = {92, 108, 132};
    dc.DrawText("Classic Slots (A-Z)", FromDIP(kHeaderTextPos), FromDIP(kHeaderTextPos));
    dc.DrawText("Halcyra Extended Slots (1A-FE)", FromDIP(kHeaderTextPos),
                FromDIP(secondHeaderY[cellSizeIndex()]));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        DrawSlotCell(dc, slot, GetCellRect(slot), slot == hoverSlot_, selection_.count(slot) != 0, false);
    }
}

// Paints one cell at the given rectangle, which lets the normal grid and the moving search results
// share the code. Without a frame, or with an empty slot, it paints an available cell labelled
// with its code.
void SlotGridPanel::DrawSlotCell(wxDC& dc, int slot, const wxRect& rect, bool hovered, bool selected,
                                 bool searchMode) {
    const bool dark = isDarkTheme();
    const wxColour contrast = dark ? *wxWHITE : *wxBLACK;
    const SlotGrid::Cell* cell = nullptr;
    if (frame_ != nullptr && slot >= 0 && slot < kSlotCount) {
        // Points into the frame's grid, so it is used only during this call.
        cell = &frame_->slotGrid.cell(genus_, static_cast<std::uint8_t>(slot));
    }
    const bool hasBreed = cell != nullptr && cell->has_value();
    const BreedKind kind = hasBreed ? (*cell)->kind : BreedKind::Available;

    wxColour fill;
    const bool dropTarget = slot == dropTargetSlot_;
    // The drop target's colour overrides everything else and is not lightened by hovering; next
    // comes the search colour, then the colour for the kind of breed.
    if (dropTarget) {
        fill = dropTargetSlotColour();
    } else {
        if (searchMode) {
            fill = searchMatchSlotColour();
        } else if (kind == BreedKind::ThirdParty) {
            fill = thirdPartySlotColour();
        } else if (kind == BreedKind::Official) {
            fill = officialSlotColour();
        } else {
            fill = availableSlotColour();
        }
        if (hovered) {
            fill = lightened(fill, dark ? 20 : 30);
        }
    }
    dc.SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));
    wxRect border = rect;
    if (dropTarget || selected || hovered) {
        const int penWidth = (dropTarget || selected) ? FromDIP(3) : FromDIP(2);
        dc.SetPen(wxPen(contrast, penWidth, wxPENSTYLE_SOLID));
        // A thick pen is centred on the outline, so the rectangle shrinks a little to keep the
        // border from spreading over the neighbouring cells.
        border.Deflate(FromDIP(1));
    } else {
        dc.SetPen(wxPen(fill.ChangeLightness(80), 1, wxPENSTYLE_SOLID));
    }
    dc.DrawRoundedRectangle(border, FromDIP(kCornerRadius));

    const std::string name = hasBreed ? (*cell)->displayName() : std::string();
    // A slot without a name falls back to its code even when names are switched on.
    const bool nameMode = AppSettings::instance().showNameInGrid && !name.empty();
    wxString label;
    if (nameMode) {
        label = toGui(name);
    } else {
        label = wxString::FromAscii(slotCode(static_cast<std::uint8_t>(slot), false).c_str()).Upper();
    }

    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int points = font.GetPointSize();
    font.SetNumericWeight(wxFONTWEIGHT_NORMAL);
    // Names get a smaller font than codes, because they are longer. The lower bounds of 7 and 8
    // points keep both readable when the system font is small.
    font.SetPointSize(nameMode ? std::max(points - 2, 7) : std::max(points - 1, 8));
    dc.SetFont(font);
    dc.SetTextForeground(contrast);

    const int innerWidth = rect.width - FromDIP(kLabelInset);
    // The line height decides how many lines fit. At 15 pixels, a large unscaled cell holds (44 -
    // 4) / 15 = 2 lines and a medium one (32 - 4) / 15 = 1.
    const int lineHeight = dc.GetTextExtent("Ay").y;
    // A font that measures nothing still gets one line rather than a division by zero.
    const int lineLimit = lineHeight > 0 ? std::max(1, (rect.height - FromDIP(kLabelInset)) / lineHeight) : 1;
    const auto width = [&dc](const wxString& text) { return dc.GetTextExtent(text).x; };
    const std::vector<wxString> lines = layoutCellLabel(label, nameMode, innerWidth, lineLimit, width);
    if (lines.size() == 1) {
        const wxSize extent = dc.GetTextExtent(lines.front());
        dc.DrawText(lines.front(), rect.x + (rect.width - extent.x) / 2,
                    rect.y + (rect.height - extent.y) / 2);
        return;
    }
    // Centres the block of lines as a whole; each line is then centred by its own width.
    int y = rect.y + (rect.height - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (const wxString& line : lines) {
        dc.DrawText(line, rect.x + (rect.width - width(line)) / 2, y);
        y += lineHeight;
    }
}

// ---- Selection, hover and commands ----

const BreedInfo* SlotGridPanel::breedAt(int slot) const {
    // Makes every slot number acceptable, including -1. The pointer returned refers to the frame's
    // grid and must not be kept once that grid may change.
    if (frame_ == nullptr || slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    const SlotGrid::Cell& cell = frame_->slotGrid.cell(genus_, static_cast<std::uint8_t>(slot));
    return cell.has_value() ? &*cell : nullptr;
}

// Empty and out-of-range slots both count as Available, which callers treat as "nothing installed
// here".
BreedKind SlotGridPanel::kindAt(int slot) const {
    const BreedInfo* breed = breedAt(slot);
    return breed != nullptr ? breed->kind : BreedKind::Available;
}

// The selection may also hold empty and official slots, so its size is not the number of breeds
// that can be moved.
std::size_t SlotGridPanel::selectedThirdPartyCount() const {
    return static_cast<std::size_t>(std::count_if(selection_.begin(), selection_.end(), [this](int slot) {
        return kindAt(slot) == BreedKind::ThirdParty;
    }));
}

// Hands over the address of the whole selection along with the slot, so callers bring selection_
// up to date first.
void SlotGridPanel::ShowDetails(int slot) {
    if (frame_ != nullptr && frame_->detailsPanel != nullptr && slot >= 0 && slot < kSlotCount) {
        frame_->detailsPanel->ShowSlot(genus_, static_cast<std::uint8_t>(slot), &selection_);
    }
}

void SlotGridPanel::ClearHover() {
    SetHover(-1);
}

void SlotGridPanel::SetHover(int slot) {
    // Mouse motion calls this constantly; without the early return each movement would repaint the
    // cell and reset the tooltip.
    if (slot == hoverSlot_) {
        return;
    }
    const int old = hoverSlot_;
    hoverSlot_ = slot;
    RefreshSlotCell(old);
    RefreshSlotCell(slot);
    // The tooltip goes with the hover cell, so that no cell shows another cell's tooltip.
    const wxString tip = TooltipFor(slot);
    if (tip.empty()) {
        UnsetToolTip();
    } else {
        SetToolTip(tip);
    }
}

void SlotGridPanel::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    const int hit = HitTest(event.GetPosition());
    if (hit != -1) {
        // Kept so that only cells whose state really changed are repainted at the end. A click
        // that hits no cell leaves the selection as it is.
        const std::set<int> before = selection_;
        if (event.ControlDown()) {
            if (selection_.erase(hit) != 0) {
                if (primarySlot_ == hit) {
                    // When the primary slot itself is deselected, the highest remaining slot takes
                    // over: with {3, 7, 12} and 7 primary, Ctrl+click on 7 makes 12 primary. With
                    // nothing left it becomes -1.
                    primarySlot_ = selection_.empty() ? -1 : *selection_.rbegin();
                }
            } else {
                selection_.insert(hit);
                primarySlot_ = hit;
            }
        } else if (event.ShiftDown() && primarySlot_ != -1) {
            // Adds the range to the existing selection and leaves primarySlot_ alone, so it stays
            // the anchor: from 5, Shift+click on 9 adds 5 to 9, and a later one on 2 adds 2 to 5.
            for (int slot = std::min(primarySlot_, hit); slot <= std::max(primarySlot_, hit); ++slot) {
                selection_.insert(slot);
            }
        } else {
            selection_ = {hit};
            primarySlot_ = hit;
        }
        std::vector<int> changed;
        // Needs sorted input, which std::set provides. Going from {3, 7} to {7, 12} yields 3 and
        // 12; cell 7 looks the same and is skipped.
        std::set_symmetric_difference(before.begin(), before.end(), selection_.begin(), selection_.end(),
                                      std::back_inserter(changed));
        for (const int slot : changed) {
            RefreshSlotCell(slot);
        }
        // If Ctrl+click has just emptied the selection, the details still show the clicked slot.
        ShowDetails(primarySlot_ != -1 ? primarySlot_ : hit);
    }
    event.Skip();
}

void SlotGridPanel::OnLeftDClick(wxMouseEvent& event) {
    const int hit = HitTest(event.GetPosition());
    if (hit == -1 || frame_ == nullptr) {
        return;
    }
    contextSlot_ = hit;
    // A double click runs the obvious command for the slot: move a third-party breed, install into
    // an empty slot, and nothing for an official breed.
    switch (kindAt(hit)) {
    case BreedKind::ThirdParty:
        frame_->ReslotBreed(genus_, static_cast<std::uint8_t>(hit));
        break;
    case BreedKind::Official:
        break;
    default:
        frame_->InstallFromFile(genus_, hit);
        break;
    }
}

std::unique_ptr<wxMenu> SlotGridPanel::ContextMenuFor(int slot) {
    // The menu handlers run later and their events carry no slot, so they read it from here.
    contextSlot_ = slot;
    const BreedKind kind = kindAt(slot);
    const std::size_t count = selectedThirdPartyCount();
    auto menu = std::make_unique<wxMenu>();
    // The group command appears only if the clicked slot is part of the selection and at least two
    // third-party breeds are selected. With empty slot 4 and third-party slots 5 and 9 selected, a
    // click on 4 offers just "Reslot 2 Selected Breeds...", while 5 also gets the commands for
    // that one breed.
    if (selection_.count(slot) != 0 && count >= 2) {
        menu->Append(ID_RESLOT_SELECTED, wxString::Format("Reslot %zu Selected Breeds...", count));
        menu->AppendSeparator();
        if (kind == BreedKind::ThirdParty) {
            menu->Append(ID_RESLOT, "Reslot This Breed...");
            menu->Append(ID_DELETE, "Delete This Breed...");
        }
    } else if (kind == BreedKind::ThirdParty) {
        menu->Append(ID_RESLOT, "Reslot...");
        menu->Append(ID_DELETE, "Delete...");
        menu->AppendSeparator();
        menu->Append(ID_INSTALL_FILE, "Install File into This Slot...");
        menu->Append(ID_INSTALL_FOLDER, "Install Folder into This Slot...");
    } else if (kind == BreedKind::Official) {
        menu->Append(wxID_ANY, "Official Breed (Protected)")->Enable(false);
    } else {
        menu->Append(ID_INSTALL_FILE, "Install from File...");
        menu->Append(ID_INSTALL_FOLDER, "Install from Folder...");
    }
    return menu;
}

void SlotGridPanel::OnRightDown(wxMouseEvent& event) {
    const int hit = HitTest(event.GetPosition());
    if (hit == -1) {
        return;
    }
    // PopupMenu does not take ownership and returns only after the menu has closed, so the local
    // pointer keeps it alive long enough.
    const std::unique_ptr<wxMenu> menu = ContextMenuFor(hit);
    PopupMenu(menu.get(), event.GetPosition());
}

wxString SlotGridPanel::TooltipFor(int slot) const {
    const BreedInfo* breed = breedAt(slot);
    if (breed == nullptr) {
        return {};
    }
    const std::string name = breed->displayName();
    if (name.empty() || breed->kind == BreedKind::Available) {
        return {};
    }
    // The tooltip shows whichever of name and code the cell does not.
    return AppSettings::instance().showNameInGrid ? toGui(slotCodeLabel(static_cast<std::uint8_t>(slot)))
                                                  : toGui(name);
}

void SlotGridPanel::OnMotion(wxMouseEvent& event) {
    SetHover(HitTest(event.GetPosition()));
    event.Skip();
}

void SlotGridPanel::OnLeaveWindow(wxMouseEvent& event) {
    ClearHover();
    event.Skip();
}

void SlotGridPanel::OnFocusLost(wxFocusEvent& event) {
    ClearHover();
    event.Skip();
}

void SlotGridPanel::OnEnterWindow(wxMouseEvent& event) {
    const int hit = HitTest(event.GetPosition());
    // Entering over a gap changes nothing here; the next motion event deals with that.
    if (hit != -1) {
        SetHover(hit);
    }
    event.Skip();
}

void SlotGridPanel::OnScroll(wxScrollWinEvent& event) {
    // Done before the scroll takes effect, while the old hover cell can still be repainted at its
    // present position.
    ClearHover();
    event.Skip();
    // After the scroll, the cell that has come under a resting pointer is the hover cell.
    CallAfter([this] {
        // wxGetMousePosition gives screen coordinates. A pointer outside the panel leaves the
        // hover cleared.
        const wxPoint point = ScreenToClient(wxGetMousePosition());
        if (!GetClientRect().Contains(point)) {
            return;
        }
        const int hit = HitTest(point);
        if (hit != -1) {
            SetHover(hit);
        }
    });
}

void SlotGridPanel::ScrollIntoView(const wxRect& cell) {
    int unitX = 0;
    int unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    // Without a scroll unit the divisions below would be by zero.
    if (unitY <= 0) {
        return;
    }
    int startX = 0;
    int startY = 0;
    GetViewStart(&startX, &startY);
    const int top = startY * unitY;
    const int height = GetClientSize().y;
    int row = -1;
    if (cell.y < top) {
        // Rounds down, so the top edge is in view: a cell at 112 with a unit of 10 scrolls to row
        // 11, pixel 110.
        row = cell.y / unitY;
    } else {
        const int bottom = cell.y + cell.height - 1;
        if (bottom > top + height) {
            // Rounds up, so the bottom edge is in view: with bottom 135, a view height of 100 and
            // a unit of 10, (135 - 100) / 10 + 1 = 4 puts the view at 40 to 140.
            row = (bottom - height) / unitY + 1;
        }
    }
    if (row != -1) {
        // -1 leaves the horizontal position unchanged.
        Scroll(-1, row);
        Refresh();
    }
}

// Moves a single selection with the arrow keys, following the normal grid's slot numbering. The
// literals assume 14 columns, classic slots 0 to 25 and extended slots 26 to 254; they must follow
// any change to that layout. Other keys are passed on.
void SlotGridPanel::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key != WXK_LEFT && key != WXK_UP && key != WXK_RIGHT && key != WXK_DOWN) {
        event.Skip();
        return;
    }
    const int from = primarySlot_;
    // With no primary slot, moves count from 0: Left and Up select slot 0, Right slot 1 and Down
    // slot 14.
    const int base = std::max(from, 0);
    int target = 0;
    if (from <= 25) {
        switch (key) {
        case WXK_LEFT:
            target = base % kColumns == 0 ? base : base - 1;
            break;
        case WXK_RIGHT:
            target = from == 25 ? base : base + 1;
            break;
        case WXK_UP:
            target = from < 14 ? base : base - 14;
            break;
        default:
            // The second classic row has only 12 cells, so from slot 3 Down goes to 17, but from
            // 12 or 13 it stops at 25. From the second row it crosses into the extended section in
            // the same column: 20 is in column 6 and leads to 32.
            target = from > 13 ? 26 + base % kColumns : (base <= 10 ? base + 14 : 25);
            break;
        }
    } else {
        const int column = (from - 26) % kColumns;
        switch (key) {
        case WXK_LEFT:
            target = column == 0 ? from : from - 1;
            break;
        case WXK_RIGHT:
            target = from == 254 ? from : from + 1;
            break;
        case WXK_UP:
            // The first extended row leads back to the second classic row, where columns 12 and 13
            // have no cell and end at 25. Slot 30, column 4, goes to 18.
            target = from < 40 ? 14 + std::min(column, 11) : from - 14;
            break;
        default:
            // A step past the end stops at the last slot: 245 + 14 would be 259, so the target is
            // 254.
            target = std::min(from + 14, 254);
            break;
        }
    }
    // At an edge the target equals the starting slot, and a larger selection is then left as it
    // is.
    if (target == from || target < 0 || target >= kSlotCount) {
        return;
    }
    ClearHover();
    // The old cells must be marked for repainting before the set is replaced, since afterwards
    // their numbers are gone.
    for (const int slot : selection_) {
        RefreshSlotCell(slot);
    }
    selection_ = {target};
    primarySlot_ = target;
    RefreshSlotCell(target);
    ScrollIntoView(GetCellRect(target));
    ShowDetails(target);
}

void SlotGridPanel::OnReslot(wxCommandEvent&) {
    if (contextSlot_ != -1 && frame_ != nullptr) {
        frame_->ReslotBreed(genus_, static_cast<std::uint8_t>(contextSlot_));
    }
}

void SlotGridPanel::OnReslotSelected(wxCommandEvent&) {
    if (frame_ == nullptr) {
        return;
    }
    // Filters the selection again, so empty and official slots are left out. The set's order makes
    // the list ascending.
    std::vector<std::uint8_t> slots;
    for (const int slot : selection_) {
        if (kindAt(slot) == BreedKind::ThirdParty) {
            slots.push_back(static_cast<std::uint8_t>(slot));
        }
    }
    frame_->ReslotBreeds(genus_, slots);
}

void SlotGridPanel::OnDelete(wxCommandEvent&) {
    if (contextSlot_ != -1 && frame_ != nullptr) {
        frame_->DoDelete(genus_, static_cast<std::uint8_t>(contextSlot_));
    }
}

void SlotGridPanel::OnInstallFromFile(wxCommandEvent&) {
    if (frame_ != nullptr) {
        frame_->InstallFromFile(genus_, contextSlot_);
    }
}

void SlotGridPanel::OnInstallFromFolder(wxCommandEvent&) {
    if (frame_ != nullptr) {
        frame_->InstallFromFolder(genus_, contextSlot_);
    }
}

// ---- Search ----

wxString searchResultsHeader(std::size_t count) {
    return wxString::Format("Search Results (%zu match%s):", count, count == 1 ? "" : "es");
}

// Uses the steady clock because it never runs backwards, so a change of the system time cannot
// disturb an animation.
std::int64_t SlotGridPanel::steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts, changes or ends the search. The stored filter is already case-folded, so retyping the
// same text in another case does not restart the animation.
void SlotGridPanel::SetFilter(const std::string& text) {
    // Names are UTF-8: the comparison ignores case beyond ASCII too.
    const wxString lowered = foldCase(toGui(text));
    const std::string filter = fromGui(lowered);
    if (filter.empty()) {
        if (!filter_.empty()) {
            filter_.clear();
            // Leaving the search drops the results at once, without an animation back to the grid.
            animationTimer_.Stop();
            animating_ = false;
            searchResults_.clear();
            Refresh();
        }
        return;
    }
    if (filter == filter_) {
        return;
    }
    filter_ = filter;
    // Built beside the old list, because the positions in searchResults_ are still needed as
    // starting points for cells that match again.
    std::vector<SearchResultCell> results;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const BreedInfo* breed = breedAt(slot);
        if (breed == nullptr) {
            continue;
        }
        const std::string name = breed->displayName();
        if (name.empty() || foldCase(toGui(name)).Find(lowered) == wxNOT_FOUND) {
            continue;
        }
        SearchResultCell cell;
        cell.slot = slot;
        // The number of matches found so far is this one's index in the result layout.
        const wxPoint target = SearchCellPosition(static_cast<int>(results.size()));
        cell.targetX = static_cast<float>(target.x);
        cell.targetY = static_cast<float>(target.y);
        const auto previous = std::find_if(searchResults_.begin(), searchResults_.end(),
                                           [slot](const SearchResultCell& old) { return old.slot == slot; });
        if (previous != searchResults_.end()) {
            // A cell still on its way continues from where it is now, so typing quickly causes no
            // jumps; a new match sets out from its place in the normal grid.
            cell.startX = previous->currentX;
            cell.startY = previous->currentY;
        } else {
            const wxRect home = GetCellRect(slot);
            cell.startX = static_cast<float>(home.x);
            cell.startY = static_cast<float>(home.y);
        }
        cell.currentX = cell.startX;
        cell.currentY = cell.startY;
        results.push_back(cell);
    }
    searchResults_ = std::move(results);
    animationStart_ = steadyNowNs();
    animating_ = true;
    // A running timer is kept; the new start time alone restarts the movement.
    if (!animationTimer_.IsRunning()) {
        animationTimer_.Start(kAnimationTickMs);
    }
    Refresh();
}

void SlotGridPanel::StepAnimation(std::int64_t nowNs) {
    // A filter without matches ends here on the first tick, so the timer does not keep running for
    // nothing.
    if (!animating_ || searchResults_.empty()) {
        animationTimer_.Stop();
        animating_ = false;
        return;
    }
    // Elapsed milliseconds as a fraction of kAnimationMs. Positions come from the start point and
    // this fraction, so late or lost ticks do not add up to an error.
    float t = static_cast<float>(static_cast<double>(nowNs - animationStart_) / 1'000'000.0 / kAnimationMs);
    if (t >= 1.0f) {
        // Sets the exact targets, so no rounding remains from the interpolation.
        for (SearchResultCell& cell : searchResults_) {
            cell.currentX = cell.targetX;
            cell.currentY = cell.targetY;
        }
        animationTimer_.Stop();
        animating_ = false;
    } else {
        // Guards against a time before the start, which would send cells away from their targets.
        t = std::max(t, 0.0f);
        // Smoothstep curve, slow at both ends: t = 0.25 gives 0.15625, so a cell going from 100 to
        // 200 is then at about 115.6; t = 0.5 is exactly halfway.
        const float eased = t * t * (3.0f - 2.0f * t);
        for (SearchResultCell& cell : searchResults_) {
            cell.currentX = cell.startX + eased * (cell.targetX - cell.startX);
            cell.currentY = cell.startY + eased * (cell.targetY - cell.startY);
        }
    }
    Refresh();
}

void SlotGridPanel::OnAnimationTimer(wxTimerEvent&) {
    StepAnimation(steadyNowNs());
}

// ---- Drop target ----

void SlotGridPanel::UpdateDropHighlight(const wxPoint& point) {
    const int hit = HitTest(point);
    // Drag events repeat while the pointer rests, so only a change of cell causes repainting.
    if (hit != dropTargetSlot_) {
        const int old = dropTargetSlot_;
        dropTargetSlot_ = hit;
        RefreshSlotCell(old);
        RefreshSlotCell(hit);
    }
}

void SlotGridPanel::ClearDropHighlight() {
    if (dropTargetSlot_ != -1) {
        const int old = dropTargetSlot_;
        dropTargetSlot_ = -1;
        RefreshSlotCell(old);
    }
}

bool SlotGridPanel::DropFiles(const wxPoint& point, const wxArrayString& names) {
    // Finds the slot again from the drop point itself. The number must be copied before the
    // highlight is cleared, because clearing resets it to -1; a drop between cells passes that -1
    // on to InstallPath.
    UpdateDropHighlight(point);
    const int slot = dropTargetSlot_;
    ClearDropHighlight();
    if (names.empty()) {
        return false;
    }
    // Only the first of several dropped names is used.
    const std::filesystem::path path = pathFromGui(names[0]);
    // Any folder is accepted, whatever its name; the extension matters only for files.
    bool accepted = wxDirExists(names[0]);
    if (!accepted) {
        std::string extension = path.extension().string();
        // Lowers ASCII letters only, independent of the locale, so ".ZIP" and ".Agent" match the
        // lists below.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        // A RAR archive goes on too, so that the entry point can say how to install it.
        accepted =
            extension == ".agent" || extension == ".agents" || extension == ".zip" || extension == ".rar";
    }
    // Both the install and the message wait until the drop callback has returned: the system's
    // drag operation must not stay open across a modal dialog.
    if (accepted) {
        // Path and slot are captured by value, since this runs after the function has returned.
        CallAfter([this, path, slot] {
            if (frame_ != nullptr) {
                frame_->InstallPath(path, genus_, slot);
            }
        });
    } else {
        CallAfter([] {
            wxMessageBox("Drop an .agent, .agents, or .zip file, or a folder.", "Unsupported File",
                         wxOK | wxICON_EXCLAMATION);
        });
    }
    return accepted;
}

wxDragResult SlotGridDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) {
    // Highlights the cell as soon as the drag enters, and the suggested result is returned
    // unchanged even where no slot lies under the pointer.
    panel_->UpdateDropHighlight(wxPoint(x, y));
    return suggested;
}

wxDragResult SlotGridDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) {
    panel_->UpdateDropHighlight(wxPoint(x, y));
    return suggested;
}

void SlotGridDropTarget::OnLeave() {
    // No further drag events follow once the pointer has left, so the highlight would otherwise
    // remain.
    panel_->ClearDropHighlight();
}

bool SlotGridDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) {
    return panel_->DropFiles(wxPoint(x, y), names);
}

} // namespace quorbel
