// The main window's delete and reslot commands open the real dialogs and carry the operation out.
#include "MainFrameFixture.h"
#include "support/BreedFiles.h"
#include "support/GenomeBuilder.h"
#include "ui/DetailsPanel.h"
#include "ui/ReslotDialog.h"

#include <wx/stattext.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;

// Every test starts with the main window open over a game that holds one Norn breed in slot 40,
// with backups on and the temporary folder redirected below dir. Answers to dialogs are queued
// before a command is called, because its dialogs have already come and gone when the call
// returns.
class OperationCommands : public test::MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        // A skip raised in the base SetUp ends just that function, so without this check the setup
        // would carry on and open a window.
        if (IsSkipped()) {
            return;
        }
        ds = makeGame("DS");
        test::writeGenome(ds / "Genetics", "zebra.gen", test::GenomeBuilder::forBreed(Genus::Norn, 40));
        test::BreedSlotFiles files;
        files.slot = 40;
        files.letters = "ab";
        files.ages = {0};
        test::writeBreedSlot(ds / "Images", ds / "Body Data", files);
        settings().dsDirectory = ds;
        settings().backupDirectory = dir / "Backups";
        settings().backupEnabled = true;
        fs::create_directories(dir / "tmp");
        open(false);
        // A fatal failure here keeps the test body from running, which lets the tests dereference
        // this cell unchecked.
        ASSERT_TRUE(frame->slotGrid.cell(Genus::Norn, 40).has_value());
    }

    fs::path ds;
    // TMPDIR is set while the fixture is constructed, but the folder it names is created in SetUp,
    // ahead of open().
    test::ScopedEnv temp{"TMPDIR", (dir / "tmp").string()};
};

TEST_F(OperationCommands, DeleteConfirmsDeletesAndShowsTheSlotAgain) {
    answers.thenEnd(wxID_OK);
    answers.thenEnd(wxID_OK);
    frame->DoDelete(Genus::Norn, 40);
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[0].title, "Confirm Delete");
    EXPECT_EQ(answers.shown[1].title, "Deleted");
    EXPECT_FALSE(fs::exists(ds / "Genetics" / "zebra.gen"));
    // The last two digits are the slot in hexadecimal: 40 is 0x28.
    EXPECT_FALSE(fs::exists(ds / "Images" / "a0028.c16"));
    EXPECT_FALSE(frame->slotGrid.cell(Genus::Norn, 40).has_value());
    EXPECT_EQ(frame->detailsPanel->typeValue->GetLabel(), "Available");
}

// Opened on a linked slot, the delete concerns the breed's own slot, and that is the slot the
// details panel shows afterwards (the linked cell given may hold something else by then).
TEST_F(OperationCommands, DeleteFromALinkedSlotShowsTheBreedsOwnSlotAfterwards) {
    BreedInfo linked = *frame->slotGrid.cell(Genus::Norn, 40);
    linked.primary = false;
    // The link leads back to slot 40, so the cell at 41 is a non-primary copy of the breed.
    linked.links = {SlotLink{Genus::Norn, 40, true, false}};
    frame->slotGrid.cell(Genus::Norn, 41) = linked;
    frame->slotGrid.cell(Genus::Norn, 40)->primary = true;
    answers.thenEnd(wxID_OK);
    answers.thenEnd(wxID_OK);
    frame->DoDelete(Genus::Norn, 41);
    ASSERT_GE(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Confirm Delete");
    ASSERT_TRUE(frame->detailsPanel->hasSlot());
    EXPECT_EQ(frame->detailsPanel->shownGenus(), Genus::Norn);
    EXPECT_EQ(frame->detailsPanel->shownSlot(), 40);
}

TEST_F(OperationCommands, ReslotMovesTheBreedThroughItsDialog) {
    int target = -1;
    answers.then([&target](wxDialog* dialog) {
        auto* reslot = dynamic_cast<ReslotDialog*>(dialog);
        // The lambda returns a value, so a fatal ASSERT cannot be used in it; the failure is
        // recorded and the dialog cancelled instead.
        EXPECT_NE(reslot, nullptr);
        if (reslot == nullptr) {
            return wxID_CANCEL;
        }
        target = reslot->BuildMappings().front().toSlot;
        // Execute is queued, so it runs after this handler has returned. The target is read first,
        // while the mapping still describes the coming move.
        dialog->CallAfter([reslot] { reslot->Execute(); });
        return wxID_NONE;
    });
    answers.thenEnd(wxID_OK); // the report
    frame->ReslotBreed(Genus::Norn, 40);
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].title, "Reslot Complete");
    // Guards the casts below: an unset target of -1 would turn into slot 255.
    ASSERT_GE(target, 0);
    EXPECT_FALSE(fs::exists(ds / "Images" / "a0028.c16"));
    EXPECT_TRUE(
        fs::exists(ds / "Images" / ("a00" + test::slotCodeText(static_cast<std::uint8_t>(target)) + ".c16")));
    EXPECT_TRUE(frame->slotGrid.cell(Genus::Norn, static_cast<std::uint8_t>(target)).has_value());
    EXPECT_EQ(frame->detailsPanel->typeValue->GetLabel(), "-") << "the details panel was cleared";
}

} // namespace
} // namespace quorbel
