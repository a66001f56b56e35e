/*
 * Tests the delete command at two levels. The first tests call the text and first-check functions
 * directly with hand-built slots, breeds and results, so they need no window or disk. The others
 * drive runDeleteCommand against a fake game folder: files are written, a scan fills the window's
 * slot grid, answers to the coming dialogs are queued, and then the command runs. Answers have to
 * be queued before the command, because it returns only once its dialogs are closed. Afterwards
 * the tests compare the recorded dialogs, the files on disk, the grid and the window's recorded
 * calls.
 */
#include "ui/DeleteDialog.h"
#include "OperationFixture.h"
#include "delete/DeletePreview.h"
#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"

#include <wx/msgdlg.h>

namespace quorbel::test {
namespace {

// Every slot built here is Grendel 26, which the expected texts show as "1A (26)": 26 is 1A in
// hexadecimal. Only the name, the file count and the four flags differ between cases.
UninstallLinkedSlot linked(std::string name, std::uint64_t files, bool claimed, bool changed, bool inferred,
                           bool fromAgent) {
    UninstallLinkedSlot slot;
    slot.genus = Genus::Grendel;
    slot.slot = 26;
    slot.breedName = std::move(name);
    slot.fileCount = files;
    slot.claimedByOtherInstall = claimed;
    slot.changedSinceInstall = changed;
    slot.inferred = inferred;
    slot.inferredFromAgent = fromAgent;
    return slot;
}

// Pins both the wording and the initial tick. Slots without flags start ticked; being changed or
// being inferred is each enough on its own to start a slot unticked. An empty breed name drops the
// quoted part entirely, and the file count is singular only for 1, so 0 gives "0 files".
TEST(DeleteTexts, LinkedSlotItemsAndTheirFirstCheck) {
    const struct {
        // The third and fourth rows differ in the source of the inference: with the last flag set
        // the text ends "(inferred from agent)", without it "(inferred from genome)".
        UninstallLinkedSlot slot;
        const char* text;
        bool checked;
    } cases[] = {
        {linked("Zebra", 1, false, false, false, false), "Grendel 1A (26)  \"Zebra\"  (1 file)", true},
        {linked("", 0, false, false, false, false), "Grendel 1A (26)  (0 files)", true},
        {linked("", 3, true, true, true, true),
         "Grendel 1A (26)  (3 files)   (also used by another install)   (changed since it was installed)   "
         "(inferred from agent)",
         false},
        {linked("", 2, false, false, true, false), "Grendel 1A (26)  (2 files)   (inferred from genome)",
         false},
        {linked("", 2, false, true, false, false),
         "Grendel 1A (26)  (2 files)   (changed since it was installed)", false},
    };
    for (const auto& c : cases) {
        // The text is compared as UTF-8 so that the expected strings can stay plain narrow
        // literals.
        EXPECT_EQ(linkedSlotItemText(c.slot).utf8_string(), c.text);
        EXPECT_EQ(linkedSlotStartsChecked(c.slot), c.checked) << c.text;
    }
}

// An extra without flags starts ticked. With all three flags set, the notes follow a fixed order:
// used elsewhere, other uses not checked, then changed.
TEST(DeleteTexts, ExtraItemsAndTheirFirstCheck) {
    const auto extra = [](bool used, bool changed, bool unchecked) {
        UninstallExtra e;
        e.category = "Sounds";
        e.name = "moo.wav";
        e.usedElsewhere = used;
        e.changedSinceInstall = changed;
        e.usesUnchecked = unchecked;
        return e;
    };
    EXPECT_EQ(extraItemText(extra(false, false, false)).utf8_string(), "Sounds / moo.wav");
    EXPECT_TRUE(extraStartsChecked(extra(false, false, false)));
    EXPECT_EQ(extraItemText(extra(true, true, true)).utf8_string(),
              "Sounds / moo.wav   (used by another install or agent)   (other uses could not be checked)   "
              "(changed "
              "since it was installed)");
    // Sets one flag at a time, which proves that each of the three alone leaves the extra
    // unticked; a case with all flags set could not show that.
    for (const UninstallExtra& e :
         {extra(true, false, false), extra(false, true, false), extra(false, false, true)}) {
        EXPECT_FALSE(extraStartsChecked(e)) << extraItemText(e).utf8_string();
    }
}

// Covers the text builders that take a grid and a list of slots: the heading, the summary counts,
// the file list for a breed with nothing to delete, and the list of breeds that lose borrowed
// artwork.
TEST(DeleteTexts, HeadingSummaryAndArtworkUsers) {
    SlotGrid grid;
    BreedInfo breed;
    breed.kind = BreedKind::ThirdParty;
    breed.dsGenome = "zebra.gen";
    breed.files.addSprite('a', 0, false, 0, "a001a.c16");
    breed.files.addSprite('b', 0, false, 0, "b001a.c16");
    grid.put(Genus::Norn, 26, breed);
    // Without a breed name the slot itself is the heading; once a name is set, the slot moves into
    // brackets behind it.
    EXPECT_EQ(deleteHeading(breed, {Genus::Norn, 26}).utf8_string(), "Delete Norn 1A (26)?");
    breed.name = "Foo";
    EXPECT_EQ(deleteHeading(breed, {Genus::Norn, 26}).utf8_string(), "Delete Foo (Norn 1A (26))?");
    // Only the slots that go count; the last line has no line feed.
    EXPECT_EQ(deleteSummary(grid, breed, {{Genus::Norn, 26}}).utf8_string(),
              "Genome file: 1\nSprite files: 2");
    // A breed with only an exported creature and no slots to delete still gets a summary, and
    // kinds with a zero count are left out rather than shown as 0.
    BreedInfo exportsOnly;
    exportsOnly.exports = {"zebra.creature"};
    EXPECT_EQ(deleteSummary(grid, exportsOnly, {}).utf8_string(), "Creature file: 1");
    // Slot 27 is empty in the grid and the breed has no files, so the summary is an empty string.
    // The file list says "No files affected." in the same situation.
    EXPECT_EQ(deleteSummary(grid, BreedInfo{}, {{Genus::Norn, 27}}).utf8_string(), "");
    EXPECT_EQ(formatFileList(deleteFileList(BreedInfo{}, {})).utf8_string(), "No files affected.");

    // Nine users is one more than the text spells out: eight are listed and the last line reads
    // "and 1 more". Only the first has a name, so both the quoted and the bare form appear.
    std::vector<ArtUser> users(9, ArtUser{Genus::Ettin, 30, "", {{Genus::Norn, 26}, {Genus::Norn, 40}}});
    users[0].breedName = "Spotty";
    const std::string text = artworkUsersText(users).utf8_string();
    // The introduction is 120 characters long, so the search from position 100 lands on the line
    // feed that ends it. If none were found, npos + 1 would wrap to 0 and the comparison would
    // fail on an empty string.
    EXPECT_EQ(
        text.substr(0, text.find('\n', 100) + 1),
        "These breeds will use fallback artwork after deletion. To restore their appearance, reslot them or "
        "reinstall this breed.\n");
    EXPECT_NE(
        text.find(
            "\n    Ettin 1E (30)  \"Spotty\": draws from Norn 1A (26), Norn 28 (40)\n    Ettin 1E (30): "),
        std::string::npos);
    // The closing count has no line feed after it, and the user line before it carries the same
    // list of sources as the others.
    EXPECT_TRUE(text.ends_with(": draws from Norn 1A (26), Norn 28 (40)\n    and 1 more")) << text;
}

// The genome, breed file and agent counts are printed even when zero, as "0 breed files" shows.
// Egg sprites, extra files, restored files and warnings get a line or section only when there are
// some.
TEST(DeleteTexts, ReportsOfSuccessAndFailure) {
    ReslotResult plain;
    plain.success = true;
    plain.genomesChanged = 1;
    plain.filesChanged = 0;
    plain.agentsRemoved = 2;
    DeleteReport report = deleteSuccessReport(plain);
    EXPECT_EQ(report.text.utf8_string(),
              "Breed deleted.\n\nFiles removed:\n- 1 genome file\n- 0 breed files\n- 2 agent files");
    EXPECT_EQ(report.title, "Deleted");
    EXPECT_EQ(report.icon, wxICON_INFORMATION);

    ReslotResult full = plain;
    full.eggImagesRemoved = 1;
    full.removedExtras = {"/g/Sounds/moo.wav"};
    // Restored files are reported by file name alone, so "/g/Images/x.c16" becomes "x.c16".
    full.restoredFiles = {"/g/Sounds/shared.wav", "/g/Images/x.c16"};
    // One warning is enough to change the title and to swap the information icon for the warning
    // icon, although the delete succeeded.
    full.warnings = {"A file was left in place."};
    report = deleteSuccessReport(full);
    EXPECT_EQ(
        report.text.utf8_string(),
        "Breed deleted.\n\nFiles removed:\n- 1 genome file\n- 0 breed files\n- 2 agent files\n- 1 egg sprite "
        "file\n- 1 extra package file\n\nRestored 2 files overwritten by this breed.\n- shared.wav\n- "
        "x.c16\n\nWarnings:\n- A file was left in place.");
    EXPECT_EQ(report.title, "Deleted with warnings");
    EXPECT_EQ(report.icon, wxICON_WARNING);

    ReslotResult failed;
    failed.message = "Failed to create backup";
    EXPECT_EQ(deleteFailureText(failed).utf8_string(), "Failed to delete breed: Failed to create backup");
    // Individual failures follow the main message after a blank line, each as name, folder in
    // brackets, then reason.
    failed.failures = {{"a0028.c16", "DS/Images", "it is in use"}, {"moo.wav", "Sounds", "gone"}};
    EXPECT_EQ(
        deleteFailureText(failed).utf8_string(),
        "Failed to delete breed: Failed to create backup\n\n- a0028.c16 (DS/Images): it is in use\n- moo.wav "
        "(Sounds): gone");
}

using DeleteDialog = OperationDialogTest;

// Opened on the linked slot, the dialog concerns the breed's own slot; cancelling changes nothing.
TEST_F(DeleteDialog, OpenedOnALinkedSlotShowsTheBreedsOwnSlotAndCancelKeepsEveryFile) {
    addLinkedBreed();
    scan();
    // Taken after the scan and before the command, so any difference found later comes from the
    // command itself.
    const Snapshot before = gameFiles();
    answers.then([](wxDialog* dialog) {
        EXPECT_EQ(dialog->GetTitle(), "Confirm Delete");
        const std::string texts = staticTexts(dialog);
        // The static texts arrive joined by "|", so the part before the first bar is the heading.
        // Searching below for a text with a bar on both sides demands that the whole label
        // matches, not just a part of it.
        EXPECT_EQ(texts.substr(0, texts.find('|')), "Delete Norn 28 (40)?");
        EXPECT_NE(texts.find("|Genome file: 1\nSprite files: 8\nAttachment files: 8|"), std::string::npos)
            << texts;
        EXPECT_NE(texts.find("|A backup will be created before deletion.|"), std::string::npos);
        EXPECT_EQ(texts.find("No install record was found"), std::string::npos) << "the breed has a record";
        auto* list = findWindow<wxCheckListBox>(dialog, [](wxCheckListBox*) { return true; });
        // A failed EXPECT does not stop the handler, so the condition is tested again before the
        // list is used.
        EXPECT_TRUE(list != nullptr && list->GetCount() == 1 && list->IsChecked(0));
        if (list != nullptr && list->GetCount() == 1) {
            EXPECT_TRUE(list->GetString(0).StartsWith("Norn 29 (41)")) << list->GetString(0);
        }
        const std::string files = paneText(findWindow<wxCollapsiblePane>(dialog, [](auto*) { return true; }));
        EXPECT_TRUE(files.starts_with("[DS Genetics]\n  mover.gen\n\n[DS/Body Data]\n")) << files;
        EXPECT_NE(files.find("  a0029.c16\n"), std::string::npos) << files;
        return wxID_CANCEL;
    });
    // The command is given slot 41, yet the heading checked above names slot 40 and the list
    // offers 41 as the linked one.
    EXPECT_EQ(runDeleteCommand(nullptr, window, Genus::Norn, 41), wxID_CANCEL);
    EXPECT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(gameFiles(), before);
    EXPECT_TRUE(window.slotGrid.cell(Genus::Norn, 40).has_value());
    // After a cancel no report box is shown and the window is not asked to refresh.
    EXPECT_TRUE(window.calls.empty());
}

// The summary and the file list name only the slots that go, and follow the check boxes.
TEST_F(DeleteDialog, SummaryAndFileListFollowTheLinkedSlotChecks) {
    addLinkedBreed();
    scan();
    answers.then([](wxDialog* dialog) {
        auto* list = findWindow<wxCheckListBox>(dialog, [](wxCheckListBox*) { return true; });
        auto* pane = findWindow<wxCollapsiblePane>(dialog, [](auto*) { return true; });
        if (list == nullptr || pane == nullptr) {
            ADD_FAILURE() << "no linked-slot list";
            return wxID_CANCEL;
        }
        list->Check(0, false);
        // wxCheckListBox::Check sends no event when called from code, so the event a user's click
        // would cause is built and sent by hand. Without it the dialog would not learn of the
        // change, and the summary and the file list would keep their old content.
        wxCommandEvent toggled(wxEVT_CHECKLISTBOX, list->GetId());
        toggled.SetInt(0);
        toggled.SetEventObject(list);
        list->ProcessWindowEvent(toggled);
        // Each slot has 4 sprites and 4 attachments: the counts of 8 with both slots fall to 4
        // with one. The genome belongs to the breed's own slot and still counts.
        EXPECT_NE(staticTexts(dialog).find("|Genome file: 1\nSprite files: 4\nAttachment files: 4|"),
                  std::string::npos);
        // File names carry the slot in hexadecimal: 0029 is slot 41, which was unticked, and 0028
        // is slot 40.
        EXPECT_EQ(paneText(pane).find("0029"), std::string::npos) << paneText(pane);
        EXPECT_NE(paneText(pane).find("a0028.c16"), std::string::npos);
        return wxID_CANCEL;
    });
    runDeleteCommand(nullptr, window, Genus::Norn, 40);
}

// Backups are on only when enabled with a folder set; the note says which.
TEST_F(DeleteDialog, BackupNoteInBothStates) {
    game.addGenome(Game::Ds, "lone.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    scan();
    const struct {
        bool enabled;
        bool folder;
        const char* note;
    } cases[] = {
        {true, true, "A backup will be created before deletion."},
        // Enabled without a chosen folder: the default backup folder is used.
        {true, false, "A backup will be created before deletion."},
        {false, true, "Backups are off. You can't restore files deleted here."},
    };
    // Each round ends in a cancel, so one scan serves all three cases.
    for (const auto& c : cases) {
        settings().backupEnabled = c.enabled;
        settings().backupDirectory = c.folder ? game.backupDir() : fs::path();
        answers.then([&c](wxDialog* dialog) {
            wxStaticText* note = textStartingWith(dialog, c.note);
            EXPECT_NE(note, nullptr) << c.note;
            if (note != nullptr) {
                // The note has the red colour exactly when backups are off; the comparison fails
                // for a missing warning colour as well as for a needless one.
                EXPECT_EQ(note->GetForegroundColour() == noteColour(*wxRED), !c.enabled) << c.note;
            }
            // Without a record: the note that other package files stay.
            EXPECT_NE(textStartingWith(dialog, "No install record was found."), nullptr);
            return wxID_CANCEL;
        });
        runDeleteCommand(nullptr, window, Genus::Norn, 40);
    }
}

// The delete through the dialog, with the linked slot kept or taken along.
TEST_F(DeleteDialog, DeleteRemovesTheCheckedSlotsAndReports) {
    for (const bool withLinked : {false, true}) {
        SCOPED_TRACE(withLinked ? "linked slot taken along" : "linked slot kept");
        // The previous round deleted files, so the installation is rebuilt under the same root and
        // scanned again, which also renews the grid.
        fs::remove_all(game.root());
        FakeInstallation fresh(game.root());
        addLinkedBreed();
        scan();
        answers.then([withLinked](wxDialog* dialog) {
            auto* list = findWindow<wxCheckListBox>(dialog, [](wxCheckListBox*) { return true; });
            if (list != nullptr && !withLinked) {
                // No event is sent here, unlike in the test of the summary, so what gets deleted
                // must follow the state of the box when OK is pressed.
                list->Check(0, false);
            }
            return wxID_OK;
        });
        // Answers the second dialog, the report that follows the delete.
        answers.thenEnd(wxID_OK);
        // The record of shown dialogs carries over between rounds; without clearing it the count
        // of 2 would fail in the second round.
        answers.shown.clear();
        EXPECT_EQ(runDeleteCommand(nullptr, window, Genus::Norn, 40), wxID_OK);
        ASSERT_EQ(answers.shown.size(), 2u);
        EXPECT_EQ(answers.shown[1].title, "Deleted");
        // Each slot has 4 sprites and 4 attachments, so 8 files go with one slot and 16 with both.
        // The genome is counted on its own line.
        EXPECT_EQ(answers.shown[1].message,
                  std::string("Breed deleted.\n\nFiles removed:\n- 1 genome file\n- ") +
                      (withLinked ? "16" : "8") + " breed files\n- 0 agent files");
        EXPECT_FALSE(exists(GameFolder::Genetics, "mover.gen"));
        EXPECT_FALSE(exists(GameFolder::Images, "a0028.c16"));
        EXPECT_FALSE(exists(GameFolder::BodyData, "b4028.att"));
        EXPECT_EQ(exists(GameFolder::Images, "a0029.c16"), !withLinked);
        EXPECT_FALSE(window.slotGrid.cell(Genus::Norn, 40).has_value());
        EXPECT_EQ(window.slotGrid.cell(Genus::Norn, 41).has_value(), !withLinked);
        EXPECT_FALSE(fs::is_empty(game.backupDir())) << "a backup was made";
    }
}

// The list names every file the delete then removes: the genome's ".gno" companion and the egg
// image of the breed's agent included; an image another agent still names is kept and not listed.
TEST_F(DeleteDialog, TheFileListNamesEveryFileTheDeleteRemoves) {
    addLinkedBreed();
    game.addGno(Game::Ds, "mover.gen");
    const auto eggAgent = [](const char* genome, const char* gallery) {
        return PrayBuilder()
            .plain("EGGS", "An egg",
                   TagBuilder().string("Genetics File", genome).string("Egg Gallery male", gallery).bytes())
            .bytes();
    };
    // Two agents name this breed's genome and one names another. Only mover.agents uses moveregg,
    // so that image goes; shared is also named by other.agents, so it has to stay.
    game.addFile(Game::Ds, GameFolder::Agents, "mover.agents", eggAgent("mover", "moveregg"));
    game.addFile(Game::Ds, GameFolder::Agents, "mover2.agents", eggAgent("mover", "shared"));
    game.addFile(Game::Ds, GameFolder::Agents, "other.agents", eggAgent("other", "shared"));
    game.addFile(Game::Ds, GameFolder::Images, "moveregg.c16", "egg");
    game.addFile(Game::Ds, GameFolder::Images, "shared.c16", "egg");
    scan();
    // Stops here if the scan did not link an agent, since the egg image checks below would then
    // fail for a misleading reason.
    ASSERT_FALSE(window.slotGrid.cell(Genus::Norn, 40)->agents.empty()) << "the scan links the agent";
    const Snapshot before = gameFiles();
    std::string listed;
    answers.then([&listed](wxDialog* dialog) {
        listed = paneText(findWindow<wxCollapsiblePane>(dialog, [](auto*) { return true; }));
        return wxID_OK;
    });
    answers.thenEnd(wxID_OK);
    ASSERT_EQ(runDeleteCommand(nullptr, window, Genus::Norn, 40), wxID_OK);
    for (const char* name : {"mover.gno", "moveregg.c16", "mover.agents", "mover.gen"}) {
        // The two leading spaces and the line feed make this match a complete line of the list, so
        // a longer name that merely contains this one does not count.
        EXPECT_NE(listed.find("  " + std::string(name) + "\n"), std::string::npos) << name << " in\n"
                                                                                   << listed;
    }
    EXPECT_EQ(listed.find("shared.c16"), std::string::npos) << listed;
    // Every file that went is in the list.
    const Snapshot after = gameFiles();
    for (const auto& [path, content] : before) {
        // Folders also appear in the snapshot, marked "<dir>"; the list names files only, so a
        // folder that vanished is not held against it.
        if (content != "<dir>" && !after.contains(path)) {
            EXPECT_NE(listed.find("  " + fs::path(path).filename().string() + "\n"), std::string::npos)
                << path << " went unlisted:\n"
                << listed;
        }
    }
    EXPECT_TRUE(after.contains("Images/shared.c16"));
}

// A saved world's creature drawn only from the linked slot: ticking that slot brings the
// affected-creatures question, which names the world; declining it deletes nothing.
TEST_F(DeleteDialog, ALinkedSlotsCreatureInASavedWorldIsAskedAbout) {
    settings().dsDirectory = game.installFolder(Game::Ds);
    addLinkedBreed();
    // The creature uses slot 41 and not the breed's own slot 40, so only the ticked linked slot
    // can bring up the question.
    game.addFile(Game::Ds, GameFolder::Worlds, "Albia/Genetics/w.gen",
                 GenomeBuilder::forBreed(Genus::Norn, 41).bytes());
    scan();
    const Snapshot before = gameFiles();
    answers.then([](wxDialog* dialog) {
        auto* list = findWindow<wxCheckListBox>(dialog, [](wxCheckListBox*) { return true; });
        EXPECT_TRUE(list != nullptr && list->GetCount() == 1 && list->IsChecked(0)) << "the linked slot goes";
        return wxID_OK;
    });
    std::string question;
    answers.then([&question](wxDialog* dialog) {
        // Copied out while the dialog is open, because its controls can't be relied on after the
        // command returns.
        question = dialog->GetTitle().utf8_string() + "|" + staticTexts(dialog);
        return wxID_CANCEL;
    });
    EXPECT_EQ(runDeleteCommand(nullptr, window, Genus::Norn, 40), wxID_CANCEL);
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].title, "Creatures Will Be Affected");
    // The world's name may stand in the title, the static texts or the recorded message, so all
    // are searched together.
    EXPECT_NE((question + answers.shown[1].message).find("Albia"), std::string::npos)
        << question << answers.shown[1].message;
    EXPECT_EQ(gameFiles(), before);
}

// A failing file step: every file is as it was, the error box says why, and the views are
// refreshed to the grid as the engine left it.
TEST_F(DeleteDialog, AFailingStepIsReportedAndLosesNothing) {
    // Written by prepare on every run and read by the check afterwards, so each run is compared
    // with its own starting state.
    Snapshot before;
    const auto prepare = [&] {
        fs::remove_all(game.root());
        FakeInstallation fresh(game.root());
        addLinkedBreed();
        scan();
        before = gameFiles();
        answers.shown.clear();
        // Leaves only the calls of the coming run, which the check for exactly one "refresh"
        // depends on.
        window.calls.clear();
    };
    const auto operation = [&] {
        answers.thenEnd(wxID_OK); // the confirmation
        answers.thenEnd(wxID_OK); // the report
        return runDeleteCommand(nullptr, window, Genus::Norn, 40) == wxID_OK;
    };
    int failures = 0;
    // The check accepts two outcomes. If the report is an error, files and grid must be as before;
    // otherwise the delete must have gone through, possibly with warnings.
    failStepThroughDialog(1, prepare, operation, [&](int step) {
        ASSERT_EQ(answers.shown.size(), 2u) << "step " << step;
        const ShownDialog& report = answers.shown[1];
        if (report.title == "Error") {
            ++failures;
            EXPECT_TRUE(report.message.starts_with("Failed to delete breed: ")) << "step " << step;
            EXPECT_TRUE((report.style & wxICON_ERROR) != 0);
            EXPECT_EQ(gameFiles(), before) << "step " << step << ": " << report.message;
            EXPECT_TRUE(window.slotGrid.cell(Genus::Norn, 40).has_value()) << "step " << step;
            EXPECT_EQ(window.calls, std::vector<std::string>{"refresh"}) << "step " << step;
        } else {
            EXPECT_TRUE(report.title == "Deleted" || report.title == "Deleted with warnings") << report.title;
            EXPECT_TRUE(report.message.starts_with("Breed deleted.")) << "step " << step;
            EXPECT_FALSE(exists(GameFolder::Genetics, "mover.gen")) << "step " << step;
        }
    });
    // Without this count the test would also pass if no run ever reported an error, since
    // successful runs satisfy the other branch.
    EXPECT_EQ(failures, 1);
}

} // namespace
} // namespace quorbel::test
