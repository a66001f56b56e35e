/*
 * Builds small game folders on disk, opens the main window over them, and checks what a scan puts
 * into the slot grid, the status bar, the settings file and the dialogs. Later tests paint the
 * window, compare single pixels with the theme's colours, and drive selection and search through
 * events. Each test calls open() itself, so files and settings can still be changed after SetUp
 * and before the first scan.
 */
#include "MainFrameFixture.h"
#include "support/BreedFiles.h"
#include "support/GenomeBuilder.h"
#include "ui/DetailsPanel.h"
#include "ui/SlotGridPanel.h"
#include "ui/Theme.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string_view>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::MainFrameTest;

// A Docking Station folder with two third-party Norn breeds (slots 26 and 40) and one Ettin.
class ScannedGame : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ds = makeGame("DS");
        addBreed(Genus::Norn, 26, "zebra.gen");
        addBreed(Genus::Norn, 40, "striped.gen");
        addBreed(Genus::Ettin, 30, "tall.gen");
        // Set in memory only; WarningsShownWhenTheSettingAsks also saves the settings before it
        // opens the window.
        settings().dsDirectory = ds;
    }
    // The genome and the image and body files are written for the same genus and slot, so that
    // together they describe one breed.
    void addBreed(Genus genus, std::uint8_t slot, const std::string& genome) {
        test::writeGenome(ds / "Genetics", genome, test::GenomeBuilder::forBreed(genus, slot));
        test::BreedSlotFiles files;
        files.genus = static_cast<std::uint8_t>(genus);
        files.slot = slot;
        files.ages = {0};
        test::writeBreedSlot(ds / "Images", ds / "Body Data", files);
    }
    fs::path ds;
};

using Scan = ScannedGame;

TEST_F(Scan, FirstScanFillsTheGridAndSavesTheSettings) {
    open(false);
    // The streamed title is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(answers.shown.empty()) << answers.shown.front().title;
    const auto& cell = frame->slotGrid.cell(Genus::Norn, 40);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->kind, BreedKind::ThirdParty);
    ASSERT_TRUE(frame->slotGrid.cell(Genus::Ettin, 30).has_value());
    EXPECT_FALSE(frame->slotGrid.cell(Genus::Norn, 41).has_value());
    EXPECT_EQ(status(0), "DS: " + ds.string());
    EXPECT_EQ(status(1), "C3: Not found");
    // rfind with position 0 tests for a prefix, leaving room for more text after it.
    EXPECT_EQ(status(2).rfind("Backup: On", 0), 0u);
    // The default backup folder reaches the file with the save after the scan.
    EXPECT_NE(configText().find("Directory=" + (ds / "Backups").string()), std::string::npos) << configText();
}

TEST_F(Scan, RefreshRescansAndAFailedLoadKeepsTheGrid) {
    open(false);
    ASSERT_TRUE(frame->slotGrid.cell(Genus::Norn, 40).has_value());
    fs::remove(ds / "Genetics" / "striped.gen");
    for (const auto& entry : fs::directory_iterator(ds / "Images")) {
        // Slot 40 is 0x28 and appears so in the file names. Slots 26 (1a) and 30 (1e) do not
        // match, so the other breeds keep their files.
        if (entry.path().filename().string().find("28") != std::string::npos) {
            fs::remove(entry.path());
        }
    }
    for (const auto& entry : fs::directory_iterator(ds / "Body Data")) {
        if (entry.path().filename().string().find("28") != std::string::npos) {
            fs::remove(entry.path());
        }
    }
    wxCommandEvent refresh(wxEVT_MENU, MainFrame::ID_REFRESH);
    frame->ProcessWindowEvent(refresh);
    EXPECT_FALSE(frame->slotGrid.cell(Genus::Norn, 40).has_value());
    EXPECT_TRUE(frame->slotGrid.cell(Genus::Norn, 26).has_value());

    // Without this file the game folder can no longer be loaded, and the second refresh must stop
    // before it touches the grid.
    fs::remove(ds / "machine.cfg");
    answers.thenEnd(wxID_OK);
    frame->ProcessWindowEvent(refresh);
    // The count covers the whole test, so it also shows that opening and the first refresh raised
    // no dialog.
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Configuration Error");
    EXPECT_TRUE(frame->slotGrid.cell(Genus::Norn, 26).has_value()) << "no scan after a failed load";
}

TEST_F(Scan, WarningsShownWhenTheSettingAsks) {
    // A file named like a genome that is none gives the scan a warning.
    dir.write("DS/Genetics/broken.gen", "not a genome at all");
    settings().showScanWarnings = true;
    ASSERT_TRUE(settings().save());
    answers.thenEnd(wxID_OK);
    open(false);
    ASSERT_FALSE(frame->scanWarnings.empty());
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Scan Warnings");
    // The number depends on what the scan reports, so the expected text is built from it: 1 gives
    // "1 scan warning", 3 gives "3 scan warnings".
    const std::size_t n = frame->scanWarnings.size();
    EXPECT_EQ(status(2), "Backup: On  |  " + std::to_string(n) +
                             (n == 1 ? " scan warning" : " scan warnings") + " (double-click)");
}

// Runs twice: light and dark (see CMakeLists.txt).
using MainWindowLook = ScannedGame;

TEST_F(MainWindowLook, ScreenshotOverAFixtureInstallation) {
    open(false);
    frame->Show();
    // Gives the window time to lay out and paint before pixels are read.
    test::processEvents(std::chrono::milliseconds(300));
    const char* theme = std::getenv("GTK_THEME");
    // A value such as "Adwaita:dark" counts as dark; an unset variable counts as light. The check
    // below ties the program's own detection to it, so a picture cannot be stored under the wrong
    // theme's name.
    const bool dark = theme != nullptr && std::string_view(theme).ends_with(":dark");
    ASSERT_EQ(isDarkTheme(), dark);
    const fs::path file =
        fs::path(QUORBEL_ARTIFACTS_DIR) / (dark ? "main-window-dark.png" : "main-window-light.png");
    ASSERT_TRUE(test::saveScreenshot(frame, file));

    SlotGridPanel* norns = frame->gridPanels[0];
    const wxImage grid = test::captureWindow(norns);
    // Above the label, which may fill the whole width of the cell.
    const auto inside = [](const wxRect& r) { return r.GetTopLeft() + wxPoint(r.width / 2, 3); };
    // Slot 40 holds a breed and its neighbour 41 is empty, so the two colours must differ at the
    // same relative spot.
    EXPECT_EQ(test::pixelAt(grid, inside(norns->GetCellRect(40))), thirdPartySlotColour());
    EXPECT_EQ(test::pixelAt(grid, inside(norns->GetCellRect(41))), availableSlotColour());
    EXPECT_EQ(test::pixelAt(grid, wxPoint(2, 2)), gridBackgroundColour());
}

// The grid with a selection, a search and the details panel, light and dark (see CMakeLists.txt);
// the pictures are kept with the other artefacts.
TEST_F(MainWindowLook, ScreenshotsOfSelectionSearchAndDetails) {
    // The names are set before open(), and one has a non-ASCII letter and the other is long, to
    // put both kinds of label into the pictures.
    settings().setBreedName(Genus::Norn, 26, "Zebra Nörn");
    settings().setBreedName(Genus::Norn, 40, "Zebra Striped Norn With A Long Name");
    open(false);
    frame->Show();
    test::processEvents(std::chrono::milliseconds(300));
    const bool dark = isDarkTheme();
    const std::string theme = dark ? "dark" : "light";
    const fs::path artifacts = fs::path(QUORBEL_ARTIFACTS_DIR);
    SlotGridPanel* norns = frame->gridPanels[0];
    const auto click = [norns](int slot, bool ctrl) {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        // Mouse events carry window coordinates, while the cell rectangle is in those of the
        // scrolled content, hence the conversion. The offset of 3 moves the point off the cell's
        // corner.
        event.SetPosition(norns->CalcScrolledPosition(norns->GetCellRect(slot).GetTopLeft()) + wxPoint(3, 3));
        event.SetControlDown(ctrl);
        norns->ProcessWindowEvent(event);
    };
    // The plain click starts the selection and the two with Ctrl extend it. Order matters: the
    // details panel describes the slot clicked last, here 41.
    click(40, false);
    click(26, true);
    click(41, true);
    ASSERT_EQ(norns->selection(), (std::set<int>{26, 40, 41}));
    ASSERT_TRUE(test::saveScreenshot(frame, artifacts / ("main-window-selection-" + theme + ".png")));
    ASSERT_TRUE(test::saveScreenshot(frame->detailsPanel, artifacts / ("details-panel-" + theme + ".png")));
    // 41 is 0x29, and three selected slots leave two more besides the one shown.
    EXPECT_EQ(frame->detailsPanel->slotValue->GetLabel(), "29 (41) (+2 more)");
    EXPECT_EQ(frame->detailsPanel->typeValue->GetLabel(), "Available");

    click(40, false);
    EXPECT_EQ(frame->detailsPanel->nameBox->GetValue().utf8_string(), "Zebra Striped Norn With A Long Name");
    EXPECT_TRUE(frame->detailsPanel->reslotButton->IsShown());
    ASSERT_TRUE(
        test::saveScreenshot(frame->detailsPanel, artifacts / ("details-panel-breed-" + theme + ".png")));
    // The selection border is drawn in the contrast colour.
    const wxImage selected = test::captureWindow(norns);
    const wxRect cell = norns->GetCellRect(40);
    // One pixel below the top edge lies in the border; the fill colour checks read three pixels
    // down instead.
    EXPECT_EQ(test::pixelAt(selected, cell.GetTopLeft() + wxPoint(cell.width / 2, 1)),
              dark ? *wxWHITE : *wxBLACK);

    // Both breed names contain "Zebra " in different case, so finding two results shows that the
    // search ignores case.
    frame->searchBox->SetValue("ZEBRA ");
    test::processEvents(std::chrono::milliseconds(450));
    // Cells may still be moving during the animation, which would make the pixel check below
    // depend on timing.
    ASSERT_FALSE(norns->animating());
    ASSERT_EQ(norns->searchResults().size(), 2u);
    ASSERT_TRUE(test::saveScreenshot(frame, artifacts / ("main-window-search-" + theme + ".png")));
    const wxImage search = test::captureWindow(norns);
    // Positions count from 0, so 1 is the second result; the size check above guarantees that it
    // exists.
    const wxPoint second = norns->SearchCellPosition(1);
    EXPECT_EQ(test::pixelAt(search, second + wxPoint(norns->cellWidth() / 2, 3)), searchMatchSlotColour())
        << "the second match stands packed beside the first";
}

} // namespace
} // namespace quorbel
