/*
 * Checks how a package's body files and genome names are gathered from a folder tree, from flat
 * folders and from PRAY blocks, and how that result feeds slot mappings and genetics tags. The
 * fixture builds a real tree on disk with a selection that picks one copy of each doubled name,
 * and both folder walks run on that same tree. Body files end up in an index keyed by genus and
 * slot, which the tests compare whole, so a stray file, region or letter fails them. The later
 * tests need no disk: they hand over blocks, an index or a rename plan built in memory.
 */
#include "plan/PackageIndex.h"

#include "platform/AsciiCase.h"
#include "platform/FolderListing.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;

SlotKey key(Genus genus, std::uint8_t slot) {
    return {genus, slot};
}

// Builds an expected index entry from regions and derives the part letters from them. The letters
// follow the files used here: a head is 'a', any other sprite region is 'c' and any other
// attachment region is 'b'. A test with a sprite for another region, such as the body, needs its
// own letter here, or the comparison of whole entries would look for 'c'.
BodyFileEntry entry(std::uint64_t files, RegionSet sprites, RegionSet attachments) {
    BodyFileEntry e;
    e.fileCount = files;
    e.spriteRegions = sprites;
    e.attachmentRegions = attachments;
    for (BodyRegion region : sprites)
        e.spriteLetters.insert(region == BodyRegion::Head ? 'a' : 'c');
    for (BodyRegion region : attachments)
        e.attachmentLetters.insert(region == BodyRegion::Head ? 'a' : 'b');
    return e;
}

PrayBlock fileBlock(std::string name) {
    return PrayBlock{"FILE", std::move(name), {1}, 0};
}

// Drops spelling and order, so that a test using it does not depend on the order in which a folder
// is listed. The list is taken by value, and the caller's names stay as they were.
std::vector<std::string> lowerSorted(std::vector<std::string> names) {
    for (std::string& name : names)
        name = toLowerAscii(name);
    std::sort(names.begin(), names.end());
    return names;
}

// A breed folder with two colourings of its body data and genome, an agent file holding more
// copies, and links that must not be followed.
class PackageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("pack/a01a.c16", "head");
        dir.write("pack/readme.txt", "x");
        dir.write("pack/blue/b01a.att", "blue");
        dir.write("pack/red/b01a.att", "red");
        // Three copies of one genome name, in three spellings: here, in blue and inside
        // pack.agents. The spelling that comes back therefore tells which copy was taken.
        dir.write("pack/norn.gen", "root genome");
        dir.write("pack/blue/Norn.gen", "blue genome");
        dir.write("pack/extra.gen", "1");
        dir.write("pack/red/EXTRA.GEN", "2");
        // The agent file adds one body file found nowhere else (c11b.c16, Grendel slot 1), further
        // copies of two names and a notes file. Its EGGS block carries a body file name that must
        // not be indexed, since only FILE blocks hold files.
        dir.write("pack/pack.agents", test::PrayBuilder()
                                          .plain("FILE", "c11b.c16", "legs")
                                          .plain("FILE", "b01a.att", "agent copy")
                                          .plain("FILE", "norn.GEN", "agent genome")
                                          .plain("FILE", "g.gno", "notes")
                                          .plain("EGGS", "e01a.c16", "not a file block")
                                          .bytes());
        dir.write("outside/e01a.c16", "elsewhere");
        dir.write("outside/outside.gen", "elsewhere");
        // Each link would leave a trace if it were followed: d01a.c16 would raise the file count
        // of Norn 0, linked.gen would add a genome name, and the linked folder would bring
        // e01a.c16 and outside.gen.
        fs::create_symlink(root() / "a01a.c16", root() / "d01a.c16");
        fs::create_symlink(root() / "norn.gen", root() / "linked.gen");
        fs::create_directory_symlink(dir / "outside", root() / "linked");
        // The keys are lower-case names and the values say where the chosen copy lies: a folder
        // below the root, or an agent file by its name. Names without an entry, such as extra.gen,
        // are not narrowed to one place.
        selection.locationsByName["b01a.att"] = {"blue"};
        selection.locationsByName["norn.gen"] = {"pack.agents"};
    }

    fs::path root() const { return dir / "pack"; }

    test::TempDir dir;
    VariantSelection selection;
};

// With the selection Norn 0 counts two files, a01a.c16 and the blue b01a.att. Without it the red
// copy and the one in the agent file count too, which makes four.
TEST_F(PackageFolder, IndexesChosenBodyFilesOfFilesAndAgents) {
    const BodyFileIndex index = bodyFileIndexOfFolder(root(), selection);
    const BodyFileIndex expected{{key(Genus::Norn, 0), entry(2, {BodyRegion::Head}, {BodyRegion::Body})},
                                 {key(Genus::Grendel, 1), entry(1, {BodyRegion::Legs}, {})}};
    EXPECT_EQ(index, expected);

    // Without a selection every copy counts.
    EXPECT_EQ(bodyFileIndexOfFolder(root(), {}).at(key(Genus::Norn, 0)).fileCount, 4u);
}

TEST_F(PackageFolder, ListsChosenGenomeNamesOnce) {
    EXPECT_EQ(lowerSorted(genomeNamesInFolder(root(), selection)),
              (std::vector<std::string>{"extra.gen", "g.gno", "norn.gen"}));
    // The lower-cased comparison above cannot show which copy won. Only the agent file spells the
    // name "norn.GEN", so finding that spelling proves that the selection was followed.
    const std::vector<std::string> names = genomeNamesInFolder(root(), selection);
    EXPECT_NE(std::find(names.begin(), names.end(), "norn.GEN"), names.end()) << "the chosen copy's spelling";
}

// The walk behind the sprite index and the genome names says when a folder of the tree could not
// be listed, naming the folder and the reason, instead of keeping what it found silently.
TEST_F(PackageFolder, AFolderThatCannotBeListedIsNamed) {
    // Two positions are tried so that a failure is reported both for the first folder listed and
    // for one reached later in the walk. Both functions get the same faults.
    for (int listing = 1; listing <= 2; ++listing) {
        for (const bool genomes : {false, true}) {
            // The fault lives for one pass of the inner loop, so each function meets it afresh and
            // the call after the loops runs without one.
            platform::ScopedListingFault fault(listing);
            std::string error;
            if (genomes)
                genomeNamesInFolder(root(), selection, &error);
            else
                bodyFileIndexOfFolder(root(), selection, &error);
            // The name is asked from the seam because the order in which subfolders are visited is
            // not fixed by the test. The check for an empty name keeps the comparison below from
            // passing on a bare reason.
            const std::string folder = platform::ListingSeam::lastFailedFolder();
            EXPECT_FALSE(folder.empty());
            EXPECT_EQ(error, folder + ": Input/output error");
        }
    }
    // A walk without a fault must leave the error text empty, since callers can tell a complete
    // index from a partial one only by it.
    std::string error;
    bodyFileIndexOfFolder(root(), selection, &error);
    EXPECT_EQ(error, "");
}

TEST_F(PackageFolder, ARootThatIsNoPlainFolderGivesNothing) {
    // The link points to the very folder that gives results in the other tests, so an empty answer
    // can only come from refusing a link as root. A missing folder and a plain file are treated
    // alike.
    fs::create_directory_symlink(root(), dir / "link-to-pack");
    for (const fs::path& folder : {dir / "link-to-pack", dir / "missing", root() / "a01a.c16"}) {
        EXPECT_TRUE(bodyFileIndexOfFolder(folder, {}).empty()) << folder;
        EXPECT_TRUE(genomeNamesInFolder(folder, {}).empty()) << folder;
    }
}

TEST(BodyFileIndexOfFolders, IndexesFilesDirectlyInsideEachFolder) {
    test::TempDir dir;
    dir.write("Images/a01a.c16", "1");
    dir.write("Images/sub/c01a.c16", "not listed: below the folder");
    dir.write("Body Data/a01a.att", "2");
    dir.write("Body Data/a01a.c16", "3"); // the same name in two folders counts twice
    // Followed, this link would add the legs region to Norn 0, and the linked folder below would
    // count a01a.c16 once more.
    fs::create_symlink(dir / "Images/a01a.c16", dir / "Images/c01a.c16");
    fs::create_directory_symlink(dir / "Images", dir / "Linked Images");

    // Only Images and Body Data contribute. The empty path, the missing folder, the linked folder
    // and the path of a file are passed over without stopping the folders around them.
    const BodyFileIndex index =
        bodyFileIndexOfFolders({dir / "Images", "", dir / "Body Data", dir / "missing", dir / "Linked Images",
                                dir / "Images/a01a.c16"});
    // Three files: a01a.c16 from each of the two folders and a01a.att. The doubled sprite raises
    // the count but adds no region.
    const BodyFileIndex expected{{key(Genus::Norn, 0), entry(3, {BodyRegion::Head}, {BodyRegion::Head})}};
    EXPECT_EQ(index, expected);
}

TEST(PackageBlocks, IndexBodyFilesAndListGenomes) {
    // The name c41A.S32 belongs to Norn slot 0 like a01a.c16: the digit 4 is genus 0 with the sex
    // bit set, and the case of slot letter and extension does not matter. The EGGS block would add
    // a body sprite if its type were ignored.
    const std::vector<PrayBlock> blocks{fileBlock("a01a.c16"), fileBlock("a.gen"),
                                        fileBlock("A.GEN"),    fileBlock("a.gno"),
                                        fileBlock("c41A.S32"), PrayBlock{"EGGS", "b01a.c16", {}, 0}};
    const BodyFileIndex expected{{key(Genus::Norn, 0), entry(2, {BodyRegion::Head, BodyRegion::Legs}, {})}};
    EXPECT_EQ(bodyFileIndexOfBlocks(blocks), expected);
    // A.GEN is the same genome as a.gen, and the spelling met first is kept.
    EXPECT_EQ(genomeNamesInBlocks(blocks), (std::vector<std::string>{"a.gen", "a.gno"}));
}

TEST(LimitMappingsToSpriteRegions, TakesTheSourceSlotsSpriteRegions) {
    BodyFileIndex index;
    index[key(Genus::Norn, 0)] = entry(3, {BodyRegion::Head, BodyRegion::Legs}, {BodyRegion::Body});
    index[key(Genus::Norn, 7)] = entry(1, {}, {BodyRegion::Body}); // body data only
    std::vector<GenusSlotMapping> mappings{{Genus::Norn, 0, Genus::Grendel, 1, std::nullopt},
                                           {Genus::Norn, 5, Genus::Norn, 6, RegionSet{BodyRegion::Tail}},
                                           {Genus::Norn, 7, Genus::Norn, 8, std::nullopt}};
    // The mappings are changed in place. Regions come from sprites alone, so Norn 0 gets head and
    // legs while its body, which has only attachment data, is left out. An earlier choice is
    // overwritten: the tail of the second mapping goes because Norn 5 is not in the index.
    limitMappingsToSpriteRegions(mappings, index);
    EXPECT_EQ(mappings[0].regions, (RegionSet{BodyRegion::Head, BodyRegion::Legs}));
    EXPECT_EQ(mappings[1].regions, RegionSet{}) << "absent source: present but empty";
    // An unset optional does not equal an empty set, so this also fails if the regions were left
    // unset for a slot with body data only.
    EXPECT_EQ(mappings[2].regions, RegionSet{});
    EXPECT_EQ(mappings[0].toGenus, Genus::Grendel);
}

TEST(RenamedGeneticsTag, FollowsTheRenamedGenomes) {
    // One genome and its notes file. Only the .gen entry counts as a genome, which is why a
    // wildcard that fits both names still resolves to a single new stem.
    GenomeConflictResult one;
    one.newNames = {{"norn.bengal.48.gen", "g30.norn.bengal.48.gen"},
                    {"norn.bengal.48.gno", "g30.norn.bengal.48.gno"}};
    GenomeConflictResult two = one;
    two.newNames["norn.bengal.49.gen"] = "g30.norn.bengal.49.gen";
    two.renamedGenomePrefix = "g30";
    // Without a prefix a wildcard over two genomes with different new stems has no single answer,
    // and the result is empty.
    GenomeConflictResult twoWithoutPrefix = two;
    twoWithoutPrefix.renamedGenomePrefix.clear();
    GenomeConflictResult sameStem;
    // Two genomes share the new stem "s", so even "*" has one answer and needs no prefix.
    sameStem.newNames = {{"a.gen", "s.gen"}, {"b.gen", "s.gen"}, {"c.gno", "t.gno"}};
    struct Case {
        const GenomeConflictResult* plan;
        const char* value;
        const char* renamed;
    };
    const Case cases[] = {
        {&one, "norn.bengal.48", "g30.norn.bengal.48"},
        {&one, "Norn.Bengal.48", "g30.norn.bengal.48"},
        {&one, "norn.bengal*", "g30.norn.bengal.48"},
        {&one, "grendel.*", ""},
        {&one, "", ""},
        {&two, "norn.bengal*", "g30.norn.bengal*"}, // two genomes renamed apart: the prefix keeps both
        {&two, "norn.bengal.49", "g30.norn.bengal.49"},
        {&twoWithoutPrefix, "norn.bengal*", ""},
        {&sameStem, "*", "s"},
        {&sameStem, "c", ""}, // a notes file is no genome
    };
    for (const Case& c : cases)
        EXPECT_EQ(renamedGeneticsTag(*c.plan, c.value), c.renamed) << c.value;
}

} // namespace
} // namespace quorbel
