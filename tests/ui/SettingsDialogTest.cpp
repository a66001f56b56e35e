/*
 * Checks how SettingsDialog carries values between the stored settings and its controls. The
 * dialog fills its controls from settings() when it is built, so tests change the settings first.
 * OK checks the Docking Station folder, then stores and saves everything and notes in
 * foldersChanged whether a game folder differs; Cancel or a refusal stores nothing. Tests that
 * need OK or Cancel run their actions inside the real modal loop through showAndRun, while
 * `answers` records the dialog and the message boxes that follow it. Saving is checked against the
 * text of the configuration file as well as the settings in memory.
 */
#include "ui/SettingsDialog.h"
#include "UiFixture.h"
#include "platform/FileSystem.h"
#include "support/DialogAnswers.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <functional>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::DialogAnswers;
using test::readText;
using test::ScopedEnv;

// Provides a folder "DS" that has a machine.cfg and a folder "Other" that has none, so that both
// an accepted and a refused choice are at hand.
class SettingsDialogTest : public test::SettingsGuiTest {
protected:
    void SetUp() override {
        test::SettingsGuiTest::SetUp();
        // A skip in the base SetUp returns from that function only, so this one has to stop by
        // itself.
        if (IsSkipped()) {
            return;
        }
        dir.write("DS/machine.cfg", "\"Genetics Directory\" Genetics\n");
        fs::create_directories(dir / "Other");
        loadSettings();
    }

    // Shows the dialog modally and runs `actions` inside its modal loop; the actions end it (by
    // pressing OK or Cancel). Returns the dialog's result.
    int showAndRun(SettingsDialog& dialog, std::function<void(SettingsDialog&)> actions) {
        // The hook runs as the dialog is shown, and CallAfter puts the actions off until its event
        // loop is running, where OK and Cancel can end it. The inner lambda copies `actions`
        // because it runs after the hook has returned; wxID_NONE leaves the dialog open.
        answers.then([&dialog, actions](wxDialog*) {
            dialog.CallAfter([&dialog, actions] { actions(dialog); });
            return wxID_NONE;
        });
        return dialog.ShowModal();
    }
    // Sends the click to the dialog without going through the button, so the button's own state
    // plays no part.
    static void press(wxDialog& dialog, int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(click);
    }
    static void pressOpen(wxDialog& dialog) {
        // Found by its label, since the test knows no fixed id for it.
        auto* open = test::findWindow<wxButton>(&dialog, [](wxButton* b) { return b->GetLabel() == "Open"; });
        ASSERT_NE(open, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, open->GetId());
        click.SetEventObject(open);
        open->ProcessWindowEvent(click);
    }

    DialogAnswers answers;
};

// Each value is set to something other than what an untouched control is likely to show, so that a
// control left unfilled is noticed.
TEST_F(SettingsDialogTest, ControlsStartFromTheSettings) {
    settings().dsDirectory = dir / "DS";
    settings().c3Directory = dir / "Other";
    settings().backupEnabled = false;
    settings().backupDirectory = dir / "B";
    settings().showNameInGrid = false;
    settings().gridCellSize = 2;
    settings().showScanWarnings = true;
    SettingsDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Settings");
    EXPECT_EQ(dialog.dsDirText->GetValue(), (dir / "DS").string());
    EXPECT_EQ(dialog.c3DirText->GetValue(), (dir / "Other").string());
    EXPECT_FALSE(dialog.backupCheck->GetValue());
    EXPECT_EQ(dialog.backupCheck->GetId(), 6303);
    EXPECT_EQ(dialog.backupDirText->GetValue(), (dir / "B").string());
    // The choice runs opposite to the flag: item 0, "Breed Name", means true, so false selects
    // item 1. The grid size is used directly as the item's index.
    EXPECT_EQ(dialog.showInGridChoice->GetSelection(), 1);
    EXPECT_EQ(dialog.showInGridChoice->GetId(), 6304);
    EXPECT_EQ(dialog.showInGridChoice->GetString(0), "Breed Name");
    EXPECT_EQ(dialog.gridSizeChoice->GetSelection(), 2);
    EXPECT_EQ(dialog.gridSizeChoice->GetString(2), "Large");
    EXPECT_TRUE(dialog.scanWarningsCheck->GetValue());
    for (int id : {6300, 6301, 6302}) {
        auto* browse = dynamic_cast<wxButton*>(dialog.FindWindow(id));
        ASSERT_NE(browse, nullptr) << id;
        EXPECT_EQ(browse->GetLabel(), "Browse...");
    }
}

TEST_F(SettingsDialogTest, BoldHeadingOfThePathsPageIsNotCut) {
    SettingsDialog dialog(nullptr);
    auto* heading = test::findWindow<wxStaticText>(
        &dialog, [](wxStaticText* text) { return text->GetLabel() == "Configuration Directory"; });
    ASSERT_NE(heading, nullptr);
    // Measured in the bold face, which is usually wider; a label sized for the regular face could
    // cut off the end of the heading.
    const wxFont bold = heading->GetFont().Bold();
    int width = 0;
    int height = 0;
    heading->GetTextExtent(heading->GetLabel(), &width, &height, nullptr, nullptr, &bold);
    EXPECT_GE(heading->GetSize().x, width) << "the label has room for its bold text";
}

TEST_F(SettingsDialogTest, RefusesAnEmptyFolderOrOneWithoutMachineCfg) {
    settings().dsDirectory = dir / "DS";
    // Saved first, so that there is a file whose text can be compared after the refusal.
    ASSERT_TRUE(settings().save());
    const std::string before = configText();
    struct Case {
        fs::path typed;
        const char* caption;
        const char* text;
    };
    // An empty field has a message of its own. A folder without machine.cfg and one that does not
    // exist share the other.
    const Case cases[] = {
        {"", "Docking Station Folder Required", "Select a Docking Station directory."},
        {dir / "Other", "Cannot Use This Folder",
         "The selected directory does not contain a readable machine.cfg."},
        {dir / "Missing", "Cannot Use This Folder",
         "The selected directory does not contain a readable machine.cfg."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.string());
        SettingsDialog dialog(nullptr);
        answers.shown.clear();
        const int result = showAndRun(dialog, [&](SettingsDialog& d) {
            d.dsDirText->ChangeValue(c.typed.string());
            // A valid change next to the refused folder: it must not be stored either, so
            // gridCellSize is expected to stay 1.
            d.gridSizeChoice->SetSelection(0);
            // Queued before the press, because the message box opens and waits inside it.
            answers.thenEnd(wxID_OK); // the refusal's message box
            press(d, wxID_OK);
            EXPECT_TRUE(d.IsModal()) << "a refusal keeps the dialog open";
            // The refusal leaves the modal loop running, and ShowModal would not return without
            // this.
            press(d, wxID_CANCEL);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        // The settings dialog itself is recorded first, which puts the message box at index 1.
        ASSERT_EQ(answers.shown.size(), 2u);
        EXPECT_EQ(answers.shown[1].title, c.caption);
        EXPECT_EQ(answers.shown[1].message, c.text);
        EXPECT_TRUE(answers.shown[1].style & wxICON_WARNING);
        EXPECT_EQ(settings().dsDirectory, dir / "DS");
        EXPECT_EQ(settings().gridCellSize, 1);
        EXPECT_EQ(configText(), before) << "nothing stored";
    }
}

TEST_F(SettingsDialogTest, OkStoresEveryValueAndSaves) {
    settings().dsDirectory = dir / "DS";
    settings().c3Directory = dir / "Other";
    SettingsDialog dialog(nullptr);
    const int result = showAndRun(dialog, [](SettingsDialog& d) {
        d.backupCheck->SetValue(false);
        d.backupDirText->ChangeValue("/somewhere/new");
        d.showInGridChoice->SetSelection(1);
        d.gridSizeChoice->SetSelection(0);
        d.scanWarningsCheck->SetValue(true);
        press(d, wxID_OK);
    });
    ASSERT_EQ(result, wxID_OK);
    // The flag covers the two game folders only, so other changes do not set it.
    EXPECT_FALSE(dialog.foldersChanged) << "only display and backup settings changed";
    EXPECT_FALSE(settings().backupEnabled);
    EXPECT_EQ(settings().backupDirectory, "/somewhere/new");
    EXPECT_FALSE(settings().showNameInGrid);
    EXPECT_EQ(settings().gridCellSize, 0);
    EXPECT_TRUE(settings().showScanWarnings);
    const std::string text = configText();
    // The folder was not touched in the dialog, yet it is written out with the rest.
    EXPECT_NE(text.find("DS=" + (dir / "DS").string()), std::string::npos) << text;
    EXPECT_NE(text.find("Directory=/somewhere/new"), std::string::npos) << text;
    EXPECT_NE(text.find("GridCellSize=0"), std::string::npos) << text;
}

TEST_F(SettingsDialogTest, FolderChangesAreReported) {
    fs::create_directories(dir / "DS2");
    // An empty file is enough to be accepted, and the name is found in capitals even where the
    // file system tells case apart.
    dir.write("DS2/MACHINE.CFG", "");
    dir.write("DS trailing /machine.cfg", "");
    struct Case {
        const char* what;
        fs::path ds;
        fs::path c3;
        bool changed;
    };
    // The Creatures 3 folder may be empty, unlike the Docking Station folder. The path with a
    // trailing space must be stored as typed, because without the blank it would name another
    // folder.
    const Case cases[] = {
        {"nothing changed", dir / "DS", dir / "Other", false},
        {"Creatures 3 folder cleared", dir / "DS", "", true},
        {"another Docking Station folder (machine.cfg in capitals)", dir / "DS2", dir / "Other", true},
        {"typed with a trailing space, stored with it", dir / "DS trailing ", dir / "Other", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for every case, since OK has stored the folders of the case before.
        settings().dsDirectory = dir / "DS";
        settings().c3Directory = dir / "Other";
        SettingsDialog dialog(nullptr);
        const int result = showAndRun(dialog, [&](SettingsDialog& d) {
            d.dsDirText->ChangeValue(c.ds.string());
            d.c3DirText->ChangeValue(c.c3.string());
            press(d, wxID_OK);
        });
        ASSERT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.foldersChanged, c.changed);
        EXPECT_EQ(settings().dsDirectory, c.ds);
        EXPECT_EQ(settings().c3Directory, c.c3);
    }
}

TEST_F(SettingsDialogTest, CancelStoresNothing) {
    SettingsDialog dialog(nullptr);
    const int result = showAndRun(dialog, [](SettingsDialog& d) {
        d.dsDirText->ChangeValue("/x");
        d.gridSizeChoice->SetSelection(2);
        press(d, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(settings().dsDirectory.empty());
    EXPECT_EQ(settings().gridCellSize, 1);
    // No file existed before, so this also shows that opening and cancelling the dialog does not
    // write one.
    EXPECT_FALSE(fs::exists(configFile()));
}

TEST_F(SettingsDialogTest, ChosenMachineCfgFillsAnEmptyBackupFieldOnly) {
    SettingsDialog dialog(nullptr);
    dialog.backupDirText->ChangeValue("");
    dialog.UseMachineCfg(dir / "DS" / "machine.cfg");
    EXPECT_EQ(dialog.dsDirText->GetValue(), (dir / "DS").string());
    EXPECT_EQ(dialog.backupDirText->GetValue(), (dir / "DS" / "Backups").string());
    dialog.backupDirText->ChangeValue("/kept");
    // No DS2 folder was created in this test, so the method works on the path alone; the check for
    // machine.cfg comes with OK.
    dialog.UseMachineCfg(dir / "DS2" / "machine.cfg");
    EXPECT_EQ(dialog.dsDirText->GetValue(), (dir / "DS2").string());
    EXPECT_EQ(dialog.backupDirText->GetValue(), "/kept");
}

TEST_F(SettingsDialogTest, OpenCreatesTheConfigurationFolderAndOpensIt) {
    const fs::path log = dir / "opened.txt";
    // With this variable set, the opened folder shows up as a line in the log, where the test can
    // read it.
    ScopedEnv openLog("QUORBEL_TEST_OPEN_LOG", log.string());
    // Removed first, so that Open has to create the folder before opening it.
    fs::remove_all(configFolder());
    SettingsDialog dialog(nullptr);
    pressOpen(dialog);
    EXPECT_TRUE(fs::is_directory(configFolder()));
    // The exact text, one path and one line feed, also shows that the folder was opened once.
    EXPECT_EQ(readText(log), configFolder().string() + "\n");
}

TEST_F(SettingsDialogTest, OpenReportsAFolderThatCannotBeCreated) {
    const fs::path log = dir / "opened.txt";
    ScopedEnv openLog("QUORBEL_TEST_OPEN_LOG", log.string());
    // The configuration folder would lie below a regular file, so creating it fails with ENOTDIR.
    // The dialog must show that error and open nothing.
    ScopedEnv blocked("XDG_CONFIG_HOME", dir.write("blocker", "a file, not a folder").string());
    SettingsDialog dialog(nullptr);
    answers.thenEnd(wxID_OK);
    pressOpen(dialog);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Error");
    // The reason comes from systemErrorText, so the expected text is not tied to the wording or
    // language of one system.
    EXPECT_EQ(answers.shown[0].message, "Could not create directory:\n" +
                                            (dir / "blocker" / "quorbel").string() +
                                            "\n\nError: " + platform::systemErrorText(ENOTDIR));
    EXPECT_TRUE(answers.shown[0].style & wxICON_ERROR);
    EXPECT_FALSE(fs::exists(log)) << "nothing opened";
}

} // namespace
} // namespace quorbel
