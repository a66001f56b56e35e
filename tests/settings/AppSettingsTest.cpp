/*
 * Drives the process-wide AppSettings store through loads and saves of a real config.ini and
 * compares both its fields and the file's text. XDG_CONFIG_HOME points the store at a temporary
 * folder, and a reset followed by a load stands in for a restart of the program. The store is one
 * shared object, so the fixture resets it around each test, and a reference taken before a reload
 * sees the reloaded values.
 */
#include "settings/AppSettings.h"
#include "support/FaultLoop.h"
#include "support/Fifo.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <memory>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::ScopedEnv;
using test::TempDir;

// The store asks the library for its folders, which needs the library initialised (no display).
class WxLibrary : public ::testing::Environment {
public:
    // The wxInitializer constructor starts the library and its destructor shuts it down, so the
    // object has to live as long as the tests run.
    void SetUp() override { library_ = std::make_unique<wxInitializer>(); }
    void TearDown() override { library_.reset(); }

private:
    std::unique_ptr<wxInitializer> library_;
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. The variable
// exists so that the registration runs during static initialisation, before the tests start.
[[maybe_unused]] ::testing::Environment* const wxLibrary = ::testing::AddGlobalTestEnvironment(new WxLibrary);

// Each test gets its own configuration folder and a store reset to its start-up state.
class SettingsTest : public ::testing::Test {
protected:
    // The members below are built before SetUp runs and destroyed after TearDown, so both resets
    // happen with the temporary folder in place.
    void SetUp() override { store().resetForTesting(); }
    void TearDown() override { store().resetForTesting(); }
    static AppSettings& store() { return AppSettings::instance(); }
    fs::path folder() const { return dir / "config" / "quorbel"; }
    fs::path file() const { return folder() / "config.ini"; }
    // Replaces the file and loads the store from it afresh.
    void loadFrom(const std::string& ini) {
        dir.write("config/quorbel/config.ini", ini);
        reload();
    }
    void reload() {
        // Without the reset, a value left in a field could pass for one read from the file.
        store().resetForTesting();
        store().load();
    }

    TempDir dir;
    // Has to be declared after dir, because its initialiser uses dir's path and members are built
    // in order of declaration.
    ScopedEnv configHome{"XDG_CONFIG_HOME", (dir / "config").string()};
};

TEST_F(SettingsTest, FolderFollowsTheXdgConfigurationFolder) {
    EXPECT_EQ(settingsFolder(), folder());
    ScopedEnv home("HOME", dir.path().string());
    // With the variable gone the folder is derived from HOME, which the line above points into the
    // temporary folder.
    ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(settingsFolder(), dir / ".config" / "quorbel");
}

TEST_F(SettingsTest, FirstRunMakesTheFolderAndTheFirstSaveWritesEveryDefault) {
    EXPECT_TRUE(store().save()); // before load: nothing to do
    EXPECT_FALSE(fs::exists(dir / "config"));
    store().load();
    EXPECT_TRUE(fs::is_directory(folder()));
    // Loading creates the folder but no file; config.ini first appears with a save.
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(store().backupEnabled);
    EXPECT_EQ(store().windowWidth, 1024);
    EXPECT_EQ(store().windowHeight, 768);
    ASSERT_TRUE(store().save());
    // Pins the order of groups and keys as well as the defaults. With no breed names stored, no
    // [BreedNames] group is written.
    EXPECT_EQ(readText(file()), "[Directories]\nDS=\nC3=\n"
                                "[Backup]\nEnabled=1\nDirectory=\n"
                                "[Window]\nX=-1\nY=-1\nWidth=1024\nHeight=768\nMaximized=0\n"
                                "[UI]\nLastGenus=0\nShowNameInGrid=1\nShowScanWarnings=0\nGridCellSize=1\n");
}

TEST_F(SettingsTest, SavedFileReloadsToTheSameValues) {
    store().load();
    AppSettings& s = store();
    s.dsDirectory = "/home/u/.wine/drive_c/Program Files/Docking Station";
    s.c3Directory = "C:\\Games\\Creatures 3\\"; // backslashes and a trailing one
    s.backupEnabled = false;
    s.backupDirectory = "/srv/backups with blanks";
    s.windowX = 10;
    s.windowY = -20;
    s.windowWidth = 800;
    s.windowHeight = 600;
    s.windowMaximized = true;
    s.lastGenus = 3;
    s.showNameInGrid = false;
    s.showScanWarnings = true;
    s.gridCellSize = 2;
    // The names hold what an ini file could mangle: quotes, '=', ';' and '#', blanks at both ends,
    // text that looks like a variable, backslashes, a line break and a tab.
    const std::map<SlotKey, std::string> names{
        {{Genus::Norn, 6}, "Silly \"Quoted\" = Norn; #1"},
        {{Genus::Norn, 200}, "  padded  "},
        {{Genus::Grendel, 3}, "$HOME and %USERPROFILE% and ${PATH}"},
        {{Genus::Ettin, 40}, "Sch\xC3\xB6n \\ back\\slash"},
        {{Genus::Geat, 254}, "line\nbreak\ttab"},
    };
    s.breedNames = names;
    ASSERT_TRUE(s.save());
    const std::string saved = readText(file());

    reload();
    EXPECT_EQ(s.dsDirectory, fs::path("/home/u/.wine/drive_c/Program Files/Docking Station"));
    EXPECT_EQ(s.c3Directory, fs::path("C:\\Games\\Creatures 3\\"));
    EXPECT_FALSE(s.backupEnabled);
    EXPECT_EQ(s.backupDirectory, fs::path("/srv/backups with blanks"));
    EXPECT_EQ(s.windowX, 10);
    EXPECT_EQ(s.windowY, -20);
    EXPECT_EQ(s.windowWidth, 800);
    EXPECT_EQ(s.windowHeight, 600);
    EXPECT_TRUE(s.windowMaximized);
    EXPECT_EQ(s.lastGenus, 3);
    EXPECT_FALSE(s.showNameInGrid);
    EXPECT_TRUE(s.showScanWarnings);
    EXPECT_EQ(s.gridCellSize, 2);
    EXPECT_EQ(s.breedNames, names);
    // Saving what was loaded changes nothing.
    ASSERT_TRUE(s.save());
    // Text escaped a second time on the way through would still load, but would show up in this
    // comparison of the whole file.
    EXPECT_EQ(readText(file()), saved);
}

// Folder names and breed names that are not UTF-8 are kept byte for byte, next to ordinary ones.
TEST_F(SettingsTest, ValuesThatAreNotUtf8SurviveASaveAndALoad) {
    store().load();
    AppSettings& s = store();
    s.dsDirectory = "/home/u/Spiele/Docking Station \xFF";
    s.c3Directory = "/home/u/\xC3\x28 \xE9t\xE9/C3"; // a broken sequence and Latin-1 letters
    s.backupDirectory = "/srv/\xC3\xA9 ok and \xFE bad";
    // The first name has the lone byte 0xFC, the second the valid two-byte UTF-8 form of the same
    // letter, so one file holds both kinds.
    s.breedNames = {{{Genus::Norn, 40}, "Gr\xFCn"}, {{Genus::Grendel, 41}, "Gr\xC3\xBCn"}};
    const auto before = s.breedNames;
    ASSERT_TRUE(s.save());
    reload();
    // native() gives the stored bytes, so the comparison involves no conversion of the text.
    EXPECT_EQ(s.dsDirectory.native(), "/home/u/Spiele/Docking Station \xFF");
    EXPECT_EQ(s.c3Directory.native(), "/home/u/\xC3\x28 \xE9t\xE9/C3");
    EXPECT_EQ(s.backupDirectory.native(), "/srv/\xC3\xA9 ok and \xFE bad");
    EXPECT_EQ(s.breedNames, before);
    // The valid pair must appear unescaped in the file although the same value also contains the
    // bad byte 0xFE.
    EXPECT_NE(readText(file()).find("\xC3\xA9 ok"), std::string::npos) << "UTF-8 stays as it was";
}

// A FIFO where config.ini belongs does not hold up the start: the defaults stand in, and a save
// puts a regular file in its place.
TEST_F(SettingsTest, AFifoInPlaceOfTheFileLoadsAtOnceAndIsReplacedBySaving) {
    const auto fifo = test::makeFifo(file());
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open in load
    // could hang here.
    EXPECT_TRUE(test::returnsPromptly(fifo, [&] { store().load(); }));
    EXPECT_TRUE(store().dsDirectory.empty());
    EXPECT_EQ(store().windowWidth, 1024);
    store().dsDirectory = "/games/ds";
    ASSERT_TRUE(store().save());
    // symlink_status looks at the entry itself, so a link to a regular file would not pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
    reload();
    EXPECT_EQ(store().dsDirectory, fs::path("/games/ds"));
}

TEST_F(SettingsTest, ValuesOutOfRangeOrUnreadable) {
    // A number outside the range leaves the field as it was, while text that is no number, or a
    // missing key, gives the default: LastGenus=4 keeps 1, LastGenus=x gives 0. X=4294967297 is
    // 2^32 + 1 and would turn into 1 if cut to 32 bits, so -1 shows that the overflow is caught.
    // The lowest int, -2147483648, is still accepted.
    const struct {
        const char* ini;
        int lastGenus;
        int gridCellSize;
        bool backupEnabled;
        int windowX;
    } cases[] = {
        {"[UI]\nLastGenus=2\nGridCellSize=0\n", 2, 0, true, -1},
        {"[UI]\nLastGenus=4\nGridCellSize=3\n", 1, 1, true, -1}, // LastGenus keeps its value (1)
        {"[UI]\nLastGenus=-1\nGridCellSize=-1\n", 1, 1, true, -1},
        {"[UI]\nLastGenus=x\n", 0, 1, true, -1}, // unreadable: the default
        {"[Backup]\nEnabled=2\n[Window]\nX=12abc\n", 0, 1, true, -1},
        {"[Backup]\nEnabled=0\n[Window]\nX=4294967297\n", 0, 1, false, -1},
        {"[Backup]\nEnabled=no\n[Window]\nX=-2147483648\n", 0, 1, true, -2147483648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        dir.write("config/quorbel/config.ini", c.ini);
        store().resetForTesting();
        // Set between the reset and the load, and different from the default 0, so that a kept
        // value and a default can be told apart.
        store().lastGenus = 1;
        store().load();
        EXPECT_EQ(store().lastGenus, c.lastGenus);
        EXPECT_EQ(store().gridCellSize, c.gridCellSize);
        EXPECT_EQ(store().backupEnabled, c.backupEnabled);
        EXPECT_EQ(store().windowX, c.windowX);
    }
}

TEST_F(SettingsTest, EmptyFolderValuesKeepTheField) {
    dir.write("config/quorbel/config.ini", "[Directories]\nDS=\n");
    store().resetForTesting();
    // An empty DS= counts as no value, so the path set before the load has to remain. A save
    // writes just such a line for a folder that is not set.
    store().dsDirectory = "/kept";
    store().load();
    EXPECT_EQ(store().dsDirectory, fs::path("/kept"));
}

TEST_F(SettingsTest, VariablesInValuesAreKeptAsTyped) {
    // A known HOME makes any expansion visible, as $HOME/games/ds would become
    // /home/someone/games/ds.
    ScopedEnv home("HOME", "/home/someone");
    // The C++ literal puts two backslashes before c3 into the file, which load reads as one
    // escaped backslash.
    loadFrom("[Directories]\nDS=$HOME/games/ds\nC3=%USERPROFILE%\\\\c3\n[BreedNames]\n0-20=${HOME}\n");
    EXPECT_EQ(store().dsDirectory, fs::path("$HOME/games/ds"));
    EXPECT_EQ(store().c3Directory, fs::path("%USERPROFILE%\\c3"));
    EXPECT_EQ(store().breedName(Genus::Norn, 20), "${HOME}");
}

TEST_F(SettingsTest, OnlyWellFormedBreedNameKeysAreRead) {
    // A key is genus-slot in plain digits, with genus 0 to 3 and slot 0 to 254. Signs, trailing
    // text, a third part, a missing half and numbers too large are skipped. 00-05 names the same
    // slot as 0-5, and the later entry wins. An entry with an empty name is still kept.
    loadFrom("[BreedNames]\n"
             "2-40=Kept\n"
             "3-254=Last slot\n"
             "0-30=\n"
             "4-10=genus\n0-255=slot\n-1-5=negative\nabc=word\n2-7x=tail\n+1-5=sign\n1-5-6=three\n"
             "1-=half\n-5=half\n0-99999999999999999999=huge\n"
             "0-5=first\n00-05=second\n");
    const std::map<SlotKey, std::string> expected{{{Genus::Norn, 5}, "second"},
                                                  {{Genus::Norn, 30}, ""},
                                                  {{Genus::Ettin, 40}, "Kept"},
                                                  {{Genus::Geat, 254}, "Last slot"}};
    EXPECT_EQ(store().breedNames, expected);
    EXPECT_EQ(store().breedName(Genus::Norn, 30), "");
    // The skipped entries are gone after the next save; the group is rewritten whole.
    ASSERT_TRUE(store().save());
    const std::string text = readText(file());
    // The group comes out sorted by genus and then slot, with keys in their plain form: 00-05 was
    // read but 0-5 is written.
    EXPECT_NE(text.find("[BreedNames]\n0-5=second\n0-30=\n2-40=Kept\n3-254=Last slot\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("genus"), std::string::npos);
}

TEST_F(SettingsTest, OfficialSlotsAlwaysShowTheirGameName) {
    loadFrom("[BreedNames]\n0-0=Custom Bruin\n0-6=Custom G\n");
    // The file may name an official slot, but breedName answers with the game's name. Norn slot 6
    // is not official, so there the stored name counts.
    EXPECT_EQ(store().breedName(Genus::Norn, 0), "Bruin");
    EXPECT_EQ(store().breedName(Genus::Norn, 6), "Custom G");
    EXPECT_EQ(store().breedName(Genus::Ettin, 0), "Desert Ettin");
    // A slot with neither an official nor a stored name gives an empty string.
    EXPECT_EQ(store().breedName(Genus::Geat, 0), "");
    // For an official slot setBreedName neither adds an entry nor, given an empty name, removes
    // one that was loaded.
    store().setBreedName(Genus::Grendel, 1, "Renamed Banshee");
    store().setBreedName(Genus::Norn, 0, "");
    EXPECT_EQ(store().breedNames.count({Genus::Grendel, 1}), 0u);
    EXPECT_EQ(store().breedNames.at({Genus::Norn, 0}), "Custom Bruin"); // official slots are left alone
    store().setBreedName(Genus::Geat, 9, "Geat Nine");
    EXPECT_EQ(store().breedName(Genus::Geat, 9), "Geat Nine");
    // Elsewhere an empty name erases the entry, and creates none where there was none. Loading
    // differs: it keeps an empty name from the file.
    store().setBreedName(Genus::Geat, 9, "");
    store().setBreedName(Genus::Geat, 10, "");
    EXPECT_EQ(store().breedNames.count({Genus::Geat, 9}), 0u);
    EXPECT_EQ(store().breedNames.count({Genus::Geat, 10}), 0u);
}

TEST_F(SettingsTest, UnknownKeysSurviveASave) {
    // Covers an unknown group and an unknown key inside a known group. The comment line is input
    // only; the test does not ask for it to survive.
    loadFrom("; a comment\n[Extra]\nKeep=me\n[UI]\nFuture=1\nLastGenus=2\n");
    ASSERT_TRUE(store().save());
    const std::string text = readText(file());
    EXPECT_NE(text.find("[Extra]\nKeep=me\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Future=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LastGenus=2\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, UnwritableSettingsFolderIsAReportedFailure) {
    // Invariant: save answers false with a text naming the place, and the store stays usable.
    // A file where the folder belongs blocks it even for root.
    dir.write("config", "not a folder");
    // Loading must cope with the blocked folder too, since the store is used normally afterwards.
    store().load();
    store().dsDirectory = "/games/ds";
    const auto blocked = store().save();
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find((dir / "config").string()), std::string::npos) << blocked.error;
    EXPECT_FALSE(store().writeWindowGeometry("MainFrame", {1, 2, 3, 4}, false).ok);
    EXPECT_EQ(store().dsDirectory, fs::path("/games/ds"));

    // Once the place can be written the same store saves.
    fs::remove(dir / "config");
    // The load could not create the folder, so this save has to make it before it can write.
    EXPECT_TRUE(store().save());
    reload();
    EXPECT_EQ(store().dsDirectory, fs::path("/games/ds"));
}

TEST_F(SettingsTest, SettingsFileThatCannotBeReplacedIsAReportedFailure) {
    // A directory can neither be opened for writing nor be replaced by renaming a file over it,
    // whatever the user's rights.
    fs::create_directories(file()); // a folder named config.ini
    store().load();
    const auto result = store().save();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(file().string()), std::string::npos) << result.error;
}

TEST_F(SettingsTest, EveryFailedSaveStepKeepsTheOldFileWhole) {
    // Invariant: whichever file step fails, config.ini holds the last saved settings in full, no
    // working copy is left, and save says it failed.
    store().load();
    store().dsDirectory = "/games/old";
    ASSERT_TRUE(store().save());
    const std::string saved = readText(file());
    // The first callback puts the old file back and gives the store a different folder, so new
    // settings reaching the file would change its text.
    const auto result = test::failEachStep(
        [&] {
            dir.write("config/quorbel/config.ini", saved);
            store().dsDirectory = "/games/new";
        },
        [&] { return store().save().ok; },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step));
            EXPECT_EQ(readText(file()), saved);
            // Comparing the whole listing catches a leftover working copy whatever its name.
            EXPECT_EQ(test::listTree(folder()), std::vector<std::string>{"config.ini"});
        });
    // Guards against a loop that passes because it met hardly any file steps to fail.
    EXPECT_GE(result.steps, 3);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

TEST_F(SettingsTest, WindowGeometry) {
    EXPECT_FALSE(store().readWindowGeometry("MainFrame", true)); // not loaded
    // Partial lacks its Height. Unset has Y=-1, which is enough to mean no stored position,
    // whereas the -8 written for MainFrame below is a real coordinate.
    loadFrom("[Windows/Partial]\nX=1\nY=2\nWidth=3\n"
             "[Windows/Unset]\nX=1\nY=-1\nWidth=3\nHeight=4\n");
    EXPECT_FALSE(store().readWindowGeometry("MainFrame", true));
    EXPECT_FALSE(store().readWindowGeometry("Partial", true));
    EXPECT_FALSE(store().readWindowGeometry("Unset", false));

    ASSERT_TRUE(store().writeWindowGeometry("MainFrame", {-8, -8, 1936, 1056, true}, true));
    // The last argument says whether the maximized state takes part. It is false here, so the true
    // in the geometry is dropped: the group gets no Maximized key and reads back as false.
    ASSERT_TRUE(store().writeWindowGeometry("ReslotDialog", {100, 120, 500, 400, true}, false));
    // There is no save before this reload, so writeWindowGeometry must have put the groups into
    // the file itself.
    reload();
    EXPECT_EQ(store().readWindowGeometry("MainFrame", true), (WindowGeometry{-8, -8, 1936, 1056, true}));
    EXPECT_EQ(store().readWindowGeometry("ReslotDialog", false), (WindowGeometry{100, 120, 500, 400, false}));
    const std::string text = readText(file());
    EXPECT_NE(text.find("[Windows/ReslotDialog]\nX=100\nY=120\nWidth=500\nHeight=400\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("[Windows/ReslotDialog]\nX=100\nY=120\nWidth=500\nHeight=400\nMaximized"),
              std::string::npos);
    // A whole save keeps the window groups.
    ASSERT_TRUE(store().save());
    reload();
    EXPECT_TRUE(store().readWindowGeometry("MainFrame", true));
}

} // namespace
} // namespace quorbel
