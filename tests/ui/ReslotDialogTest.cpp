/*
 * Checks moving a breed to other slots, first as texts made from a ReslotResult and then through
 * ReslotDialog on a game installation laid out for the test. The dialog tests put a breed on disk,
 * call scan() to fill window.slotGrid and open the dialog on a slot, in that order, because the
 * rows and the preview come from the scanned grid. A choice event refills the rows and renews the
 * preview, and Execute makes the move and reports in a message box. The `answers` object closes
 * and records such boxes, so an answer has to be queued before an Execute that shows one. Many
 * tests compare snapshots of the game files to show that a refused or failed move changed nothing.
 */
#include "ui/ReslotDialog.h"
#include "OperationFixture.h"
#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/PrayBuilder.h"
#include "ui/GuiText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>

#include <fstream>
#include <set>

namespace quorbel::test {
namespace {

// The preview leaves out zero counts, while the final report shows its first four counts even at
// zero. Both use the singular for exactly 1 and the plural otherwise, zero included.
TEST(ReslotTexts, PreviewCountsAndResultReport) {
    EXPECT_EQ(reslotCountLines({1, 1, 1, 1}).utf8_string(),
              "Genome modified: 1\nSprite renamed: 1\nAttachment renamed: 1\nAgent modified: 1\n");
    EXPECT_EQ(reslotCountLines({2, 0, 3, 0}).utf8_string(), "Genomes modified: 2\nAttachments renamed: 3\n");
    EXPECT_EQ(reslotCountLines({}).utf8_string(), "");

    ReslotResult result;
    result.success = true;
    EXPECT_EQ(reslotCompleteText(result).utf8_string(),
              "Reslot complete.\n\nGenomes modified: 0\nFiles renamed: 0\nAgent files updated: 0\nExported "
              "creatures updated: 0");
    // The line about saved worlds appears only now that its count is above zero; the report before
    // had none.
    result.genomesChanged = 1;
    result.filesChanged = 1;
    result.agentsUpdated = 1;
    result.creaturesUpdated = 1;
    result.worldCreaturesUpdated = 3;
    EXPECT_EQ(
        reslotCompleteText(result).utf8_string(),
        "Reslot complete.\n\nGenome modified: 1\nFile renamed: 1\nAgent file updated: 1\nExported creature "
        "updated: 1\nCreatures updated in saved worlds: 3");

    // Folders keep the order in which they first occur, so DS/Images stays ahead of DS/Body Data.
    // This differs from formatFileList, which sorts its headings.
    result.renamedFiles = {{"a0028.c16", "a00g.c16", "DS/Images"},
                           {"b0028.c16", "b00g.c16", "DS/Images"},
                           {"a0028.att", "a00g.att", "DS/Body Data"}};
    EXPECT_EQ(
        renamedFilesText(result).utf8_string(),
        "[DS/Images]\n  a0028.c16 -> a00g.c16\n  b0028.c16 -> b00g.c16\n\n[DS/Body Data]\n  a0028.att -> "
        "a00g.att\n");
}

// The message is printed as it stands and not counted from the list: it still says 2 files when
// twelve failures follow.
TEST(ReslotTexts, FailuresListedTenAtATime) {
    ReslotResult result;
    result.message = "2 files could not be moved.";
    EXPECT_EQ(reslotFailureText(result).utf8_string(), "Reslot failed: 2 files could not be moved.");
    // f0 to f9 are listed and the other two are summed up as "... and 2 more".
    for (int i = 0; i < 12; ++i) {
        result.failures.push_back({"f" + std::to_string(i) + ".c16", "DS/Images", "in use"});
    }
    const std::string text = reslotFailureText(result).utf8_string();
    EXPECT_TRUE(
        text.starts_with("Reslot failed: 2 files could not be moved.\n\n- f0.c16 (DS/Images): in use\n"));
    EXPECT_NE(text.find("- f9.c16 (DS/Images): in use\n... and 2 more"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n... and 2 more"));
    EXPECT_EQ(text.find("f10.c16"), std::string::npos);
    // Exactly ten failures is the limit: all are listed and the closing line is gone.
    result.failures.resize(10);
    EXPECT_EQ(reslotFailureText(result).utf8_string().find("more"), std::string::npos);
}

// Adds helpers that read and drive the dialog's rows to the fixture holding the installation, the
// window and the queued answers.
class ReslotDialogTest : public OperationDialogTest {
protected:
    // The client data is a number kept in a pointer, the slot plus one: slot 40 is stored as 41,
    // and slot 0 as 1, which keeps it apart from a null pointer. No selection, or an item without
    // data, gives -1.
    static int selectedSlot(const ReslotDialog::MappingRow& row) {
        const int item = row.slotChoice->GetSelection();
        return item == wxNOT_FOUND ? -1
                                   : static_cast<int>(reinterpret_cast<std::intptr_t>(
                                         row.slotChoice->GetClientData(static_cast<unsigned>(item)))) -
                                         1;
    }
    // Selects the item and sends the choice event, as a user's pick would.
    static void pick(wxChoice* choice, int item) {
        // SetSelection sends no event, so without the one built below the dialog would neither
        // refill its rows nor renew the preview.
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetInt(item);
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
    }
    static bool reslotEnabled(ReslotDialog& dialog) { return dialog.FindWindow(wxID_OK)->IsEnabled(); }
    // The lowest free Norn slots that no genome references.
    std::vector<int> freeUnreferenced(std::size_t count) const {
        // May hold fewer than `count` slots if the grid runs out, so callers that index it rely on
        // enough free ones.
        std::vector<int> found;
        for (int s = 0; s < 255 && found.size() < count; ++s) {
            const auto& cell = window.slotGrid.cell(Genus::Norn, static_cast<std::uint8_t>(s));
            // An Available cell is as free as an empty one. Referenced slots are left out so that
            // the list matches the defaults the dialog chooses.
            if ((!cell.has_value() || cell->kind == BreedKind::Available) &&
                window.slotGrid.referenced.count({Genus::Norn, static_cast<std::uint8_t>(s)}) == 0) {
                found.push_back(s);
            }
        }
        return found;
    }
};

// Opened on the linked slot: the breed's own slot, one row per slot, two different free targets.
TEST_F(ReslotDialogTest, RowsDefaultsAndPreview) {
    addLinkedBreed();
    scan();
    // Slot 41 is the linked one; the dialog goes back to the breed's own slot, 40, and builds its
    // rows from there.
    ReslotDialog dialog(nullptr, window, Genus::Norn, 41);
    EXPECT_EQ(dialog.GetTitle(), "Reslot Breed");
    EXPECT_EQ(dialog.slot, 40);
    // An ASSERT, because the lines below index both rows.
    ASSERT_EQ(dialog.rows.size(), 2u);
    EXPECT_EQ(dialog.rows[0].label->GetLabel(), "Norn 28 (40) ->");
    EXPECT_EQ(dialog.rows[1].label->GetLabel(), "Norn 29 (41) ->");
    EXPECT_NE(textStartingWith(&dialog, "Choose a destination for each source slot."), nullptr);
    const std::vector<int> targets = freeUnreferenced(2);
    // Rows take their defaults from the top down, so the second row gets the next free slot after
    // the first row's target.
    EXPECT_EQ(selectedSlot(dialog.rows[0]), targets[0]);
    EXPECT_EQ(selectedSlot(dialog.rows[1]), targets[1]);
    // Item 0 keeps the slot where it is, as long as the row's target genus is the source genus.
    EXPECT_EQ(dialog.rows[0].slotChoice->GetString(0), "28 (40) (keep current slot)");
    EXPECT_EQ(dialog.rows[0].slotChoice->FindString("29 (41)"), wxNOT_FOUND) << "an occupied slot";
    EXPECT_EQ(
        dialog.rows[1].slotChoice->FindString(toGui(slotCodeLabel(static_cast<std::uint8_t>(targets[0])))),
        wxNOT_FOUND)
        << "the target of the row above";
    EXPECT_EQ(dialog.summaryText->GetLabel(),
              "Genome modified: 1\nSprites renamed: 8\nAttachments renamed: 8");
    // Headings are sorted by character, and the blank in "DS Genetics" comes before the slash in
    // "DS/Body Data".
    const std::string pane = paneText(dialog.filesPane);
    EXPECT_TRUE(pane.starts_with("[DS Genetics]\n  mover.gen (modified)\n\n[DS/Body Data]\n")) << pane;
    // Files of slot 41 carry 29 in their names and take the code of the second row's target, not
    // of the first's.
    EXPECT_NE(
        pane.find("  a0029.c16 -> a00" + slotCodeText(static_cast<std::uint8_t>(targets[1])) + ".c16\n"),
        std::string::npos)
        << pane;
    EXPECT_TRUE(reslotEnabled(dialog));
    EXPECT_EQ(dialog.warningText->GetLabel(), "");
    EXPECT_EQ(dialog.BuildMappings().size(), 2u);
}

// A pick in one row refills the others, so that no two rows hold one target; another genus has
// no keep-current item.
TEST_F(ReslotDialogTest, AChoiceRefillsTheOtherRows) {
    addLinkedBreed();
    scan();
    ReslotDialog dialog(nullptr, window, Genus::Norn, 40);
    ASSERT_EQ(dialog.rows.size(), 2u);
    // Read before the pick below, which refills this row's list.
    const int taken = selectedSlot(dialog.rows[1]);
    // The first two entries are the rows' defaults, so the fourth is a slot that neither row holds
    // yet.
    const std::vector<int> free = freeUnreferenced(4);
    pick(dialog.rows[0].slotChoice,
         dialog.rows[0].slotChoice->FindString(toGui(slotCodeLabel(static_cast<std::uint8_t>(free[3])))));
    EXPECT_EQ(selectedSlot(dialog.rows[0]), free[3]);
    EXPECT_EQ(selectedSlot(dialog.rows[1]), taken) << "the other row keeps its pick";
    EXPECT_EQ(dialog.rows[1].slotChoice->FindString(toGui(slotCodeLabel(static_cast<std::uint8_t>(free[3])))),
              wxNOT_FOUND);
    EXPECT_NE(dialog.rows[1].slotChoice->FindString(toGui(slotCodeLabel(static_cast<std::uint8_t>(free[0])))),
              wxNOT_FOUND)
        << "the slot row 0 gave up is offered again";

    pick(dialog.rows[1].genusChoice, 1); // Grendel
    // The current slot belongs to Norn, so a row aimed at Grendel has nothing to keep and its list
    // starts with a real target.
    EXPECT_EQ(dialog.rows[1].slotChoice->GetString(0).Find("keep current"), wxNOT_FOUND);
    EXPECT_EQ(dialog.BuildMappings()[1].toGenus, Genus::Grendel);
    // A target is taken as a pair of genus and slot: once row 1 aims at Grendel, its old Norn slot
    // no longer blocks row 0.
    EXPECT_NE(dialog.rows[0].slotChoice->FindString(toGui(slotCodeLabel(static_cast<std::uint8_t>(taken)))),
              wxNOT_FOUND)
        << "Norn's slot of row 1 is free again for row 0";
    EXPECT_TRUE(reslotEnabled(dialog));
}

// A target genus without a free slot: no selection, the warning, Reslot disabled.
TEST_F(ReslotDialogTest, NotEnoughFreeSlots) {
    addLinkedBreed();
    scan();
    // Occupies all 255 Geat slots in the grid only; no files are written for them.
    BreedInfo filler;
    filler.kind = BreedKind::ThirdParty;
    for (int s = 0; s < 255; ++s) {
        window.slotGrid.put(Genus::Geat, static_cast<std::uint8_t>(s), filler);
    }
    ReslotDialog dialog(nullptr, window, Genus::Norn, 40);
    // Item 3 of the genus list is Geat, the genus filled above.
    pick(dialog.rows[0].genusChoice, 3);
    EXPECT_EQ(dialog.rows[0].slotChoice->GetCount(), 0u);
    EXPECT_EQ(dialog.rows[0].slotChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog.warningText->GetLabel(),
              "There aren't enough free slots for this breed.\nChoose another target genus.");
    EXPECT_FALSE(reslotEnabled(dialog));
    const Snapshot before = gameFiles();
    answers.thenEnd(wxID_OK);
    // Calls the handler directly although the button is disabled, to show that it checks the rows
    // itself and names the first one without a target.
    dialog.Execute();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].message, "Select a target slot for Norn 28 (40).");
    EXPECT_EQ(answers.shown[0].title, "Error");
    EXPECT_EQ(gameFiles(), before);
}

// Every row kept in place: nothing counted or listed, Reslot disabled, and the handler stops at
// "Nothing to move.".
TEST_F(ReslotDialogTest, KeepingEverySlotMovesNothing) {
    addLinkedBreed();
    scan();
    ReslotDialog dialog(nullptr, window, Genus::Norn, 40);
    // Item 0 is "keep current slot" in both rows, since neither has changed its genus. The loop
    // relies on a pick refilling the lists without adding or removing rows.
    for (const auto& row : dialog.rows) {
        pick(row.slotChoice, 0);
    }
    EXPECT_EQ(dialog.summaryText->GetLabel(), "Choose a new destination for at least one slot.");
    EXPECT_EQ(dialog.warningText->GetLabel(), "");
    EXPECT_EQ(paneText(dialog.filesPane), "No files affected.");
    EXPECT_FALSE(reslotEnabled(dialog));
    const Snapshot before = gameFiles();
    answers.thenEnd(wxID_OK);
    dialog.Execute();
    ASSERT_EQ(answers.shown.size(), 1u) << "no creature check, no reslot";
    EXPECT_EQ(answers.shown[0].title, "Nothing to do");
    EXPECT_EQ(answers.shown[0].message, "Nothing to move.");
    EXPECT_EQ(gameFiles(), before);
    // wxID_OK stands for a finished move, so it must not be set when nothing was moved.
    EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
}

// No breed, or a breed without a slot it could move: no rows, Reslot disabled, and Reslot does
// nothing.
TEST_F(ReslotDialogTest, NothingToMoveWithoutABreedOrItsSlots) {
    // This breed sits on slot 0, which the dialog does not offer to move, so it has a breed but no
    // rows.
    BreedInfo onOfficialSlot;
    onOfficialSlot.kind = BreedKind::ThirdParty;
    onOfficialSlot.primary = true;
    window.slotGrid.put(Genus::Norn, 0, onOfficialSlot);
    // Slot 90 is empty and slot 0 has a breed that cannot move. Both leave the rows empty, but the
    // summary and the warning tell them apart.
    const struct {
        std::uint8_t slot;
        const char* summary;
        const char* warning;
    } cases[] = {
        {90, "No breed in this slot", ""},
        {0, "Choose a new destination for at least one slot.", "No third-party slots in this breed."},
    };
    for (const auto& c : cases) {
        ReslotDialog dialog(nullptr, window, Genus::Norn, c.slot);
        EXPECT_TRUE(dialog.rows.empty());
        EXPECT_EQ(dialog.summaryText->GetLabel(), c.summary);
        EXPECT_EQ(dialog.warningText->GetLabel(), c.warning);
        EXPECT_FALSE(reslotEnabled(dialog)) << c.summary;
        // No answer is queued, because here Execute returns without a message box, unlike with
        // rows that are unset or kept in place.
        dialog.Execute();
        EXPECT_TRUE(answers.shown.empty());
    }
}

// An exported creature using both moving slots counts once; a creature file that could not be
// read whole adds its sentence, with or without creatures to update.
TEST_F(ReslotDialogTest, ExportedCreaturesToUpdate) {
    addLinkedBreed();
    scan();
    const fs::path exports = game.folder(Game::Ds, GameFolder::Exports);
    // Binary mode keeps the bytes as built; a text stream could alter line ends on some platforms.
    const auto write = [&exports](const std::string& name, const Bytes& bytes) {
        std::ofstream(exports / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // The head uses slot 40 and the legs slot 41, so both rows concern this one creature.
    const Bytes kid = GenomeBuilder()
                          .genusGene(Genus::Norn)
                          .appearance(BodyRegion::Head, 40, Genus::Norn)
                          .appearance(BodyRegion::Legs, 41, Genus::Norn)
                          .bytes();
    write("kid.creature", PrayBuilder().plain("GENE", "kid.gen", kid).bytes());
    // Slot 60 is not among the slots that move, so this creature must not be counted.
    write("stranger.creature",
          PrayBuilder().plain("GENE", "s.gen", GenomeBuilder::forBreed(Genus::Norn, 60).bytes()).bytes());
    // Opens a new dialog for every call, so that files added or removed in between are taken into
    // account.
    const auto summaryEnd = [this] {
        ReslotDialog dialog(nullptr, window, Genus::Norn, 40);
        const wxString summary = dialog.summaryText->GetLabel();
        // "Attachments renamed: 8" has 22 characters; 23 also skips the line feed and leaves what
        // was added for the creatures.
        return summary.Mid(summary.Find("Attachments renamed: 8") + 23).utf8_string();
    };
    EXPECT_EQ(summaryEnd(), "Exported creature to update: 1");
    // The gene data consists of these four characters with nothing behind them, so it cannot be
    // read as a whole genome.
    write("damaged.creature", PrayBuilder().plain("GENE", "d.gen", "dna3").bytes());
    EXPECT_EQ(
        summaryEnd(),
        "Exported creature to update: 1\nSome exported creatures could not be read and may still use the old "
        "slot.");
    // With no creature left to update, the count line goes and the sentence about unreadable files
    // stays.
    fs::remove(exports / "kid.creature");
    EXPECT_EQ(summaryEnd(), "Some exported creatures could not be read and may still use the old slot.");
}

// A slot the breed only references holds another breed: it stays by default, and its genome is
// listed only once it moves.
TEST_F(ReslotDialogTest, AReferencedSlotOfAnotherBreedIsListedOnlyWhenItMoves) {
    addLinkedBreed();
    // Gives slot 50 a breed of its own, with genome and sprites, so that moving the slot would
    // touch files of another breed.
    game.addGenome(Game::Ds, "other.gen", GenomeBuilder::forBreed(Genus::Norn, 50));
    game.addBreedArt(Game::Ds, {.genus = 0, .slot = 50, .letters = "ab", .ages = {0}, .sexes = {0}});
    scan();
    ASSERT_TRUE(window.slotGrid.cell(Genus::Norn, 50).has_value());
    // Puts the reference straight into the scanned grid, so it has to come after scan() and before
    // the dialog builds its rows.
    window.slotGrid.cell(Genus::Norn, 40)->links.push_back({Genus::Norn, 50, false, false});
    ReslotDialog dialog(nullptr, window, Genus::Norn, 40);
    ASSERT_EQ(dialog.rows.size(), 3u);
    EXPECT_EQ(dialog.rows[2].label->GetLabel(), "Norn 32 (50) (?) ->");
    EXPECT_TRUE(dialog.rows[2].referencedOnly);
    EXPECT_EQ(dialog.rows[2].slotChoice->GetSelection(), 0) << "kept in place";
    EXPECT_NE(textStartingWith(&dialog, "(?) This breed references the slot"), nullptr);
    // Holds the dialog by reference, so each call counts in the plan as it is then, also after the
    // pick below has renewed it.
    const auto listed = [&dialog](const std::string& name) {
        return std::count_if(dialog.plannedChanges.begin(), dialog.plannedChanges.end(),
                             [&](const FileChange& change) { return change.file == name; });
    };
    EXPECT_EQ(listed("mover.gen"), 1);
    EXPECT_EQ(listed("other.gen"), 0);
    EXPECT_EQ(dialog.summaryText->GetLabel().BeforeFirst('\n'), "Genome modified: 1");
    // Item 1 is the first real target after "keep current slot", so now the referenced slot moves
    // too.
    pick(dialog.rows[2].slotChoice, 1);
    EXPECT_EQ(listed("other.gen"), 1);
    EXPECT_EQ(dialog.summaryText->GetLabel().BeforeFirst('\n'), "Genomes modified: 2");
}

// The move through the dialog: files renamed, the genome rewritten, the report, wxID_OK.
TEST_F(ReslotDialogTest, AMoveChangesTheFilesAndReports) {
    addLinkedBreed();
    scan();
    ReslotDialog dialog(nullptr, window, Genus::Norn, 40);
    // Read before Execute, while the lists still show the targets of this move.
    const int to40 = selectedSlot(dialog.rows[0]);
    const int to41 = selectedSlot(dialog.rows[1]);
    std::string report;
    // The texts have to be collected here, while the box exists; staticTexts ends each label with
    // a bar, which the expected string below repeats.
    answers.then([&report](wxDialog* shown) {
        report = staticTexts(shown);
        EXPECT_NE(findWindow<wxCollapsiblePane>(shown, [](auto*) { return true; }), nullptr);
        return wxID_OK;
    });
    dialog.Execute();
    ASSERT_EQ(answers.shown.size(), 1u) << answers.shown.back().message;
    EXPECT_EQ(answers.shown[0].title, "Reslot Complete");
    // The genome's Legs come from the linked slot, which has no leg sprites: they stay there.
    EXPECT_EQ(report,
              "Reslot complete.\n\nGenome modified: 1\nFiles renamed: 16\nAgent files updated: 0\n"
              "Exported creatures updated: 0|- No sprites for Legs at Norn 29 (41). Those body parts will "
              "continue\nusing their current slots.|Restart Creatures before using this breed.|");
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    const std::string code40 = slotCodeText(static_cast<std::uint8_t>(to40));
    const std::string code41 = slotCodeText(static_cast<std::uint8_t>(to41));
    EXPECT_FALSE(exists(GameFolder::Images, "a0028.c16"));
    EXPECT_TRUE(exists(GameFolder::Images, "a00" + code40 + ".c16"));
    EXPECT_TRUE(exists(GameFolder::BodyData, "b40" + code41 + ".att"));
    // A set, because several genes may name the same slot. The head has gone to the new slot,
    // while the legs still name 41.
    std::set<int> slots;
    for (const AppearanceGene& gene :
         readGenomeFile(game.folder(Game::Ds, GameFolder::Genetics) / "mover.gen").genes) {
        slots.insert(gene.slot);
    }
    EXPECT_EQ(slots, (std::set<int>{to40, 41}));
    // The test does not scan again: the dialog itself has to bring the window's grid up to date
    // after a move.
    EXPECT_TRUE(window.slotGrid.cell(Genus::Norn, static_cast<std::uint8_t>(to40)).has_value());
    EXPECT_FALSE(window.slotGrid.cell(Genus::Norn, 40).has_value());
}

// A failing file step: the error box with every file as it was and the dialog still open.
TEST_F(ReslotDialogTest, AFailingStepIsReportedAndLosesNothing) {
    Snapshot before;
    std::unique_ptr<ReslotDialog> dialog;
    // Every round starts from a new installation, since the one before may have moved the files.
    // The old dialog is dropped first, because it was built from the earlier scan.
    const auto prepare = [&] {
        dialog.reset();
        fs::remove_all(game.root());
        FakeInstallation fresh(game.root());
        addLinkedBreed();
        scan();
        before = gameFiles();
        // Makes shown[0] the box of the current round.
        answers.shown.clear();
        dialog = std::make_unique<ReslotDialog>(nullptr, window, Genus::Norn, 40);
    };
    // Returns whether the dialog reports a finished move; its error box leaves the return code at
    // another value.
    const auto operation = [&] {
        answers.thenEnd(wxID_OK);
        dialog->Execute();
        return dialog->GetReturnCode() == wxID_OK;
    };
    int failures = 0;
    failStepThroughDialog(1, prepare, operation, [&](int step) {
        // Inside this lambda an ASSERT ends only the current call, not the whole test.
        ASSERT_EQ(answers.shown.size(), 1u) << "step " << step;
        const ShownDialog& shown = answers.shown[0];
        // The box's title tells the rounds apart: after an error every file and the grid's cell
        // must be as before, otherwise the move must be complete.
        if (shown.title == "Error") {
            ++failures;
            EXPECT_TRUE(shown.message.starts_with("Reslot failed: ")) << "step " << step;
            EXPECT_EQ(gameFiles(), before) << "step " << step << ": " << shown.message;
            EXPECT_NE(dialog->GetReturnCode(), wxID_OK);
            EXPECT_TRUE(window.slotGrid.cell(Genus::Norn, 40).has_value()) << "step " << step;
        } else {
            EXPECT_EQ(shown.title, "Reslot Complete") << "step " << step;
            EXPECT_FALSE(exists(GameFolder::Images, "a0028.c16")) << "step " << step;
        }
    });
    dialog.reset();
    // Exactly one round must end in the error box, so the test cannot pass without having seen a
    // failure.
    EXPECT_EQ(failures, 1);
}

} // namespace
} // namespace quorbel::test
