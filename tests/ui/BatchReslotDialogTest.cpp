#include "ui/BatchReslotDialog.h"

#include "FakeMainWindow.h"
#include "UiFixture.h"
#include "game/config/GameFolders.h"
#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "plan/BatchPlan.h"
#include "platform/FaultSeam.h"
#include "records/InstallRecord.h"
#include "reslot/BreedReslotter.h"
#include "reslot/ReslotFixture.h"
#include "settings/AppSettings.h"
#include "support/DialogAnswers.h"
#include "support/FaultLoop.h"
#include "ui/Theme.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::test {
namespace {

std::string label(const wxWindow* window) {
    return window->GetLabel().utf8_string();
}

// Every label of the static texts below the window, joined by "|".
std::string staticTexts(wxWindow* root) {
    std::string all;
    if (auto* text = dynamic_cast<wxStaticText*>(root)) {
        all += label(text) + "|";
    }
    for (wxWindow* child : root->GetChildren()) {
        all += staticTexts(child);
    }
    return all;
}

// The paths whose content differs between the snapshots, or that only one of them has.
std::vector<std::string> differences(const Snapshot& a, const Snapshot& b) {
    std::vector<std::string> paths;
    for (const auto& [path, content] : a) {
        const auto other = b.find(path);
        if (other == b.end() || other->second != content) {
            paths.push_back(path);
        }
    }
    for (const auto& [path, content] : b) {
        if (!a.contains(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

std::vector<std::string> listItems(const wxListBox* list) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        items.push_back(list->GetString(i).utf8_string());
    }
    return items;
}

// A batch over breeds of the fake installation, in a stand-in main window. The breeds are made
// in `fx`; open() hands its grid to the window and builds the dialog.
class BatchReslotTest : public SettingsGuiTest {
protected:
    void SetUp() override {
        SettingsGuiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        loadSettings();
        useFixture();
    }

    // A fresh installation with the game's own breeds in the grid, and a fresh window.
    void useFixture() {
        dialog.reset();
        fx.reset(); // before the next one takes TMPDIR over
        fx = std::make_unique<ReslotFixture>();
        fx->grid.addOfficialBreeds();
        settings().backupDirectory = fx->game.backupDir();
        settings().backupEnabled = true;
        window = std::make_unique<FakeMainWindow>();
        window->dsDirs = fx->game.ds();
    }

    // A third-party breed with files on disk whose cell lists its art, as a scan would.
    BreedInfo& breed(std::uint8_t slot, const std::string& name) {
        BreedInfo& info = fx->addBreed(Genus::Norn, slot, name);
        info.files.addSprite('a', 0, false, 0, "");
        return info;
    }
    // Third-party cells without files, so that only the first `freeLeft` free slots of the genus
    // stay free.
    void fillGenus(Genus genus, int freeLeft) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (fx->grid.cell(genus, static_cast<std::uint8_t>(slot)) || freeLeft-- > 0) {
                continue;
            }
            BreedInfo info;
            info.genus = genus;
            info.slot = static_cast<std::uint8_t>(slot);
            info.kind = BreedKind::ThirdParty;
            fx->grid.put(genus, info.slot, info);
        }
    }

    BatchReslotDialog& open(const std::vector<std::uint8_t>& slots, Genus target = Genus::Norn) {
        window->slotGrid = std::move(fx->grid);
        dialog = std::make_unique<BatchReslotDialog>(nullptr, *window, Genus::Norn, slots);
        if (target != Genus::Norn) {
            dialog->targetGenusChoice->SetSelection(genusIndex(target));
            wxCommandEvent changed(wxEVT_CHOICE, BatchReslotDialog::ID_TARGET_GENUS);
            changed.SetEventObject(dialog->targetGenusChoice);
            dialog->ProcessWindowEvent(changed);
        }
        return *dialog;
    }

    bool reslotAllEnabled() const { return dialog->FindWindow(wxID_OK)->IsEnabled(); }
    std::string paneText() const {
        auto* text = findWindow<wxTextCtrl>(dialog->filesPane->GetPane(), [](wxTextCtrl*) { return true; });
        return text->GetValue().utf8_string();
    }
    bool inSlot(std::uint8_t slot) const { return window->slotGrid.cell(Genus::Norn, slot).has_value(); }
    Snapshot gameFiles() const { return snapshotOf(fx->game.installFolder(Game::Ds)); }
    bool onDisk(GameFolder folder, const std::string& name) const {
        return fs::exists(fx->game.folder(Game::Ds, folder) / name);
    }

    // Records every box the batch shows, answering each with OK (completion and report boxes).
    void answerEveryBox(int boxes = 4) {
        for (int i = 0; i < boxes; ++i) {
            answers.then([this](wxDialog* box) {
                boxTexts.push_back(staticTexts(box));
                return wxID_OK;
            });
        }
    }

    std::unique_ptr<ReslotFixture> fx;
    std::unique_ptr<FakeMainWindow> window;
    std::unique_ptr<BatchReslotDialog> dialog;
    DialogAnswers answers;
    std::vector<std::string> boxTexts;
};

// Capacity against the target genus: the counts, the status line under the file list and whether
// "Reslot All" can be pressed.
TEST_F(BatchReslotTest, CapacityAndStatusFollowTheFreeSlotsOfTheTarget) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> slots;
        int freeGrendels;
        std::string capacity;
        std::string status;
        bool enabled;
        std::string refusal;
    };
    const Case cases[] = {
        {"exactly enough", {40, 41}, 2, "Slots needed: 2\nFree Grendel slots: 2", "", true},
        {"one too few",
         {40, 41},
         1,
         "Slots needed: 2\nFree Grendel slots: 1",
         "Choose a genus with more free slots.",
         false,
         "Not enough available slots: 2 needed, 1 free."},
        {"no breed selected",
         {50, 51},
         0,
         "Slots needed: 0\nFree Grendel slots: 0",
         "No third-party slots available to reslot.",
         false,
         "No slots to reslot."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useFixture();
        breed(40, "first");
        breed(41, "second");
        fillGenus(Genus::Grendel, c.freeGrendels);
        open(c.slots, Genus::Grendel);
        EXPECT_EQ(dialog->targetGenus, Genus::Grendel);
        EXPECT_EQ(label(dialog->capacityText), c.capacity);
        EXPECT_EQ(label(dialog->messageText), c.status);
        EXPECT_EQ(reslotAllEnabled(), c.enabled);
        // Run all the same, the planner refuses the batch and nothing moves.
        if (!c.refusal.empty()) {
            const std::size_t shownBefore = answers.shown.size();
            answers.thenEnd(wxID_OK);
            dialog->Execute();
            ASSERT_EQ(answers.shown.size(), shownBefore + 1);
            EXPECT_EQ(answers.shown.back().title, "Error");
            EXPECT_EQ(answers.shown.back().message, c.refusal);
            EXPECT_EQ(dialog->GetReturnCode(), 0);
            EXPECT_TRUE(inSlot(40) && inSlot(41));
        }
    }
    // The empty cells are listed by their slot labels alone.
    EXPECT_EQ(listItems(dialog->breedList), (std::vector<std::string>{"32 (50)", "33 (51)"}));
}

// A breed that takes slots along: its list item counts them, a slot found only through an agent's
// dependency list is named in the note, and the file list shows every file per breed.
TEST_F(BatchReslotTest, LinkedSlotsAreCountedAndInferredOnesNoted) {
    struct Case {
        bool secondInferred;
        std::string note;
    };
    const Case cases[] = {
        {false, "This batch includes 1 slot inferred from breed files."},
        {true, "This batch includes 2 slots inferred from breed files."},
    };
    for (const Case& c : cases) {
        useFixture();
        BreedInfo& mover = breed(40, "mover");
        mover.links = {{Genus::Norn, 41, false, true},
                       {Genus::Norn, 42, !c.secondInferred, c.secondInferred}};
        breed(41, "legs");
        breed(42, "tail");
        breed(45, "loner");
        open({40, 45, 41});
        EXPECT_EQ(label(dialog->capacityText),
                  "Slots needed: 4\nFree Norn slots: 237\n\n" + c.note +
                      "\nTo choose which slots to move, reslot each breed separately.");
        EXPECT_EQ(label(dialog->messageText), "");
        EXPECT_TRUE(reslotAllEnabled());
    }
    EXPECT_EQ(listItems(dialog->breedList),
              (std::vector<std::string>{"28 (40): mover [3 slots]", "2D (45): loner", "29 (41): legs"}));
    // legs (41) moves with mover: its files are listed under its own name all the same.
    const std::string files = paneText();
    EXPECT_NE(files.find("[[mover] DS Genetics]\n  mover.gen\n"), std::string::npos) << files;
    // Breed files come in the order the folder lists them.
    const std::size_t images = files.find("[[mover] DS/Images]\n");
    ASSERT_NE(images, std::string::npos) << files;
    const std::string moverImages = files.substr(images, files.find("\n\n", images) - images);
    for (const char* file : {"a0028.c16", "b4028.c16", "a0029.c16", "b402a.c16"}) {
        EXPECT_NE(moverImages.find(std::string("\n  ") + file), std::string::npos) << file;
    }
    std::size_t lines = 0;
    for (std::size_t at = moverImages.find("\n  "); at != std::string::npos;
         at = moverImages.find("\n  ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 12u); // four sprites in each of the three slots
    EXPECT_NE(files.find("[[loner] DS/Body Data]\n"), std::string::npos) << files;
    EXPECT_NE(files.find("[[legs] DS Genetics]\n  legs.gen\n"), std::string::npos) << files;
}

// With backups on and no folder chosen, the install records are read from the default folder, as
// every operation does: a slot the breed's genome only suggests, which another record holds, stays.
TEST_F(BatchReslotTest, RecordsOfTheDefaultBackupFolderDecideTheLinkedSlots) {
    settings().backupDirectory.clear();
    settings().dsDirectory = fx->game.installFolder(Game::Ds);
    BreedInfo& mover = breed(40, "mover");
    mover.links = {{Genus::Norn, 41, false, false}};
    breed(41, "legs");
    const std::string held = breedFileName('a', 0, 0, 41, "c16");
    InstallRecord record;
    record.loaded = true;
    record.source = "other.agents";
    record.slots = {{Genus::Norn, 60}};
    record.files.push_back(
        {"Images", held, fileSha1(fx->game.folder(Game::Ds, GameFolder::Images) / held), false, "", "", ""});
    ASSERT_TRUE(writeInstallRecord(record, defaultBackupDirectory(settings().dsDirectory), Genus::Norn, 60));

    open({40});
    EXPECT_EQ(listItems(dialog->breedList), (std::vector<std::string>{"28 (40): mover"}));
    EXPECT_EQ(label(dialog->capacityText).rfind("Slots needed: 1\n", 0), 0u) << label(dialog->capacityText);
    answerEveryBox(1);
    dialog->Execute();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Batch Reslot Complete");
    EXPECT_FALSE(inSlot(40));
    EXPECT_TRUE(inSlot(41));
    EXPECT_TRUE(onDisk(GameFolder::Images, held));
}

// Moving into empty slots that other genomes use needs a Yes; No leaves every file and cell
// where it was, and the dialog open.
TEST_F(BatchReslotTest, NoToTheReferencedSlotQuestionMovesNothing) {
    struct Case {
        int referenced;
        std::string question;
    };
    const Case cases[] = {
        {1, "Another breed references empty slot Grendel D (3). Moving a breed there may change how the "
            "other breed "
            "looks.\n\nReslot anyway?"},
        {2, "Moving breeds into these empty slots (Grendel C (2), Grendel D (3)) may change how breeds that "
            "already "
            "use them look.\n\nReslot anyway?"},
    };
    for (const Case& c : cases) {
        useFixture();
        breed(40, "first");
        breed(41, "second");
        fillGenus(Genus::Grendel, 2);
        for (int slot = 4 - c.referenced; slot < 4; ++slot) {
            fx->grid.referenced.insert({Genus::Grendel, static_cast<std::uint8_t>(slot)});
        }
        const Snapshot before = gameFiles();
        open({40, 41}, Genus::Grendel);
        const std::size_t shownBefore = answers.shown.size();
        answers.thenEnd(wxID_NO);
        dialog->Execute();
        ASSERT_EQ(answers.shown.size(), shownBefore + 1);
        EXPECT_EQ(answers.shown.back().title, "Slot Used by Another Breed");
        EXPECT_EQ(answers.shown.back().message, c.question);
        EXPECT_EQ(answers.shown.back().style & (wxYES_NO | wxNO_DEFAULT | wxICON_WARNING),
                  wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        EXPECT_EQ(gameFiles(), before);
        EXPECT_TRUE(inSlot(40) && inSlot(41));
        EXPECT_EQ(dialog->GetReturnCode(), 0);
    }
}

// Saved creatures of the moved slots are asked about once for the whole batch: Cancel moves
// nothing; Reslot with the box left ticked moves the breeds and rewrites the world's genome.
TEST_F(BatchReslotTest, AffectedSavedCreaturesAreAskedAboutFirst) {
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(answer == wxID_OK ? "confirmed" : "cancelled");
        useFixture();
        settings().dsDirectory = fx->game.installFolder(Game::Ds);
        breed(40, "first");
        breed(41, "second");
        const fs::path world = fx->game.addFile(Game::Ds, GameFolder::Worlds, "Albia/Genetics/w.gen",
                                                GenomeBuilder::forBreed(Genus::Norn, 41).bytes());
        const Snapshot before = gameFiles();
        open({40, 41});
        const std::size_t shownBefore = answers.shown.size();
        answers.thenEnd(answer);
        if (answer == wxID_OK) {
            answerEveryBox(1);
        }
        dialog->Execute();
        ASSERT_EQ(answers.shown.size(), shownBefore + (answer == wxID_OK ? 2 : 1));
        EXPECT_EQ(answers.shown[shownBefore].title, "Creatures Will Be Affected");
        if (answer == wxID_CANCEL) {
            EXPECT_EQ(differences(gameFiles(), before), std::vector<std::string>{});
            EXPECT_EQ(dialog->GetReturnCode(), 0);
        } else {
            EXPECT_NE(boxTexts.back().find("\nCreatures updated in saved worlds: 1|"), std::string::npos)
                << boxTexts.back();
            EXPECT_NE(readText(world),
                      before.at(fs::relative(world, fx->game.installFolder(Game::Ds)).generic_string()));
            EXPECT_TRUE(inSlot(6) && inSlot(15));
        }
    }
}

// A breed that fails is rolled back and the batch goes on: the report names its lines, the
// others are moved, and the dialog ends with OK once the box is closed.
TEST_F(BatchReslotTest, TheSecondOfThreeFailingLeavesTheOthersMoved) {
    breed(40, "first");
    breed(41, "second");
    breed(42, "third");
    // The free slots are 6 ("g"), 15 ("p") and 16 ("q"); someone else's file is already in the
    // second breed's target.
    fx->game.addFile(Game::Ds, GameFolder::BodyData, "A00P.ATT", "not ours");
    const Snapshot before = gameFiles();
    open({40, 41, 42});
    answerEveryBox(1);
    dialog->Execute();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Batch Reslot Incomplete");
    EXPECT_EQ(
        answers.shown[0].message,
        "Reslotted 2 of 3 breeds.\n1 failed:\n\n"
        "- 29 (41): could not move a0029.att (DS/Body Data): a file named a00p.att is already there and does "
        "not belong to this breed\n"
        "- 29 (41): 1 file could not be moved. The breed is still in its original slot.");
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_TRUE(inSlot(6) && inSlot(16));
    EXPECT_FALSE(inSlot(40) || inSlot(42));
    EXPECT_TRUE(inSlot(41));
    // The second breed's files are as they were; the others' are in their new slots.
    for (const char* file : {"a0029.att", "a4029.att", "b0029.c16", "a0029.c16"}) {
        EXPECT_TRUE(before.contains(std::string(file).ends_with(".att") ? "Body Data/" + std::string(file)
                                                                        : "Images/" + std::string(file)));
        EXPECT_TRUE(
            onDisk(std::string(file).ends_with(".att") ? GameFolder::BodyData : GameFolder::Images, file))
            << file;
    }
    for (const char* file : {"a00g.c16", "a00q.c16", "b40g.att", "b40q.att"}) {
        EXPECT_TRUE(
            onDisk(std::string(file).ends_with(".att") ? GameFolder::BodyData : GameFolder::Images, file))
            << file;
    }
    EXPECT_FALSE(onDisk(GameFolder::Images, "a0028.c16") || onDisk(GameFolder::Images, "a002a.c16"));
    EXPECT_EQ(readText(fx->game.folder(Game::Ds, GameFolder::BodyData) / "A00P.ATT"), "not ours");
}

// When every breed fails the dialog stays open.
TEST_F(BatchReslotTest, EveryBreedFailingKeepsTheDialogOpen) {
    breed(40, "first");
    breed(41, "second");
    fx->game.addFile(Game::Ds, GameFolder::BodyData, "A00G.ATT", "not ours");
    fx->game.addFile(Game::Ds, GameFolder::BodyData, "A00P.ATT", "not ours");
    const Snapshot before = gameFiles();
    open({40, 41});
    answerEveryBox(1);
    dialog->Execute();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].message.rfind("Reslotted 0 of 2 breeds.\n2 failed:\n\n", 0), 0u)
        << answers.shown[0].message;
    EXPECT_EQ(dialog->GetReturnCode(), 0);
    EXPECT_EQ(gameFiles(), before);
}

// Two breeds that both list Norn 43: the first one's move takes it along, and the second breed
// moves without it instead of failing on a slot that is already gone.
TEST_F(BatchReslotTest, TwoBreedsSharingASlotBothMove) {
    breed(40, "first").links = {{Genus::Norn, 43, true, false}};
    breed(41, "second").links = {{Genus::Norn, 43, true, false}};
    breed(43, "shared");
    open({40, 41});
    EXPECT_EQ(label(dialog->capacityText), "Slots needed: 3\nFree Norn slots: 238");
    answerEveryBox(1);
    dialog->Execute();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Batch Reslot Complete");
    EXPECT_NE(boxTexts[0].find("Reslotted 2 breeds."), std::string::npos) << boxTexts[0];
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    // Needed slots in order take the free slots in order: 40 -> 6, 41 -> 15, 43 -> 16.
    EXPECT_TRUE(inSlot(6) && inSlot(15) && inSlot(16));
    EXPECT_FALSE(inSlot(40) || inSlot(41) || inSlot(43));
    for (const char* file : {"a00g.att", "a00p.att", "a00q.att"}) {
        EXPECT_TRUE(onDisk(GameFolder::BodyData, file)) << file;
    }
    EXPECT_FALSE(onDisk(GameFolder::BodyData, "a002b.att"));
}

// The batch leaves the game folder exactly as the planned single reslots, one after another, do.
TEST_F(BatchReslotTest, ABatchChangesTheFilesAsSingleReslotsWould) {
    const auto makeBreeds = [this] {
        breed(40, "first");
        breed(41, "second").links = {{Genus::Norn, 42, true, false}};
        breed(42, "third");
        breed(44, "fourth");
        fillGenus(Genus::Grendel, 10);
    };
    makeBreeds();
    open({40, 41, 44}, Genus::Grendel);
    answerEveryBox(1);
    dialog->Execute();
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Batch Reslot Complete");
    EXPECT_NE(
        boxTexts[0].find("Reslotted 3 breeds.\n\nGenomes updated: 4\nFiles renamed: 32\nAgents updated: 0|"),
        std::string::npos)
        << boxTexts[0];
    EXPECT_NE(boxTexts[0].find("Restart Creatures before using these breeds.|"), std::string::npos);
    // machine.cfg names the installation's own folder, which differs between the two.
    Snapshot batch = gameFiles();
    batch.erase("machine.cfg");

    useFixture();
    makeBreeds();
    const BatchReslotPlan plan = planBatchReslot(fx->grid, Genus::Norn, {40, 41, 44}, Genus::Grendel,
                                                 &fx->game.ds(), nullptr, fx->game.backupDir());
    ASSERT_TRUE(plan.ok) << plan.message;
    ASSERT_EQ(plan.moves.size(), 3u);
    for (const BatchMove& move : plan.moves) {
        const ReslotResult result =
            BreedReslotter::reslotBreed(move.slot, Genus::Norn, move.mappings, fx->game.ds(), nullptr,
                                        fx->policy, fx->grid, AppSettings::instance(), {}, false);
        ASSERT_TRUE(result.success) << result.message;
    }
    Snapshot singles = gameFiles();
    singles.erase("machine.cfg");
    EXPECT_EQ(differences(singles, batch), std::vector<std::string>{});
}

// A file step of the first breed fails: that breed is wholly where it was, the other is moved,
// no working file is left, the report lists exactly the breed that did not move among its
// failures, and the dialog ends with OK since one did.
TEST_F(BatchReslotTest, AFailingStepStopsOnlyItsOwnBreed) {
    struct Breed {
        std::uint8_t from;
        std::uint8_t to;
        const char* label;
    };
    const Breed breeds[] = {{40, 6, "28 (40)"}, {41, 15, "29 (41)"}};
    Snapshot original;
    const auto prepare = [&] {
        useFixture();
        fx->artLetters = "a"; // one sprite and one body-data file per slot keep the loop short
        fx->artSexes = {0};
        breed(40, "first");
        breed(41, "second");
        original = gameFiles();
        open({40, 41});
        boxTexts.clear();
    };
    // The boxes of the latest run.
    std::vector<ShownDialog> shown;
    const auto operation = [&] {
        const std::size_t before = answers.shown.size();
        if (answers.pending() < 3) {
            answerEveryBox(3);
        }
        dialog->Execute();
        shown.assign(answers.shown.begin() + static_cast<std::ptrdiff_t>(before), answers.shown.end());
        return shown.size() == 1 && shown[0].title == "Batch Reslot Complete";
    };
    const auto verify = [&](int step) {
        const std::string failedStep = platform::FaultSeam::lastFailedStep();
        SCOPED_TRACE("step " + std::to_string(step) + " (" + failedStep + ")");
        const Snapshot now = gameFiles();
        EXPECT_EQ(workingNamesIn(now), std::vector<std::string>{});
        ASSERT_EQ(shown.size(), 1u);
        const std::string& report = shown[0].message;
        const std::string failures = report.substr(0, report.find("\n\nWarnings:\n"));
        std::size_t moved = 0;
        for (const Breed& b : breeds) {
            const bool here = inSlot(b.from);
            EXPECT_NE(here, inSlot(b.to)) << b.label;
            EXPECT_EQ(onDisk(GameFolder::BodyData, "a00" + slotCode(b.from, false) + ".att"), here)
                << b.label;
            EXPECT_EQ(onDisk(GameFolder::BodyData, "a00" + slotCode(b.to, false) + ".att"), !here) << b.label;
            EXPECT_EQ(failures.find("- " + std::string(b.label) + ": ") != std::string::npos, here) << report;
            moved += here ? 0 : 1;
        }
        if (moved == 0) {
            EXPECT_EQ(differences(now, original), std::vector<std::string>{});
        }
        EXPECT_EQ(shown[0].title, moved == 2 ? "Batch Reslot Complete" : "Batch Reslot Incomplete");
        if (moved == 2) {
            EXPECT_TRUE(boxTexts.back().find("|- ") != std::string::npos || failedStep == "remove all")
                << "success without a word: " << boxTexts.back();
        }
        EXPECT_EQ(dialog->GetReturnCode(), moved > 0 ? wxID_OK : 0);
    };
    failStepThroughDialog(1, prepare, operation, verify);
    EXPECT_TRUE(inSlot(40) && inSlot(15)) << "the first breed stayed, the second moved";
}

// Run modally as the main window runs it: "Reslot All" ends the dialog with OK after the
// completion box.
TEST_F(BatchReslotTest, AModalRunEndsWithOkAfterTheBatch) {
    breed(40, "first");
    breed(41, "second");
    open({40, 41});
    answers.then([this](wxDialog*) {
        dialog->CallAfter([this] {
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(dialog->FindWindow(wxID_OK));
            dialog->ProcessWindowEvent(press);
        });
        return wxID_NONE;
    });
    answerEveryBox(1);
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].title, "Batch Reslot Complete");
    EXPECT_TRUE(inSlot(6) && inSlot(15));
}

// A failed move names the file in the way when the reason does not: the name the file was to take.
TEST(BatchReslotText, AFailedMoveNamesItsTarget) {
    const std::vector<GenusSlotMapping> toP = {{Genus::Norn, 41, Genus::Norn, 15, std::nullopt}};
    struct Case {
        FileFailure failure;
        const char* expected;
    };
    const Case cases[] = {
        {{"a0029.c16", "DS/Images", "File exists"}, "a0029.c16 to a00p.c16 (DS/Images): File exists"},
        {{"a0029.att", "DS/Body Data",
          "a file named a00p.att is already there and does not belong to this breed"},
         "a0029.att (DS/Body Data): a file named a00p.att is already there and does not belong to this "
         "breed"},
        {{"Body Data", "", "the folder could not be read"}, "Body Data: the folder could not be read"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moveFailureText(c.failure, toP), c.expected);
    }
}

// Runs twice: light and dark (see CMakeLists.txt); the pictures are kept with the other artefacts.
using BatchReslotLook = BatchReslotTest;

TEST_F(BatchReslotLook, Screenshot) {
    BreedInfo& mover = breed(40, "Striped Mover");
    mover.links = {{Genus::Norn, 41, false, true}};
    breed(41, "Legs");
    breed(45, "Loner");
    fillGenus(Genus::Grendel, 2);
    open({40, 45}, Genus::Grendel);
    dialog->Show();
    processEvents(std::chrono::milliseconds(300));
    EXPECT_EQ(dialog->breedList->GetSelection(), wxNOT_FOUND) << "no row reads as the chosen one";
    const std::string theme = isDarkTheme() ? "dark" : "light";
    const fs::path artifacts = fs::path(QUORBEL_ARTIFACTS_DIR);
    ASSERT_TRUE(saveScreenshot(dialog.get(), artifacts / ("batch-reslot-" + theme + ".png")));
    const wxSize closed = dialog->GetSize();
    dialog->filesPane->Expand();
    wxCollapsiblePaneEvent toggled(dialog->filesPane, dialog->filesPane->GetId(), false);
    dialog->filesPane->ProcessWindowEvent(toggled);
    processEvents(std::chrono::milliseconds(300));
    EXPECT_GT(dialog->GetSize().GetHeight(), closed.GetHeight());
    ASSERT_TRUE(saveScreenshot(dialog.get(), artifacts / ("batch-reslot-files-" + theme + ".png")));
    EXPECT_EQ(dialog->messageText->GetForegroundColour(),
              readableTextColour(*wxRED, dialogBackgroundColour()));
    EXPECT_GE(lowestTextContrast(dialog.get(), "batch reslot dialog"), kMinTextContrast);
}

} // namespace
} // namespace quorbel::test
