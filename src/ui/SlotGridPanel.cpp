#include "ui/SlotGridPanel.h"

#include "game/formats/SlotCode.h"
#include "settings/AppSettings.h"
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace quorbel {

namespace {

constexpr int kMargin = 10;       // left and right, each
constexpr int kGap = 2;           // between cells, both directions
constexpr int kHeaderBand = 30;   // height of each section's header band
constexpr int kHeaderTextPos = 10;
constexpr int kBottomMargin = 10;
constexpr int kCornerRadius = 3;
constexpr int kLabelInset = 4;
constexpr int kClassicSlots = 26;
constexpr int kExtendedRows = 17;

// 0 small, 1 medium, 2 large; anything else lays out like medium.
int cellSizeIndex() {
    const int size = AppSettings::instance().gridCellSize;
    return size >= 0 && size <= 2 ? size : 1;
}

wxColour lightened(const wxColour& colour, int amount) {
    auto up = [amount](unsigned char channel) { return static_cast<unsigned char>(std::min(255, channel + amount)); };
    return wxColour(up(colour.Red()), up(colour.Green()), up(colour.Blue()), 255);
}

} // namespace

std::vector<wxString> layoutCellLabel(const wxString& label, bool nameMode, int innerWidth, int lineLimit,
                                      const std::function<int(const wxString&)>& width) {
    const auto shorten = [&](wxString text) {
        while (text.length() > 1 && width(text + "...") > innerWidth) {
            text.RemoveLast();
        }
        return text + "...";
    };
    if (width(label) <= innerWidth) {
        return {label};
    }
    if (!nameMode || lineLimit < 2) {
        return {shorten(label)};
    }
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
    for (std::size_t i = 0; i < words.size(); ++i) {
        const wxString candidate = current.empty() ? words[i] : current + " " + words[i];
        if (width(candidate) <= innerWidth) {
            current = candidate;
            continue;
        }
        if (!current.empty()) {
            lines.push_back(current);
        }
        current = words[i];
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
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxVSCROLL | wxWANTS_CHARS, "panel"),
      frame_(frame), genus_(genus) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(gridBackgroundColour());
    SetScrollRate(0, FromDIP(10));
    UpdateVirtualSize();
    Bind(wxEVT_PAINT, &SlotGridPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &SlotGridPanel::OnSize, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &SlotGridPanel::OnSysColourChanged, this);
}

int SlotGridPanel::cellWidth() const {
    const int available = GetClientSize().x - FromDIP(2 * kMargin) - (kColumns - 1) * FromDIP(kGap);
    return std::max(0, available / kColumns);
}

int SlotGridPanel::cellHeight() const {
    static constexpr int heights[] = {24, 32, 44};
    return FromDIP(heights[cellSizeIndex()]);
}

int SlotGridPanel::rowPitch() const {
    static constexpr int pitches[] = {26, 34, 46};
    return FromDIP(pitches[cellSizeIndex()]);
}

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
        y = FromDIP(kHeaderBand) + FromDIP(kHeaderBand) + (k / kColumns + 2) * (height + FromDIP(kGap));
    }
    const int x = FromDIP(kMargin) + column * (width + FromDIP(kGap));
    return wxRect(x, y, width, height);
}

wxPoint SlotGridPanel::SearchCellPosition(int index) const {
    const int x = FromDIP(kMargin) + (index % kColumns) * (cellWidth() + FromDIP(kGap));
    const int y = FromDIP(kHeaderBand) + (index / kColumns) * (cellHeight() + FromDIP(kGap));
    return wxPoint(x, y);
}

wxRect SlotGridPanel::searchCellRect(const SearchResultCell& cell) const {
    return wxRect(static_cast<int>(cell.currentX), static_cast<int>(cell.currentY), cellWidth(), cellHeight());
}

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

void SlotGridPanel::UpdateVirtualSize() {
    const int pitch = rowPitch();
    const int height = FromDIP(kHeaderBand) + 2 * pitch + FromDIP(kHeaderBand) + kExtendedRows * pitch +
                       FromDIP(kBottomMargin);
    SetVirtualSize(GetClientSize().x, height);
}

void SlotGridPanel::RefreshSlotCell(int slot) {
    if (slot < 0 || slot >= kSlotCount) {
        return;
    }
    wxRect rect;
    if (searchMode()) {
        const auto found = std::find_if(searchResults_.begin(), searchResults_.end(),
                                        [slot](const SearchResultCell& cell) { return cell.slot == slot; });
        if (found == searchResults_.end()) {
            return;
        }
        rect = searchCellRect(*found);
    } else {
        rect = GetCellRect(slot);
    }
    rect.SetPosition(CalcScrolledPosition(rect.GetPosition()));
    RefreshRect(wxRect(rect.x - 2, rect.y - 2, rect.width + 4, rect.height + 4), false);
}

void SlotGridPanel::OnSize(wxSizeEvent& event) {
    UpdateVirtualSize();
    if (searchMode() && !searchResults_.empty()) {
        for (std::size_t i = 0; i < searchResults_.size(); ++i) {
            const wxPoint target = SearchCellPosition(static_cast<int>(i));
            SearchResultCell& cell = searchResults_[i];
            cell.targetX = static_cast<float>(target.x);
            cell.targetY = static_cast<float>(target.y);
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
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();

    wxFont headerFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    headerFont.SetNumericWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(headerFont);
    dc.SetTextForeground(isDarkTheme() ? *wxWHITE : *wxBLACK);

    if (searchMode()) {
        const std::size_t count = searchResults_.size();
        dc.DrawText(wxString::Format("Search Results (%zu match%s):", count, count == 1 ? "" : "es"),
                    FromDIP(kHeaderTextPos), FromDIP(kHeaderTextPos));
        for (const SearchResultCell& cell : searchResults_) {
            DrawSlotCell(dc, cell.slot, searchCellRect(cell), cell.slot == hoverSlot_,
                         selection_.count(cell.slot) != 0, true);
        }
        return;
    }
    static constexpr int secondHeaderY[] = {92, 108, 132};
    dc.DrawText("Classic Slots (A-Z)", FromDIP(kHeaderTextPos), FromDIP(kHeaderTextPos));
    dc.DrawText("Halcyra Extended Slots (1A-FE)", FromDIP(kHeaderTextPos), FromDIP(secondHeaderY[cellSizeIndex()]));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        DrawSlotCell(dc, slot, GetCellRect(slot), slot == hoverSlot_, selection_.count(slot) != 0, false);
    }
}

void SlotGridPanel::DrawSlotCell(wxDC& dc, int slot, const wxRect& rect, bool hovered, bool selected,
                                 bool searchMode) {
    const bool dark = isDarkTheme();
    const wxColour contrast = dark ? *wxWHITE : *wxBLACK;
    const SlotGrid::Cell* cell = nullptr;
    if (frame_ != nullptr && slot >= 0 && slot < kSlotCount) {
        cell = &frame_->slotGrid.cell(genus_, static_cast<std::uint8_t>(slot));
    }
    const bool hasBreed = cell != nullptr && cell->has_value();
    const BreedKind kind = hasBreed ? (*cell)->kind : BreedKind::Available;

    wxColour fill;
    const bool dropTarget = slot == dropTargetSlot_;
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
        border.Deflate(FromDIP(1));
    } else {
        dc.SetPen(wxPen(fill.ChangeLightness(80), 1, wxPENSTYLE_SOLID));
    }
    dc.DrawRoundedRectangle(border, FromDIP(kCornerRadius));

    const std::string name = hasBreed ? (*cell)->displayName() : std::string();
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
    font.SetPointSize(nameMode ? std::max(points - 2, 7) : std::max(points - 1, 8));
    dc.SetFont(font);
    dc.SetTextForeground(contrast);

    const int innerWidth = rect.width - FromDIP(kLabelInset);
    const int lineHeight = dc.GetTextExtent("Ay").y;
    // A font that measures nothing still gets one line rather than a division by zero.
    const int lineLimit = lineHeight > 0 ? std::max(1, (rect.height - FromDIP(kLabelInset)) / lineHeight) : 1;
    const auto width = [&dc](const wxString& text) { return dc.GetTextExtent(text).x; };
    const std::vector<wxString> lines = layoutCellLabel(label, nameMode, innerWidth, lineLimit, width);
    if (lines.size() == 1) {
        const wxSize extent = dc.GetTextExtent(lines.front());
        dc.DrawText(lines.front(), rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2);
        return;
    }
    int y = rect.y + (rect.height - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (const wxString& line : lines) {
        dc.DrawText(line, rect.x + (rect.width - width(line)) / 2, y);
        y += lineHeight;
    }
}

} // namespace quorbel
