/*
 * Drives a real DetailsPanel in a frame and compares what it shows, starts and saves with fixed
 * expectations. A test fills the slot grid of the fake main window, calls ShowSlot, and then reads
 * the panel's controls or sends them events. Started operations come back as text lines recorded
 * by the fake, while a typed name goes straight to the settings store and the grid and reaches
 * config.ini through a delayed save. A breed has to be complete before ShowSlot, because the
 * checks read what that call put on display. The file report is tested both by calling
 * slotFilesReport directly and through the dialog the panel opens.
 */
#include "ui/DetailsPanel.h"
#include "FakeMainWindow.h"
#include "UiFixture.h"
#include "support/DialogAnswers.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

namespace quorbel {
namespace {

// The panel is a child of the frame, so wxWidgets deletes it together with the frame; the pointers
// here and in the fake main window do not own it.
class DetailsTest : public test::SettingsGuiTest {
protected:
    void SetUp() override {
        SettingsGuiTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before any window is created. The window pointers then stay null, which TearDown allows
        // for.
        if (IsSkipped()) {
            return;
        }
        loadSettings();
        frame = new wxFrame(nullptr, wxID_ANY, "details", wxDefaultPosition, wxSize(900, 300));
        details = new DetailsPanel(frame, &main);
        main.detailsPanel = details;
    }
    void TearDown() override {
        if (frame != nullptr) {
            // Destroy on a top-level window defers the deletion to the event loop. The short run
            // of events lets the frame and its panel go while the fake main window and the
            // settings of the base fixture still exist.
            frame->Destroy();
            test::processEvents(std::chrono::milliseconds(10));
        }
        SettingsGuiTest::TearDown();
    }
    // Stores a breed and returns the grid's own entry, not the local copy, so a test can go on
    // filling in fields through the reference. Such changes need a ShowSlot afterwards to appear
    // in the panel. Putting into a slot that is already taken replaces the breed there with a
    // fresh one.
    BreedInfo& put(Genus genus, std::uint8_t slot, BreedKind kind, const std::string& name = "") {
        BreedInfo breed;
        breed.genus = genus;
        breed.slot = slot;
        breed.kind = kind;
        breed.name = name;
        main.slotGrid.put(genus, slot, breed);
        return *main.slotGrid.cell(genus, slot);
    }
    // Every row and button in one line each, for whole-panel comparisons.
    std::vector<std::string> rows() const {
        const auto text = [](const wxStaticText* t) { return t->GetLabelText().utf8_string(); };
        // Being hidden outranks being disabled: a hidden button yields just "hidden", so its label
        // and enabled state are not compared.
        const auto button = [](const wxButton* b) {
            return !b->IsShown() ? std::string("hidden")
                                 : b->GetLabel().utf8_string() + (b->IsEnabled() ? "" : " (off)");
        };
        // An empty, disabled name box gives "name  (off)" with two spaces, one from the prefix and
        // one from the suffix. The four file counts come in the order sprites, attachments,
        // overlays, agents.
        return {"name " + details->nameBox->GetValue().utf8_string() +
                    (details->nameBox->IsEnabled() ? "" : " (off)"),
                "genus " + text(details->genusValue),
                "slot " + text(details->slotValue),
                "type " + text(details->typeValue),
                "status " + text(details->statusValue),
                "genome " + text(details->genomeValue),
                "files " + text(details->spritesValue) + " / " + text(details->attachmentsValue) + " / " +
                    text(details->overlaysValue) + " / " + text(details->agentsValue),
                "buttons " + button(details->reslotButton) + ", " + button(details->deleteButton) + ", " +
                    button(details->showFilesButton) + ", " + button(details->installFileButton) + ", " +
                    button(details->installFolderButton)};
    }
    // Hands the event to the panel itself instead of clicking the button, so the handler runs even
    // when that button is hidden or disabled. This is what lets tests check that the handlers
    // themselves refuse an unsuitable slot.
    void press(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        details->ProcessWindowEvent(event);
    }
    // SetValue sends a text event, which ChangeValue would not, so the panel handles this as an
    // edit by the user. It also works on a disabled box.
    void type(const char* text) { details->nameBox->SetValue(wxString::FromUTF8(text)); }
    // The modification time of config.ini in nanoseconds, 0 while it does not exist.
    std::int64_t configWritten() const {
        struct stat info {};
        if (::stat(configFile().c_str(), &info) != 0) {
            return 0;
        }
        // The seconds are widened before the multiplication so that the product is computed in 64
        // bits. Keeping the nanoseconds lets a test tell apart two saves made within the same
        // second.
        return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }

    // Held by value and destroyed after TearDown, so it outlives the panel that was given its
    // address.
    test::FakeMainWindow main;
    wxFrame* frame = nullptr;
    DetailsPanel* details = nullptr;
};

using DetailsRows = DetailsTest;

TEST_F(DetailsRows, EachKindOfSlot) {
    // The state with no slot shown, used twice: for a panel just built and again after Clear,
    // which has to bring back every one of these rows.
    const std::vector<std::string> nothing = {"name  (off)",
                                              "genus -",
                                              "slot -",
                                              "type -",
                                              "status -",
                                              "genome -",
                                              "files - / - / - / -",
                                              "buttons hidden, hidden, hidden, hidden, hidden"};
    EXPECT_EQ(rows(), nothing) << "a new panel";

    // An empty slot offers just the two install buttons. Its code is hexadecimal, 50 = 3 * 16 + 2
    // giving "32", whereas the lower slots 3 and 12 further down show the letters D and M.
    details->ShowSlot(Genus::Norn, 50);
    EXPECT_EQ(rows(), (std::vector<std::string>{"name  (off)", "genus Norn", "slot 32 (50)", "type Available",
                                                "status -", "genome -", "files - / - / - / -",
                                                "buttons hidden, hidden, hidden, Install From File..., "
                                                "Install From Folder..."}));

    BreedInfo& official = put(Genus::Norn, 3, BreedKind::Official, "Bruin");
    // Set through the reference before ShowSlot, so the genome row can pick it up.
    official.dsGenome = "norn.bruin.gen";
    details->ShowSlot(Genus::Norn, 3);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"name Bruin (off)", "genus Norn", "slot D (3)", "type Official",
                                        "status -", "genome norn.bruin.gen",
                                        "files 0 files / 0 files / 0 "
                                        "files / 0 files",
                                        "buttons Reslot... (off), Delete... (off), Show Files..., hidden, "
                                        "hidden"}));

    // A Norn breed in slot 12 whose genome also draws on Grendel 1A and declares Grendel.
    BreedInfo& linked = put(Genus::Norn, 12, BreedKind::ThirdParty, "Tabby Nörn");
    linked.links.push_back(SlotLink{Genus::Grendel, 26});
    // The genus row adds "genetically Grendel" because the gene's genus differs from the genus of
    // the slot the breed sits in.
    linked.hasGenusGene = true;
    linked.genusGene = Genus::Grendel;
    // same.gen is entered three times, for DS, for C3 and as an extra genome, but the row names it
    // once. It also comes before extra.gen, although extra.gen is the first of the extra genomes.
    linked.dsGenome = "same.gen";
    linked.c3Genome = "same.gen";
    linked.extraGenomes.push_back(ExtraGenome{"extra.gen", "", false});
    linked.extraGenomes.push_back(ExtraGenome{"same.gen", "", true});
    linked.files.addSprite('a', 0, false, 0, "a0c0.c16");
    linked.files.overlays = {"over_a.c16", "over_b.c16"};
    linked.agents.push_back(BreedAgent{"tabby.agents", "Tabby", true, true});
    put(Genus::Norn, 40, BreedKind::ThirdParty);
    // Slot 41 is left empty. The slot row counts the other selected slots whatever they hold,
    // hence "+2 more", while the reslot button counts third-party breeds, 12 and 40, hence "Reslot
    // 2 Breeds...".
    const std::set<int> three = {12, 40, 41};
    details->ShowSlot(Genus::Norn, 12, &three);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"name Tabby Nörn", "genus Norn (genetically Grendel)",
                                        "slot M (12), Grendel 1A (26) (+2 more)", "type Third-Party",
                                        "status Agent and Breed Files", "genome same.gen, extra.gen",
                                        "files 1 file / 0 files / 2 files / 1 file",
                                        "buttons Reslot 2 Breeds..., Delete..., Show Files..., hidden, "
                                        "hidden"}));
    EXPECT_EQ(
        details->genusValue->GetToolTipText(),
        "This breed uses artwork from Norn slots. Its genus in Creatures is Grendel, even after reslotting.");
    EXPECT_EQ(details->statusValue->GetToolTipText(), "The agent and breed files are installed.");

    details->Clear();
    EXPECT_EQ(rows(), nothing) << "after Clear";
    // Clear has to reset the tooltip as well as the label, or the hint about Grendel would linger
    // on an empty panel.
    EXPECT_EQ(details->genusValue->GetToolTipText(), "");
}

TEST_F(DetailsRows, StatusOfAThirdPartyBreed) {
    struct Case {
        bool agent;
        bool genome;
        bool bodyPart;
        const char* value;
        const char* tooltip;
    };
    // Without an agent the status is "Breed Files Only" even when neither a genome nor a body part
    // exists, as in the last row. With an agent, either one of the two is enough for "Agent and
    // Breed Files".
    const Case cases[] = {
        {true, false, false, "Agent Only",
         "Creatures will extract the breed files when you first use the egg."},
        {true, false, true, "Agent and Breed Files", "The agent and breed files are installed."},
        {true, true, false, "Agent and Breed Files", "The agent and breed files are installed."},
        {false, true, false, "Breed Files Only", "Breed files are installed without an agent."},
        {false, false, false, "Breed Files Only", "Breed files are installed without an agent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each round replaces the breed in slot 30 with a new one, so agents and files from the
        // previous case do not carry over.
        BreedInfo& breed = put(Genus::Ettin, 30, BreedKind::ThirdParty, "Tall");
        if (c.agent) {
            breed.agents.push_back(BreedAgent{"tall.agents", "Tall", true, true});
        }
        if (c.genome) {
            breed.extraGenomes.push_back(ExtraGenome{"tall.gen", "", true});
        }
        if (c.bodyPart) {
            breed.files.addAttachment('b', 1, true, "b61u.att");
        } else {
            breed.files.overlays = {"over_a.c16"}; // overlays are not body-part files
        }
        details->ShowSlot(Genus::Ettin, 30);
        EXPECT_EQ(details->statusValue->GetLabel(), c.value);
        EXPECT_EQ(details->statusValue->GetToolTipText(), c.tooltip);
    }
}

TEST_F(DetailsRows, ReslotLabelCountsThirdPartyBreedsOfTheSelection) {
    for (const std::uint8_t slot : {30, 31, 32}) {
        put(Genus::Norn, slot, BreedKind::ThirdParty, "Breed");
    }
    put(Genus::Norn, 3, BreedKind::Official, "Bruin");
    // Slot 3 is official and slot 60 is empty, so of the five selected slots three count towards
    // the label.
    const std::set<int> selection = {3, 30, 31, 32, 60};
    details->ShowSlot(Genus::Norn, 31, &selection);
    EXPECT_EQ(details->reslotButton->GetLabel(), "Reslot 3 Breeds...");
    EXPECT_TRUE(details->reslotButton->IsEnabled());
    // The same selection, but now an official breed is the one shown. The shown slot decides
    // first: the label falls back to the single form and the button is disabled, despite the three
    // third-party breeds selected.
    details->ShowSlot(Genus::Norn, 3, &selection);
    EXPECT_EQ(details->reslotButton->GetLabel(), "Reslot...");
    EXPECT_FALSE(details->reslotButton->IsEnabled());
}

TEST_F(DetailsRows, ButtonsStartTheOperationsOfTheShownSlot) {
    put(Genus::Geat, 30, BreedKind::ThirdParty, "A");
    put(Genus::Geat, 31, BreedKind::ThirdParty, "B");
    put(Genus::Geat, 3, BreedKind::Official, "C");
    // With no slot shown, reslot and delete must record nothing. Installing still works and passes
    // slot -1 with genus index 0.
    press(DetailsPanel::ID_RESLOT);
    press(DetailsPanel::ID_DELETE);
    press(DetailsPanel::ID_INSTALL_FILE);
    EXPECT_EQ(main.take(), std::vector<std::string>{"install-file 0 -1"}) << "nothing shown: any slot";

    // In the expected lines the first number is the genus index, 3 for Geat, and the slots follow.
    // "reslot-many 3 30 31" therefore leaves out the official breed in slot 3, and "delete 3 30"
    // shows that deleting takes the shown slot alone, not the selection.
    const std::set<int> selection = {3, 30, 31};
    details->ShowSlot(Genus::Geat, 30, &selection);
    press(DetailsPanel::ID_RESLOT);
    press(DetailsPanel::ID_DELETE);
    // Shown without a selection, so the earlier one must be forgotten and the reslot becomes the
    // single-slot operation.
    details->ShowSlot(Genus::Geat, 31);
    press(DetailsPanel::ID_RESLOT);
    details->ShowSlot(Genus::Geat, 70);
    press(DetailsPanel::ID_INSTALL_FILE);
    press(DetailsPanel::ID_INSTALL_FOLDER);
    // The earlier take emptied the list, so these are just the calls made since then.
    EXPECT_EQ(main.take(), (std::vector<std::string>{"reslot-many 3 30 31", "delete 3 30", "reslot 3 31",
                                                     "install-file 3 70", "install-folder 3 70"}));
}

using DetailsName = DetailsTest;

TEST_F(DetailsName, QuickTypingWritesTheSettingsOnceASecondAfterTheLastKey) {
    put(Genus::Norn, 40, BreedKind::ThirdParty, "");
    details->ShowSlot(Genus::Norn, 40);
    // The breed was put straight into the grid, which writes no settings. With no config.ini at
    // the start, a later non-zero time proves that the panel's save created it.
    ASSERT_EQ(configWritten(), 0);
    // Each key must restart the delay. The last text is followed by 100 ms here and 700 ms below,
    // 800 ms in all and short of a second, while a timer left running from the first key would
    // already have fired.
    for (const char* text : {"S", "St", "Str", "Stri", "Strïpe"}) {
        type(text);
        test::processEvents(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(settings().breedName(Genus::Norn, 40), "Strïpe") << "stored at once";
    EXPECT_EQ(main.slotGrid.cell(Genus::Norn, 40)->name, "Strïpe");
    EXPECT_TRUE(details->nameSavePending());
    test::processEvents(std::chrono::milliseconds(700));
    EXPECT_EQ(configWritten(), 0) << "1.1 s after the first key, 0.8 s after the last: not yet";
    // Brings the wait after the last key to about 1.3 s, past the one-second delay.
    test::processEvents(std::chrono::milliseconds(500));
    const std::int64_t written = configWritten();
    ASSERT_NE(written, 0);
    EXPECT_FALSE(details->nameSavePending());
    EXPECT_NE(configText().find("[BreedNames]\n0-40=Strïpe"), std::string::npos) << configText();
    // Longer than the delay, so a timer that repeated or was started again would change the
    // modification time.
    test::processEvents(std::chrono::milliseconds(1200));
    EXPECT_EQ(configWritten(), written) << "written once";
    EXPECT_TRUE(main.calls.empty()) << "no linked slot: no refresh";
}

TEST_F(DetailsName, EnterAndLeavingTheBoxSaveAtOnce) {
    put(Genus::Norn, 40, BreedKind::ThirdParty, "");
    details->ShowSlot(Genus::Norn, 40);
    type("Stripe");
    // Built and sent by hand because no real key is pressed. It goes to the box, from where a
    // command event can travel up to the panel.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, details->nameBox->GetId());
    enter.SetEventObject(details->nameBox);
    details->nameBox->ProcessWindowEvent(enter);
    EXPECT_FALSE(details->nameSavePending());
    EXPECT_NE(configText().find("0-40=Stripe"), std::string::npos);

    type("");
    // Unlike a command event, a focus event does not propagate to parent windows, so it has to be
    // sent to the box itself.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, details->nameBox->GetId());
    lost.SetEventObject(details->nameBox);
    details->nameBox->ProcessWindowEvent(lost);
    EXPECT_FALSE(details->nameSavePending());
    EXPECT_EQ(configText().find("0-40="), std::string::npos) << "an empty name erases the custom one";
    const std::int64_t written = configWritten();
    // If leaving the box had saved without stopping the timer, a second write would fall within
    // this wait and change the time.
    test::processEvents(std::chrono::milliseconds(1200));
    EXPECT_EQ(configWritten(), written) << "the timer was stopped";
}

// A save that fails is shown, not swallowed; the name stays in the store for the next save.
TEST_F(DetailsName, AFailedSaveIsShown) {
    put(Genus::Norn, 40, BreedKind::ThirdParty, "");
    details->ShowSlot(Genus::Norn, 40);
    // With a plain file at the path of the settings folder, the folder cannot be created again and
    // the save has to fail. This comes after SetUp has loaded the settings, so loading is not
    // affected.
    std::filesystem::remove_all(configFolder());
    dir.write("config/quorbel", "a file where the settings folder belongs");
    test::DialogAnswers answers;
    // The answer must be in place before Enter is sent, because the error dialog is modal and
    // would otherwise wait for a user.
    answers.thenEnd(wxID_OK);
    type("Stripe");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, details->nameBox->GetId());
    enter.SetEventObject(details->nameBox);
    details->nameBox->ProcessWindowEvent(enter);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Error");
    EXPECT_TRUE(answers.shown[0].message.starts_with("The breed name could not be saved: "))
        << answers.shown[0].message;
    EXPECT_NE(answers.shown[0].message.find("quorbel"), std::string::npos) << "names the path";
    EXPECT_EQ(settings().breedName(Genus::Norn, 40), "Stripe");
}

TEST_F(DetailsName, OfficialBreedsAndFreeSlotsTakeNoName) {
    put(Genus::Norn, 3, BreedKind::Official, "Bruin");
    details->ShowSlot(Genus::Norn, 3);
    EXPECT_FALSE(details->nameBox->IsEnabled());
    // The text event arrives although the box is disabled, so the panel itself has to turn the
    // edit down: no pending save, no stored name and no change in the grid.
    type("Renamed");
    details->ShowSlot(Genus::Norn, 90);
    type("Free");
    EXPECT_FALSE(details->nameSavePending());
    EXPECT_TRUE(settings().breedNames.empty());
    EXPECT_EQ(main.slotGrid.cell(Genus::Norn, 3)->name, "Bruin");
    // Typing over an empty slot must not create a breed there.
    EXPECT_FALSE(main.slotGrid.cell(Genus::Norn, 90).has_value());
}

TEST_F(DetailsName, LinkedBreedIsNamedUnderItsOwnSlotAndEveryLinkWithoutOverwritingTheBox) {
    BreedInfo& own = put(Genus::Norn, 40, BreedKind::ThirdParty, "Old");
    own.primary = true;
    own.dsGenome = "norn.stripe.gen";
    // The three slots form one linked breed, but the lists differ: slot 41 names Grendel 26 before
    // Norn 40, and Grendel 26 names just Norn 40. The test shows slot 41, not the one marked
    // primary, so the edit has to reach the others through the links of 41.
    own.links = {SlotLink{Genus::Norn, 41}, SlotLink{Genus::Grendel, 26}};
    BreedInfo& second = put(Genus::Norn, 41, BreedKind::ThirdParty, "Old");
    second.dsGenome = "norn.stripe.gen";
    second.links = {SlotLink{Genus::Grendel, 26}, SlotLink{Genus::Norn, 40}};
    BreedInfo& third = put(Genus::Grendel, 26, BreedKind::ThirdParty, "Old");
    third.links = {SlotLink{Genus::Norn, 40}};
    const std::set<int> selection = {41, 60};
    details->ShowSlot(Genus::Norn, 41, &selection);

    type("Stripe");
    // The pairs hold the slot as an int, hence the casts back to the slot type.
    for (const auto& [genus, slot] : {std::pair{Genus::Norn, 40}, {Genus::Norn, 41}, {Genus::Grendel, 26}}) {
        EXPECT_EQ(settings().breedName(genus, static_cast<std::uint8_t>(slot)), "Stripe");
        EXPECT_EQ(main.slotGrid.cell(genus, static_cast<std::uint8_t>(slot))->name, "Stripe");
    }
    // One edit gives one refresh, however many slots were renamed.
    EXPECT_EQ(main.take(), std::vector<std::string>{"refresh"})
        << "the grids show the linked slots' new name";

    // Emptied mid-edit: the refresh that follows shows the slot again, and must neither push the
    // fallback name (the genome file) into the box nor collapse the selection.
    type("");
    // The fake merely records a refresh, so the test makes the ShowSlot call that would follow.
    // The save is still pending at this point, and that is when the box must keep the user's empty
    // text.
    details->ShowSlot(Genus::Norn, 41, &selection);
    EXPECT_EQ(details->nameBox->GetValue(), "") << "the box stays as the user left it";
    // The shown slot comes first without its genus, then the links in stored order, each with its
    // genus, even Norn. The codes are hexadecimal: 41 is 29, 26 is 1A and 40 is 28. "+1 more" is
    // the selected slot 60.
    EXPECT_EQ(details->slotValue->GetLabel(), "29 (41), Grendel 1A (26), Norn 28 (40) (+1 more)");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, details->nameBox->GetId());
    details->nameBox->ProcessWindowEvent(enter);
    details->ShowSlot(Genus::Norn, 41, &selection);
    // With no name left, the display name falls back to the genome file of slot 41.
    EXPECT_EQ(details->nameBox->GetValue(), "norn.stripe.gen") << "once saved, the display name shows again";
}

using FilesReport = DetailsTest;

TEST_F(FilesReport, ReportOfEachKindOfBreed) {
    // Makes a third-party breed present in DS alone and lets the case adjust it, so each case
    // states just what differs.
    const auto breed = [](auto fill) {
        BreedInfo b;
        b.genus = Genus::Norn;
        b.slot = 40; // code 28
        b.kind = BreedKind::ThirdParty;
        b.inDs = true;
        fill(b);
        return b;
    };
    struct Case {
        const char* what;
        BreedInfo info;
        const char* report;
    };
    const Case cases[] = {
        {"a DS genome and companion, the same genome in C3", breed([](BreedInfo& b) {
             b.dsGenome = "x.gen";
             b.dsGno = "x.gno";
             // The C3 genome has the same name as the DS one, so each file is listed once, marked
             // DS, even though the breed is in both games.
             b.c3Genome = "x.gen";
             b.c3Gno = "x.gno";
             b.inC3 = true;
         }),
         "[Genetics]\n  x.gen (DS)\n  x.gno (DS)\n"},
        {"sprites only, in DS", breed([](BreedInfo& b) {
             // The section title follows inDs and inC3, here DS alone. As the first section it
             // starts without a blank line.
             b.files.addSprite('a', 0, false, 0, "a0028.c16");
             b.files.addSprite('b', 1, true, 2, "b4128.s32");
         }),
         "[DS Images]\n  a0028.c16\n  b4128.s32\n"},
        {"only overlays, in both games", breed([](BreedInfo& b) {
             // The overlay section opens with a blank line even when nothing precedes it, and so
             // does the body data section in the next case.
             b.files.overlays = {"over_a0028.c16"};
             b.inC3 = true;
         }),
         "\n[Overlays (DS & C3)]\n  over_a0028.c16\n"},
        {"only body data, in C3", breed([](BreedInfo& b) {
             // Undoes the helper's default so that the title names C3 alone.
             b.inDs = false;
             b.inC3 = true;
             b.files.addAttachment('a', 0, false, "a0028.att");
         }),
         "\n[C3 Body Data]\n  a0028.att\n"},
        {"a C3 extra genome beside a DS genome, agents and exports", breed([](BreedInfo& b) {
             b.dsGenome = "main.gen";
             b.c3Genome = "c3.gen";
             // The false in the third field puts this genome and its companion under C3. inC3
             // itself stays false, which is why the images below are still titled "DS Images"
             // although C3 genomes are listed.
             b.extraGenomes = {ExtraGenome{"more.gen", "more.gno", false}};
             b.files.addSprite('a', 0, false, 0, "a0028.c16");
             // The report gives the agent's file name, not its display name "Egg".
             b.agents = {BreedAgent{"egg.agents", "Egg", true, true}};
             b.exports = {"Sam.creature"};
         }),
         "[Genetics]\n  main.gen (DS)\n  c3.gen (C3)\n  more.gen (C3)\n  more.gno (C3)\n\n[DS Images]\n  "
         "a0028.c16\n\n[My Agents]\n  egg.agents\n\n[My Creatures]\n  Sam.creature\n"},
        {"no files at all", breed([](BreedInfo&) {}), "No files found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(slotFilesReport(c.info).utf8_string(), c.report);
    }
}

TEST_F(FilesReport, ShowFilesOpensTheReportTitledWithTheName) {
    BreedInfo& breed = put(Genus::Norn, 40, BreedKind::ThirdParty, "Strïpe");
    breed.dsGenome = "s.gen";
    details->ShowSlot(Genus::Norn, 40);
    test::DialogAnswers answers;
    std::string report;
    // Starts as true so that the final check can pass only if the deferred lambda really ran and
    // found the focus elsewhere.
    bool focusInBox = true;
    // Runs when the dialog opens. The locals captured by reference stay valid because press does
    // not return until the modal dialog has ended.
    answers.then([&report, &focusInBox](wxDialog* dialog) {
        auto* box = test::findWindow<wxTextCtrl>(dialog, [](wxTextCtrl*) { return true; });
        report = box != nullptr ? box->GetValue().utf8_string() : "";
        // Once shown, the focus is on Close, not in the read-only box (no text cursor there).
        dialog->CallAfter([dialog, box, &focusInBox] {
            focusInBox = wxWindow::FindFocus() == box;
            dialog->EndModal(wxID_OK);
        });
        // No result yet: the dialog stays open until the deferred lambda above has looked at the
        // focus and ends it with OK.
        return wxID_NONE;
    });
    press(DetailsPanel::ID_SHOW_FILES);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Files for Strïpe");
    EXPECT_EQ(report, "[Genetics]\n  s.gen (DS)\n");
    EXPECT_FALSE(focusInBox);

    details->ShowSlot(Genus::Norn, 41); // empty: the button does nothing
    press(DetailsPanel::ID_SHOW_FILES);
    // Still the one dialog from before, so the press on the empty slot opened nothing.
    EXPECT_EQ(answers.shown.size(), 1u);
}

} // namespace
} // namespace quorbel
