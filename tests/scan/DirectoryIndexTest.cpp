#include "scan/DirectoryIndex.h"
#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Folders {
    TempDir dir;
    GameDirectories dirs;
    Folders() {
        dirs.images = dir / "Images";
        dirs.bodyData = dir / "Body Data";
        fs::create_directories(dirs.images);
        fs::create_directories(dirs.bodyData);
    }
    fs::path image(const std::string& name, std::string_view bytes = "x") const {
        return dir.write(fs::path("Images") / name, bytes);
    }
    fs::path bodyData(const std::string& name, std::string_view bytes = "x") const {
        return dir.write(fs::path("Body Data") / name, bytes);
    }
    DirectoryIndex build(std::vector<std::string>* warnings = nullptr) const {
        return buildDirectoryIndex(dirs, {}, warnings);
    }
};

const SlotFileSet& entry(const DirectoryIndex& index, Genus genus, std::uint8_t slot) {
    const SlotFileSet* files = index.find(genus, slot);
    if (!files) {
        throw std::runtime_error("no index entry");
    }
    return *files;
}

// The folder's entry names as listed, sorted; links are not resolved.
std::vector<std::string> entryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::size_t> setBits(const auto& bits) {
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits.test(i)) {
            result.push_back(i);
        }
    }
    return result;
}

TEST(DirectoryIndex, RecordsSpritesAndBodyDataByGenusAndSlot) {
    Folders f;
    f.image("a01b.c16");
    f.image("a41b.s32");
    f.image("b01b.att"); // body data in Images: an empty entry only
    f.image("over_a01b.c16");
    f.image("OVER_A01b.C16"); // the same overlay name in other case
    f.image("A01b.c16");      // upper-case part letter: no bit for it
    f.image("a01a.bmp");      // not a sprite: entry for Norn 0, nothing in it
    f.image("readme.txt");
    f.bodyData("c25k.att");
    f.bodyData("c65k.att");
    f.bodyData("c25k.c16"); // sprite in Body Data: ignored there

    std::vector<std::string> warnings;
    const DirectoryIndex index = f.build(&warnings);
    EXPECT_THAT(warnings, IsEmpty());

    const SlotFileSet& norn1 = entry(index, Genus::Norn, 1);
    EXPECT_THAT(setBits(norn1.sprites), ElementsAre(6, 11));
    EXPECT_TRUE(norn1.attachments.none());
    // One of the two case forms is kept: the first the file system lists.
    EXPECT_THAT(norn1.overlays, ElementsAre(AnyOf("over_a01b.c16", "OVER_A01b.C16")));
    EXPECT_THAT(norn1.extraSprites, ElementsAre("A01b.c16"));

    const SlotFileSet& ettin10 = entry(index, Genus::Ettin, 10);
    EXPECT_THAT(setBits(ettin10.attachments), ElementsAre(50, 51));
    EXPECT_TRUE(ettin10.sprites.none());

    EXPECT_NE(index.find(Genus::Norn, 0), nullptr);
    EXPECT_FALSE(index.contains(Genus::Norn, 0));
    EXPECT_TRUE(index.contains(Genus::Norn, 1));
    EXPECT_FALSE(index.contains(Genus::Geat, 1));
    EXPECT_EQ(index.slotFiles.size(), 3u);
    EXPECT_THAT(index.upperCaseSlotNames, IsEmpty());
}

TEST(DirectoryIndex, MissingFoldersGiveNothingAndAnUnreadableOneAWarning) {
    TempDir dir;
    GameDirectories dirs;
    dirs.images = dir / "nowhere";
    dirs.bodyData = dir.write("Body Data", "a file, not a folder");
    std::vector<std::string> warnings;
    const DirectoryIndex index = buildDirectoryIndex(dirs, {}, &warnings);
    EXPECT_TRUE(index.slotFiles.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(
        warnings[0],
        dirs.bodyData.string() +
            " could not be fully read (Not a directory). Some breed files may be missing from the scan.");

    int reports = 0;
    buildDirectoryIndex(
        GameDirectories{},
        [&](const std::string& message, int step, int total) {
            ++reports;
            EXPECT_EQ(message, "Scanning game folders...");
            EXPECT_EQ(step, 0);
            EXPECT_EQ(total, 1);
        },
        nullptr);
    EXPECT_EQ(reports, 1);
}

TEST(DirectoryIndex, UpperCaseSlotLetterIsRenamedWhenTheNameIsFree) {
    Folders f;
    f.image("a01B.c16", "head");
    f.image("over_a01C.c16", "overlay");
    f.bodyData("b41B.att", "body");
    f.image("a011A.c16", "two-character code"); // only one-letter codes are changed
    f.image("b01B.att", "does not fit Images"); // left alone: Images takes sprites only
    f.image("c01Z.c16", "last letter");         // the first and last letters are lowered too
    f.bodyData("c41A.att", "first letter");

    const DirectoryIndex index = f.build();
    EXPECT_THAT(listTree(f.dirs.images),
                ElementsAre("a011A.c16", "a01b.c16", "b01B.att", "c01z.c16", "over_a01c.c16"));
    EXPECT_THAT(listTree(f.dirs.bodyData), ElementsAre("b41b.att", "c41a.att"));
    EXPECT_TRUE(index.contains(Genus::Norn, 25));
    EXPECT_TRUE(index.contains(Genus::Norn, 0));
    EXPECT_EQ(readText(f.dirs.images / "a01b.c16"), "head");
    EXPECT_EQ(readText(f.dirs.bodyData / "b41b.att"), "body");
    EXPECT_THAT(setBits(entry(index, Genus::Norn, 1).sprites), ElementsAre(6));
    EXPECT_THAT(setBits(entry(index, Genus::Norn, 1).attachments), ElementsAre(20 + 2 + 1));
    EXPECT_THAT(entry(index, Genus::Norn, 2).overlays, ElementsAre("over_a01c.c16"));
    EXPECT_TRUE(index.contains(Genus::Norn, 26));
    EXPECT_THAT(index.upperCaseSlotNames, IsEmpty());
}

TEST(DirectoryIndex, UpperCaseTwinIsRemovedOnlyWhenItIsADistinctIdenticalRegularFile) {
    Folders f;
    f.image("a01b.c16", "same");
    f.image("a01B.c16", "same"); // identical twin: removed
    f.image("b01b.c16", "lower");
    f.image("b01B.c16", "different"); // different content: kept and listed
    f.image("c01b.c16", "");
    f.image("c01B.c16", ""); // empty files have a digest too: removed

    const DirectoryIndex index = f.build();
    EXPECT_THAT(listTree(f.dirs.images), ElementsAre("a01b.c16", "b01B.c16", "b01b.c16", "c01b.c16"));
    EXPECT_EQ(readText(f.dirs.images / "b01B.c16"), "different");
    EXPECT_THAT(index.upperCaseSlotNames, ElementsAre("b01B.c16"));
    // The kept file is indexed under its own name; a letter bit already stands for the lower-case file.
    EXPECT_THAT(setBits(entry(index, Genus::Norn, 1).sprites), ElementsAre(6, 60 + 6, 120 + 6));
}

TEST(DirectoryIndex, TwinOfTheLowerCaseNameIsFoundIgnoringLetterCase) {
    // The games ignore case, so a01b.C16 already holds the name a01B.c16 would be renamed to.
    Folders f;
    f.image("a01b.C16", "same");
    f.image("a01B.c16", "same"); // identical: removed, not renamed beside its twin
    f.image("B01b.c16", "one");
    f.image("b01B.c16", "other"); // different: kept and listed
    f.image("c01B.c16", "first");
    f.image("C01B.c16", "first"); // one name to the games: whichever comes first goes, the other is renamed

    const DirectoryIndex index = f.build();
    EXPECT_THAT(listTree(f.dirs.images),
                ::testing::AnyOf(ElementsAre("B01b.c16", "C01b.c16", "a01b.C16", "b01B.c16"),
                                 ElementsAre("B01b.c16", "a01b.C16", "b01B.c16", "c01b.c16")));
    EXPECT_EQ(readText(f.dirs.images / "b01B.c16"), "other");
    EXPECT_THAT(index.upperCaseSlotNames, ElementsAre("b01B.c16"));
}

TEST(DirectoryIndex, LinkedTwinsAreNeverRemovedNorReplaced) {
    // a01B.c16 is the real file and a01b.c16 a symbolic link to it; b01B.c16 is a link to the
    // real b01b.c16; c01B.c16 and c01b.c16 are one file under two names. Following the links
    // would call every pair identical and the removal would destroy the real file.
    Folders f;
    const fs::path realA = f.image("a01B.c16", "real a");
    fs::create_symlink(realA, f.dirs.images / "a01b.c16");
    const fs::path realB = f.image("b01b.c16", "real b");
    fs::create_symlink(realB, f.dirs.images / "b01B.c16");
    const fs::path realC = f.image("c01b.c16", "real c");
    fs::create_hard_link(realC, f.dirs.images / "c01B.c16");

    const DirectoryIndex index = f.build();
    EXPECT_THAT(entryNames(f.dirs.images),
                ElementsAre("a01B.c16", "a01b.c16", "b01B.c16", "b01b.c16", "c01B.c16", "c01b.c16"));
    EXPECT_FALSE(fs::is_symlink(realA));
    EXPECT_TRUE(fs::is_symlink(f.dirs.images / "a01b.c16"));
    EXPECT_TRUE(fs::is_symlink(f.dirs.images / "b01B.c16"));
    EXPECT_EQ(readText(realA), "real a");
    EXPECT_EQ(readText(f.dirs.images / "a01b.c16"), "real a");
    EXPECT_EQ(readText(realB), "real b");
    EXPECT_EQ(readText(realC), "real c");
    EXPECT_THAT(index.upperCaseSlotNames,
                ::testing::UnorderedElementsAre("a01B.c16", "b01B.c16", "c01B.c16"));
}

TEST(DirectoryIndex, EveryFailedRenameOrRemovalLeavesTheFileAndListsIt) {
    Folders f;
    auto prepare = [&] {
        fs::remove_all(f.dirs.images);
        fs::create_directories(f.dirs.images);
        f.image("a01B.c16", "rename me");
        f.image("b01b.c16", "twin");
        f.image("b01B.c16", "twin");
    };
    DirectoryIndex index;
    const auto result = test::failEachStep(
        prepare,
        [&] {
            index = f.build();
            return index.upperCaseSlotNames.empty();
        },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            ASSERT_EQ(index.upperCaseSlotNames.size(), 1u);
            const std::string& kept = index.upperCaseSlotNames[0];
            if (kept == "a01B.c16") { // the rename failed; the twin went
                EXPECT_THAT(listTree(f.dirs.images), ElementsAre("a01B.c16", "b01b.c16"));
                EXPECT_EQ(readText(f.dirs.images / "a01B.c16"), "rename me");
            } else { // the removal failed; the rename went through
                EXPECT_EQ(kept, "b01B.c16");
                EXPECT_THAT(listTree(f.dirs.images), ElementsAre("a01b.c16", "b01B.c16", "b01b.c16"));
                EXPECT_EQ(readText(f.dirs.images / "a01b.c16"), "rename me");
                EXPECT_EQ(readText(f.dirs.images / "b01B.c16"), "twin");
            }
            EXPECT_EQ(readText(f.dirs.images / "b01b.c16"), "twin");
        });
    EXPECT_EQ(result.steps, 2);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

} // namespace
} // namespace quorbel
