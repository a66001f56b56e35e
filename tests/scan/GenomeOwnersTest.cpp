/*
 * Covers how a genome file is assigned to one breed slot, and how folders are listed for the scan.
 * groupGenesBySlot sorts the appearance genes into slots and picks an owner from art standing,
 * gene count and slot order. collectRecordGenomes gathers what install records say about genome
 * files, and findGenomeOwner then uses that to replace the owner chosen from the genes, so it has
 * to run after the other two. The folder tests use real temporary files and check both the results
 * and the exact warnings.
 */
#include "scan/GenomeOwners.h"
#include "game/formats/Digest.h"
#include "scan/BreedScanner.h"
#include "support/BreedFiles.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {

// Forwards to BreedScanner::findFilesForSlot for the last test. It stands outside the anonymous
// namespace so that it has one fixed name, quorbel::BreedScannerTestAccess, which another header
// can refer to.
struct BreedScannerTestAccess {
    static std::vector<std::string> findFilesForSlot(const std::filesystem::path& folder, Genus genus,
                                                     std::uint8_t slot,
                                                     const std::vector<std::string>& extensions,
                                                     bool prefixed) {
        return BreedScanner::findFilesForSlot(folder, genus, slot, extensions, prefixed);
    }
};

namespace {

namespace fs = std::filesystem;
using test::GenomeBuilder;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Slot numbers written as their hexadecimal codes: 0x1A is 26, the first value past the one-letter
// codes A to Z (0 to 25).
constexpr std::uint8_t k1A = 26;
constexpr std::uint8_t k1B = 27;
constexpr std::uint8_t k1C = 28;

// Keeps the order of the list, so a test can hand over genes unsorted and see the grouping sort
// them.
std::vector<AppearanceGene> genes(std::initializer_list<std::tuple<BodyRegion, std::uint8_t, Genus>> list) {
    std::vector<AppearanceGene> result;
    for (const auto& [region, slot, genus] : list) {
        result.push_back({0, region, slot, genus});
    }
    return result;
}

// Makes count equal Norn genes, to give a slot a chosen weight; the region decides what the art
// callback is asked about.
std::vector<AppearanceGene> repeated(BodyRegion region, std::uint8_t slot, int count) {
    std::vector<AppearanceGene> result;
    for (int i = 0; i < count; ++i) {
        result.push_back({0, region, slot, Genus::Norn});
    }
    return result;
}

// With slots 0 and 255 dropped nothing is left, and the owner must be empty. Callers have to check
// it before reading it.
TEST(GroupGenesBySlot, LeavesOutOfficialAndReservedSlots) {
    const GenomeSlotGroups groups = groupGenesBySlot(
        genes({{BodyRegion::Head, 0, Genus::Norn}, {BodyRegion::Body, 255, Genus::Norn}}), {});
    EXPECT_THAT(groups.slots, IsEmpty());
    EXPECT_THAT(groups.bestSlots, IsEmpty());
    EXPECT_FALSE(groups.owner);
}

// Slot number sorts before genus: Ettin 30 precedes Norn 40, and Norn 40 precedes Geat 40. The
// gene for slot 1 is dropped like those for 0 and 255.
TEST(GroupGenesBySlot, OrdersSlotsBySlotThenGenusAndCountsGenesAndRegions) {
    const GenomeSlotGroups groups = groupGenesBySlot(genes({{BodyRegion::Head, 40, Genus::Geat},
                                                            {BodyRegion::Body, 40, Genus::Norn},
                                                            {BodyRegion::Legs, 30, Genus::Ettin},
                                                            {BodyRegion::Arms, 40, Genus::Norn},
                                                            {BodyRegion::Head, 1, Genus::Norn}}),
                                                     {});
    const std::vector<SlotKey> expected{{Genus::Ettin, 30}, {Genus::Norn, 40}, {Genus::Geat, 40}};
    EXPECT_EQ(groups.slots, expected);
    // Without an art callback no slot is ruled out. Gene count does not shorten bestSlots; it only
    // picks the owner among them, here Norn 40 with two genes against one for each other slot.
    EXPECT_EQ(groups.bestSlots, expected);
    EXPECT_EQ(groups.geneCounts.at({Genus::Norn, 40}), 2u);
    EXPECT_EQ(groups.regions.at({Genus::Norn, 40}), (RegionSet{BodyRegion::Body, BodyRegion::Arms}));
    EXPECT_EQ(groups.owner, (SlotKey{Genus::Norn, 40}));
}

TEST(GroupGenesBySlot, ArtStandingComesBeforeGeneCountAndTiesGoToTheFirstSlot) {
    // 1A gets five leg genes and 1B two head genes, so gene count and art point to different
    // slots.
    std::vector<AppearanceGene> list = repeated(BodyRegion::Legs, k1A, 5);
    const auto head1B = repeated(BodyRegion::Head, k1B, 2);
    list.insert(list.end(), head1B.begin(), head1B.end());

    std::vector<RegionSet> asked;
    const ArtCallback art = [&](Genus genus, std::uint8_t slot, const RegionSet& regions) {
        asked.push_back(regions);
        // Only 1B has matching art, and only if its own regions are passed in. A callback given
        // the regions of the whole genome would show up in asked below.
        const bool headArt = genus == Genus::Norn && slot == k1B && regions.count(BodyRegion::Head);
        return headArt ? ArtStanding::MatchingArt : ArtStanding::NoArt;
    };
    const GenomeSlotGroups withArt = groupGenesBySlot(list, art);
    EXPECT_THAT(withArt.bestSlots, ElementsAre(SlotKey{Genus::Norn, k1B}));
    EXPECT_EQ(withArt.owner, (SlotKey{Genus::Norn, k1B}));
    // One question per slot, in slot order, with just that slot's regions.
    EXPECT_THAT(asked, ElementsAre(RegionSet{BodyRegion::Legs}, RegionSet{BodyRegion::Head}));

    // Without art to go by, five genes beat two and 1A wins.
    EXPECT_EQ(groupGenesBySlot(list, {}).owner, (SlotKey{Genus::Norn, k1A}));
    const ArtCallback noArt = [](Genus, std::uint8_t, const RegionSet&) { return ArtStanding::NoArt; };
    // If no slot has art, they are equal in standing and both remain candidates.
    EXPECT_EQ(groupGenesBySlot(list, noArt).bestSlots.size(), 2u);

    // Two genes each, with 1B first in the list. 1A still wins, because the tie goes by slot order
    // and not by gene order.
    std::vector<AppearanceGene> tie = repeated(BodyRegion::Legs, k1B, 2);
    const auto tail = repeated(BodyRegion::Tail, k1A, 2);
    tie.insert(tie.end(), tail.begin(), tail.end());
    EXPECT_EQ(groupGenesBySlot(tie, {}).owner, (SlotKey{Genus::Norn, k1A}));

    // Of two slots with other art, the one with more genes.
    const ArtCallback otherArtFor1B = [](Genus, std::uint8_t slot, const RegionSet&) {
        return slot == k1B || slot == k1C ? ArtStanding::OtherArt : ArtStanding::NoArt;
    };
    // 1A has nine genes but no art, so it drops out. Between 1B with one gene and 1C with three,
    // the count decides for 1C.
    std::vector<AppearanceGene> three = repeated(BodyRegion::Head, k1A, 9);
    const auto b = repeated(BodyRegion::Head, k1B, 1);
    const auto c = repeated(BodyRegion::Head, k1C, 3);
    three.insert(three.end(), b.begin(), b.end());
    three.insert(three.end(), c.begin(), c.end());
    EXPECT_EQ(groupGenesBySlot(three, otherArtFor1B).owner, (SlotKey{Genus::Norn, k1C}));
}

InstallRecordEntry recordFile(const std::string& category, const std::string& name, const std::string& sha1) {
    InstallRecordEntry entry;
    entry.category = category;
    entry.name = name;
    entry.sha1 = sha1;
    return entry;
}

// Leaves record.slots empty, so an owner found through such a record can only come from its
// primary slot.
InstallRecord recordOf(SlotKey primary, std::vector<InstallRecordEntry> files) {
    InstallRecord record;
    record.loaded = true;
    record.hasPrimary = true;
    record.primaryGenus = primary.genus;
    record.primarySlot = primary.slot;
    record.files = std::move(files);
    return record;
}

// File names and digests are folded to lower case, but folder categories must match exactly:
// "genetics" is passed over while "b.GEN" becomes b.gen. The name "gen" has no extension and does
// not count as a genome.
TEST(CollectRecordGenomes, KeysGenomesOfTheGeneticsFoldersByGameAndLowerCaseName) {
    RecordGenomeOwners owners;
    collectRecordGenomes(
        recordOf({Genus::Norn, k1C},
                 {recordFile("Genetics", "b.GEN", "ABCDEF"), recordFile("C3_Genetics", "b.gen", ""),
                  recordFile("Images", "x.gen", ""), recordFile("genetics", "y.gen", ""),
                  recordFile("Genetics", "b.gno", ""), recordFile("Genetics", "gen", "")}),
        owners);
    // A record without a primary slot has no owner to offer. If it were collected, z.gen would be
    // a third key.
    InstallRecord noPrimary = recordOf({Genus::Norn, k1A}, {recordFile("Genetics", "z.gen", "")});
    noPrimary.hasPrimary = false;
    collectRecordGenomes(noPrimary, owners);

    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners.begin()->first, (RecordGenomeKey{false, "b.gen"})); // C3 first
    const RecordGenomeOwner& ds = owners.at({true, "b.gen"});
    EXPECT_THAT(ds.bySha1.at("abcdef"), ElementsAre(SlotKey{Genus::Norn, k1C}));
    EXPECT_THAT(ds.withoutSha1, IsEmpty());
    // An entry with an empty digest is kept in a list of its own, since findGenomeOwner gives it
    // less weight.
    EXPECT_THAT(owners.at({false, "b.gen"}).withoutSha1, ElementsAre(SlotKey{Genus::Norn, k1C}));
}

TEST(FindGenomeOwner, InstallRecordsOverruleTheGenesOnlyWhenTheyNameOneSlotOfTheGenome) {
    TempDir dir;
    // The file name matters as much as the content: record entries are looked up as b.gen.
    const fs::path genome = dir.write("b.gen", "dna3 genome bytes");
    const std::string digest = fileSha1(genome);
    const std::string upperDigest = [&] {
        std::string text = digest;
        // toupper is undefined for negative values, hence the cast to unsigned char first.
        for (char& ch : text)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return text;
    }();

    // The genes pick 1A; 1C is another slot of the genome.
    const std::vector<AppearanceGene> list = [] {
        // Three genes against one, so the genes alone choose 1A, and a result of 1C can only come
        // from a record.
        auto l = repeated(BodyRegion::Head, k1A, 3);
        auto c = repeated(BodyRegion::Legs, k1C, 1);
        l.insert(l.end(), c.begin(), c.end());
        return l;
    }();
    // Groups and owners are built anew for each call, because findGenomeOwner changes the owner in
    // place. Reading the owner without a check is fine here, as the list always holds usable
    // slots.
    auto ownerWith = [&](const std::vector<InstallRecord>& records, bool isDs) {
        RecordGenomeOwners owners;
        for (const InstallRecord& record : records) {
            collectRecordGenomes(record, owners);
        }
        GenomeSlotGroups groups = groupGenesBySlot(list, {});
        findGenomeOwner(groups, owners, genome, isDs);
        return *groups.owner;
    };
    // Hides the genes() helper for the rest of this test.
    const SlotKey genes{Genus::Norn, k1A};
    const SlotKey slot1C{Genus::Norn, k1C};

    struct Case {
        const char* what;
        std::vector<InstallRecord> records;
        bool isDs;
        SlotKey expected;
    };
    // An entry with a digest counts for either game if the digest matches the file. One without a
    // digest counts only for its own game, and only when no entry with a digest exists under the
    // same key. Whatever remains must name exactly one slot that the genome has: records for both
    // 1C and 1A cancel out, and one for slot 50 is ignored, so the genes' choice of 1A stands.
    const std::vector<Case> cases = {
        {"no record", {}, true, genes},
        {"matching digest (any case)",
         {recordOf(slot1C, {recordFile("Genetics", "B.GEN", upperDigest)})},
         true,
         slot1C},
        {"record slot not among the genome's",
         {recordOf({Genus::Norn, 50}, {recordFile("Genetics", "b.gen", digest)})},
         true,
         genes},
        {"two records, two slots",
         {recordOf(slot1C, {recordFile("Genetics", "b.gen", digest)}),
          recordOf(genes, {recordFile("Genetics", "b.gen", digest)})},
         true,
         genes},
        {"other digest", {recordOf(slot1C, {recordFile("Genetics", "b.gen", "0123")})}, true, genes},
        {"own game without digest", {recordOf(slot1C, {recordFile("Genetics", "b.gen", "")})}, true, slot1C},
        {"digest-less entry ignored beside a digest one",
         {recordOf(slot1C, {recordFile("Genetics", "b.gen", "0123")}),
          recordOf({Genus::Norn, k1C}, {recordFile("Genetics", "b.gen", "")})},
         true,
         genes},
        {"other game without digest",
         {recordOf(slot1C, {recordFile("C3_Genetics", "b.gen", "")})},
         true,
         genes},
        {"other game with digest",
         {recordOf(slot1C, {recordFile("C3_Genetics", "b.gen", digest)})},
         true,
         slot1C},
        {"C3 genome, C3 record", {recordOf(slot1C, {recordFile("C3_Genetics", "b.gen", "")})}, false, slot1C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ownerWith(c.records, c.isDs), c.expected);
    }

    // A genome that cannot be read for its digest matches no digest entry.
    fs::remove(genome);
    // The digest string was taken before the removal and the entry would otherwise win 1C, so the
    // lost file alone makes the difference.
    EXPECT_EQ(ownerWith({recordOf(slot1C, {recordFile("Genetics", "b.gen", digest)})}, true), genes);
}

// The extension is matched in either case. Other files are passed over silently; only c.gen, which
// claims to be a genome and is not, earns a warning.
TEST(FolderListings, GenomesAreListedInWalkOrderAndOthersWarnedOrSkipped) {
    TempDir dir;
    test::writeGenome(dir.path(), "a.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    test::writeGenome(dir.path(), "B.GEN", GenomeBuilder::forBreed(Genus::Norn, 41));
    const fs::path bad = dir.write("c.gen", "not a genome");
    dir.write("d.gno", "notes");
    dir.write(".gen", "dna3"); // no extension at all

    std::vector<std::string> warnings;
    const std::vector<fs::path> files = BreedScanner::findGenomeFiles(dir.path(), &warnings);
    // Compared without order, because directory iteration promises none.
    EXPECT_THAT(files, UnorderedElementsAre(dir / "a.gen", dir / "B.GEN"));
    EXPECT_THAT(
        warnings,
        ElementsAre(bad.string() + " could not be read as a genome. Its slot was not included in the scan."));
    // Warnings are optional: a null pointer must not change the result.
    EXPECT_EQ(BreedScanner::findGenomeFiles(dir.path(), nullptr).size(), 2u);

    // The next three calls share this list. A missing folder adds nothing to it, while a path that
    // is a file adds one warning from each of the two listing functions.
    warnings.clear();
    EXPECT_THAT(BreedScanner::findGenomeFiles(dir / "missing", &warnings), IsEmpty());
    const fs::path notFolder = dir / "a.gen";
    EXPECT_THAT(BreedScanner::findGenomeFiles(notFolder, &warnings), IsEmpty());
    EXPECT_THAT(BreedScanner::findAgentFiles(notFolder, &warnings), IsEmpty());
    EXPECT_THAT(warnings,
                ElementsAre(notFolder.string() + " could not be fully read (Not a directory). Some breeds "
                                                 "may be missing from the scan.",
                            notFolder.string() + " could not be fully read (Not a directory). Some egg "
                                                 "agents may be missing from the scan."));
}

TEST(FolderListings, AgentsWithEggsAreListedAndUnreadableOnesWarned) {
    TempDir dir;
    using test::PrayBuilder;
    // The same bytes go into three files, so the extension alone decides: .agents and .AGENT are
    // taken, .cos is not.
    const auto eggs = PrayBuilder().plain("EGGS", "Fancy", test::TagBuilder().bytes()).bytes();
    dir.write("x.agents", eggs);
    dir.write("X2.AGENT", eggs);
    dir.write("x.cos", eggs);
    // Readable but without an EGGS block, so it is neither listed nor warned about.
    dir.write("y.agent", PrayBuilder().plain("DSAG", "Toy", test::TagBuilder().bytes()).bytes());
    const fs::path invalid = dir.write("z.agent", "not a PRAY file");
    // Cut short after a valid start, which must be told apart from a file that is no agent at all.
    const auto cut = PrayBuilder().plain("EGGS", "Cut", test::Bytes(100, 0)).cutBy(50);
    const fs::path incomplete = dir.write("w.agents", cut);

    std::vector<std::string> warnings;
    EXPECT_THAT(BreedScanner::findAgentFiles(dir.path(), &warnings),
                UnorderedElementsAre(dir / "x.agents", dir / "X2.AGENT"));
    EXPECT_THAT(warnings,
                UnorderedElementsAre(
                    "Could not read agent " + invalid.string() +
                        " (invalid agent file). Breeds from this agent may be missing from the scan.",
                    "Could not read agent " + incomplete.string() +
                        " (incomplete agent file). Breeds from this agent may be missing from the scan."));
}

TEST(FolderListings, FilesForOneSlotOfEitherSexWithOrWithoutOverlayPrefix) {
    TempDir dir;
    // The digit after the part letter holds genus and sex: 1 and 5 are both Grendel, four apart
    // for the other sex. The near misses differ in genus (a01b, a21b), slot (a11c), prefix or
    // extension.
    for (const char* name :
         {"a11b.c16", "a51b.S16", "a01b.c16", "a11c.c16", "over_a11b.c16", "a11b.att", "a21b.c16"}) {
        dir.write(name, "x");
    }
    const std::vector<std::string> sprites = {".c16", ".s16", ".s32"};
    EXPECT_THAT(BreedScannerTestAccess::findFilesForSlot(dir.path(), Genus::Grendel, 1, sprites, false),
                UnorderedElementsAre("a11b.c16", "a51b.S16"));
    // With prefixed set only overlay names are returned, not overlays as well as plain files.
    EXPECT_THAT(BreedScannerTestAccess::findFilesForSlot(dir.path(), Genus::Grendel, 1, sprites, true),
                ElementsAre("over_a11b.c16"));
    EXPECT_THAT(BreedScannerTestAccess::findFilesForSlot(dir.path(), Genus::Grendel, 1, {".att"}, false),
                ElementsAre("a11b.att"));
    // A missing folder gives an empty list and does not throw.
    EXPECT_THAT(BreedScannerTestAccess::findFilesForSlot(dir / "missing", Genus::Grendel, 1, sprites, false),
                IsEmpty());
}

} // namespace
} // namespace quorbel
