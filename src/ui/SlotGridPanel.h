#pragma once
// The drawn slot grid of one genus: the 255 slots (0-254) as coloured, labelled cells in two
// sections, the classic slots A-Z (two rows) and the extended slots 1A-FE (17 rows), each under a
// header band, 14 columns wide. Geometry is recomputed from the client width and the settings at
// every paint and hit test, so a change of cell size or label mode shows at the next paint.

#include "game/formats/Types.h"

#include <wx/scrolwin.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

class wxDC;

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

class SlotGridPanel : public wxScrolledWindow {
public:
    static constexpr int kColumns = 14;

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

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    int rowPitch() const;
    wxRect searchCellRect(const SearchResultCell& cell) const;

    MainWindow* frame_;
    Genus genus_;
    // State that selection, hover, search and the drop target keep; drawing reads it.
    int hoverSlot_ = -1;
    std::set<int> selection_;
    int dropTargetSlot_ = -1;
    std::string filter_; // lower-case; not empty in search mode
    std::vector<SearchResultCell> searchResults_;
    bool animating_ = false;
};

} // namespace quorbel
