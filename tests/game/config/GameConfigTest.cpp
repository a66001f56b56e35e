/*
 * Writes small machine.cfg files into temporary folders, runs them through readMachineCfg and
 * compares the MachineConfig that comes back: the folder set, the game name, the two numbered
 * auxiliary maps, and ok with its error text. Other tests call the neighbouring functions
 * directly, such as resolveConfigPath for turning one value into a path, or machineCfgPath for
 * finding the file whatever its spelling. The Genetics, Images and Body Data folders must be named
 * for ok to be true, but they need not exist on disk. Tests that change process-wide or on-disk
 * state, such as the current directory or permissions, restore it before their first assertion.
 */
#include "game/config/GameConfig.h"
#include "game/config/SplitInstall.h"
#include "support/Fifo.h"
#include "support/TempDir.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The tests append the path of the file and compare the whole message. Adding a std::string to
// this pointer yields a std::string, so the path has to be converted with string() first.
constexpr const char* kMissingKeys =
    "machine.cfg does not name the Genetics, Images and Body Data directories: ";

// The folder as the reader resolves a relative value: inside the machine.cfg folder, weakly canonical.
fs::path inside(const TempDir& dir, const fs::path& relative) {
    // weakly_canonical resolves links in the part that exists and keeps the rest, so it also works
    // for folders a test never creates. It matters too when the temporary folder itself is reached
    // through a link.
    return fs::weakly_canonical(dir / relative);
}

// Only Genetics is created, so the test covers an existing folder and two missing ones. The values
// mix bare and quoted forms, and the last line has no newline, which must not make the reader lose
// it.
TEST(ReadMachineCfg, ThreeRelativeFoldersGiveACompleteSet) {
    TempDir dir;
    fs::create_directories(dir / "Genetics");
    const auto cfg = readMachineCfg(dir.write("machine.cfg", "\"Genetics Directory\" Genetics\n"
                                                             "\"Images Directory\" \"Images/\"\n"
                                                             "\"Body Data Directory\" \"Body Data\""));
    ASSERT_TRUE(cfg.ok) << cfg.error;
    EXPECT_EQ(cfg.error, "");
    EXPECT_EQ(cfg.dirs.genetics, inside(dir, "Genetics"));
    EXPECT_EQ(cfg.dirs.images, inside(dir, "Images/"));
    EXPECT_EQ(cfg.dirs.bodyData, inside(dir, "Body Data"));
    // A folder the file does not name stays an empty path; the reader fills in no default here.
    EXPECT_TRUE(cfg.dirs.resourceFiles.empty());
}

TEST(ReadMachineCfg, LineForms) {
    // Each case is one line after a complete base set, with the Sounds folder it leaves.
    const struct {
        const char* line;
        const char* sounds;
    } cases[] = {
        {"\"Sounds Directory\"   /abs/Sounds\\  \t",
         "/abs/Sounds\\"}, // bare: trailing blanks go, a backslash stays
        {"junk \"Sounds Directory\" \"/abs/q\" trailing", "/abs/q"}, // text around key and value ignored
        {"\"Sounds Directory\" /abs/inner \"quote\" kept", "/abs/inner \"quote\" kept"},
        {"\"Sounds Directory\"\t\"/abs/crlf\"\r", "/abs/crlf"},
        {"\"Sounds Directory\" \"\"", ""},        // empty quoted value sets nothing
        {"\"Sounds Directory\"   ", ""},          // no value
        {"\"Sounds Directory\" \"/abs/open", ""}, // unclosed value
        {"\"Sounds Directory\" \"", ""},          // opening quote last
        {"\"Sounds Directory", ""},               // unclosed key
        {"\"", ""},                               // lone quote
        {"Sounds Directory /abs/x", ""},          // no quotes at all
        {"\"sounds directory\" /abs/lower", ""},  // keys are case sensitive
        {"\"Sounds Directory \" /abs/blank", ""}, // and exact
        {"\"Sounds Directory\" /abs/first\n\"Sounds Directory\" /abs/second", "/abs/second"},
        {"\"Sounds Directory\" /abs/kept\n\"Sounds Directory\" \"\"", "/abs/kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        // The base lines end in CR LF while the case line is appended without a line end, so bare
        // values must lose their carriage return and the last line must still be read at the end
        // of the file.
        const auto cfg =
            readMachineCfg(dir.write("machine.cfg", std::string("\"Genetics Directory\" /g\r\n"
                                                                "\"Images Directory\" /i\r\n"
                                                                "\"Body Data Directory\" /b\r\n") +
                                                        c.line));
        // A malformed line for an optional folder does not spoil the file: the three main folders
        // alone decide here.
        EXPECT_TRUE(cfg.ok);
        // Path equality works on components and would treat repeated separators as one, so the
        // native strings are compared to check the exact characters.
        EXPECT_EQ(cfg.dirs.sounds.native(), c.sounds);
    }
}

// Each folder gets a different number, so two keys that feed each other's field show up as a
// mismatch.
TEST(ReadMachineCfg, EveryFolderKeyAndTheGameName) {
    TempDir dir;
    const auto cfg = readMachineCfg(dir.write("machine.cfg", "\"Game Name\" \"Docking Station\"\n"
                                                             "\"Genetics Directory\" /1\n"
                                                             "\"Images Directory\" /2\n"
                                                             "\"Body Data Directory\" /3\n"
                                                             "\"Resource Files Directory\" /4\n"
                                                             "\"Worlds Directory\" /5\n"
                                                             "\"Exported Creatures Directory\" /6\n"
                                                             "\"Overlay Data Directory\" /7\n"
                                                             "\"Sounds Directory\" /8\n"
                                                             "\"Catalogue Directory\" /9\n"
                                                             "\"Backgrounds Directory\" /10\n"));
    ASSERT_TRUE(cfg.ok);
    EXPECT_EQ(cfg.gameName, "Docking Station");
    // This initialisation is positional: the values follow the declaration order of the
    // GameDirectories members, so reordering those members means reordering this list.
    const GameDirectories expected{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"};
    EXPECT_EQ(cfg.dirs, expected);
    EXPECT_TRUE(cfg.auxiliaryDirs.empty());
}

TEST(ReadMachineCfg, ErrorTexts) {
    TempDir dir;
    // Only the path is built here. The same path is used again further down, once dir.write has
    // put a file there.
    const fs::path missing = dir / "machine.cfg";
    const auto notThere = readMachineCfg(missing);
    EXPECT_FALSE(notThere.ok);
    EXPECT_EQ(notThere.error, "Failed to open machine.cfg: " + missing.string());

    // On Linux a folder can be opened for reading and only the read fails. Expecting the open
    // error here keeps a folder from being reported as a file that merely lacks its keys.
    fs::create_directory(dir / "folder.cfg");
    EXPECT_EQ(readMachineCfg(dir / "folder.cfg").error,
              "Failed to open machine.cfg: " + (dir / "folder.cfg").string());

    // Lower-case keys are other keys; the folders read so far stay in the result.
    const auto lower = readMachineCfg(dir.write("machine.cfg", "\"genetics directory\" /g\n"
                                                               "\"images directory\" /i\n"
                                                               "\"Body Data Directory\" /b\n"));
    EXPECT_FALSE(lower.ok);
    EXPECT_EQ(lower.error, kMissingKeys + missing.string());
    EXPECT_EQ(lower.dirs.bodyData, fs::path("/b"));
    EXPECT_TRUE(lower.dirs.genetics.empty());

    // An empty file opens without trouble, so it gets the message about missing keys and not the
    // one about opening.
    EXPECT_EQ(readMachineCfg(dir.write("machine.cfg", "")).error, kMissingKeys + missing.string());
}

TEST(ReadMachineCfg, UnresolvableFolderIsAnErrorNotAThrow) {
    // Invariant: a link loop (or any error of the canonical form) gives ok false with a text
    // that names machine.cfg and the folder; nothing escapes to the caller.
    TempDir dir;
    // The link points to itself, so following it ends in an error from the system instead of a
    // missing entry.
    fs::create_symlink("loop", dir / "loop");
    // Only the Images value is relative and has to be resolved through the link. The absolute /g
    // is taken as written, and since it comes first it is still in the result after the failure.
    const fs::path cfgPath = dir.write("machine.cfg", "\"Genetics Directory\" /g\n"
                                                      "\"Images Directory\" loop/Images\n"
                                                      "\"Body Data Directory\" /b\n");
    MachineConfig cfg;
    ASSERT_NO_THROW(cfg = readMachineCfg(cfgPath));
    EXPECT_FALSE(cfg.ok);
    // The text is searched, not compared as a whole, because the part supplied by the system can
    // differ between platforms.
    EXPECT_NE(cfg.error.find(cfgPath.string()), std::string::npos) << cfg.error;
    EXPECT_NE(cfg.error.find((dir / "loop").string()), std::string::npos) << cfg.error;
    EXPECT_EQ(cfg.dirs.genetics, fs::path("/g"));
    // resolveConfigPath itself does throw; readMachineCfg turns that into an error result. Code
    // that calls resolveConfigPath directly has to handle the exception.
    EXPECT_THROW(resolveConfigPath(dir.path(), "loop/Images"), fs::filesystem_error);
}

TEST(ReadMachineCfg, UnsearchableFolderIsAnErrorNotAThrow) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    TempDir dir;
    fs::create_directories(dir / "locked" / "inner");
    const fs::path cfgPath = dir.write("machine.cfg", "\"Genetics Directory\" locked/inner/Genetics\n");
    // Without search permission on locked, looking up inner fails with a permission error, which
    // is different from finding nothing there and is not covered by the tolerance for missing
    // folders.
    fs::permissions(dir / "locked", fs::perms::none);
    const auto cfg = readMachineCfg(cfgPath);
    // The rights come back right after the call, before anything is checked, because the tree
    // cannot be listed or removed without them.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_FALSE(cfg.ok);
    EXPECT_NE(cfg.error.find(cfgPath.string()), std::string::npos) << cfg.error;
}

// The game finds "Genetics" in a folder named "genetics"; so does the resolved set. An exact
// spelling wins, and a name that matches nothing is kept as written (and counts as missing).
TEST(ResolveConfigPath, RelativeValuesMatchFoldersIgnoringLetterCase) {
    TempDir dir;
    fs::create_directories(dir / "genetics");
    fs::create_directories(dir / "shared" / "body data");
    // The two spellings can exist side by side only on a case-sensitive file system, which this
    // test therefore needs.
    fs::create_directories(dir / "Images");
    fs::create_directories(dir / "images");
    // The expected paths start from the canonical folder because relative values come back
    // canonical, and the temporary folder may itself lie behind a link.
    const fs::path base = fs::canonical(dir.path());
    // Matching goes component by component. For ./SHARED/../Genetics, SHARED finds shared, the two
    // dots lead back to the base, and Genetics finds genetics. The slash at the end of GENETICS/
    // does not survive, since a trailing separator would make the paths unequal.
    const struct {
        const char* value;
        fs::path expected;
    } cases[] = {
        {"Genetics", base / "genetics"},
        {"GENETICS/", base / "genetics"},
        {"Shared/Body Data", base / "shared" / "body data"},
        {"./SHARED/../Genetics", base / "genetics"},
        {"Images", base / "Images"}, // the exact one of two spellings
        {"Sounds", base / "Sounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(resolveConfigPath(dir.path(), c.value), c.expected);
    }
}

TEST(ResolveConfigPath, AbsoluteStaysAsWrittenRelativeIsCanonical) {
    TempDir dir;
    fs::create_directories(dir / "real" / "Genetics");
    fs::create_directory_symlink(dir / "real", dir / "link");
    // An absolute value is not normalised: the dots and the final slash are both kept.
    EXPECT_EQ(resolveConfigPath(dir.path(), "/x/../y/"), fs::path("/x/../y/"));
    EXPECT_EQ(resolveConfigPath(dir / "link", "Genetics"), fs::canonical(dir / "real" / "Genetics"));
    // Worked through: link resolves to real, the two dots go up to the temporary folder, link
    // leads into real again, and the missing New/./Sub is appended without its dot.
    EXPECT_EQ(resolveConfigPath(dir / "link", "../link/New/./Sub"),
              fs::canonical(dir / "real") / "New" / "Sub");
}

TEST(ReadMachineCfg, WindowsPathsInsideAWinePrefix) {
    TempDir dir;
    const auto prefix = test::makeWinePrefix(dir / ".wine");
    const fs::path ds = prefix.driveC / "Program Files" / "Docking Station";
    // The folders are created in one spelling while some values below use another, so a match has
    // to come from comparing names without regard to case.
    for (const char* folder : {"Genetics", "Images", "Body Data", "My Agents"}) {
        fs::create_directories(ds / folder);
    }
    fs::create_directories(prefix.driveC / "Program Files" / "Creatures 3" / "Genetics");
    const fs::path cfgPath =
        dir.write(".wine/drive_c/Program Files/Docking Station/machine.cfg",
                  "\"Game Name\" \"Docking Station\"\r\n"
                  "\"Genetics Directory\" \"C:\\Program Files\\Docking Station\\Genetics\\\"\r\n"
                  "\"Images Directory\" \"c:\\program files\\docking station\\images\\\"\r\n"
                  "\"Body Data Directory\" \"Body Data\\\"\r\n"
                  "\"Resource Files Directory\" \"..\\Docking Station\\My Agents\"\r\n"
                  "\"Sounds Directory\" \"Q:\\Sounds\\\"\r\n"
                  "\"Auxiliary 1 Genetics Directory\" \"C:\\Program Files\\Creatures 3\\Genetics\\\"\r\n");
    const auto cfg = readMachineCfg(cfgPath);
    ASSERT_TRUE(cfg.ok) << cfg.error;
    // The C: drive becomes the drive folder of the prefix, backslashes become slashes, and the
    // final separator of the value is kept. Comparing native strings makes that last point
    // visible.
    EXPECT_EQ(cfg.dirs.genetics.native(), (ds / "Genetics/").native());
    // The value is all lower case, yet the result carries the spelling found on disk.
    EXPECT_EQ(cfg.dirs.images.native(), (ds / "Images/").native());
    EXPECT_TRUE(fs::is_directory(cfg.dirs.bodyData));
    // For this relative value with a trailing backslash only the folder it reaches is checked, not
    // the exact spelling of the path.
    EXPECT_EQ(fs::canonical(cfg.dirs.bodyData), ds / "Body Data");
    EXPECT_EQ(cfg.dirs.resourceFiles, ds / "My Agents");
    // No Q: drive: the value stays as written and names no folder.
    EXPECT_EQ(cfg.dirs.sounds.native(), "Q:\\Sounds\\");
    EXPECT_FALSE(fs::exists(cfg.dirs.sounds));
    // Auxiliary folders go through the same conversion as the main ones.
    EXPECT_EQ(cfg.auxiliaryDirs.at(1).genetics.native(),
              (prefix.driveC / "Program Files" / "Creatures 3" / "Genetics/").native());
    EXPECT_EQ(geneticsFolderName(cfg.dirs), "Genetics");
}

TEST(ReadMachineCfg, WindowsPathsOfAMachineCfgOpenedByARelativeName) {
    // The folder of "machine.cfg" is then the current directory, which lies in the prefix.
    TempDir dir;
    const auto prefix = test::makeWinePrefix(dir / ".wine");
    const fs::path ds = prefix.driveC / "DS";
    fs::create_directories(ds / "Genetics");
    fs::create_directories(ds / "Body Data");
    dir.write(".wine/drive_c/DS/machine.cfg", "\"Genetics Directory\" C:\\DS\\Genetics\\\n"
                                              "\"Images Directory\" C:\\DS\\Images\n"
                                              "\"Body Data Directory\" body data\\\n");
    // The current directory belongs to the whole process, so it is saved here and put back before
    // the first assertion, which could otherwise leave the test early and affect later ones.
    const fs::path before = fs::current_path();
    fs::current_path(ds);
    const auto cfg = readMachineCfg("machine.cfg");
    fs::current_path(before);
    ASSERT_TRUE(cfg.ok) << cfg.error;
    EXPECT_EQ(cfg.dirs.genetics.native(), (ds / "Genetics/").native());
    // Images was never created, so a Windows path is converted even when its last folder does not
    // exist.
    EXPECT_EQ(cfg.dirs.images, ds / "Images");
    EXPECT_EQ(fs::canonical(cfg.dirs.bodyData), ds / "Body Data");
}

// The number in a key is read from its leading digits with an optional sign: 1x gives 1, -3 gives
// -3 and 2nd gives 2, while x1 gives nothing. 99999999999 does not fit in 32 bits, where the
// largest value is 2147483647, so that line is dropped.
TEST(ReadMachineCfg, AuxiliaryKeys) {
    TempDir dir;
    const auto cfg =
        readMachineCfg(dir.write("machine.cfg", "\"Genetics Directory\" /g\n"
                                                "\"Images Directory\" /i\n"
                                                "\"Body Data Directory\" /b\n"
                                                "\"Auxiliary 1x Genetics Directory\" /a1\n"
                                                "\"Auxiliary -3 Images Directory\" /m3\n"
                                                "\"Auxiliary x1 Genetics Directory\" /bad\n"
                                                "\"Auxiliary 4 Game Name\" ignored\n"
                                                "\"Auxiliary 5\" /nofolderkey\n"
                                                "\"Auxiliary 99999999999 Images Directory\" /big\n"
                                                "\"Auxiliary 2 Sounds Directory\" /s2\n"
                                                "\"Win32 Auxiliary Game Name 1\" Creatures 3\n"
                                                "\"Win32 Auxiliary Game Name 2nd\" Two\n"
                                                "\"Win32 Auxiliary Game Name x\" Bad\n"
                                                "\"Win32 Auxiliary Game Name \" Bad\n"));
    ASSERT_TRUE(cfg.ok);
    // The entries are 1, -3 and 2. The exact count shows that the rejected lines, and those whose
    // key names no folder, do not leave an empty entry behind.
    ASSERT_EQ(cfg.auxiliaryDirs.size(), 3u);
    EXPECT_EQ(cfg.auxiliaryDirs.at(1).genetics, fs::path("/a1"));
    EXPECT_EQ(cfg.auxiliaryDirs.at(-3).images, fs::path("/m3"));
    EXPECT_EQ(cfg.auxiliaryDirs.at(2).sounds, fs::path("/s2"));
    const std::map<std::int32_t, std::string> names{{1, "Creatures 3"}, {2, "Two"}};
    EXPECT_EQ(cfg.auxiliaryNames, names);
    // Neither form of auxiliary name may end up as the name of the main game.
    EXPECT_TRUE(cfg.gameName.empty());
}

// The choice has two passes: first a complete set whose name matches without regard to case, then
// the complete set with the lowest number, whatever its name. If neither exists the result is
// empty.
TEST(DockedCreatures3, CompleteSetNamedCreatures3BeatsOrder) {
    const auto folders = [](const char* genetics, const char* images, const char* bodyData) {
        GameDirectories dirs;
        dirs.genetics = genetics;
        dirs.images = images;
        dirs.bodyData = bodyData;
        return dirs;
    };
    const GameDirectories full = folders("/g", "/i", "/b");
    // An empty Body Data path is what makes this set incomplete.
    const GameDirectories noBody = folders("/g", "/i", "");
    const GameDirectories other = folders("/g2", "/i2", "/b2");
    // In the near name case the trailing blank spoils the match, so the second pass takes entry 1
    // although entry 2 is the one almost named. In the unnamed fallback, -5 comes first in the
    // map's ascending order but is incomplete, so 7 is taken.
    const struct {
        const char* label;
        std::map<std::int32_t, GameDirectories> dirs;
        std::map<std::int32_t, std::string> names;
        std::optional<GameDirectories> expected;
    } cases[] = {
        {"lower-case name", {{1, full}}, {{1, "creatures 3"}}, full},
        {"named but incomplete", {{1, noBody}, {2, other}}, {{1, "Creatures 3"}, {2, "Else"}}, other},
        {"name beats order", {{1, other}, {2, full}}, {{1, "Else"}, {2, "Creatures 3"}}, full},
        {"unnamed fallback", {{-5, noBody}, {7, full}}, {}, full},
        {"near name", {{1, other}, {2, full}}, {{2, "Creatures 3 "}}, other},
        {"none complete", {{1, noBody}}, {{1, "Creatures 3"}}, std::nullopt},
        {"names only", {}, {{1, "Creatures 3"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MachineConfig cfg;
        cfg.auxiliaryDirs = c.dirs;
        cfg.auxiliaryNames = c.names;
        EXPECT_EQ(cfg.dockedCreatures3(), c.expected);
    }
}

TEST(MachineCfgPath, FindsTheFileInAnyLetterCase) {
    TempDir dir;
    EXPECT_FALSE(hasMachineCfg(dir.path()));
    EXPECT_EQ(machineCfgPath(dir.path()), fs::path());
    dir.write("Machine.CFG", "");
    EXPECT_TRUE(hasMachineCfg(dir.path()));
    // The result carries the spelling on disk, so it can be opened on a case-sensitive file
    // system.
    EXPECT_EQ(machineCfgPath(dir.path()), dir / "Machine.CFG");
    // Both spellings now exist in the folder, and the exact lower-case one wins.
    dir.write("machine.cfg", "");
    EXPECT_EQ(machineCfgPath(dir.path()), dir / "machine.cfg");
    // Any kind of entry counts, links followed.
    TempDir other;
    fs::create_directory(other / "target");
    fs::create_directory_symlink(other / "target", other / "machine.cfg");
    // True means only that an entry of that name exists. readMachineCfg refuses a folder, so
    // callers still have to check its ok.
    EXPECT_TRUE(hasMachineCfg(other.path()));
    // A missing folder is a plain no, not an exception.
    EXPECT_FALSE(hasMachineCfg(other / "no such folder"));
}

TEST(GeneticsFolderName, LastNamedComponent) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/games/ds/Genetics", "Genetics"},
        {"/games/ds/Genetics/", "Genetics"},
        {"Genetics", "Genetics"},
        {"", ""},
        {"/", ""},
        {"C:\\DS\\Genetik\\", "Genetik"}, // a Windows path left as written
    };
    for (const auto& c : cases) {
        GameDirectories dirs;
        // On POSIX systems a backslash is an ordinary character, so path::filename would return
        // the whole Windows string. The function has to split at both separators and skip trailing
        // ones to get Genetik.
        dirs.genetics = c.path;
        EXPECT_EQ(geneticsFolderName(dirs), c.name) << c.path;
    }
}

// A FIFO where machine.cfg or user.cfg is expected never blocks the start-up: machine.cfg gives an
// error naming it, and user.cfg reads as no setting.
TEST(SpecialFiles, ConfigurationFilesThatAreFifosAreRefusedAtOnce) {
    TempDir dir;
    // Opening a FIFO for reading normally waits for a writer, and none exists here. A reader that
    // opens the path before checking its type would hang.
    const auto fifo = test::makeFifo(dir / "install" / "machine.cfg");
    MachineConfig cfg;
    EXPECT_TRUE(test::returnsPromptly(fifo, [&] { cfg = readMachineCfg(fifo); }));
    EXPECT_FALSE(cfg.ok);
    EXPECT_NE(cfg.error.find(fifo.string() + " (not a regular file)"), std::string::npos) << cfg.error;

    // The same FIFO is moved to the other name, so the install folder then holds a user.cfg and no
    // machine.cfg.
    fs::rename(fifo, dir / "install" / "user.cfg");
    std::optional<SplitInstall> split;
    EXPECT_TRUE(test::returnsPromptly(dir / "install" / "user.cfg", [&] {
        split = detectSplitInstall(dir / "install", "Docking Station", GameDirectories{}, {});
    }));
    // The optional shows that the call came back and its result was stored; which way it decided
    // is not checked here.
    EXPECT_TRUE(split.has_value());
}

} // namespace
} // namespace quorbel
