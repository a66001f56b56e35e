// Pictures of the delete and reslot dialogs, kept with the test artefacts; the test runs twice,
// light and dark (see CMakeLists.txt).
#include "OperationFixture.h"
#include "ui/DeleteDialog.h"
#include "ui/ReslotDialog.h"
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
            dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    EXPECT_EQ(runDeleteCommand(nullptr, window, Genus::Norn, 40), wxID_CANCEL);

    ReslotDialog reslot(nullptr, window, Genus::Norn, 40);
    reslot.Show();
    EXPECT_TRUE(saveScreenshot(&reslot, artifacts / ("reslot-dialog-" + theme + ".png")));
    reslot.filesPane->Expand();
    reslot.Layout();
    reslot.Fit();
    EXPECT_TRUE(saveScreenshot(&reslot, artifacts / ("reslot-dialog-files-" + theme + ".png")));
}

} // namespace
} // namespace quorbel::test
