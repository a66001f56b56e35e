#pragma once
// The drawn slot grid of one genus: the 255 slots (0-254) as coloured, labelled cells in two
// sections, the classic slots A-Z (two rows) and the extended slots 1A-FE (17 rows), each under a
// header band, 14 columns wide. Geometry is recomputed from the client width and the settings at
// every paint and hit test, so a change of cell size or label mode shows at the next paint.

#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"

#include <wx/dnd.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class wxDC;
class wxMenu;

namespace quorbel {

class MainWindow;

// One cell of the search view: its slot and where it is drawn, in logical pixels.
struct SearchResultCell {
    int slot = 0;
    float startX = 0, startY = 0;
    float currentX = 0, currentY = 0;
    float targetX = 0, targetY = 0;
};

// The lines a cell label is drawn as. `width` measures a text in the label font. A label wider
// than `innerWidth` is wrapped at white space when `nameMode` and `lineLimit` >= 2 (the last
// allowed line collects every remaining word), otherwise it stays one line; every line still too
// wide is cut character by character (never inside a character) and ends in "...", keeping at
// least one character.
std::vector<wxString> layoutCellLabel(const wxString& label, bool nameMode, int innerWidth, int lineLimit,
                                      const std::function<int(const wxString&)>& width);

// The header of the search view: "Search Results (N match[es]):".
wxString searchResultsHeader(std::size_t count);

class SlotGridPanel;

// Takes packages dragged onto a grid: highlights the cell under the pointer and hands the first
// dropped folder or package to the main window's install entry point, for that slot (-1 beside
// the cells). The install starts after the drop has returned, never inside the drop callback.
class SlotGridDropTarget : public wxFileDropTarget {
public:
    explicit SlotGridDropTarget(SlotGridPanel* panel) : panel_(panel) {}

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

private:
    SlotGridPanel* panel_;
};

class SlotGridPanel : public wxScrolledWindow {
public:
    static constexpr int kColumns = 14;
    enum : int {
        ID_RESLOT = 6100,
        ID_RESLOT_SELECTED = 6101,
        ID_DELETE = 6102,
        ID_INSTALL_FILE = 6103,
        ID_INSTALL_FOLDER = 6104,
        ID_ANIMATION_TIMER = 9999,
    };
    static constexpr int kAnimationMs = 300;
    static constexpr int kAnimationTickMs = 16;

    SlotGridPanel(wxWindow* parent, MainWindow* frame, Genus genus);

    Genus genus() const { return genus_; }

    // Cell size of the current client width and cell-size setting, in pixels (never negative).
    int cellWidth() const;
    int cellHeight() const;

    // The slot's cell (0-254) in logical (unscrolled) coordinates of the normal layout.
    wxRect GetCellRect(int slot) const;
    // The slot whose cell holds the point (client coordinates), or -1.
    int HitTest(const wxPoint& point) const;
    // The scrollable area: the client width by the height of both sections.
    void UpdateVirtualSize();
    // Invalidates the cell of a slot (0-254) and a 2-pixel margin, without erasing.
    void RefreshSlotCell(int slot);
    // Draws one cell into a context prepared for the scroll offset.
    void DrawSlotCell(wxDC& dc, int slot, const wxRect& rect, bool hovered, bool selected, bool searchMode);
    // Target position of search result `index`: packed from the top in the same 14 columns.
    wxPoint SearchCellPosition(int index) const;

    bool searchMode() const { return !filter_.empty(); }

    // Selection: the selected slots, and the primary one (-1 when none) whose details are shown
    // and from which Shift ranges and arrow keys start; always one of the selected slots.
    const std::set<int>& selection() const { return selection_; }
    int primarySlot() const { return primarySlot_; }
    int hoverSlot() const { return hoverSlot_; }
    // The slot of the last right-click or double-click; the menu commands act on it.
    int contextSlot() const { return contextSlot_; }
    int dropTargetSlot() const { return dropTargetSlot_; }

    // The context menu of a right-click on `slot` (which becomes the context slot).
    std::unique_ptr<wxMenu> ContextMenuFor(int slot);

    // Search: shows only the slots whose breed name contains the text (UTF-8, any case), packed
    // from the top and moved into place over 300 ms. An empty text restores the grid at once.
    void SetFilter(const std::string& text);
    const std::string& filter() const { return filter_; }
    const std::vector<SearchResultCell>& searchResults() const { return searchResults_; }
    bool animating() const { return animating_; }
    std::int64_t animationStart() const { return animationStart_; }
    // One animation frame at `nowNs` on the steady clock (the timer passes the current time).
    void StepAnimation(std::int64_t nowNs);
    static std::int64_t steadyNowNs();

    // Drop highlight: moves it to the cell under the point (client coordinates).
    void UpdateDropHighlight(const wxPoint& point);
    void ClearDropHighlight();
    // What a drop of `names` at `point` does: hands the first one on (after the drop callback
    // has returned) and answers true, or answers false, telling the user when the kind of file
    // is not taken.
    bool DropFiles(const wxPoint& point, const wxArrayString& names);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnFocusLost(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnReslot(wxCommandEvent& event);
    void OnReslotSelected(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnInstallFromFile(wxCommandEvent& event);
    void OnInstallFromFolder(wxCommandEvent& event);
    void OnAnimationTimer(wxTimerEvent& event);

    void ShowDetails(int slot);
    void ClearHover();
    // Makes `slot` (-1: none) the hover cell, with its tooltip.
    void SetHover(int slot);
    void ScrollIntoView(const wxRect& cell);
    BreedKind kindAt(int slot) const;
    const BreedInfo* breedAt(int slot) const;
    std::size_t selectedThirdPartyCount() const;
    wxString TooltipFor(int slot) const;

    int rowPitch() const;
    wxRect searchCellRect(const SearchResultCell& cell) const;

    MainWindow* frame_;
    Genus genus_;
    // State that selection, hover, search and the drop target keep; drawing reads it.
    int hoverSlot_ = -1;
    std::set<int> selection_;
    int primarySlot_ = -1;
    int contextSlot_ = -1;
    int dropTargetSlot_ = -1;
    std::string filter_; // lower-case UTF-8; not empty in search mode
    std::vector<SearchResultCell> searchResults_;
    wxTimer animationTimer_;
    std::int64_t animationStart_ = 0;
    bool animating_ = false;
};

} // namespace quorbel
