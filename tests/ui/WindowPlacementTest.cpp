/*
 * Saves window geometry to config.ini in a temporary folder and restores it into other windows.
 * The fixture resets the settings store around each test but does not load it, so a test has to
 * call loadSettings before saving or restoring can have an effect. Some tests seed the file with
 * ready-made text, others read back what was written.
 */
#include "ui/WindowPlacement.h"
#include "UiFixture.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>

namespace quorbel {
namespace {

using WindowPlacement = test::SettingsGuiTest;

TEST_F(WindowPlacement, FrameComesBackWhereItWasSaved) {
    loadSettings();
    auto* first = new wxFrame(nullptr, wxID_ANY, "first");
    first->SetSize(100, 120, 700, 500);
    saveWindowGeometry("TestFrame", first);
    first->Destroy();
    // Read straight after saving, with no separate flush, so the save itself must reach the disk.
    // The search text is one block, which also fixes the order of the keys.
    const std::string text = configText();
    EXPECT_NE(text.find("[Windows/TestFrame]\nX=100\nY=120\nWidth=700\nHeight=500\nMaximized=0\n"),
              std::string::npos)
        << text;

    // Starts with another size, so the rectangle below can only come from the restore.
    auto* second = new wxFrame(nullptr, wxID_ANY, "second", wxDefaultPosition, wxSize(300, 200));
    EXPECT_TRUE(restoreWindowGeometry("TestFrame", second));
    EXPECT_EQ(second->GetRect(), wxRect(100, 120, 700, 500));
    EXPECT_FALSE(second->IsMaximized());
    second->Destroy();
}

// Restoring is all or nothing: one absent or unset value rejects the group, and the usable ones
// are not applied either.
TEST_F(WindowPlacement, IncompleteOrMissingGroupLeavesTheWindowAlone) {
    const char* groups[] = {
        "[Windows/W]\nX=10\nY=10\nWidth=500\n",             // no height
        "[Windows/W]\nX=10\nY=-1\nWidth=500\nHeight=400\n", // -1 means unset
        "[Other]\nX=1\n",                                   // no group at all
    };
    for (const char* ini : groups) {
        SCOPED_TRACE(ini);
        loadSettings(ini);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "w", wxPoint(30, 40), wxSize(300, 200));
        EXPECT_FALSE(restoreWindowGeometry("W", frame));
        EXPECT_EQ(frame->GetRect(), wxRect(30, 40, 300, 200));
        frame->Destroy();
    }
}

TEST_F(WindowPlacement, NothingBeforeTheSettingsAreLoadedOrWithoutAWindow) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "w", wxPoint(30, 40), wxSize(300, 200));
    // The store is still unloaded here, so this must neither record anything nor create the file.
    saveWindowGeometry("W", frame);
    EXPECT_FALSE(restoreWindowGeometry("W", frame));
    EXPECT_FALSE(std::filesystem::exists(configFile()));
    frame->Destroy();
    loadSettings();
    saveWindowGeometry("W", nullptr);
    EXPECT_FALSE(restoreWindowGeometry("W", nullptr));
    // configText gives an empty string when there is no file, so this holds whether or not loading
    // created one.
    EXPECT_EQ(configText().find("Windows"), std::string::npos);
}

TEST_F(WindowPlacement, DialogKeepsNoMaximizedKey) {
    loadSettings("[Windows/D]\nX=20\nY=30\nWidth=400\nHeight=300\nMaximized=1\n");
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "d");
    EXPECT_TRUE(restoreWindowGeometry("D", dialog));
    EXPECT_EQ(dialog->GetRect(), wxRect(20, 30, 400, 300));
    // Saved under a second name because group D already has a Maximized key in the file.
    saveWindowGeometry("E", dialog);
    EXPECT_NE(configText().find("[Windows/E]\nX=20\nY=30\nWidth=400\nHeight=300\n"), std::string::npos);
    // The check above proves the block exists, so this one can only pass because no Maximized key
    // follows Height.
    EXPECT_EQ(configText().find("[Windows/E]\nX=20\nY=30\nWidth=400\nHeight=300\nMaximized"),
              std::string::npos);
    dialog->Destroy();
}

// Only -1 stands for unset; -5000 is a real coordinate. Restoring therefore succeeds, keeps the
// 400 x 300 size and moves the frame.
TEST_F(WindowPlacement, PlacementSavedOnALostDisplayIsBroughtBack) {
    loadSettings("[Windows/W]\nX=-5000\nY=-5000\nWidth=400\nHeight=300\n");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "w");
    EXPECT_TRUE(restoreWindowGeometry("W", frame));
    const wxRect area = wxDisplay(0u).GetClientArea();
    // Stricter than a reachable title strip: the whole frame must lie inside the client area.
    EXPECT_TRUE(area.Contains(frame->GetRect())) << frame->GetPosition().x << "," << frame->GetPosition().y;
    EXPECT_EQ(frame->GetSize(), wxSize(400, 300));
    frame->Destroy();
}

} // namespace
} // namespace quorbel
