#pragma once
// One slot grid (Norn) in a frame over a fake main window, with the details panel below it, and
// helpers that put breeds into the grid and send the panel mouse and key events.

#include "FakeMainWindow.h"
#include "UiFixture.h"
#include "ui/DetailsPanel.h"
#include "ui/SlotGridPanel.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <string>

namespace quorbel::test {

class SlotGridTest : public SettingsGuiTest {
protected:
    void SetUp() override {
        SettingsGuiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        frame = new wxFrame(nullptr, wxID_ANY, "grid");
        panel = new SlotGridPanel(frame, &main, Genus::Norn);
        place(700, 400);
    }
    void TearDown() override {
        if (frame != nullptr) {
            frame->Destroy();
            processEvents(std::chrono::milliseconds(10));
        }
        SettingsGuiTest::TearDown();
    }
    // Sizes the panel and lets it take in the new size.
    void place(int width, int height) {
        panel->SetSize(0, 0, width, height);
        wxSizeEvent size(panel->GetSize(), panel->GetId());
        panel->ProcessWindowEvent(size);
    }
    // The details panel below the grid, known to the fake main window.
    DetailsPanel* addDetailsPanel() {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        main.detailsPanel = new DetailsPanel(frame, &main);
        sizer->Add(main.detailsPanel, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetSize(720, 640);
        frame->Layout();
        return main.detailsPanel;
    }
    BreedInfo& putBreed(std::uint8_t slot, BreedKind kind, const std::string& name = "",
                        Genus genus = Genus::Norn) {
        BreedInfo breed;
        breed.genus = genus;
        breed.slot = slot;
        breed.kind = kind;
        breed.name = name;
        main.slotGrid.put(genus, slot, breed);
        return *main.slotGrid.cell(genus, slot);
    }
    // The centre of a slot's cell as drawn now, in client coordinates.
    wxPoint centreOf(int slot) const {
        wxRect r = panel->GetCellRect(slot);
        for (const SearchResultCell& cell : panel->searchResults()) {
            if (cell.slot == slot) {
                r.SetPosition(wxPoint(static_cast<int>(cell.currentX), static_cast<int>(cell.currentY)));
            }
        }
        return panel->CalcScrolledPosition(r.GetPosition()) + wxPoint(r.width / 2, r.height / 2);
    }
    void mouse(wxEventType type, wxPoint at, bool ctrl = false, bool shift = false) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetControlDown(ctrl);
        event.SetShiftDown(shift);
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    }
    void click(int slot, bool ctrl = false, bool shift = false) {
        mouse(wxEVT_LEFT_DOWN, centreOf(slot), ctrl, shift);
    }
    void key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    }
    void command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        panel->ProcessWindowEvent(event);
    }

    FakeMainWindow main;
    wxFrame* frame = nullptr;
    SlotGridPanel* panel = nullptr;
};

} // namespace quorbel::test
