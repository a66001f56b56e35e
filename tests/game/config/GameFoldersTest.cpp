/*
 * Runs loadGameFolders on install folders built in a temporary directory and checks the
 * GameFolders it returns. The main game is read first: if that fails, loaded is false and the
 * other results stay empty. Trouble with the second game's folder costs at most a warning, and the
 * set docked in the main machine.cfg is used instead. On success the loader also fills in default
 * worlds and backup folders and looks for per-user data, asking a callback for the Documents
 * folder.
 */
#include "game/config/GameFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// GoogleTest builds a new fixture object for every test, so each one starts with its own empty
// temporary folder.
class GameFolderLoading : public ::testing::Test {
protected:
    // A game folder with the three main folders and a machine.cfg naming them (plus `extra`).
    fs::path makeGame(const std::string& name, const std::string& extra = {}) const {
        const fs::path folder = dir / name;
        for (const char* sub : {"Genetics", "Images", "Body Data"}) {
            fs::create_directories(folder / sub);
        }
        // The extra lines go after the base set, which ends in a newline, so they need no leading
        // one. Several extra lines must each bring their own line end.
        dir.write(name + "/machine.cfg", "\"Genetics Directory\" Genetics\n"
                                         "\"Images Directory\" Images\n"
                                         "\"Body Data Directory\" \"Body Data\"\n" +
                                             extra);
        return folder;
    }
    // A choice whose Documents folder is the fixture's, whatever the platform would answer.
    GameFolderChoice choose(const fs::path& ds, const fs::path& c3, const fs::path& backup = {}) const {
        // The callback captures the fixture, so a choice must not outlive the test. It ignores the
        // install folder it is given and answers with the same Documents path each time; that
        // folder need not exist.
        return {ds, c3, backup, [this](const fs::path&) { return dir / "Documents"; }};
    }
    // Relative values in machine.cfg come back weakly canonical, so expected paths need the same
    // treatment. The weak form also accepts folders that were never created.
    static fs::path canonical(const fs::path& path) { return fs::weakly_canonical(path); }

    TempDir dir;
};

TEST_F(GameFolderLoading, ErrorsWarningsAndCreatures3OfEachCase) {
    // The docked values are relative to the DS folder, so ../Docked/Genetics means the Docked
    // folder beside it. Nothing creates that folder: a docked set is complete once its three
    // folders are named.
    const fs::path ds = makeGame("DS", "\"Auxiliary 1 Genetics Directory\" \"../Docked/Genetics\"\n"
                                       "\"Auxiliary 1 Images Directory\" \"../Docked/Images\"\n"
                                       "\"Auxiliary 1 Body Data Directory\" \"../Docked/Body Data\"\n"
                                       "\"Win32 Auxiliary Game Name 1\" \"Creatures 3\"\n");
    const fs::path c3 = makeGame("C3");
    fs::create_directories(dir / "NoCfg");
    dir.write("BadCfg/machine.cfg", "\"Images Directory\" Images\n");
    dir.write("BadC3/machine.cfg", "\"Images Directory\" Images\n");
    // A link to itself makes even the question whether the folder exists fail, which separates an
    // unreadable folder from a missing one.
    fs::create_symlink("Loop", dir / "Loop");
    const fs::path docked = canonical(dir / "Docked" / "Genetics");
    // The text comes from the standard library because its wording depends on the platform.
    const std::string loopError = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    struct Case {
        const char* what;
        fs::path ds;
        fs::path c3;
        bool loaded;
        std::string error;
        std::vector<std::string> warnings;
        fs::path c3Genetics; // empty: Creatures 3 unavailable
    };
    // The first two cases fail with an empty error, since no folder or a vanished one is not worth
    // a message. Callers therefore have to test loaded, not whether error is empty.
    const Case cases[] = {
        {"no Docking Station folder", "", "", false, "", {}, ""},
        {"Docking Station folder missing", dir / "Gone", "", false, "", {}, ""},
        {"Docking Station folder unreadable",
         dir / "Loop",
         "",
         false,
         "The Docking Station directory could not be read: " + loopError,
         {},
         ""},
        {"no machine.cfg",
         dir / "NoCfg",
         "",
         false,
         "machine.cfg not found in the Docking Station directory.",
         {},
         ""},
        {"machine.cfg without the main folders",
         dir / "BadCfg",
         "",
         false,
         "Failed to parse machine.cfg: machine.cfg does not name the Genetics, Images and Body Data "
         "directories: " +
             (dir / "BadCfg" / "machine.cfg").string(),
         {},
         ""},
        {"Creatures 3 from its own folder", ds, c3, true, "", {}, canonical(c3 / "Genetics")},
        {"no Creatures 3 folder: the docked one", ds, "", true, "", {}, docked},
        {"Creatures 3 folder missing: silently the docked one", ds, dir / "GoneC3", true, "", {}, docked},
        {"Creatures 3 folder without machine.cfg",
         ds,
         dir / "NoCfg",
         true,
         "",
         {"Creatures 3 machine.cfg was not found. Creatures 3 will be unavailable.\n\n" +
          (dir / "NoCfg").string()},
         docked},
        {"Creatures 3 machine.cfg unreadable",
         ds,
         dir / "BadC3",
         true,
         "",
         {"Creatures 3 machine.cfg could not be read. Creatures 3 will be unavailable: machine.cfg does not "
          "name "
          "the Genetics, Images and Body Data directories: " +
          (dir / "BadC3" / "machine.cfg").string()},
         docked},
        {"Creatures 3 folder unreadable",
         ds,
         dir / "Loop",
         true,
         "",
         {"Creatures 3 machine.cfg could not be read. Creatures 3 will be unavailable: " + loopError},
         docked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameFolders folders = loadGameFolders(choose(c.ds, c.c3));
        EXPECT_EQ(folders.loaded, c.loaded);
        EXPECT_EQ(folders.error, c.error);
        EXPECT_EQ(folders.warnings, c.warnings);
        // After a failed load the folder sets hold nothing from a partly read file.
        EXPECT_EQ(folders.dsDirs.genetics, c.loaded ? canonical(ds / "Genetics") : fs::path());
        EXPECT_EQ(folders.c3Dirs.genetics, c.c3Genetics);
        // With no backup folder chosen, the default is Backups inside the install folder, spelled
        // as the caller gave it.
        EXPECT_EQ(folders.backupDirectory, c.loaded ? ds / "Backups" : fs::path());
        EXPECT_FALSE(folders.dsSplit.split);
    }
}

TEST_F(GameFolderLoading, DefaultWorldsFolderAndChosenBackupFolder) {
    const fs::path ds = makeGame("DS");
    const fs::path c3 = makeGame("C3", "\"Worlds Directory\" Saved\n");
    fs::create_directories(ds / "My Worlds");
    // The second game also has a My Worlds folder, so the check below shows that a named worlds
    // folder beats an existing default one.
    fs::create_directories(c3 / "My Worlds");
    GameFolders folders = loadGameFolders(choose(ds, c3, "/chosen"));
    ASSERT_TRUE(folders.loaded);
    EXPECT_EQ(folders.dsDirs.worlds, ds / "My Worlds");
    EXPECT_EQ(folders.c3Dirs.worlds, canonical(c3 / "Saved")) << "a named worlds folder is kept";
    EXPECT_EQ(folders.backupDirectory, "/chosen");

    fs::remove(ds / "My Worlds");
    // A file now takes the place of the folder. The default applies only to a real folder, so
    // worlds stays empty.
    dir.write("DS/My Worlds", "a file, not a folder");
    folders = loadGameFolders(choose(ds, c3));
    EXPECT_TRUE(folders.dsDirs.worlds.empty());
}

TEST_F(GameFolderLoading, PerUserDataOfDockingStationAndThenOfCreatures3) {
    // The game name matters here: detection without a name never reports a split, as the tests of
    // detectSplitInstall show.
    const fs::path ds = makeGame("DS", "\"Game Name\" \"Docking Station\"\n");
    const fs::path c3 = makeGame("C3");
    std::vector<fs::path> asked;
    GameFolderChoice choice = choose(ds, c3);
    // The replacement callback records each install folder it is asked about. It holds a reference
    // to asked, which therefore has to live as long as choice.
    choice.documentsFolderFor = [&](const fs::path& installFolder) {
        asked.push_back(installFolder);
        return dir / "Documents";
    };
    GameFolders folders = loadGameFolders(choice);
    ASSERT_TRUE(folders.loaded);
    EXPECT_FALSE(folders.dsSplit.split);
    EXPECT_EQ(folders.c3Split, SplitInstall{})
        << "Creatures 3 is not asked while Docking Station is not split";
    EXPECT_EQ(asked, std::vector<fs::path>{ds});

    dir.write("DS/user.cfg", "SplitDirectory 1\n");
    dir.write("C3/user.cfg", "SplitDirectory 1\n");
    // The list is emptied so that the second load is judged on its own calls.
    asked.clear();
    folders = loadGameFolders(choice);
    ASSERT_TRUE(folders.dsSplit.split);
    EXPECT_EQ(folders.dsSplit.userFolder, dir / "Documents" / "Creatures" / "Docking Station");
    EXPECT_TRUE(folders.c3Split.split);
    // The second machine.cfg has no Game Name line, so this last folder name comes from the loader
    // and not from the file.
    EXPECT_EQ(folders.c3Split.userFolder, dir / "Documents" / "Creatures" / "Creatures 3");
    // One question per game, the main one first: the second game is looked at only after the first
    // turned out to be split.
    EXPECT_EQ(asked, (std::vector<fs::path>{ds, c3}));
}

} // namespace
} // namespace quorbel
