// Other spellings of a name in a folder: looked up by name for few letters, from one listing of
// the folder for more, and the same answers either way.

#include "platform/FolderSpellings.h"
#include "platform/FolderListing.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Names = std::vector<std::string>;

Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderSpellings, FindsEveryOtherSpellingAndListsAFolderOnlyForLongNamesAndOnce) {
    TempDir dir;
    const fs::path folder = dir / "Genetics";
    dir.write("Genetics/A04K.c16", "x");
    dir.write("Genetics/a04k.C16", "x");
    dir.write("Genetics/Bengal.Genome.gen", "x");
    dir.write("Genetics/BENGAL.GENOME.GEN", "x");
    fs::create_symlink(folder / "gone", folder / "bengal.genome.Gen"); // dangling: still an entry
    struct Case {
        const char* name;
        Names others;
        int listings; // of the folder, counted from the first question on
    };
    const Case cases[] = {
        {"a04k.c16", {"A04K.c16", "a04k.C16"}, 0},
        {"A04K.c16", {"a04k.C16"}, 0},
        {"b04k.c16", {}, 0},
        {"bengal.genome.gen", {"BENGAL.GENOME.GEN", "Bengal.Genome.gen", "bengal.genome.Gen"}, 1},
        {"Bengal.Genome.gen", {"BENGAL.GENOME.GEN", "bengal.genome.Gen"}, 1},
        {"other.genome.gen", {}, 1},
    };
    FolderSpellings spellings;
    ListingSeam::countFolders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(spellings.otherSpellingsOf(folder, c.name)), c.others);
        EXPECT_EQ(ListingSeam::listingsOf(folder), c.listings);
    }
    // Asked about many names, the folder's names are mapped: the same answers, in the same order.
    for (int round = 0; round < 4; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " again");
            EXPECT_EQ(sorted(spellings.otherSpellingsOf(folder, c.name)), c.others);
        }
    }
    EXPECT_EQ(ListingSeam::listingsOf(folder), 1);
    const std::string some = spellings.spellingOf(folder, "bengal.genome.GEN"); // the first listed
    EXPECT_TRUE(some == "BENGAL.GENOME.GEN" || some == "Bengal.Genome.gen" || some == "bengal.genome.Gen")
        << some;
    EXPECT_EQ(spellings.spellingOf(folder, "Bengal.Genome.gen"), "Bengal.Genome.gen");
    EXPECT_EQ(spellings.spellingOf(folder, "B04K.C16"), "");
    // Another path to the same folder shares its listing.
    fs::create_directory_symlink(folder, dir / "linked");
    EXPECT_EQ(spellings.otherSpellingsOf(dir / "linked", "bengal.GENOME.gen").size(), 3u);
    EXPECT_EQ(ListingSeam::listedFolders().size(), 1u);
    EXPECT_EQ(spellings.listingError(folder), nullptr);
    ListingSeam::disarm();
}

TEST(FolderSpellings, AFailedListingIsKeptForTheFolderAndAMissingFolderIsNone) {
    TempDir dir;
    dir.write("Genetics/Bengal.gen", "x");
    FolderSpellings spellings;
    {
        ScopedListingFault fault(1);
        EXPECT_TRUE(spellings.otherSpellingsOf(dir / "Genetics", "bengal.gen").empty());
    }
    ASSERT_NE(spellings.listingError(dir / "Genetics"), nullptr);
    EXPECT_EQ(*spellings.listingError(dir / "Genetics"),
              std::error_code(EIO, std::generic_category()).message());
    EXPECT_TRUE(spellings.otherSpellingsOf(dir / "Missing", "bengal.gen").empty());
    EXPECT_EQ(spellings.listingError(dir / "Missing"), nullptr);
}

} // namespace
} // namespace quorbel::platform
