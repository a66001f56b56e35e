// An install started from the main window: the window opens the install dialog, the dialog
// installs into the configured game and the window shows the new breed.

#include "MainFrameFixture.h"

#include "game/formats/PrayTags.h"
#include "records/InstallRecord.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "ui/InstallDialog.h"

namespace quorbel {
namespace {

namespace fs = std::filesystem;

using InstallThroughWindow = test::MainFrameTest;

// Uses the real install dialog, so a fault anywhere between window, dialog, installer and record
// shows up here.
TEST_F(InstallThroughWindow, AnAgentFileInstalledFromTheWindowWritesItsFilesRecordAndGridCell) {
    const fs::path ds = makeGame("DS");
    settings().dsDirectory = ds;
    settings().backupDirectory = dir / "Backups";
    open(false);
    ASSERT_TRUE(frame->dsDirs.complete());

    // The agent is built for slot 10, whose sprite letter is k (a is 0). Installing into slot 20
    // has to rename the sprite to letter u, so a04k.c16 ends up as a04u.c16.
    test::PrayBuilder agent;
    agent.plain("EGGS", "Bengal egg", test::TagBuilder().string("Genetics File", "bengal").bytes());
    agent.plain("FILE", "bengal.gen", test::GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
    agent.plain("FILE", "a04k.c16", "head");
    const fs::path package = dir.write("downloads/bengal.agents", agent.bytes());

    std::string shownType;
    // Any other dialog is cancelled and leaves shownType empty, which fails the check below.
    answers.then([&shownType](wxDialog* dialog) {
        auto* install = dynamic_cast<InstallDialog*>(dialog);
        if (install == nullptr) {
            return wxID_CANCEL;
        }
        shownType = install->isAgentFile ? "agent" : "package";
        // The press is posted, so it runs after this answer has returned and the dialog is
        // handling events.
        install->CallAfter([install] {
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            install->OnOK(press);
            // If OnOK leaves the dialog open, it is ended here so that the test fails instead of
            // hanging.
            if (install->IsModal()) {
                install->EndModal(wxID_CANCEL);
            }
        });
        return wxID_NONE;
    });
    answers.then(
        [](wxDialog* report) { return report->GetTitle() == "Install Complete" ? wxID_OK : wxID_CANCEL; });
    frame->InstallPath(package, Genus::Norn, 20);

    EXPECT_EQ(shownType, "agent");
    // Nothing left over means that both the install dialog and the report appeared.
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_EQ(test::readText(ds / "Images" / "a04u.c16"), "head");
    EXPECT_TRUE(fs::exists(ds / "My Agents" / "bengal.agents"));
    EXPECT_FALSE(readInstallRecord(dir / "Backups", Genus::Norn, 20).files.empty());
    const SlotGrid::Cell& cell = frame->slotGrid.cell(Genus::Norn, 20);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->kind, BreedKind::ThirdParty);
}

} // namespace
} // namespace quorbel
