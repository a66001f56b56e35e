// Pictures of the delete and reslot dialogs, kept with the test artefacts; the test runs twice,
// light and dark (see CMakeLists.txt).
#include "OperationFixture.h"
#include "ui/DeleteDialog.h"
#include "ui/ReslotDialog.h"
#include "ui/SettingsDialog.h"
#include "ui/Theme.h"

#include <wx/checklst.h>

namespace quorbel::test {
namespace {

using OperationDialogLook = OperationDialogTest;

TEST_F(OperationDialogLook, ScreenshotsOfTheDeleteAndReslotDialogs) {
    const fs::path sounds = game.installFolder(Game::Ds) / "Sounds";
    fs::create_directories(sounds);
    window.dsDirs.sounds = sounds;
    dir.write("games/Docking Station/Sounds/mover.wav", "moo");
    addLinkedBreed({{"Sounds", "mover.wav", sha1Of("moo"), false, "", "", ""}});
    scan();
    // A breed elsewhere whose head comes from the deleted slot.
    BreedInfo fan;
    fan.kind = BreedKind::ThirdParty;
    fan.name = "Fan";
    fan.genes = {{0, BodyRegion::Head, 40, Genus::Norn}, {0, BodyRegion::Body, 60, Genus::Norn}};
    window.slotGrid.put(Genus::Norn, 60, fan);
    const std::string theme = isDarkTheme() ? "dark" : "light";
    const fs::path artifacts = fs::path(QUORBEL_ARTIFACTS_DIR);

    answers.then([&](wxDialog* dialog) {
        dialog->CallAfter([dialog, &artifacts, &theme] {
            EXPECT_NE(findWindow<wxCheckListBox>(dialog, [](auto*) { return true; }), nullptr);
            EXPECT_TRUE(saveScreenshot(dialog, artifacts / ("delete-dialog-" + theme + ".png")));
            EXPECT_GE(lowestTextContrast(dialog, "delete dialog"), kMinTextContrast);
            dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    EXPECT_EQ(runDeleteCommand(nullptr, window, Genus::Norn, 40), wxID_CANCEL);

    ReslotDialog reslot(nullptr, window, Genus::Norn, 40);
    reslot.Show();
    EXPECT_TRUE(saveScreenshot(&reslot, artifacts / ("reslot-dialog-" + theme + ".png")));
    EXPECT_GE(lowestTextContrast(&reslot, "reslot dialog"), kMinTextContrast);
    reslot.filesPane->Expand();
    reslot.Layout();
    reslot.Fit();
    EXPECT_TRUE(saveScreenshot(&reslot, artifacts / ("reslot-dialog-files-" + theme + ".png")));
}

TEST_F(OperationDialogLook, SettingsDialogNotesAreReadable) {
    SettingsDialog settingsDialog(nullptr);
    EXPECT_GE(lowestTextContrast(&settingsDialog, "settings dialog"), kMinTextContrast);
}

// The note colours as given stay in a light theme; wherever one would read badly (the grey and
// amber notes on a dark dialog, pure red on a light one) it is moved just far enough.
TEST(ReadableTextColour, KeepsAReadableColourAndMendsOthers) {
    const wxColour light(246, 245, 244);
    const wxColour dark(51, 51, 51);
    struct Case {
        wxColour wanted;
        wxColour background;
        bool kept;
    };
    const Case cases[] = {
        {{100, 100, 100}, light, true}, {{150, 90, 0}, light, true},    {{160, 80, 0}, light, true},
        {{96, 96, 96}, light, true},    {{100, 100, 100}, dark, false}, {{150, 90, 0}, dark, false},
        {{255, 0, 0}, dark, false},     {{255, 0, 0}, light, false},    {{0, 0, 0}, dark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.GetAsString(wxC2S_CSS_SYNTAX) + " on " +
                     c.background.GetAsString(wxC2S_CSS_SYNTAX));
        const wxColour got = readableTextColour(c.wanted, c.background);
        EXPECT_GE(contrastRatio(got, c.background), kMinTextContrast);
        EXPECT_EQ(got == c.wanted, c.kept);
    }
    EXPECT_NEAR(contrastRatio({100, 100, 100}, dark), 2.1, 0.05);
    EXPECT_NEAR(contrastRatio(*wxWHITE, *wxBLACK), 21.0, 1e-9);
}

} // namespace
} // namespace quorbel::test
