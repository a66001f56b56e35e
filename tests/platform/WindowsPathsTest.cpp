/*
 * These tests check how Windows-style paths are recognised and mapped onto real folders, and how
 * the user's documents folder is chosen. Apart from the purely textual path checks, each builds
 * its own tree in a temporary folder, and the prefix tests share a fixture that lays out an
 * install inside a Wine prefix. Later steps in a test often add entries or rewrite a file and ask
 * again, so the order of statements matters.
 */
#include "platform/WindowsPaths.h"
#include "platform/UserFolders.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

TEST(WindowsPaths, RecognisesWindowsForms) {
    const struct {
        const char* value;
        bool windows;
        // True only for a drive letter followed by a separator. A server share is a Windows path
        // but has no drive letter, so it is not absolute here.
        bool absolute;
    } cases[] = {
        {"C:\\Program Files\\Docking Station\\", true, true},
        {"c:/games/ds", true, true},
        {"Genetics\\", true, false},
        {"..\\Shared\\Images", true, false},
        {"\\\\server\\share\\ds", true, false},
        {"C:", false, false},         // drive-relative, no root
        {"C:Genetics", false, false}, // the same
        {"Genetics", false, false},
        {"/home/u/odd\\name", false, false}, // a local absolute path whose name holds a backslash
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::isWindowsPath(c.value), c.windows);
        EXPECT_EQ(platform::isWindowsAbsolutePath(c.value), c.absolute);
    }
}

TEST(FindEntryIgnoringCase, ExactNameFirstThenTheOneCaseVariant) {
    TempDir dir;
    dir.write("Only.cfg", "");
    // The pairs differing only in case need a case-sensitive file system; elsewhere the second
    // write would land on the first file.
    dir.write("both", "");
    dir.write("Both", "");
    dir.write("twin", "");
    dir.write("TWIN", "");
    fs::create_directory_symlink(dir / "nowhere", dir / "Dangling");
    EXPECT_EQ(platform::findEntryIgnoringCase(dir.path(), "only.cfg"), dir / "Only.cfg");
    EXPECT_EQ(platform::findEntryIgnoringCase(dir.path(), "Both"), dir / "Both");
    // Two entries differ only in case and neither is the exact name: no guess.
    EXPECT_EQ(platform::findEntryIgnoringCase(dir.path(), "Twin"), fs::path());
    // A dangling link names nothing, so it is no match either.
    EXPECT_EQ(platform::findEntryIgnoringCase(dir.path(), "dangling"), fs::path());
    // A folder that does not exist gives an empty path, not an exception.
    EXPECT_EQ(platform::findEntryIgnoringCase(dir / "missing", "x"), fs::path());
    // Letters outside ASCII are not folded.
    dir.write("\xC3\x84pfel", "");
    // The two names differ in one UTF-8 byte, 0x84 against 0xA4. That is the same 0x20 gap as
    // between ASCII cases, so folding bytes without a range check would wrongly match them.
    EXPECT_EQ(platform::findEntryIgnoringCase(dir.path(), "\xC3\xA4pfel"), fs::path());
}

TEST(FindPathIgnoringCase, MatchesEachComponentAndKeepsTheRestAsWritten) {
    TempDir dir;
    fs::create_directories(dir / "Creatures" / "Docking Station" / "My Worlds");
    EXPECT_EQ(platform::findPathIgnoringCase(dir.path(), "creatures/docking station/my worlds"),
              dir / "Creatures" / "Docking Station" / "My Worlds");
    // The first component is still corrected to its spelling on disk. From the missing "Gone" on,
    // nothing can be looked up, so "my worlds" stays in lower case.
    EXPECT_EQ(platform::findPathIgnoringCase(dir.path(), "creatures/Gone/my worlds"),
              dir / "Creatures" / "Gone" / "my worlds");
}

class WinePrefixTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = test::makeWinePrefix(dir / ".wine");
        // Two levels below the drive's root, which is what lets "..\..\shared" reach the Shared
        // folder created below.
        install = prefix.driveC / "Program Files" / "Docking Station";
        fs::create_directories(install / "Genetics");
        fs::create_directories(install / "Body Data");
        fs::create_directories(prefix.driveC / "Shared");
    }
    TempDir dir;
    test::WinePrefix prefix;
    fs::path install;
};

TEST_F(WinePrefixTest, MapsDriveAndRelativeWindowsPaths) {
    const struct {
        const char* value;
        std::optional<fs::path> expected; // relative to the install folder when not absolute
    } cases[] = {
        {"C:\\Program Files\\Docking Station\\Genetics\\", fs::path("Genetics/")},
        {"c:/program files/DOCKING STATION/body data", fs::path("Body Data")},
        {"C:\\Program Files\\\\Docking Station\\Genetics", fs::path("Genetics")}, // doubled separator
        // A missing folder keeps its written tail, so the result names a folder that is missing.
        {"C:\\Program Files\\Docking Station\\Lost\\Sub", fs::path("Lost/Sub")},
        {"Genetics\\", fs::path("Genetics/")},
        {"BODY DATA\\", fs::path("Body Data/")},
        {"..\\..\\shared", fs::path("../../Shared")}, // not normalised here
        {"D:\\Games\\DS", std::nullopt},              // no such drive in the prefix
        {"\\\\server\\share\\DS", std::nullopt},
        {"\\Program Files", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto mapped = platform::resolveWindowsPath(c.value, install);
        // Checked before the dereference below; a mismatch ends the whole test, so later cases do
        // not run.
        ASSERT_EQ(mapped.has_value(), c.expected.has_value());
        if (mapped) {
            // Compares the strings because path equality ignores repeated separators: a result
            // that kept the doubled one would still compare equal as a path.
            EXPECT_EQ(mapped->native(), (install / *c.expected).native());
        }
    }
}

TEST_F(WinePrefixTest, FindsThePrefixAlsoThroughALinkFromOutside) {
    fs::create_directory_symlink(install, dir / "ds-link");
    // Both sides are made canonical, so the prefix may come back under another spelling. An empty
    // result also fails, since canonical throws on it.
    EXPECT_EQ(fs::canonical(platform::winePrefixOf(install)), fs::canonical(prefix.root));
    EXPECT_EQ(fs::canonical(platform::winePrefixOf(dir / "ds-link")), fs::canonical(prefix.root));
    EXPECT_EQ(platform::winePrefixOf(dir / "elsewhere"), fs::path());
    const auto mapped = platform::resolveWindowsPath("C:\\Shared", dir / "ds-link");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, prefix.driveC / "Shared");
}

TEST_F(WinePrefixTest, DriveLinkThatLeadsNowhereIsNoDrive) {
    // A relative link target is resolved from the folder holding the link, so this points to
    // "nowhere" directly under the prefix root.
    fs::create_directory_symlink("../nowhere", prefix.root / "dosdevices" / "e:");
    fs::create_directory_symlink("f:", prefix.root / "dosdevices" / "g:");
    fs::create_directory_symlink("g:", prefix.root / "dosdevices" / "f:"); // a loop
    EXPECT_FALSE(platform::resolveWindowsPath("E:\\Games", install));
    EXPECT_FALSE(platform::resolveWindowsPath("F:\\Games", install));
    // The drive letter's case does not matter; Wine's "z:" maps the whole file system.
    fs::create_directory_symlink("/", prefix.root / "dosdevices" / "Z:");
    // Nothing follows the drive's root, so the answer is the link's target itself.
    const auto root = platform::resolveWindowsPath("z:\\", install);
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, fs::path("/"));
}

TEST(DocumentsFolder, EnvironmentThenUserDirsThenHome) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    {
        ScopedEnv docs("XDG_DOCUMENTS_DIR", "/srv/docs");
        EXPECT_EQ(platform::documentsFolder(), fs::path("/srv/docs"));
    }
    // Without this, a value set in the tester's own session would win over the fallbacks checked
    // below.
    ScopedEnv noDocs("XDG_DOCUMENTS_DIR", std::nullopt);
    // Neither user-dirs.dirs nor Documents exists yet: the fallback is returned without having to
    // be on disk.
    EXPECT_EQ(platform::documentsFolder(), dir / "Documents");
    // The comment and the desktop entry must be skipped, $HOME expanded, and the escaped quotes
    // kept as part of the name. Each rewrite of this file must show in the next call, so an answer
    // kept from an earlier call would fail.
    dir.write("cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \\\"mine\\\"\"\n");
    EXPECT_EQ(platform::documentsFolder(), dir / "Dokumente \"mine\"");
    dir.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/data/papers\"\n");
    EXPECT_EQ(platform::documentsFolder(), fs::path("/data/papers"));
    // Neither line is usable: the first value is relative, and in the second $HOME runs on into
    // another letter instead of ending at a slash. The answer falls back to Documents under HOME.
    dir.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"relative/bad\"\nXDG_DOCUMENTS_DIR=\"$HOMEx\"\n");
    EXPECT_EQ(platform::documentsFolder(), dir / "Documents");
}

TEST_F(WinePrefixTest, GameInAPrefixSeesThePrefixUsersDocuments) {
    // Invariant: a game inside a prefix gets the prefix's Documents, whatever the desktop's is.
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "/srv/desktop-docs");
    const fs::path users = prefix.driveC / "users";
    fs::create_directories(users / "Public" / "Documents");
    // With Public not counted as an account, steamuser is the only candidate, so its folder is
    // taken although the name is not ours.
    fs::create_directories(users / "steamuser" / "My Documents");
    EXPECT_EQ(platform::documentsFolderFor(install), users / "steamuser" / "My Documents");
    fs::create_directories(users / "second");
    // Two possible accounts and none is ours: the path the game would use for us.
    const std::string me = ::getpwuid(::getuid())->pw_name;
    // This folder has not been created yet; the path is returned all the same.
    EXPECT_EQ(platform::documentsFolderFor(install), users / me / "Documents");
    fs::create_directories(users / me / "documents");
    // Once the folder exists, its spelling on disk replaces the default "Documents".
    EXPECT_EQ(platform::documentsFolderFor(install), users / me / "documents");
    // A path outside the prefix gets the desktop's folder, here the one set in the environment
    // above.
    EXPECT_EQ(platform::documentsFolderFor(dir / "native-install"), fs::path("/srv/desktop-docs"));
}

} // namespace
} // namespace quorbel
