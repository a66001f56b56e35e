// The install dialog over a fake installation: source kinds and staging, mapping rows, the
// validation text, the install itself with its refusals, and the texts of its reports.

#include "ui/InstallDialog.h"

#include "FakeMainWindow.h"
#include "UiFixture.h"
#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "game/formats/SlotCode.h"
#include "game/model/SlotGrid.h"
#include "records/InstallRecord.h"
#include "support/DialogAnswers.h"
#include "support/FakeInstallation.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/ZipBuilder.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <map>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;

using Snapshot = std::map<std::string, std::string>;
// Folders are recorded as "<dir>", so an empty folder that appears or vanishes changes the
// snapshot as much as a changed file does. Comparing two snapshots thus covers names, contents and
// structure at once.
Snapshot snapshotOf(const fs::path& folder) {
    Snapshot shot;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        shot[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? test::readText(entry.path()) : std::string("<dir>");
    }
    return shot;
}

// The whole label must match, not a part of it, so a caption with extra words around it does not
// count.
bool showsText(wxWindow* root, const wxString& text) {
    return test::findWindow<wxStaticText>(
               root, [&](wxStaticText* label) { return label->GetLabel() == text; }) != nullptr;
}

// An egg agent that brings the genome and two sprites of Norn slot 10.
PrayBuilder breedAgent(const GenomeBuilder& genome = GenomeBuilder::forBreed(Genus::Norn, 10)) {
    PrayBuilder agent;
    // The egg names its genome without the extension: "bengal" here stands for the file
    // "bengal.gen" below. In the sprite names the last letter is the slot, counted from a = 0, so
    // slot 10 is k.
    agent.plain("EGGS", "Bengal egg", test::TagBuilder().string("Genetics File", "bengal").bytes());
    agent.plain("FILE", "bengal.gen", genome.bytes());
    agent.plain("FILE", "a04k.c16", "head");
    agent.plain("FILE", "b04k.c16", "body");
    return agent;
}

struct InstallDialogTest : test::SettingsGuiTest {
    FakeInstallation game{dir / "games", false};
    test::FakeMainWindow frame;
    test::DialogAnswers answers;

    void SetUp() override {
        test::SettingsGuiTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so this one has to stop by
        // itself before it touches the settings and the window.
        if (IsSkipped()) {
            return;
        }
        // The dialog gets its folders from the window and the settings, so both must point into
        // the fake installation before a test opens a dialog.
        frame.dsDirs = game.ds();
        settings().backupDirectory = game.backupDir();
        settings().backupEnabled = true;
    }

    fs::path writeAgent(const std::string& name, const PrayBuilder& agent) {
        return dir.write(fs::path("downloads") / name, agent.bytes());
    }
    fs::path writeZip(const std::string& name, test::ZipBuilder zip) {
        return dir.write(fs::path("downloads") / name, zip.build());
    }

    // The dialog is built but not shown, so its controls can be read without a modal loop. Tests
    // that care about the destination pass a slot; the others leave it at -1.
    std::unique_ptr<InstallDialog> open(const fs::path& source, bool agentFile, Genus genus = Genus::Norn,
                                        int slot = -1) {
        return std::make_unique<InstallDialog>(nullptr, frame, source, agentFile, genus, slot);
    }

    // Presses Install inside the dialog's modal loop, the dialogs it opens answered by `then`; a
    // dialog that stays open is cancelled.
    int pressInstall(InstallDialog& dialog, std::vector<test::DialogAnswers::Answer> then = {}) {
        // The install dialog is itself the first dialog to open, so it takes the first answer and
        // becomes answers.shown[0]; a report or refusal follows at index 1. The press is queued
        // with CallAfter because it has to run once the modal loop is going, and wxID_NONE lets
        // that loop start.
        answers.then([&dialog](wxDialog*) {
            dialog.CallAfter([&dialog] {
                wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
                dialog.OnOK(press);
                // A refused install leaves the dialog open. Without this EndModal the call to
                // ShowModal would never return; with it the caller sees wxID_CANCEL.
                if (dialog.IsModal()) {
                    dialog.EndModal(wxID_CANCEL);
                }
            });
            return wxID_NONE;
        });
        // These must be queued after the answer above, since answers are used in the order in
        // which the dialogs open.
        for (auto& answer : then) {
            answers.then(std::move(answer));
        }
        return dialog.ShowModal();
    }

    // The Install button carries the id wxID_OK, the same id that pressInstall sends.
    bool installEnabled(InstallDialog& dialog) { return dialog.FindWindow(wxID_OK)->IsEnabled(); }
};

TEST_F(InstallDialogTest, EachSourceKindShowsItsTypeAndOnlyAnAgentFileHasInstallModes) {
    const fs::path agent = writeAgent("bengal.agents", breedAgent());
    // The upper-case extension is deliberate: a ZIP archive has to be recognised whatever the case
    // of its ending.
    const fs::path zip = writeZip(
        "Bengal.ZIP",
        std::move(test::ZipBuilder().add("bengal.gen", test::readText(agent)).add("a04k.c16", "head")));
    // The ending only begins like ".zip". The table below expects such a source to be treated as a
    // folder, so the whole extension has to match.
    const fs::path zipLike = dir.write("downloads/Bengal.zipx", "not an archive");
    const fs::path folder = dir / "downloads" / "BengalFolder";
    dir.write("downloads/BengalFolder/a04k.c16", "head");

    struct Case {
        fs::path source;
        bool agentFile;
        const char* type;
        const char* caption;
        bool modes;
        bool staged;
    };
    for (const Case& c : {Case{agent, true, "PRAY Archive", "File:", true, false},
                          Case{zip, false, "ZIP Archive", "File:", false, true},
                          Case{zipLike, false, "Directory", "Folder:", false, true},
                          Case{folder, false, "Directory", "Folder:", false, true}}) {
        SCOPED_TRACE(c.source.string());
        auto dialog = open(c.source, c.agentFile);
        EXPECT_TRUE(showsText(dialog.get(), c.type));
        EXPECT_TRUE(showsText(dialog.get(), c.caption));
        EXPECT_EQ(dialog->modeBreedRadio != nullptr, c.modes);
        EXPECT_EQ(dialog->modeAgentRadio != nullptr, c.modes);
        // Everything but an agent file goes through a staged source, a plain folder included;
        // whether that source owns its folder is a separate matter, covered by the next test.
        EXPECT_EQ(dialog->stagedSource != nullptr, c.staged);
        EXPECT_TRUE(dialog->variantChoices.empty());
    }
}

TEST_F(InstallDialogTest, AStagedArchiveFolderGoesWithTheDialogAndAPlainFolderStays) {
    const fs::path zip = writeZip("Bengal.zip", std::move(test::ZipBuilder().add("a04k.c16", "head")));
    fs::path staged;
    {
        auto dialog = open(zip, false);
        // An assertion that ends the test, because the lines after it rely on the staged folder;
        // ownsFolder marks a folder that the dialog has to delete.
        ASSERT_TRUE(dialog->stagedSource && dialog->stagedSource->ownsFolder);
        staged = dialog->installFolder;
        EXPECT_TRUE(fs::exists(staged / "a04k.c16"));
    }
    // The dialog was destroyed at the end of the block above, and the unpacked copy must go with
    // it while the archive itself remains.
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_TRUE(fs::exists(zip));

    const fs::path folder = dir / "downloads" / "Plain";
    dir.write("downloads/Plain/a04k.c16", "head");
    {
        auto dialog = open(folder, false);
        // A plain folder is used where it lies, not copied. The staged source must therefore not
        // own it, or closing the dialog would delete the user's files.
        EXPECT_EQ(dialog->installFolder, folder);
    }
    EXPECT_TRUE(fs::exists(folder / "a04k.c16"));
}

TEST_F(InstallDialogTest, TheGenusNoteNamesTheMismatchAndItsButtonMovesTheRowsToTheGeneticGenus) {
    // The genome says Grendel while the dialog is opened for Norn, which is what brings up the
    // note and its button.
    auto dialog = open(writeAgent("grendel.agents", breedAgent(GenomeBuilder::forBreed(Genus::Grendel, 10))),
                       true, Genus::Norn);
    ASSERT_FALSE(dialog->rows.empty());
    ASSERT_TRUE(dialog->rows[0].active);
    EXPECT_EQ(dialog->genusNoteText->GetLabel(),
              "This breed's genus in Creatures is Grendel. Its artwork will use Norn slots.");
    EXPECT_EQ(dialog->genusNoteText->GetForegroundColour(), wxColour(150, 90, 0));
    EXPECT_TRUE(dialog->geneticGenusButton->IsShown());
    EXPECT_EQ(dialog->geneticGenusButton->GetLabel(), "Install into Grendel slots instead");

    // The handler is called directly, so this checks what the button does to the rows and not how
    // the click reaches it.
    wxCommandEvent click(wxEVT_BUTTON, 7000);
    dialog->OnUseGeneticGenus(click);
    EXPECT_EQ(dialog->rows[0].targetGenusChoice->GetSelection(), genusIndex(Genus::Grendel));
    // After the change of genus the row must still have a slot selected, otherwise it would be
    // left without a destination.
    EXPECT_NE(dialog->rows[0].targetSlotChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->genusNoteText->GetLabel(), "Genetics: this breed is a Grendel.");
    EXPECT_EQ(dialog->genusNoteText->GetForegroundColour(), wxColour(100, 100, 100));
    EXPECT_FALSE(dialog->geneticGenusButton->IsShown());
}

TEST_F(InstallDialogTest, ADamagedBreedFileInAnArchiveBlocksTheInstallAndADamagedTextFileDoesNot) {
    const std::string genome =
        test::readText(dir.write("g.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes()));
    // The stored checksum of 1 does not fit the data, so unpacking this entry fails while the
    // other entries of the archive stay readable.
    auto damaged = [](std::string name) {
        test::ZipEntrySpec entry;
        entry.name = std::move(name);
        entry.data = test::bytesOf("damaged");
        entry.crc = 1;
        return entry;
    };
    {
        // The head sprite is the damaged entry. The genome and the body could be unpacked, but a
        // breed without one of its files must not be installed.
        test::ZipBuilder zip;
        zip.add("bengal.gen", genome).add("b04k.c16", "body").add(damaged("a04k.c16"));
        auto dialog = open(writeZip("sprite.zip", std::move(zip)), false);
        EXPECT_FALSE(installEnabled(*dialog));
        const std::string text = dialog->validationMessage.utf8_string();
        EXPECT_NE(text.find("Error: Could not extract all required breed files."), std::string::npos) << text;
        EXPECT_NE(text.find("Extract the archive manually, then choose Install > From Folder."),
                  std::string::npos);
        // The text is compared up to the opening bracket only; the reason that follows it is left
        // open.
        EXPECT_NE(text.find("1 file could not be unpacked:\n  - a04k.c16 ("), std::string::npos) << text;
    }
    {
        test::ZipBuilder zip;
        zip.add("bengal.gen", genome).add("a04k.c16", "head").add(damaged("readme.txt"));
        auto dialog = open(writeZip("text.zip", std::move(zip)), false);
        EXPECT_TRUE(installEnabled(*dialog));
        const std::string text = dialog->validationMessage.utf8_string();
        // rfind with position 0 is a test for a prefix: the message has to begin with the list of
        // failures, so no error line may stand before it.
        EXPECT_EQ(text.rfind("1 file could not be unpacked:\n  - readme.txt (", 0), 0u) << text;
    }
}

TEST_F(InstallDialogTest, AnInstallOfAnAgentFileWritesTheFilesTheRecordAndTheGrid) {
    const fs::path agent = writeAgent("bengal.agents", breedAgent());
    auto dialog = open(agent, true, Genus::Norn, 20);
    // The count is asserted first because the next line reads element 0.
    ASSERT_EQ(dialog->BuildMappings().size(), 1u);
    EXPECT_EQ(dialog->BuildMappings()[0].toSlot, 20);
    // The report is inspected while it is open, inside the answer. If it never opened, these
    // expectations would not run at all, which is why the pending answers are counted afterwards.
    const int ended = pressInstall(*dialog, {[](wxDialog* report) {
        EXPECT_EQ(report->GetTitle(), "Install Complete");
        EXPECT_NE(test::findWindow<wxStaticText>(report,
                                                 [](wxStaticText* label) {
                                                     return label->GetLabel().Contains(
                                                         "Assigned slot: U (20) (Norn)");
                                                 }),
                  nullptr);
        return wxID_OK;
    }});
    EXPECT_EQ(ended, wxID_OK);
    EXPECT_EQ(answers.pending(), 0u);

    const fs::path images = game.folder(Game::Ds, GameFolder::Images);
    // The sprites are renamed for the new slot: k (10) becomes u (20), so a04k.c16 arrives as
    // a04u.c16 with its content unchanged.
    EXPECT_EQ(test::readText(images / "a04u.c16"), "head");
    EXPECT_EQ(test::readText(images / "b04u.c16"), "body");
    EXPECT_FALSE(readInstallRecord(game.backupDir(), Genus::Norn, 20).files.empty());
    const SlotGrid::Cell& cell = frame.slotGrid.cell(Genus::Norn, 20);
    // The cell is optional and is dereferenced on the next line, so an empty one has to end the
    // test here.
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->kind, BreedKind::ThirdParty);
}

TEST_F(InstallDialogTest, AnEggAgentOfAnotherBreedOrOfNoBreedInMyAgentsIsRefusedWithNothingWritten) {
    const fs::path agent = writeAgent("bengal.agents", breedAgent());
    struct Case {
        bool owned;
        const char* message;
    };
    // The file on disk is the same in both cases. What differs is whether a breed in the grid
    // lists it as its agent, and the message depends on that.
    for (const Case& c :
         {Case{false,
               "'bengal.agents' already exists in My Agents. It isn't associated with an installed breed."},
          Case{true,
               "'bengal.agents' is the egg agent for Tiger at Norn Y (24). Installing at Norn U (20) would "
               "overwrite it.\n\nIf you're updating that breed, choose Norn Y (24) as the destination."}}) {
        SCOPED_TRACE(c.message);
        game.addFile(Game::Ds, GameFolder::Agents, "bengal.agents", "the other breed's agent");
        // Both cases share one window, so a breed put into the grid by an earlier round must not
        // remain.
        frame.slotGrid.clear();
        if (c.owned) {
            BreedInfo tiger;
            tiger.genus = Genus::Norn;
            tiger.slot = 24;
            tiger.kind = BreedKind::ThirdParty;
            tiger.name = "Tiger";
            tiger.agents.push_back({"bengal.agents", "Tiger egg", true, true});
            frame.slotGrid.put(Genus::Norn, 24, tiger);
        }
        // Taken after the conflicting file is in place and before the dialog opens, so whatever
        // the refused install might write shows up as a difference.
        const Snapshot before = snapshotOf(game.root());
        auto dialog = open(agent, true, Genus::Norn, 20);
        // The wxID_CANCEL comes from pressInstall, which closes the dialog that the refusal left
        // open. The one answer given here is for the conflict message.
        EXPECT_EQ(pressInstall(*dialog, {[](wxDialog*) { return wxID_OK; }}), wxID_CANCEL);
        ASSERT_FALSE(answers.shown.empty());
        EXPECT_EQ(answers.shown.back().title, "Agent File Conflict");
        EXPECT_EQ(answers.shown.back().message, c.message);
        EXPECT_EQ(snapshotOf(game.root()), before);
        answers.shown.clear();
    }
}

TEST_F(InstallDialogTest, TheFallbackOntoTheGenomesOwnSlotNamesTheBreedItReplaces) {
    // The genome names Norn slot 12 only, and the package brings no sprites: the install keeps
    // the slot, which holds another breed.
    PrayBuilder agent;
    agent.plain("EGGS", "Bengal egg", test::TagBuilder().string("Genetics File", "bengal").bytes());
    agent.plain("FILE", "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 12).bytes());
    BreedInfo tiger;
    tiger.genus = Genus::Norn;
    tiger.slot = 12;
    tiger.kind = BreedKind::ThirdParty;
    tiger.name = "Tiger";
    frame.slotGrid.put(Genus::Norn, 12, tiger);

    const fs::path package = writeAgent("bengal.agents", agent);
    // The warning about replaced files ends differently with backups on and off, so the same
    // package is opened once under each setting.
    for (const bool backups : {true, false}) {
        settings().backupEnabled = backups;
        auto dialog = open(package, true);
        ASSERT_EQ(dialog->rows.size(), 1u);
        // The row exists but is inactive: there are no sprites to move to another slot, so there
        // is no destination to choose.
        EXPECT_FALSE(dialog->rows[0].active);
        EXPECT_EQ(dialog->mappingIntroText->GetLabel(), "The genome will keep its original slots.");
        const std::string text = dialog->validationMessage.utf8_string();
        EXPECT_NE(
            text.find(backups ? "Files with matching names in Norn M (12) (Tiger) will be replaced. Existing "
                                "files will be backed up."
                              : "Files with matching names in Norn M (12) (Tiger) will be replaced. Backups "
                                "are off. Replaced files can't be restored."),
            std::string::npos)
            << text;
    }
}

TEST_F(InstallDialogTest, TwoSourceSlotsNeverShareATargetAndTakingTheOthersSlotMovesIt) {
    // The tail gene points to slot 11 and the sprite m04l.c16 belongs to it (l = 11). Together
    // with slot 10 this gives two source slots and so two rows.
    PrayBuilder agent =
        breedAgent(GenomeBuilder::forBreed(Genus::Norn, 10).appearance(BodyRegion::Tail, 11, Genus::Norn));
    agent.plain("FILE", "m04l.c16", "tail");
    auto dialog = open(writeAgent("two.agents", agent), true);
    ASSERT_EQ(dialog->rows.size(), 2u);
    ASSERT_TRUE(dialog->rows[0].active && dialog->rows[1].active);
    EXPECT_EQ(dialog->mappingIntroText->GetLabel(), "Choose a destination for each source slot.");
    // The mappings are built anew at each call, so target() reflects the choices as they stand at
    // that moment.
    auto target = [&](std::size_t row) { return dialog->BuildMappings()[row].toSlot; };
    ASSERT_EQ(dialog->BuildMappings().size(), 2u);
    EXPECT_NE(target(0), target(1));

    // Remembered before the change, because target(1) gives another slot once the second row has
    // been moved.
    const std::uint8_t taken = target(1);
    wxChoice* first = dialog->rows[0].targetSlotChoice;
    // The two rows differ here: the second does not offer the slot held by the first, while the
    // first can pick the slot of the second, as the next line does.
    EXPECT_EQ(dialog->rows[1].targetSlotChoice->FindString(wxString(slotCodeLabel(target(0)))), wxNOT_FOUND);
    first->SetSelection(first->FindString(wxString(slotCodeLabel(taken))));
    // SetSelection sends no event in wxWidgets, so the handler that moves the other row has to be
    // called by hand.
    wxCommandEvent changed(wxEVT_CHOICE, 6700);
    dialog->OnTargetSlotChanged(changed);
    EXPECT_EQ(target(0), taken);
    EXPECT_NE(target(1), taken);
    EXPECT_TRUE(installEnabled(*dialog));
}

TEST_F(InstallDialogTest, AnAgentOnlyInstallReportsSuccessAndLeavesTheBreedFilesToTheGame) {
    auto dialog = open(writeAgent("bengal.agents", breedAgent()), true, Genus::Norn, 20);
    // As with a selection set in code, SetValue sends no event; the help text and the mode follow
    // only when the handler is called below.
    dialog->modeAgentRadio->SetValue(true);
    wxCommandEvent mode(wxEVT_RADIOBUTTON, 6801);
    dialog->OnInstallModeChanged(mode);
    EXPECT_EQ(dialog->modeHelpText->GetLabel(),
              "Creatures will extract the breed files when you first use the egg.");
    EXPECT_EQ(pressInstall(*dialog, {[](wxDialog*) { return wxID_OK; }}), wxID_OK);
    // Index 0 is the install dialog itself and index 1 the report.
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].title, "Success");
    EXPECT_EQ(answers.shown[1].message.rfind("Agent installed.\n\nAssigned slot: U (20) (Norn)", 0), 0u)
        << answers.shown[1].message;
    // In this mode just the agent file is copied. The sprites stay packed inside it, so nothing
    // may appear under the name for slot 20.
    EXPECT_TRUE(fs::exists(game.folder(Game::Ds, GameFolder::Agents) / "bengal.agents"));
    EXPECT_FALSE(fs::exists(game.folder(Game::Ds, GameFolder::Images) / "a04u.c16"));
}

TEST_F(InstallDialogTest, ASlotItemWithoutItsValueAsksForATargetSlot) {
    auto dialog = open(writeAgent("bengal.agents", breedAgent()), true, Genus::Norn, 20);
    wxChoice* slots = dialog->rows[0].targetSlotChoice;
    // Removes the value behind the selected item but leaves its label. The dialog must notice the
    // missing value and not fall back on the text or on some default slot.
    slots->SetClientData(static_cast<unsigned>(slots->GetSelection()), nullptr);
    answers.thenEnd(wxID_OK);
    wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
    // OnOK is called without a modal loop, so the install dialog is not among the dialogs shown
    // and the error message is at index 0.
    dialog->OnOK(press);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Error");
    // The message names the source slot K (10), not the destination U (20), because the row is
    // identified by where its files come from.
    EXPECT_EQ(answers.shown[0].message, "Select a target slot for Norn K (10).");
}

TEST_F(InstallDialogTest, AFailingStepOfTheInstallIsReportedAndLeavesTheGameAsItWas) {
    const fs::path agent = writeAgent("bengal.agents", breedAgent());
    int run = 0;
    int failedRuns = 0;
    std::unique_ptr<FakeInstallation> fresh;
    std::unique_ptr<InstallDialog> dialog;
    Snapshot before;
    // The first function prepares a run, the second performs the install and tells whether it
    // ended with OK, and the third checks the outcome after a step was made to fail.
    test::failStepThroughDialog(
        1,
        [&] {
            // The old dialog goes first, while the installation it was opened on still exists. The
            // run then gets a folder of its own (run1, run2 and so on), so leftovers of one
            // failure cannot influence the next.
            dialog.reset();
            fresh = std::make_unique<FakeInstallation>(dir / ("run" + std::to_string(++run)), false);
            frame.dsDirs = fresh->ds();
            frame.slotGrid.clear();
            settings().backupDirectory = fresh->backupDir();
            // Covers the game's own folder and is taken before the dialog opens; a failed run has
            // to bring the folder back to exactly this state.
            before = snapshotOf(fresh->installFolder(Game::Ds));
            dialog = open(agent, true, Genus::Norn, 20);
            // With the list emptied, the indexes checked after the run refer to the dialogs of
            // that run alone.
            answers.shown.clear();
        },
        [&] { return pressInstall(*dialog, {[](wxDialog*) { return wxID_OK; }}) == wxID_OK; },
        [&](int step) {
            SCOPED_TRACE("step " + std::to_string(step) + ": " + platform::FaultSeam::lastFailedStep());
            ASSERT_EQ(answers.shown.size(), 2u);
            if (answers.shown[1].title == "Install Complete") {
                // A step the install can do without (a clean-up) failed: the install is whole.
                EXPECT_TRUE(fs::exists(fresh->folder(Game::Ds, GameFolder::Images) / "a04u.c16"));
                EXPECT_TRUE(frame.slotGrid.cell(Genus::Norn, 20).has_value());
                return;
            }
            // Counts the runs whose failure was fatal to the install. For these both the files and
            // the grid must look as if nothing had been started.
            ++failedRuns;
            EXPECT_EQ(snapshotOf(fresh->installFolder(Game::Ds)), before);
            EXPECT_FALSE(frame.slotGrid.cell(Genus::Norn, 20).has_value());
            EXPECT_EQ(answers.shown[1].title, "Error");
            EXPECT_EQ(answers.shown[1].message.rfind("Install failed: ", 0), 0u) << answers.shown[1].message;
        });
    EXPECT_EQ(failedRuns, 1);
    dialog.reset();
}

// A ZIP archive whose genome comes in two versions; the choice decides which copy is installed.
struct InstallDialogVariants : InstallDialogTest {
    fs::path variantZip() {
        test::ZipBuilder zip;
        // The blue genome has one more appearance gene than the red one, so the number of genes
        // tells which copy was installed. Both are also written as separate files, and red.gen is
        // read again for the comparison.
        zip.add("blue/bengal.gen",
                test::readText(dir.write("blue.gen", GenomeBuilder::forBreed(Genus::Norn, 10)
                                                         .appearance(BodyRegion::Tail, 10, Genus::Norn)
                                                         .bytes())));
        zip.add("red/bengal.gen",
                test::readText(dir.write("red.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes())));
        // The sprites lie outside the blue and red folders, so they belong to either version and
        // only the genome has to be chosen.
        zip.add("a04k.c16", "head").add("a04k.att", "head points").add("b04k.c16", "body");
        return writeZip("Bengal.zip", std::move(zip));
    }
};

TEST_F(InstallDialogVariants, TheChosenVersionIsTheOneInstalled) {
    auto dialog = open(variantZip(), false, Genus::Norn, 20);
    ASSERT_EQ(dialog->variantChoices.size(), 1u);
    wxChoice* choice = dialog->variantChoices[0];
    // The order of the two versions in the list is not assumed: the item whose text contains "red"
    // is taken, and the assertion below catches the case where neither does.
    const int red = choice->FindString(choice->GetString(0).Contains("red") ? choice->GetString(0)
                                                                            : choice->GetString(1));
    ASSERT_TRUE(choice->GetString(red).Contains("red")) << choice->GetString(red);
    choice->SetSelection(red);
    wxCommandEvent changed(wxEVT_CHOICE, 6900);
    dialog->OnVariantChanged(changed);
    // The position in the list doubles as the index of the chosen version within its group.
    EXPECT_EQ(dialog->contents.variantGroups[0].selected, static_cast<std::size_t>(red));
    // Read through the dialog again and not through the earlier pointer, so the check holds even
    // if the handler builds new controls.
    EXPECT_EQ(dialog->variantChoices[0]->GetSelection(), red);
    EXPECT_TRUE(installEnabled(*dialog));

    EXPECT_EQ(pressInstall(*dialog, {[](wxDialog* report) {
                  return report->GetTitle() == "Install Complete" ? wxID_OK : wxID_CANCEL;
              }}),
              wxID_OK);
    const fs::path genetics = game.folder(Game::Ds, GameFolder::Genetics);
    // The name of the installed genome is left open; the loop looks for the extension instead and
    // expects a single genome in the folder. If there is none the count stays 0 and the comparison
    // fails.
    std::size_t genes = 0;
    for (const auto& entry : fs::directory_iterator(genetics)) {
        if (entry.path().extension() == ".gen") {
            genes = readGenomeFile(entry.path()).genes.size();
        }
    }
    EXPECT_EQ(genes, readGenomeFile(dir / "red.gen").genes.size());
}

// Pictures of the dialog for a look by eye; the dark run sets GTK's dark theme.
TEST_F(InstallDialogVariants, Screenshots) {
    const char* theme = std::getenv("GTK_THEME");
    // The null check comes first because a std::string cannot be built from a null pointer. A
    // theme such as "Adwaita:dark" gives the suffix "-dark", so the two runs do not overwrite each
    // other's pictures.
    const std::string suffix =
        theme != nullptr && std::string(theme).find("dark") != std::string::npos ? "-dark" : "";
    struct Shot {
        fs::path source;
        bool agentFile;
        const char* name;
    };
    // The first picture has a Grendel genome in a dialog opened for Norn, so the genus note and
    // its button are visible; the second shows the choice between versions.
    for (const Shot& shot :
         {Shot{writeAgent("bengal.agents", breedAgent(GenomeBuilder::forBreed(Genus::Grendel, 10))), true,
               "install-agent"},
          Shot{variantZip(), false, "install-zip-variants"}}) {
        frame.slotGrid.clear();
        frame.slotGrid.addOfficialBreeds();
        // A third-party breed with a long name in the slot the install proposes.
        BreedInfo foo;
        foo.kind = BreedKind::ThirdParty;
        foo.name = "Foo the Long-Named Breed";
        for (const Genus g : {Genus::Norn, Genus::Grendel}) {
            frame.slotGrid.put(g, 40, foo);
        }
        auto dialog = open(shot.source, shot.agentFile);
        dialog->Show();
        // Sizes and pixels are meaningful only after the window has been laid out and painted, so
        // pending events are handled for a while first.
        test::processEvents(std::chrono::milliseconds(300));
        // The minimum width holds, and each slot choice has room for its longest item.
        EXPECT_GE(dialog->GetSize().x, dialog->FromDIP(480));
        EXPECT_GE(dialog->GetMinSize().x, dialog->FromDIP(480));
        for (const InstallDialog::MappingRow& row : dialog->rows) {
            // A row need not have a slot choice, so the pointer has to be checked before its items
            // are measured.
            if (row.targetSlotChoice == nullptr) {
                continue;
            }
            int longest = 0;
            for (unsigned int i = 0; i < row.targetSlotChoice->GetCount(); ++i) {
                longest = std::max(longest,
                                   row.targetSlotChoice->GetTextExtent(row.targetSlotChoice->GetString(i)).x);
            }
            // Strictly greater, since the control also needs space for its frame and arrow beside
            // the text.
            EXPECT_GT(row.targetSlotChoice->GetSize().x, longest) << shot.name;
        }
        EXPECT_FALSE(dialog->mappingIntroText->IsShown()) << "one source slot: no intro line";
        EXPECT_TRUE(test::saveScreenshot(dialog.get(), fs::path(QUORBEL_ARTIFACTS_DIR) /
                                                           (std::string(shot.name) + suffix + ".png")));
        EXPECT_GE(test::lowestTextContrast(dialog.get(), shot.name), kMinTextContrast);
        dialog->Hide();
    }
}

TEST(InstallDialogText, ListsAndReports) {
    const std::vector<std::string> seven{"a", "b", "c", "d", "e", "f", "g"};
    EXPECT_EQ(describeUnpackFailures({}), "");
    EXPECT_EQ(describeUnpackFailures({"x (bad)"}), "1 file could not be unpacked:\n  - x (bad)\n");
    // At most five names are listed and the rest are counted: 7 - 5 = 2 more. An empty list gives
    // an empty text, without a heading.
    EXPECT_EQ(describeUnpackFailures(seven),
              "7 files could not be unpacked:\n  - a\n  - b\n  - c\n  - d\n  - e\n"
              "  ...and 2 more\n");

    EXPECT_EQ(skippedFilesText(1), "1 file for other slots was skipped.");
    EXPECT_EQ(skippedFilesText(2), "2 files for other slots were skipped.");
    // Files are grouped by runs of the same folder, not sorted, so Genetics appears twice because
    // Images stands between. An entry without a folder gets no heading, and a blank line separates
    // the headed groups.
    EXPECT_EQ(installedFilesText({{"top", ""},
                                  {"a.gen", "Genetics"},
                                  {"b.gen", "Genetics"},
                                  {"a.c16", "Images"},
                                  {"c.gen", "Genetics"}}),
              "  top\n[Genetics]\n  a.gen\n  b.gen\n\n[Images]\n  a.c16\n\n[Genetics]\n  c.gen\n");

    InstallResult failed;
    failed.message = "disk full";
    EXPECT_EQ(installFailureText(failed), "Install failed: disk full");
    EXPECT_EQ(agentOnlyFailureText(failed), "Failed to install agent file: disk full");
    // The second entry has neither folder nor reason, so only its name may appear, without empty
    // brackets or a trailing colon. The agent-only text leaves out the folder in any case.
    failed.failures = {{"a.c16", "Images", "could not be written"}, {"b.gen", "", ""}};
    EXPECT_EQ(installFailureText(failed),
              "Install failed: disk full\n\n- a.c16 (Images): could not be written\n- b.gen");
    EXPECT_EQ(agentOnlyFailureText(failed),
              "Failed to install agent file: disk full\n- a.c16: could not be written\n- b.gen");

    InstallResult agentOnly;
    agentOnly.success = true;
    // Slot 26 lies just past z (25), so its label gains a leading digit: 26 = 1 * 26 + 0 gives 1A.
    agentOnly.slot = 26;
    agentOnly.genus = Genus::Ettin;
    // A rename adds its own paragraph with the old and new names, and the warnings come after it
    // at the very end.
    agentOnly.genomeRenames = {{"old.gen", "new.gen"}};
    agentOnly.warnings = {"careful"};
    EXPECT_EQ(
        agentOnlySuccessText(agentOnly),
        "Agent installed.\n\nAssigned slot: 1A (26) (Ettin)\n\nCreatures will extract the breed files when "
        "you "
        "first use the egg.\n\nAnother breed already uses this genome filename. Creatures will extract this "
        "breed's genome under the name shown below.\n    old.gen  ->  new.gen\n\ncareful");
}

} // namespace
} // namespace quorbel
