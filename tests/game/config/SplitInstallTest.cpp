/*
 * Checks how detectSplitInstall decides whether a game keeps its worlds in the install folder or
 * in a per-user folder under Documents. A SplitDirectory value in user.cfg, read with
 * readCfgToken, decides first. Without it, the world folders on both sides and a trial write into
 * the install folder decide. The read-only case and failing file steps are produced through the
 * fault seam, so no real permissions are changed.
 */
#include "game/config/SplitInstall.h"
#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;

// The position goes in as the start and comes out just past the token. For the quoted key, the
// quotes sit at 0 and 16, so the end is 17. A blank, a tab or # ends a bare token, but = does not.
// An unknown escape such as \q gives the letter itself, and a start beyond the text is pulled back
// to its end.
TEST(ReadCfgToken, BareAndQuotedTokens) {
    const struct {
        const char* line;
        std::size_t start;
        bool ok;
        const char* token;
        std::size_t end;
    } cases[] = {
        {"SplitDirectory 1", 0, true, "SplitDirectory", 14},
        {"SplitDirectory=1", 0, true, "SplitDirectory=1", 16},
        {"key#comment", 0, true, "key", 3},
        {"#comment", 0, true, "", 0},
        {"\"Split Directory\" 1", 0, true, "Split Directory", 17},
        {"\"a\\tb\\rc\\nd\\\"e\\\\f\\qg\"rest", 0, true, "a\tb\rc\nd\"e\\fqg", 21},
        {"\"open", 0, false, "", 5},
        {"\"ends in escape\\", 0, false, "", 16},
        {"abc", 3, true, "", 3},
        {"abc", 9, true, "", 3},
        {"x\ty", 0, true, "x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::size_t pos = c.start;
        // The old content shows that the token is overwritten in every case, also when an unclosed
        // quote makes the call fail.
        std::string token = "stale";
        EXPECT_EQ(readCfgToken(c.line, pos, token), c.ok);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(pos, c.end);
    }
}

// The flag says whether a StartUp folder counts as a world. An empty or missing path has no worlds
// and is not an error.
TEST(HasWorldFolders, CountsSubFoldersOnly) {
    TempDir dir;
    EXPECT_FALSE(hasWorldFolders({}, true));
    EXPECT_FALSE(hasWorldFolders(dir / "missing", true));
    dir.write("w/file.txt", "");
    EXPECT_FALSE(hasWorldFolders(dir / "w", true));
    fs::create_directory(dir / "w" / "StartUp");
    EXPECT_TRUE(hasWorldFolders(dir / "w", true));
    EXPECT_FALSE(hasWorldFolders(dir / "w", false));
    fs::create_directory(dir / "elsewhere");
    // A link to a folder counts as a world folder, so linked worlds are not overlooked.
    fs::create_directory_symlink(dir / "elsewhere", dir / "w" / "Linked World");
    EXPECT_TRUE(hasWorldFolders(dir / "w", false));
}

// An install folder and a Documents folder for one game, "Docking Station".
class SplitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(install);
        fs::create_directories(documents);
    }
    void installWorld(const char* name) { fs::create_directories(install / "My Worlds" / name); }
    void documentsWorld() {
        fs::create_directories(documents / "Creatures" / "Docking Station" / "My Worlds" / "Home");
    }
    void userCfg(const std::string& text) { dir.write("ds/user.cfg", text); }
    // Runs the detection; a read-only install folder is simulated by failing the probe's create.
    SplitInstall detect(bool readOnly = false, const std::string& game = "Docking Station",
                        const fs::path& docs = {}) {
        // An empty docs argument means the fixture's folder, so this helper cannot pass an empty
        // Documents path on. Tests that need one call detectSplitInstall directly.
        const fs::path useDocs = docs.empty() ? documents : docs;
        if (readOnly) {
            // The fault hits the first file step and is lifted when this scope ends, so it covers
            // just this one detection.
            platform::ScopedFault fault(1);
            return detectSplitInstall(install, game, GameDirectories{}, useDocs);
        }
        return detectSplitInstall(install, game, GameDirectories{}, useDocs);
    }

    // Members are initialised in declaration order, and both paths below are built from dir, so it
    // has to stay first.
    TempDir dir;
    fs::path install = dir / "ds";
    fs::path documents = dir / "Documents";
};

TEST_F(SplitFixture, SettingDecidesFirst) {
    // The folders are set up to give the opposite answer of a valid setting: worlds in a writable
    // install folder alone would mean no split, a read-only one without worlds would mean split.
    // Any non-zero number means split, even one too large for an integer, and the last line wins.
    // In the final case a comment, an unclosed key and an unclosed value all count as no setting.
    const struct {
        const char* cfg;
        bool readOnly;
        bool worldsInInstall;
        bool split;
    } cases[] = {
        {"SplitDirectory 1\n", false, true, true},
        {"SplitDirectory 0\n", true, false, false},
        {"\"SplitDirectory\" \"1\"\n", false, true, true},
        {"  SplitDirectory 2   # note\n", false, true, true},
        {"SplitDirectory -7\n", false, true, true},
        {"SplitDirectory 99999999999999999999\n", false, true, true},
        {"SplitDirectory #1\n", true, false, false}, // value at '#': 0
        {"SplitDirectory=1\n", false, true, false},  // no such key: the folders decide
        {"splitdirectory 1\n", false, true, false},  // keys are case sensitive
        {"SplitDirectory 1\nSplitDirectory 0\r\n", true, false, false},
        {"# SplitDirectory 1\n\"SplitDirectory 1\nSplitDirectory \"1\n", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cfg);
        // All cases share one fixture, so worlds from the previous case have to go first.
        fs::remove_all(install / "My Worlds");
        if (c.worldsInInstall) {
            installWorld("Norn Town");
        }
        userCfg(c.cfg);
        const SplitInstall result = detect(c.readOnly);
        EXPECT_EQ(result.split, c.split);
    }
}

// The install is split when it cannot be written to, or when Documents holds worlds and the
// install holds none besides StartUp. With worlds in both places and a writable install, the
// install folder wins.
TEST_F(SplitFixture, FoldersDecideWithoutTheSetting) {
    const struct {
        const char* label;
        bool documentsWorlds;
        const char* installWorld; // nullptr: none
        bool readOnly;
        bool split;
    } cases[] = {
        {"only startup, worlds under Documents", true, "StartUp", false, true},
        {"only startup, read-only, no Documents worlds", false, "startup", true, true},
        {"only startup, writable, no Documents worlds", false, "startup", false, false},
        {"worlds in both, writable", true, "Norn Town", false, false},
        {"worlds in both, read-only", true, "Norn Town", true, true},
        {"no worlds anywhere, writable", false, nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(install / "My Worlds");
        fs::remove_all(documents / "Creatures");
        if (c.documentsWorlds) {
            documentsWorld();
        }
        if (c.installWorld) {
            installWorld(c.installWorld);
        }
        EXPECT_EQ(detect(c.readOnly).split, c.split);
        // The two entries are My Worlds and the world inside it; any leftover of the trial write
        // would raise the count.
        EXPECT_EQ(test::listTree(install).size(), c.installWorld ? 2u : 0u)
            << "the probe leaves nothing behind";
    }
}

TEST_F(SplitFixture, SplitNamesTheUserFolders) {
    userCfg("SplitDirectory 1\n");
    const SplitInstall result = detect();
    ASSERT_TRUE(result.split);
    const fs::path user = documents / "Creatures" / "Docking Station";
    EXPECT_EQ(result.userFolder, user);
    EXPECT_EQ(result.userWorlds, user / "My Worlds");
    EXPECT_EQ(result.userCreatures, user / "My Creatures");
    EXPECT_EQ(result.worldRoots(), std::vector<fs::path>{user / "My Worlds"});
    EXPECT_EQ(result.creatureRoots(), std::vector<fs::path>{user / "My Creatures"});
    // Folders the game made in another letter case are the same folders.
    fs::create_directories(documents / "creatures" / "docking station" / "my worlds");
    EXPECT_EQ(detect().userWorlds, documents / "creatures" / "docking station" / "my worlds");

    EXPECT_EQ(detect(false, "").split, false);
    // Without a Documents folder there is nowhere to split to, so even the setting in user.cfg
    // gives the default result with no roots.
    const SplitInstall noDocuments = detectSplitInstall(install, "Docking Station", {}, {});
    EXPECT_EQ(noDocuments, SplitInstall{});
    EXPECT_TRUE(noDocuments.worldRoots().empty());
    EXPECT_TRUE(noDocuments.creatureRoots().empty());
}

TEST_F(SplitFixture, ConfiguredWorldsFolderAndEmptyInstallFolder) {
    documentsWorld();
    GameDirectories dirs;
    dirs.worlds = dir / "elsewhere-worlds";
    fs::create_directories(dirs.worlds / "A World");
    // The configured worlds folder stands in for My Worlds on the install side. That makes it
    // worlds in both places with a writable install, so no split; with only the Documents world
    // the answer would be yes.
    EXPECT_FALSE(detectSplitInstall(install, "Docking Station", dirs, documents).split);
    // No install folder: no setting, no install worlds, counts as writable; Documents worlds decide.
    EXPECT_TRUE(detectSplitInstall({}, "Docking Station", {}, documents).split);
}

TEST_F(SplitFixture, ProbeNeverTouchesAnExistingFile) {
    // Invariant: files that carry the probe's names keep their bytes, and the probe leaves nothing
    // behind, whichever file step fails (a failed delete alone may leave the probe's own file).
    const auto prepare = [&] {
        fs::remove_all(install);
        // Both names are taken before the probe runs, so it has to find a free one instead of
        // opening or deleting these files.
        dir.write("ds/split_install_test.tmp", "player's file");
        dir.write("ds/split_install_test-2.tmp", "another");
    };
    const std::vector<std::string> before{"split_install_test-2.tmp", "split_install_test.tmp"};
    prepare();
    EXPECT_FALSE(detect().split);
    EXPECT_EQ(listTree(install), before);
    // Each round starts from a fresh folder through prepare, fails one file step later than the
    // round before, and then runs the checks below.
    const auto result = test::failEachStep(
        prepare, [&] { return detect().split; },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            EXPECT_EQ(readText(install / "split_install_test.tmp"), "player's file");
            EXPECT_EQ(readText(install / "split_install_test-2.tmp"), "another");
            auto left = listTree(install);
            if (platform::FaultSeam::lastFailedStep() == "remove") {
                // The two existing files plus the probe's own, which could not be deleted.
                EXPECT_EQ(left.size(), 3u);
            } else {
                EXPECT_EQ(left, before);
            }
        });
    // Creating and deleting the probe file are at least two steps. A lower count would mean the
    // loop had not reached both failures.
    EXPECT_GE(result.steps, 2);
}

} // namespace
} // namespace quorbel
