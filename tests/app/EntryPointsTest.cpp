/*
 * Checks that each way to install, reslot or delete a breed from the main window ends in the right
 * dialog with the right arguments. The fixture opens a real window over a temporary game folder,
 * then swaps the window's pickers and dialogs for lambdas that append one line to a shared list
 * and return a preset answer. A test fills grid cells or writes files, calls the window, and
 * compares the drained list and the recorded message boxes with what it expects. The swap comes
 * after the window is built, so construction itself runs with the window's own dialogs.
 */
#include "MainFrameFixture.h"
#include "support/BreedFiles.h"
#include "ui/DetailsPanel.h"
#include "ui/SlotGridPanel.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;

// The main window over a configured Docking Station, its pickers and dialogs replaced by
// recorders: each line names what was opened and with what.
class EntryPoints : public test::MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        // A return in the base SetUp leaves only the base, so a skipped test has to be caught
        // again here before a window is built.
        if (IsSkipped()) {
            return;
        }
        ds = makeGame("DS");
        settings().dsDirectory = ds;
        // The folder made above is usable, so no settings dialog is expected and no answer is
        // queued for one.
        open(false);
        ASSERT_TRUE(frame->dsDirs.complete());
        // The lambdas capture this and return picked or answer by reading them at call time, so a
        // test can change either between two calls.
        OperationDialogs& d = frame->dialogs;
        d.pickPackageFile = [this](wxWindow*) {
            opened.push_back("pick-file");
            return picked;
        };
        d.pickPackageFolder = [this](wxWindow*) {
            opened.push_back("pick-folder");
            return picked;
        };
        // Genus is logged as its index and slot as a plain number, so "install egg.agents agent 1
        // 40" means Grendel, slot 40, and "-1" at the end means that no slot was chosen.
        d.install = [this](MainFrame&, const fs::path& path, bool isAgentFile, Genus genus, int slot) {
            opened.push_back("install " + path.filename().string() + (isAgentFile ? " agent " : " package ") +
                             std::to_string(genusIndex(genus)) + " " + std::to_string(slot));
            return answer;
        };
        d.reslot = [this](MainFrame&, Genus genus, std::uint8_t slot) {
            opened.push_back("reslot " + std::to_string(genusIndex(genus)) + " " + std::to_string(slot));
            return answer;
        };
        // The slots are written in the order received, so the recorded line also shows any
        // reordering or dropping by the caller.
        d.batchReslot = [this](MainFrame&, Genus genus, const std::vector<std::uint8_t>& slots) {
            std::string line = "batch " + std::to_string(genusIndex(genus));
            for (const std::uint8_t slot : slots) {
                line += " " + std::to_string(slot);
            }
            opened.push_back(line);
            return answer;
        };
        d.deleteBreed = [this](MainFrame&, Genus genus, std::uint8_t slot) {
            opened.push_back("delete " + std::to_string(genusIndex(genus)) + " " + std::to_string(slot));
            return answer;
        };
    }
    // Hands over the recorded lines and leaves the list empty, so each check sees only what was
    // opened since the previous one.
    std::vector<std::string> take() { return std::exchange(opened, {}); }
    // Returns a reference to the breed inside the grid, not to the local copy, so a test can go on
    // filling in agents or file names after the call.
    BreedInfo& put(Genus genus, std::uint8_t slot, BreedKind kind) {
        BreedInfo breed;
        breed.genus = genus;
        breed.slot = slot;
        breed.kind = kind;
        frame->slotGrid.put(genus, slot, breed);
        return *frame->slotGrid.cell(genus, slot);
    }
    // An agent-only third-party breed: the game has not extracted its files yet.
    BreedInfo& putAgentOnly(std::uint8_t slot) {
        // No genome or sprite file is set on the breed. That absence is what makes a reslot read
        // the folders first.
        BreedInfo& breed = put(Genus::Norn, slot, BreedKind::ThirdParty);
        breed.agents.push_back(BreedAgent{"egg.agents", "Egg", true, true});
        return breed;
    }
    // Sprite files of a Norn slot, as the game writes them when it extracts an agent's breed.
    void extractSprites(std::uint8_t slot) {
        test::BreedSlotFiles files;
        files.slot = slot;
        files.ages = {0};
        files.letters = "ab";
        test::writeBreedSlot(ds / "Images", ds / "Body Data", files);
    }
    // A grid selection in the Norn grid, with the details panel then emptied, so that a refresh
    // shows itself by filling the panel again.
    void selectThenClearDetails(int slot) {
        // Panel 0 is the Norn grid. The click lands two pixels inside the cell's corner, clear of
        // its edge.
        SlotGridPanel* grid = frame->gridPanels[0];
        const wxRect r = grid->GetCellRect(slot);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(r.GetTopLeft() + wxPoint(2, 2));
        grid->ProcessWindowEvent(click);
        // A failed assertion in a helper returns only from the helper; the calling test carries
        // on.
        ASSERT_EQ(grid->primarySlot(), slot);
        frame->detailsPanel->Clear();
    }

    fs::path ds;
    // Dialogs and pickers share this one list, so it also records their order: a picker line
    // stands before the install line it led to.
    std::vector<std::string> opened;
    // Returned by both pickers. An empty path stands for a cancelled picker.
    fs::path picked;
    // Result code of the replaced install, reslot, batch and delete dialogs. OK makes the window
    // treat the operation as done and refresh its views.
    int answer = wxID_OK;
};

// Routing goes by what the path is and how its name ends, in any letter case: "Breed.AGENTS" is an
// agent file, while a folder called "Pack Folder.agents" is a package despite its ending. The
// contents are mere stubs, because the install dialog is a recorder and never parses them.
TEST_F(EntryPoints, PathsAreRoutedByWhatTheyAre) {
    dir.write("p/Breed.AGENTS", "PRAY");
    dir.write("p/egg.agent", "PRAY");
    dir.write("p/pack.Zip", "PK");
    dir.write("p/pack.rar", "Rar!");
    dir.write("p/readme.txt", "hello");
    dir.write("p/noextension", "x");
    fs::create_directories(dir / "p" / "Pack Folder.agents");
    struct Case {
        const char* name;
        std::string opened; // empty: no dialog
        const char* title;  // of the message box, when one is shown
        const char* message;
        long icon;
    };
    // "gone.agent" is deliberately not written above. Its ending would be accepted, so the row
    // shows that a missing file is reported instead of being passed to the install dialog.
    const Case cases[] = {
        {"Breed.AGENTS", "install Breed.AGENTS agent 0 30", nullptr, nullptr, 0},
        {"egg.agent", "install egg.agent agent 0 30", nullptr, nullptr, 0},
        {"pack.Zip", "install pack.Zip package 0 30", nullptr, nullptr, 0},
        {"Pack Folder.agents", "install Pack Folder.agents package 0 30", nullptr, nullptr, 0},
        {"pack.rar", "", "RAR Archive", "Extract the RAR archive, then choose Install > From Folder.",
         wxICON_INFORMATION},
        {"readme.txt", "", "Unsupported File", "Choose an .agent, .agents, or .zip file, or a folder.",
         wxICON_WARNING},
        {"noextension", "", "Unsupported File", "Choose an .agent, .agents, or .zip file, or a folder.",
         wxICON_WARNING},
        {"gone.agent", "", "Cannot Read", "gone.agent could not be read: No such file or directory.",
         wxICON_WARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows leave their boxes in the list, so it is emptied to let the size check below
        // count this row alone.
        answers.shown.clear();
        // The message box asks for its answer while InstallPath is running, so the answer must be
        // queued before the call, and only for rows that show a box.
        if (c.title != nullptr) {
            answers.thenEnd(wxID_OK);
        }
        frame->InstallPath(dir / "p" / c.name, Genus::Norn, 30);
        EXPECT_EQ(take(), c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
        if (c.title == nullptr) {
            EXPECT_TRUE(answers.shown.empty());
            continue;
        }
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].title, c.title);
        EXPECT_EQ(answers.shown[0].message, c.message);
        EXPECT_TRUE(answers.shown[0].style & c.icon);
    }
    // A folder named with a trailing separator is named by its last element.
    answers.thenEnd(wxID_OK);
    // The filename of a path ending in a separator is empty, so the message can only say "missing"
    // if the window looks past the separator. Slot -1 and another genus make no difference to the
    // report.
    frame->InstallPath((dir / "p" / "missing").string() + "/", Genus::Ettin, -1);
    ASSERT_FALSE(answers.shown.empty());
    EXPECT_EQ(answers.shown.back().message, "missing could not be read: No such file or directory.");
}

TEST_F(EntryPoints, PickersPassTheirSlotAndASuccessRefreshesTheViews) {
    dir.write("egg.agents", "PRAY");
    picked = dir / "egg.agents";
    // The menu command carries no genus, so the page in front is set first; index 0 in the
    // recorded line matches the Norn page.
    frame->notebook->SetSelection(0);
    selectThenClearDetails(12);
    wxCommandEvent menu(wxEVT_MENU, MainFrame::ID_INSTALL_FILE);
    frame->ProcessWindowEvent(menu);
    EXPECT_EQ(take(), (std::vector<std::string>{"pick-file", "install egg.agents agent 0 -1"}))
        << "the menu chooses no slot";
    EXPECT_TRUE(frame->detailsPanel->hasSlot()) << "refreshed: the selected slot is shown again";

    answer = wxID_CANCEL;
    frame->detailsPanel->Clear();
    // The folder picker returns the same agent file here, and the line still says "agent": the
    // kind is worked out from the path, not from which picker supplied it.
    frame->InstallFromFolder(Genus::Grendel, 40);
    EXPECT_EQ(take(), (std::vector<std::string>{"pick-folder", "install egg.agents agent 1 40"}));
    EXPECT_FALSE(frame->detailsPanel->hasSlot()) << "a cancelled dialog refreshes nothing";

    // With an empty path the picker line stands alone: no install dialog follows and no message is
    // shown.
    picked.clear(); // the picker cancelled
    frame->InstallFromFile(Genus::Norn, 7);
    EXPECT_EQ(take(), std::vector<std::string>{"pick-file"});
    EXPECT_TRUE(answers.shown.empty());

    // One missing folder is enough to make the set incomplete. Each of the three calls below then
    // shows one message, hence three queued answers.
    frame->dsDirs.bodyData.clear();
    for (int i = 0; i < 3; ++i) {
        answers.thenEnd(wxID_OK);
    }
    frame->InstallFromFile(Genus::Norn, 7);
    frame->InstallFromFolder(Genus::Norn, 7);
    frame->InstallPath(dir / "egg.agents", Genus::Norn, 7);
    EXPECT_TRUE(take().empty()) << "no picker, no dialog without a complete Docking Station";
    ASSERT_EQ(answers.shown.size(), 3u);
    for (const test::ShownDialog& shown : answers.shown) {
        EXPECT_EQ(shown.title, "Configuration Required");
        EXPECT_EQ(shown.message, "Configure game directories in Settings first.");
    }
}

// A third-party breed known only from its agent may have had its files extracted since the last
// scan, so the window looks for them before it opens the reslot dialog. Slot 40 is such a breed;
// slot 41 already names a genome and must be left as it is.
TEST_F(EntryPoints, ReslotReadsAgentOnlyBreedsAgainFirst) {
    putAgentOnly(40);
    BreedInfo& complete = put(Genus::Norn, 41, BreedKind::ThirdParty);
    complete.dsGenome = "have.gen";
    put(Genus::Norn, 3, BreedKind::Official);
    // Both slots get sprites on disk, so the different outcomes below come from the breed entries
    // and not from what the folders hold.
    extractSprites(40);
    extractSprites(41);
    selectThenClearDetails(40);

    // Slot 3 holds an official breed and slot 90 holds nothing. Neither opens a dialog nor shows a
    // message.
    frame->ReslotBreed(Genus::Norn, 3);
    frame->ReslotBreed(Genus::Norn, 90);
    EXPECT_TRUE(take().empty()) << "official and free slots: nothing at all";

    answer = wxID_CANCEL;
    frame->ReslotBreed(Genus::Norn, 41);
    EXPECT_EQ(take(), std::vector<std::string>{"reslot 0 41"});
    // The sprites of slot 41 do exist on disk, so an empty set here proves that the folders were
    // not read for it.
    EXPECT_TRUE(frame->slotGrid.cell(Genus::Norn, 41)->files.sprites.none())
        << "files present: not read again";

    answer = wxID_OK;
    frame->ReslotBreed(Genus::Norn, 40);
    EXPECT_EQ(take(), std::vector<std::string>{"reslot 0 40"});
    EXPECT_TRUE(frame->slotGrid.cell(Genus::Norn, 40)->files.hasBodyPartFiles())
        << "the extracted files were read";
    // Slot 40 was clicked in the grid before, and a plain refresh would fill the panel from that
    // selection. It stays empty because the breed has left the slot.
    EXPECT_FALSE(frame->detailsPanel->hasSlot()) << "after a reslot the details are emptied";
}

TEST_F(EntryPoints, BatchReslotOfSeveralSlots) {
    putAgentOnly(40);
    // This official breed has an agent and sprites on disk just like slot 40, so only its kind can
    // keep it from being read again.
    BreedInfo& officialAgent = put(Genus::Norn, 3, BreedKind::Official);
    officialAgent.agents.push_back(BreedAgent{"o.agents", "O", true, true});
    extractSprites(40);
    extractSprites(3);
    frame->ReslotBreeds(Genus::Norn, {});
    EXPECT_TRUE(take().empty());
    frame->ReslotBreeds(Genus::Norn, {40});
    EXPECT_EQ(take(), std::vector<std::string>{"reslot 0 40"}) << "one slot: the single reslot";

    // The single reslot above already read the files into slot 40. Putting a fresh entry there
    // makes the later check depend on the batch call alone.
    putAgentOnly(40);
    selectThenClearDetails(40);
    // The panel is filled on purpose, so that finding it empty at the end shows that the batch
    // emptied it.
    frame->detailsPanel->ShowSlot(Genus::Norn, 40);
    frame->ReslotBreeds(Genus::Norn, {40, 3});
    EXPECT_EQ(take(), std::vector<std::string>{"batch 0 40 3"}) << "the whole list, as given";
    EXPECT_TRUE(frame->slotGrid.cell(Genus::Norn, 40)->files.hasBodyPartFiles());
    EXPECT_FALSE(frame->slotGrid.cell(Genus::Norn, 3)->files.hasBodyPartFiles())
        << "the official one is left alone";
    EXPECT_FALSE(frame->detailsPanel->hasSlot());
}

TEST_F(EntryPoints, DeleteShowsTheSlotAgainAfterwards) {
    put(Genus::Ettin, 30, BreedKind::ThirdParty);
    // The recorder removes nothing and returns OK, so this covers only what the window does
    // afterwards: it shows the slot that was passed in, although nothing was selected in the Ettin
    // grid.
    frame->DoDelete(Genus::Ettin, 30);
    EXPECT_EQ(take(), std::vector<std::string>{"delete 2 30"});
    EXPECT_TRUE(frame->detailsPanel->hasSlot());
    EXPECT_EQ(frame->detailsPanel->shownGenus(), Genus::Ettin);
    EXPECT_EQ(frame->detailsPanel->shownSlot(), 30);
}

// With per-user game data every operation must stop at a single message, before a picker or dialog
// opens. The flag is set directly on the window, so no configuration file is involved.
TEST_F(EntryPoints, PerUserGameDataStopsEveryEntryPoint) {
    dir.write("egg.agents", "PRAY");
    picked = dir / "egg.agents";
    putAgentOnly(40);
    // A second breed makes the list call below a true batch; with one slot it would take the
    // single reslot path.
    putAgentOnly(41);
    frame->dsSplit.split = true;
    frame->dsSplit.userFolder = dir / "Documents" / "Creatures" / "Docking Station";
    const std::function<void()> entries[] = {
        [&] { frame->InstallFromFile(Genus::Norn, -1); },
        [&] { frame->InstallFromFolder(Genus::Norn, 5); },
        [&] { frame->InstallPath(picked, Genus::Norn, 5); },
        [&] { frame->ReslotBreed(Genus::Norn, 40); },
        [&] { frame->ReslotBreeds(Genus::Norn, {40, 41}); },
        [&] { frame->DoDelete(Genus::Norn, 40); },
    };
    // The box count is checked per entry, but the opened list only once after the loop, where a
    // line left by any of the entries would still be found.
    for (const auto& entry : entries) {
        answers.shown.clear();
        answers.thenEnd(wxID_OK);
        entry();
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].title, "Breed Changes Unavailable");
    }
    EXPECT_TRUE(take().empty()) << "no picker and no dialog";
}

TEST_F(EntryPoints, RefreshKeepsTheGridSelectionInTheDetails) {
    put(Genus::Norn, 40, BreedKind::ThirdParty);
    put(Genus::Norn, 41, BreedKind::ThirdParty);
    SlotGridPanel* grid = frame->gridPanels[0];
    for (const int slot : {40, 41}) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(grid->GetCellRect(slot).GetTopLeft() + wxPoint(2, 2));
        // The first click selects slot 40 alone; the second, with Control held, adds 41 and makes
        // it the primary slot.
        click.SetControlDown(slot == 41);
        grid->ProcessWindowEvent(click);
    }
    frame->RefreshViews();
    EXPECT_EQ(frame->detailsPanel->selection(), (std::set<int>{40, 41}));
    EXPECT_EQ(frame->detailsPanel->reslotButton->GetLabel(), "Reslot 2 Breeds...");

    // Page changes feed the details panel from the grid of the new page. Going to Ettin empties
    // it, and coming back restores both Norn slots with 41 shown, because each grid keeps its own
    // selection.
    frame->notebook->SetSelection(2);
    EXPECT_FALSE(frame->detailsPanel->hasSlot()) << "the Ettin grid has no selection";
    frame->notebook->SetSelection(0);
    EXPECT_EQ(frame->detailsPanel->shownSlot(), 41);
    EXPECT_EQ(frame->detailsPanel->selection(), (std::set<int>{40, 41}));
}

TEST_F(EntryPoints, SearchBoxFiltersEveryGrid) {
    // SetValue sends a text event, unlike ChangeValue, and that event drives the filter. The
    // capital umlaut must come out in lower case too, so lowering ASCII letters alone would not
    // pass.
    frame->searchBox->SetValue(wxString::FromUTF8("ÄbC"));
    for (SlotGridPanel* grid : frame->gridPanels) {
        EXPECT_EQ(grid->filter(), "äbc");
    }
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    frame->searchBox->ProcessWindowEvent(escape);
    for (SlotGridPanel* grid : frame->gridPanels) {
        EXPECT_FALSE(grid->searchMode());
    }
}

} // namespace
} // namespace quorbel
