/*
 * Tests the main window's own state: its start, menus and legend, loading of game folders, status
 * bar, settings changes, scan progress and what is kept between runs. The tests share one fixture
 * under several alias names, which only group the results. A window test first opens the window
 * with a cancelled settings dialog, then sets the settings or the window's fields directly and
 * calls one step such as loading the configuration. Answers for message boxes are queued before
 * the call that shows them, and the list of shown dialogs keeps the one from the start until a
 * test clears it.
 */
#include "MainFrameFixture.h"
#include "app/QuorbelApp.h"
#include "ui/SlotGridPanel.h"
#include "ui/Theme.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::MainFrameTest;

using MainWindowStart = MainFrameTest;

TEST_F(MainWindowStart, WithoutConfigurationOpensSettingsAndShowsEmptyGrids) {
    open(true);
    // The settings dialog opens while the window is being built. It was cancelled, so everything
    // below describes a window without any game.
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Settings");
    EXPECT_EQ(mainWindowTitle(), "Quorbel v1.0.1");
    EXPECT_EQ(status(0), "DS: Not configured");
    EXPECT_EQ(status(1), "C3: Not found");
    EXPECT_EQ(status(2), "Backup: On");
    ASSERT_EQ(frame->notebook->GetPageCount(), 4u);
    const char* genera[] = {"Norn", "Grendel", "Ettin", "Geat"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frame->notebook->GetPageText(static_cast<std::size_t>(i)), genera[i]);
        ASSERT_NE(frame->gridPanels[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(frame->gridPanels[static_cast<std::size_t>(i)]->genus(), genusFromIndex(i));
        // Slots run from 0 to 254, and each must be empty in all four genera.
        for (int slot = 0; slot < 255; ++slot) {
            ASSERT_FALSE(
                frame->slotGrid.cell(genusFromIndex(i), static_cast<std::uint8_t>(slot)).has_value());
        }
    }
    EXPECT_EQ(frame->currentGenus, Genus::Norn);
    // Sizes are converted with FromDIP on both sides, so the check also holds on a scaled display.
    EXPECT_EQ(frame->GetSize(), frame->FromDIP(wxSize(1024, 768))) << "no saved geometry: the default size";
    EXPECT_EQ(frame->GetMinSize(), frame->FromDIP(wxSize(800, 600)));
    EXPECT_TRUE(frame->dsDirs == GameDirectories{});
}

TEST_F(MainWindowStart, MenusButtonsAndStatusBar) {
    open(true);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    const char* menus[] = {"&File", "&Edit", "&Install", "&Help"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bar->GetMenuLabel(i), menus[i]);
    }
    struct Item {
        int id;
        const char* label;
        const char* help;
        bool enabled;
    };
    // The ids stand here as plain numbers, so renumbering a command in the window makes its lookup
    // return null and the row fail. Labels include the mnemonic and the shortcut after the tab.
    const Item items[] = {
        {6001, "&Refresh\tF5", "Rescan game directories", true},
        {wxID_EXIT, "E&xit\tAlt+F4", "Exit the application", true},
        {wxID_PREFERENCES, "Settings...", "Configure application settings", true},
        {6002, "From &File...", "Install a breed from an agent file or ZIP archive", true},
        {6003, "From &Folder...", "Install a breed from a folder", true},
        {wxID_ABOUT, "&About...", "About Quorbel", true},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.label);
        wxMenuItem* found = bar->FindItem(item.id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetItemLabel(), item.label);
        EXPECT_EQ(found->GetHelp(), item.help);
        EXPECT_EQ(found->IsEnabled(), item.enabled);
    }
    // The separator sits between Refresh at position 0 and Exit.
    EXPECT_TRUE(bar->GetMenu(0)->FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(dynamic_cast<wxButton*>(frame->FindWindow(6005))->GetLabel(), "Refresh");
    EXPECT_EQ(dynamic_cast<wxButton*>(frame->FindWindow(6006))->GetLabel(), "Settings");
    EXPECT_EQ(frame->searchBox->GetId(), 6004);
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
}

TEST_F(MainWindowStart, LegendFollowsTheTheme) {
    open(true);
    const wxColour expected[] = {officialSlotColour(), thirdPartySlotColour(), availableSlotColour()};
    const char* labels[] = {"Official", "Third-Party", "Available"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Colours and labels are paired by index. The swatch has no text to search for, so it is
        // reached from its label through the parent's child order: a window that creates the label
        // first would fail here although it looks the same.
        auto* label = test::findWindow<wxStaticText>(
            frame, [&](wxStaticText* t) { return t->GetLabel() == labels[i]; });
        ASSERT_NE(label, nullptr) << labels[i];
        // The swatch stands right before its label.
        wxWindow* swatch = label->GetPrevSibling();
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->GetBackgroundColour(), expected[i]) << labels[i];
    }
}

using Configuration = MainFrameTest;

// Each row sets the two folders, loads, and checks three things: the return value, the message if
// one is due, and the folders taken over. Only the Docking Station decides the return value;
// trouble with Creatures 3 gives a warning at most.
TEST_F(Configuration, MessagesAndFoldersOfEachCase) {
    open(true);
    // The auxiliary entries name a docked Creatures 3 next to the game folder. They are relative
    // to the game folder, so "../Docked/Genetics" resolves to Docked/Genetics under the temporary
    // folder.
    const fs::path ds = makeGame("DS", "\"Auxiliary 1 Genetics Directory\" \"../Docked/Genetics\"\n"
                                       "\"Auxiliary 1 Images Directory\" \"../Docked/Images\"\n"
                                       "\"Auxiliary 1 Body Data Directory\" \"../Docked/Body Data\"\n"
                                       "\"Win32 Auxiliary Game Name 1\" \"Creatures 3\"\n");
    const fs::path c3 = makeGame("C3");
    // A folder without machine.cfg and one whose machine.cfg names only Images are different
    // failures with different messages, and both are tried for each game.
    fs::create_directories(dir / "NoCfg");
    dir.write("BadCfg/machine.cfg", "\"Images Directory\" Images\n");
    dir.write("BadC3/machine.cfg", "\"Images Directory\" Images\n");
    // The docked folders are never created; the path can still be made canonical because only its
    // existing part has to resolve.
    const fs::path docked = canonical(dir / "Docked" / "Genetics");
    struct Case {
        const char* what;
        fs::path ds;
        fs::path c3;
        bool loaded;
        const char* title; // "" for no message
        std::string text;
        fs::path c3Genetics; // empty: C3 unavailable
    };
    const Case cases[] = {
        {"no Docking Station folder", "", "", false, "", "", ""},
        {"Docking Station folder missing", dir / "Gone", "", false, "", "", ""},
        {"no machine.cfg", dir / "NoCfg", "", false, "Configuration Error",
         "machine.cfg not found in the Docking Station directory.", ""},
        {"machine.cfg without the main folders", dir / "BadCfg", "", false, "Configuration Error",
         "Failed to parse machine.cfg: machine.cfg does not name the Genetics, Images and Body Data "
         "directories: " +
             (dir / "BadCfg" / "machine.cfg").string(),
         ""},
        {"Creatures 3 from its own folder", ds, c3, true, "", "", canonical(c3 / "Genetics")},
        {"no Creatures 3 folder: the docked one", ds, "", true, "", "", docked},
        {"Creatures 3 folder set but missing: silently the docked one", ds, dir / "GoneC3", true, "", "",
         docked},
        {"Creatures 3 folder without machine.cfg", ds, dir / "NoCfg", true, "Configuration Warning",
         "Creatures 3 machine.cfg was not found. Creatures 3 will be unavailable.\n\n" +
             (dir / "NoCfg").string(),
         docked},
        {"Creatures 3 machine.cfg unreadable", ds, dir / "BadC3", true, "Configuration Warning",
         "Creatures 3 machine.cfg could not be read. Creatures 3 will be unavailable: machine.cfg does not "
         "name the "
         "Genetics, Images and Body Data directories: " +
             (dir / "BadC3" / "machine.cfg").string(),
         docked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed load keeps the folders from before, so without this reset a failing row would
        // show those of the row above.
        frame->dsDirs = GameDirectories{};
        frame->c3Dirs = GameDirectories{};
        settings().dsDirectory = c.ds;
        settings().c3Directory = c.c3;
        answers.shown.clear();
        if (*c.title != '\0') {
            answers.thenEnd(wxID_OK);
        }
        EXPECT_EQ(frame->LoadConfiguration(), c.loaded);
        if (*c.title == '\0') {
            // The message after the arrows is evaluated only when the check fails, and then the
            // list is not empty, so front() is valid.
            EXPECT_TRUE(answers.shown.empty()) << answers.shown.front().message;
        } else {
            ASSERT_EQ(answers.shown.size(), 1u);
            EXPECT_EQ(answers.shown[0].title, c.title);
            EXPECT_EQ(answers.shown[0].message, c.text);
            // Comparing the masked style with both flags demands both; a plain test for non-zero
            // would pass with either one.
            EXPECT_EQ(answers.shown[0].style & (wxOK | wxICON_WARNING), wxOK | wxICON_WARNING);
        }
        EXPECT_EQ(frame->dsDirs.genetics, c.loaded ? canonical(ds / "Genetics") : fs::path());
        EXPECT_EQ(frame->c3Dirs.genetics, c.c3Genetics);
    }
}

// The folders are copied after a good load, then machine.cfg is removed. The second load must
// report failure and still leave the window with the complete earlier set rather than a
// half-filled one.
TEST_F(Configuration, FailedLoadKeepsTheFoldersItHad) {
    open(true);
    const fs::path ds = makeGame("DS");
    settings().dsDirectory = ds;
    ASSERT_TRUE(frame->LoadConfiguration());
    const GameDirectories loaded = frame->dsDirs;
    fs::remove(ds / "machine.cfg");
    answers.thenEnd(wxID_OK);
    EXPECT_FALSE(frame->LoadConfiguration());
    EXPECT_TRUE(frame->dsDirs == loaded);
}

TEST_F(Configuration, DefaultWorldsAndBackupFolders) {
    open(true);
    const fs::path ds = makeGame("DS");
    // This game names its worlds folder, while the other one leaves it out. Both have a "My
    // Worlds" folder on disk, so the named one has to win over an existing default.
    const fs::path c3 = makeGame("C3", "\"Worlds Directory\" Saved\n");
    fs::create_directories(ds / "My Worlds");
    fs::create_directories(c3 / "My Worlds");
    settings().dsDirectory = ds;
    settings().c3Directory = c3;
    ASSERT_TRUE(frame->LoadConfiguration());
    EXPECT_EQ(frame->dsDirs.worlds, ds / "My Worlds");
    EXPECT_EQ(frame->c3Dirs.worlds, canonical(c3 / "Saved")) << "a named worlds folder is kept";
    // The backup folder had not been set, so loading fills it in from the game folder.
    EXPECT_EQ(settings().backupDirectory, ds / "Backups");

    // The default worlds folder counts only while it exists; once removed, the entry becomes
    // empty. The backup folder set by hand on the next line must survive the load.
    fs::remove(ds / "My Worlds");
    settings().backupDirectory = "/chosen";
    ASSERT_TRUE(frame->LoadConfiguration());
    EXPECT_TRUE(frame->dsDirs.worlds.empty());
    EXPECT_EQ(settings().backupDirectory, "/chosen");
}

TEST_F(Configuration, PerUserDataRefusesEveryChange) {
    open(true);
    // The game name is also the last part of the per-user folder expected below. Naming it does
    // not split the data by itself, so no message appears on the first load.
    const fs::path ds = makeGame("DS", "\"Game Name\" \"Docking Station\"\n");
    settings().dsDirectory = ds;
    ASSERT_TRUE(frame->LoadConfiguration());
    EXPECT_TRUE(answers.shown.size() == 1) << "only the settings dialog";
    EXPECT_FALSE(frame->CheckChangesUnavailable());
    EXPECT_TRUE(frame->SplitWorldRoots().empty());
    EXPECT_TRUE(frame->SplitExportRoots().empty());

    // This entry turns the split on. The load still succeeds, since the game can be shown; only
    // changes to it are refused.
    dir.write("DS/user.cfg", "SplitDirectory 1\n");
    // The fixture points the Documents folder into the temporary folder. The per-user folder is
    // not created, so the message and the roots below depend on the configuration and not on what
    // is on disk.
    const fs::path user = dir / "Documents" / "Creatures" / "Docking Station";
    answers.shown.clear();
    answers.thenEnd(wxID_OK);
    ASSERT_TRUE(frame->LoadConfiguration());
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Per-User Game Data Found");
    const std::string folderText = "Docking Station stores game data in this folder:\n\n    " +
                                   user.string() +
                                   "\n\nInstall, reslot, and delete are unavailable for this setup.";
    EXPECT_EQ(answers.shown[0].message, folderText);

    // The same explanation is shown again when a change is tried, with a closing line that nothing
    // was changed. The split roots then give one worlds and one creatures folder, where they were
    // empty before.
    answers.thenEnd(wxID_OK);
    EXPECT_TRUE(frame->CheckChangesUnavailable());
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].title, "Breed Changes Unavailable");
    EXPECT_EQ(answers.shown[1].message, folderText + "\n\nNo changes were made.");
    EXPECT_EQ(frame->SplitWorldRoots(), std::vector<fs::path>{user / "My Worlds"});
    EXPECT_EQ(frame->SplitExportRoots(), std::vector<fs::path>{user / "My Creatures"});
}

using StatusBar = MainFrameTest;

TEST_F(StatusBar, TextsOfTheGamesBackupsAndWarnings) {
    open(true);
    struct Case {
        fs::path ds;
        fs::path c3Genetics;
        bool backup;
        std::size_t warnings;
        const char* field0;
        const char* field1;
        const char* field2;
    };
    // The Creatures 3 text is the parent of its genetics folder, with and without a trailing
    // slash. Taking the parent of "/games/C3/Genetics/" directly would give "/games/C3/Genetics",
    // so the slash has to be dropped first. The last two rows also cover the singular and plural
    // wording.
    const Case cases[] = {
        {"", "", true, 0, "DS: Not configured", "C3: Not found", "Backup: On"},
        {"/games/DS", "/games/C3/Genetics/", true, 1, "DS: /games/DS", "C3: /games/C3",
         "Backup: On  |  1 scan warning (double-click)"},
        {"/games/DS", "/games/C3/Genetics", false, 3, "DS: /games/DS", "C3: /games/C3",
         "Backup: Off  |  3 scan warnings (double-click)"},
    };
    for (const Case& c : cases) {
        settings().dsDirectory = c.ds;
        settings().backupEnabled = c.backup;
        // Creatures 3 counts as found only with a complete set of folders, so all three are filled
        // in or none. None of these paths has to exist, because only text is made from them.
        frame->c3Dirs = GameDirectories{};
        if (!c.c3Genetics.empty()) {
            frame->c3Dirs.genetics = c.c3Genetics;
            frame->c3Dirs.images = "/games/C3/Images";
            frame->c3Dirs.bodyData = "/games/C3/Body Data";
        }
        frame->scanWarnings.assign(c.warnings, "warning");
        frame->UpdateStatusBar();
        EXPECT_EQ(status(0), c.field0);
        EXPECT_EQ(status(1), c.field1);
        EXPECT_EQ(status(2), c.field2);
    }
    frame->c3Dirs.bodyData.clear();
    frame->UpdateStatusBar();
    EXPECT_EQ(status(1), "C3: Not found") << "an incomplete set is no Creatures 3";
}

TEST_F(StatusBar, WarningsListedOnDoubleClick) {
    open(true);
    wxStatusBar* bar = frame->GetStatusBar();
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(bar);
    bar->ProcessWindowEvent(click);
    // The single entry is the settings dialog from the start. No answer was queued for the double
    // click either.
    EXPECT_EQ(answers.shown.size(), 1u) << "no warnings: nothing shown";

    struct Case {
        std::size_t count;
        std::string tail;
    };
    // The list stops at 20 entries. Exactly 20 are shown without a closing line, while 25 end with
    // "... and 5 more", which is 25 less the 20 shown.
    const Case cases[] = {{20, "warning 20\n"}, {25, "warning 20\n\n... and 5 more"}, {1, "warning 1\n"}};
    for (const Case& c : cases) {
        frame->scanWarnings.clear();
        for (std::size_t i = 1; i <= c.count; ++i) {
            frame->scanWarnings.push_back("warning " + std::to_string(i));
        }
        answers.shown.clear();
        answers.thenEnd(wxID_OK);
        bar->ProcessWindowEvent(click);
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].title, "Scan Warnings");
        const std::string& text = answers.shown[0].message;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the text. The line break keeps "warning 10" from matching.
        EXPECT_EQ(text.rfind("warning 1\n", 0), 0u);
        EXPECT_TRUE(text.ends_with(c.tail)) << text;
        // Warning 21 is the first one past the limit, so it must not appear even in the row with
        // 25.
        EXPECT_EQ(text.find("warning 21"), std::string::npos);
    }
}

using SettingsChanges = MainFrameTest;

// Runs the settings dialog from the Settings button with `change` applied to its controls.
void changeSettings(test::DialogAnswers& answers, MainFrame& frame, std::function<void(wxDialog&)> change) {
    // The change is captured by value in both lambdas because the inner one runs later, from the
    // dialog's event handling. Pressing OK in that same posted call keeps the order fixed: first
    // the controls change, then the dialog reads them.
    answers.then([change](wxDialog* dialog) {
        dialog->CallAfter([dialog, change] {
            change(*dialog);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog->ProcessWindowEvent(ok);
        });
        return wxID_NONE;
    });
    // The press goes to the window and not to the button, through the same command id that the
    // button sends. The answer above must already be queued, as the dialog opens during this call.
    wxCommandEvent press(wxEVT_BUTTON, MainFrame::ID_SETTINGS_BUTTON);
    frame.ProcessWindowEvent(press);
}

TEST_F(SettingsChanges, BackupSwitchShowsAtOnce) {
    open(true);
    // The folder is put into the settings without loading it, so the status text checked at the
    // end must come from the refresh after the dialog.
    settings().dsDirectory = makeGame("DS");
    changeSettings(answers, *frame, [](wxDialog& dialog) {
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(6303))->SetValue(false);
    });
    EXPECT_EQ(answers.pending(), 0u);
    EXPECT_FALSE(settings().backupEnabled);
    EXPECT_EQ(status(2), "Backup: Off");
    EXPECT_EQ(status(0), "DS: " + (dir / "DS").string());
}

TEST_F(SettingsChanges, NewFolderThatCannotBeLoadedForgetsThePreviousGame) {
    open(true);
    settings().dsDirectory = makeGame("DS");
    ASSERT_TRUE(frame->LoadConfiguration());
    // A breed and a warning are planted as traces of the old game. Both have to be gone once the
    // new folder fails to load.
    frame->slotGrid.put(Genus::Norn, 40, BreedInfo{});
    frame->scanWarnings = {"old"};
    dir.write("Broken/machine.cfg", "nothing useful\n");
    changeSettings(answers, *frame, [this](wxDialog& dialog) {
        // The predicate accepts every text control, so the first one found is used. The test
        // relies on that being the Docking Station folder, and a text field placed before it would
        // break this.
        auto* ds = test::findWindow<wxTextCtrl>(&dialog, [](wxTextCtrl*) { return true; });
        ds->ChangeValue((dir / "Broken").string());
        // Queued here, while the settings dialog is still open, because the error box follows only
        // after its OK.
        answers.thenEnd(wxID_OK); // the configuration error
    });
    // The three are the settings dialog at the start, the one opened by the button, and the error.
    ASSERT_EQ(answers.shown.size(), 3u);
    EXPECT_EQ(answers.shown[2].title, "Configuration Error");
    // Unlike a repeated load of the same folder, which keeps what it had, switching to another
    // folder must clear the old paths, or changes would go to a game that is no longer configured.
    EXPECT_TRUE(frame->dsDirs == GameDirectories{});
    EXPECT_FALSE(frame->slotGrid.cell(Genus::Norn, 40).has_value());
    EXPECT_TRUE(frame->scanWarnings.empty());
    EXPECT_EQ(status(0), "DS: " + (dir / "Broken").string());
    EXPECT_EQ(status(2), "Backup: On");
}

TEST(ScanProgress, ValueIsClampedAndIgnoresAnEmptyTotal) {
    struct Case {
        int step;
        int total;
        int value;
    };
    // A total of zero or less gives -1, meaning no value. Otherwise the result is a whole
    // percentage held between 0 and 100: 1 of 3 gives 33, 150 of 100 gives 100. In the last row
    // the step times 100 is far beyond an int, so the calculation has to be done in a wider type.
    const Case cases[] = {{5, 0, -1},   {5, -3, -1},          {1, 3, 33},
                          {0, 100, 0},  {100, 100, 100},      {150, 100, 100},
                          {-5, 100, 0}, {2147483647, 1, 100}, {2147483647, 2147483647, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(scanProgressValue(c.step, c.total), c.value) << c.step << "/" << c.total;
    }
}

using WindowState = MainFrameTest;

TEST_F(WindowState, GeometryAndGenusPageKeptAcrossRuns) {
    open(true);
    frame->SetSize(120, 90, 900, 700);
    frame->notebook->SetSelection(2);
    EXPECT_EQ(frame->currentGenus, Genus::Ettin);
    // Closing is what saves the geometry and the page, so the window is closed properly instead of
    // being destroyed.
    frame->Close(true);
    // The closed window deletes itself, so the pointer is dropped to keep TearDown from destroying
    // it a second time. Running the events then lets the deletion finish before the file is read.
    frame = nullptr;
    test::processEvents();
    // The second window below uses the same settings object without loading it again, so this look
    // at the file is what proves that the values reached the disk.
    const std::string text = configText();
    EXPECT_NE(text.find("LastGenus=2"), std::string::npos) << text;
    EXPECT_NE(text.find("[Windows/MainFrame]\nX=120\nY=90\nWidth=900\nHeight=700\nMaximized=0"),
              std::string::npos)
        << text;

    // There is still no game folder, so the settings dialog opens and is cancelled once more.
    open(true);
    EXPECT_EQ(frame->GetRect(), wxRect(120, 90, 900, 700));
    EXPECT_EQ(frame->notebook->GetSelection(), 2);
    EXPECT_EQ(frame->currentGenus, Genus::Ettin);
}

TEST_F(WindowState, SearchBoxFocusAndEscape) {
    open(true);
    frame->Show();
    frame->searchBox->ChangeValue("ettin");
    // The selection is emptied first, so a range of 0 to 5, the length of "ettin", can only come
    // from the focus command.
    frame->searchBox->SetSelection(0, 0);
    wxCommandEvent focus(wxEVT_MENU, MainFrame::ID_FOCUS_SEARCH);
    frame->ProcessWindowEvent(focus);
    long from = -1;
    long to = -1;
    frame->searchBox->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5);

    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(frame->searchBox);
    frame->searchBox->ProcessWindowEvent(escape);
    EXPECT_TRUE(frame->searchBox->IsEmpty());
    // A second Escape on the empty box must do no harm, as there is nothing left to clear.
    frame->searchBox->ProcessWindowEvent(escape);
    EXPECT_TRUE(frame->searchBox->IsEmpty()) << "an empty box stays as it is";
}

} // namespace
} // namespace quorbel
