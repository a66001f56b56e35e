/*
 * Runs the breed scan over small fake game folders and compares the warnings it returns, word for
 * word and in order. The first test calls the list formatter directly. The others build files on
 * disk, scan them and read the warnings of the result. Folder contents, paths and the temporary
 * folder setting must be in place before the scan, because the scan reads them while it runs.
 */
#include "scan/ScanWarnings.h"
#include "game/model/BreedNames.h"
#include "scan/BreedScanner.h"
#include "support/BreedFiles.h"
#include "support/FakeInstallation.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::FakeInstallation;
using test::Game;
using test::GameFolder;

// Builds n1, n2 and so on up to the count, so a cut-off list shows exactly where it stopped. A
// count of 0 gives an empty list.
std::vector<std::string> names(int count) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'n');
        list.push_back(std::move(name));
    }
    return list;
}

// Five is the limit: 5 names fit without a closing line, 6 give "1 more", and 12 give 12 - 5 = "7
// more".
TEST(FileListWarning, ListsFiveNamesAndCountsTheRest) {
    const std::string five = "H\n  - n1\n  - n2\n  - n3\n  - n4\n  - n5";
    EXPECT_EQ(fileListWarning("H", names(1)), "H\n  - n1");
    EXPECT_EQ(fileListWarning("H", names(5)), five);
    EXPECT_EQ(fileListWarning("H", names(6)), five + "\n  ... and 1 more");
    EXPECT_EQ(fileListWarning("H", names(12)), five + "\n  ... and 7 more");
}

TEST(FinishingWarnings, BadPartLettersOfThirdPartySlotsAndUpperCaseSlotLetters) {
    // This local map hides the names() helper above for the rest of the test.
    BreedNameMap names;
    test::TempDir dir;
    FakeInstallation game(dir.path(), true);
    // Slot letter p is slot 15, counting from a = 0. This file shares the slot with x04p but has
    // the valid part letter b, so it must not appear in a warning.
    game.addFile(Game::Ds, GameFolder::Images, "b04p.c16", "breed");
    game.addFile(Game::Ds, GameFolder::Images, "x04p.c16", "bad part, third-party slot");
    game.addFile(Game::Ds, GameFolder::Images, "x04k.c16", "bad part, official slot");
    // A different file already holds each lower-case name, so the upper-case ones stay.
    game.addFile(Game::Ds, GameFolder::Images, "a04Q.c16", "upper");
    game.addFile(Game::Ds, GameFolder::Images, "a04q.c16", "lower");
    game.addFile(Game::C3, GameFolder::BodyData, "a04R.att", "upper");
    game.addFile(Game::C3, GameFolder::BodyData, "a04r.att", "lower");

    std::vector<std::string> reports;
    // The callback keeps the message and drops both numbers. The empty fourth argument is the
    // backup folder, so no install records take part.
    const BreedScanResult result = BreedScanner::scan(
        game.ds(), game.c3(), [&](const std::string& m, int, int) { reports.push_back(m); }, {}, names);
    // The exact match also proves that x04k and the lower-case files are not reported. The DS and
    // C3 upper-case names share one warning, DS first.
    EXPECT_THAT(
        result.warnings,
        ::testing::ElementsAre(
            "Creatures skips these files because their filenames use invalid body-part names.\n  - x04p.c16",
            "Creatures skips these files because their slot letters are uppercase.\nChange the slot "
            "letter to lowercase in each filename below.\n  - a04Q.c16\n  - a04R.att"));
    // Without this guard, size() - 2 would wrap around on a shorter list and index out of range.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[reports.size() - 2], "Finalizing...");
    EXPECT_EQ(reports.back(), "Complete");
}

// A folder the configuration names that is not there is named in the warnings, each once; an
// unset folder or an unset C3 is not.
TEST(MissingFolders, EachConfiguredFolderThatIsMissingIsNamed) {
    BreedNameMap names;
    test::TempDir dir;
    FakeInstallation game(dir.path(), true);
    // Both complete setups must scan without warnings first, so that the warnings further down
    // come from the changes made in between.
    EXPECT_THAT(BreedScanner::scan(game.ds(), nullptr, {}, {}, names).warnings, ::testing::IsEmpty());
    EXPECT_THAT(BreedScanner::scan(game.ds(), game.c3(), {}, {}, names).warnings, ::testing::IsEmpty());

    // Copies are changed here, so the fixture keeps its own paths. Deleting a folder on disk
    // leaves its path set, which is the "configured but missing" case, while clear() makes the
    // path unset.
    GameDirectories ds = game.ds();
    GameDirectories c3 = *game.c3();
    std::filesystem::remove_all(ds.genetics);
    std::filesystem::remove_all(c3.resourceFiles);
    c3.genetics = ds.genetics; // shared, and missing: one warning
    c3.images.clear();         // unset
    // The shared Genetics path is reported under the DS label and not again for C3.
    EXPECT_THAT(BreedScanner::scan(ds, &c3, {}, {}, names).warnings,
                ::testing::ElementsAre("The DS Genetics folder " + ds.genetics.string() +
                                           " does not exist. Breeds in it are missing from the scan.",
                                       "The C3 Resource Files folder " + c3.resourceFiles.string() +
                                           " does not exist. Breeds in it are missing from the scan."));
}

// The scan looks for undo folders where a reslot makes them, the temporary folder, and reports
// only the folders there that carry the undo folders' prefix.
TEST(LeftoverWarnings, TheScanNamesEachUndoFolderLeftInTheTemporaryFolder) {
    test::TempDir dir;
    const std::filesystem::path tmp = dir.path() / "tmp";
    std::filesystem::create_directories(tmp / "Quorbel-undo-2024-01-01_00-00-00");
    std::filesystem::create_directories(tmp / "Quorbel-undo-2024-01-01_00-00-00-2");
    std::filesystem::create_directories(tmp / "someone-else");
    // A plain file with the right prefix: the prefix alone is not enough, the entry must be a
    // folder.
    test::writeNamedFiles(tmp, {"Quorbel-undo-not-a-folder"});
    const test::ScopedEnv temp("TMPDIR", tmp.string());
    FakeInstallation game(dir.path() / "games", false);
    // An undo folder's name inside a game folder is nobody's undo folder.
    std::filesystem::create_directories(game.ds().genetics / "Quorbel-undo-2024-01-01_00-00-00");

    BreedNameMap names;
    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    std::vector<std::string> undoWarnings;
    // Keeps just the warnings about undo folders, so other warnings of the scan cannot affect the
    // comparison.
    for (const std::string& warning : result.warnings) {
        if (warning.find("undo folder") != std::string::npos) {
            undoWarnings.push_back(warning);
        }
    }
    auto warningFor = [&](const char* name) {
        return "An interrupted reslot left its undo folder " + (tmp / name).string() +
               ". It holds the original copies of the files it changed; put back any that the game "
               "folders miss, then delete it.";
    };
    // The order is fixed: the plain timestamp comes before the same timestamp with -2.
    EXPECT_THAT(undoWarnings, ::testing::ElementsAre(warningFor("Quorbel-undo-2024-01-01_00-00-00"),
                                                     warningFor("Quorbel-undo-2024-01-01_00-00-00-2")));
}

} // namespace
} // namespace quorbel
