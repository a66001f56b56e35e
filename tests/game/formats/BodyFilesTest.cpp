/*
 * Checks how the name of a body file is understood: which region its first letter stands for,
 * which extensions count as sprites or attachments, and how many names add up to an index keyed by
 * genus and slot. The helpers are tested with tables of names and expected answers. The index
 * tests then feed names to indexBodyFile, to a BodyFileTally, and at last from a folder on disk,
 * and compare the file counts, regions and letters kept for a slot.
 */
#include "game/formats/BodyFiles.h"
#include "game/formats/SlotCode.h"

#include "support/BreedFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(BodyRegions, PartLettersMapToRegionsAndNothingElseDoes) {
    const std::pair<BodyRegion, std::string> letters[] = {
        {BodyRegion::Head, "aop"},  {BodyRegion::Body, "b"},  {BodyRegion::Legs, "cdefgh"},
        {BodyRegion::Arms, "ijkl"}, {BodyRegion::Tail, "mn"}, {BodyRegion::Hair, "q"},
    };
    std::map<char, BodyRegion> expected;
    for (const auto& [region, text] : letters)
        for (char c : text)
            expected[c] = region;
    // The counter is an int because a signed char could not pass 127 to end the loop. Going
    // through all 256 byte values also covers negative chars and capitals: 'a' is Head, but 'A'
    // has no region here, so folding case is left to the caller.
    for (int value = -128; value < 128; ++value) {
        const char c = static_cast<char>(value);
        const auto found = expected.find(c);
        if (found == expected.end())
            EXPECT_FALSE(regionOfPartLetter(c).has_value()) << value;
        else
            EXPECT_EQ(regionOfPartLetter(c), found->second) << c;
    }
    const char* names[] = {"Head", "Body", "Legs", "Arms", "Tail", "Hair"};
    for (int r = 0; r < kBodyRegionCount; ++r)
        EXPECT_EQ(bodyRegionName(static_cast<BodyRegion>(r)), names[r]);
    // Regions run from 0 to 5, so 6 is the first value past them and has to give a fallback name.
    EXPECT_EQ(bodyRegionName(static_cast<BodyRegion>(6)), "Unknown");
}

TEST(BodyFileExtensions, TestsNormaliseCaseAndDot) {
    // The order matters: spriteFormatIndex below gives the position in this list, so ".s16" is 1
    // and ".s32" is 2. The region list leaves out ".s16", which indexBodyFile counts without
    // taking a region from it.
    EXPECT_EQ(spriteExtensions(), (std::vector<std::string>{".c16", ".s16", ".s32"}));
    EXPECT_EQ(regionSpriteExtensions(), (std::vector<std::string>{".s32", ".c16"}));
    struct Case {
        std::string ext;
        bool sprite, regionSprite, attachment;
        int format;
    };
    // One leading dot is optional, so "c16" and ".C16" are equal, while "..c16" keeps a dot too
    // many and is refused. Format 0 is both the index of c16 and the answer for an unknown
    // extension, so the index alone does not tell whether a file is a sprite.
    const Case cases[] = {
        {"c16", true, true, false, 0},    {".C16", true, true, false, 0},    {"s16", true, false, false, 1},
        {".S16", true, false, false, 1},  {"s32", true, true, false, 2},     {".s32", true, true, false, 2},
        {"ATT", false, false, true, 0},   {".att", false, false, true, 0},   {"", false, false, false, 0},
        {".", false, false, false, 0},    {"..c16", false, false, false, 0}, {"c1", false, false, false, 0},
        {".gen", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(isSpriteExtension(c.ext), c.sprite);
        EXPECT_EQ(isRegionSpriteExtension(c.ext), c.regionSprite);
        EXPECT_EQ(isAttachmentFile(c.ext), c.attachment);
        EXPECT_EQ(spriteFormatIndex(c.ext), c.format);
    }
}

TEST(NameHelpers, ExtensionStemAndLookUps) {
    // The last dot divides the name, so "A.B.GEN" gives ".gen" and "A.B": the extension is
    // lowered, the stem keeps its case. A name ending in a dot has the extension ".", which is not
    // the same as having none.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"A.B.GEN", ".gen", "A.B"},
        {"name.", ".", "name"},
        {"noext", "", "noext"},
        {".gen", ".gen", ""},
        {"norn.bengal.gen", ".gen", "norn.bengal"},
        {"", "", ""},
    };
    for (const auto& [name, ext, stem] : cases) {
        EXPECT_EQ(lowerExtension(name), ext) << name;
        EXPECT_EQ(stemOf(name), stem) << name;
    }

    // The list keeps the spelling and the set keeps the lower-case key that decides on duplicates,
    // so the two must be passed together from call to call.
    std::vector<std::string> list;
    std::set<std::string> seen;
    for (const char* name : {"Norn.GEN", "norn.gen", "other.gen", "NORN.gen"})
        appendUniqueName(list, seen, name);
    EXPECT_EQ(list, (std::vector<std::string>{"Norn.GEN", "other.gen"})) << "first form met stays";
    EXPECT_EQ(seen, (std::set<std::string>{"norn.gen", "other.gen"}));

    // The name is folded to find its key, the new name comes back in its own spelling, and a name
    // without an entry is returned unchanged.
    const std::map<std::string, std::string> renames{{"old.gen", "New.gen"}};
    EXPECT_EQ(renamedName(renames, "OLD.Gen"), "New.gen");
    EXPECT_EQ(renamedName(renames, "Other.Gen"), "Other.Gen");
    EXPECT_TRUE(containsName(seen, "OTHER.GEN"));
    EXPECT_FALSE(containsName(seen, "missing.gen"));
    // Only ASCII folds: the UTF-8 bytes of an accented letter stay as they are.
    EXPECT_FALSE(containsName({"\xc3\xa9.gen"}, "\xc3\x89.gen"));
}

TEST(WildcardMatch, QuestionMarkStarAndBackTracking) {
    // In "xaxxab" the first star takes "x" and the second has to grow to "xxa" before the final b
    // fits. A star in the text is an ordinary character, so "a*" does not match "*", and a pattern
    // must reach the end of the text, which rules out "a01a.c16.bak".
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"n*.gen", "Norn.Bengal.GEN", true},
        {"a?c", "ABC", true},
        {"*", "", true},
        {"a**", "a", true},
        {"", "", true},
        {"a?c", "ac", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"", "a", false},
        {"*.c16", "a01a.c16.bak", false},
        {"*a*b", "xaxxab", true},
        {"a*", "*", false},
        {"*", "*", true},
        {"a*c*e", "abcdcxe", true},
        {"?", "", false},
    };
    for (const auto& [pattern, text, matches] : cases)
        EXPECT_EQ(wildcardMatch(pattern, text), matches) << pattern << " vs " << text;
}

TEST(IndexBodyFile, CountsEveryBodyFileAndRecordsRegionsOfRegularOnes) {
    BodyFileIndex index;
    // This name reads as part letter a, genus digit 0, one more digit, and slot code a, which is
    // slot 0.
    indexBodyFile(index, "a01a.c16");
    ASSERT_EQ(index.size(), 1u);
    // The entry is held by reference, so the checks that follow see what later calls add to it
    // without another look-up.
    BodyFileEntry& entry = index.at({Genus::Norn, 0});
    EXPECT_EQ(entry.fileCount, 1u);
    EXPECT_EQ(entry.spriteRegions, RegionSet{BodyRegion::Head});
    EXPECT_EQ(entry.spriteLetters, std::set<char>{'a'});

    indexBodyFile(index, "b41a.att"); // genus 4 & 3 = Norn
    EXPECT_EQ(entry.fileCount, 2u);
    EXPECT_EQ(entry.attachmentRegions, RegionSet{BodyRegion::Body});
    EXPECT_EQ(entry.attachmentLetters, std::set<char>{'b'});

    // Counted, but no region: overlays, ".s16" sprites and letters outside a-q.
    const BodyFileEntry before = entry;
    for (const char* name : {"over_a01a.c16", "a01a.s16", "r01a.c16", "R01A.ATT"})
        indexBodyFile(index, name);
    EXPECT_EQ(entry.fileCount, before.fileCount + 4);
    EXPECT_EQ(entry.spriteRegions, before.spriteRegions);
    EXPECT_EQ(entry.attachmentRegions, before.attachmentRegions);
    EXPECT_EQ(entry.spriteLetters, before.spriteLetters);
    EXPECT_EQ(entry.attachmentLetters, before.attachmentLetters);

    // Ignored altogether: no entry is made.
    for (const char* name : {"a01a.txt", "a01ff.c16", "x.c16", "a81a.c16", "a01a.gen", "a01a"})
        indexBodyFile(index, name);
    // The names fail for different reasons, among them a foreign extension, the slot code "ff"
    // just above the valid "fe", and the genus digit 8.
    EXPECT_EQ(index.size(), 1u);

    indexBodyFile(index, "Q79FE.S32"); // upper case: letter folded, Geat slot 254
    indexBodyFile(index, "A01A.C16");
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.begin()->first, (SlotKey{Genus::Norn, 0})) << "keys ordered by genus, then slot";
    const BodyFileEntry& geat = index.at({Genus::Geat, 254});
    EXPECT_EQ(geat.spriteRegions, RegionSet{BodyRegion::Hair});
    EXPECT_EQ(geat.spriteLetters, std::set<char>{'q'});
    // Seven is the two names at the start, the four without a region, and "A01A.C16".
    EXPECT_EQ(index.at({Genus::Norn, 0}).fileCount, 7u);
}

// The tally of a folder walk builds the index that indexBodyFile builds name by name, also when
// added to an index that holds entries already.
TEST(IndexBodyFile, TallyOfManyNamesEqualsTheIndexNameByName) {
    std::vector<std::string> names{"over_a01a.c16", "a01a.s16", "r01a.c16",       "R01A.ATT", "a01a.txt",
                                   "Q79FE.S32",     "b41a.att", "over2_c22b.att", "z05c.c16"};
    // The genus digit folds to part % 4 and the slot letter follows part % 5, so the 17 letters in
    // a row give 17 different pairs of genus and slot. The second name puts all letters into one
    // shared slot as well.
    for (char part = 'a'; part <= 'q'; ++part) {
        for (const char* ext : {"c16", "s32", "att", "S16"}) {
            names.push_back(std::string(1, part) + std::to_string(part % 8) + "2" +
                            std::string(1, static_cast<char>('a' + part % 5)) + "." + ext);
            names.push_back(std::string(1, part) + "17" + "fe." + ext);
        }
    }
    BodyFileIndex byName;
    indexBodyFile(byName, "a01a.c16");
    // The copy already holds an entry, so addTo has to add to its count and sets; replacing the
    // entry would lose the first file.
    BodyFileIndex tallied = byName;
    BodyFileTally tally;
    for (const std::string& name : names) {
        indexBodyFile(byName, name);
        // The tally takes a name together with its parsed form, so names that do not parse never
        // reach it.
        if (const std::optional<SlotFileName> parsed = parseSlotFileName(name))
            tally.add(name, *parsed);
    }
    tally.addTo(tallied);
    // Guards against two nearly empty indexes that would be equal without proving much.
    EXPECT_GT(byName.size(), 8u);
    EXPECT_EQ(tallied, byName);
}

TEST(IndexBodyFile, WholeBreedSlotOnDiskCoversEveryRegion) {
    test::TempDir dir;
    test::BreedSlotFiles breed;
    breed.genus = 2;
    breed.slot = 200;
    breed.upperCase = true;
    test::writeBreedSlot(dir / "Images", dir / "Body Data", breed);
    // The second pass writes sprites under new names, while its attachments overwrite those of the
    // first.
    breed.spriteExtension = "s16";
    test::writeBreedSlot(dir / "Images", dir / "Body Data", breed); // same ".att" names again

    BodyFileIndex index;
    std::size_t files = 0;
    for (const char* folder : {"Images", "Body Data"})
        for (const auto& item : std::filesystem::directory_iterator(dir / folder)) {
            indexBodyFile(index, item.path().filename().string());
            ++files;
        }
    // One set is 17 * 2 * 7 = 238 files. Two sprite sets and one attachment set make 714.
    EXPECT_EQ(files, 17u * 2 * 7 * 3);
    ASSERT_EQ(index.size(), 1u);
    const BodyFileEntry& entry = index.at({Genus::Ettin, 200});
    EXPECT_EQ(entry.fileCount, files);
    const RegionSet all{BodyRegion::Head, BodyRegion::Body, BodyRegion::Legs,
                        BodyRegion::Arms, BodyRegion::Tail, BodyRegion::Hair};
    EXPECT_EQ(entry.spriteRegions, all);
    EXPECT_EQ(entry.attachmentRegions, all);
    EXPECT_EQ(entry.spriteLetters.size(), 17u);
    EXPECT_EQ(entry.attachmentLetters.size(), 17u);
}

} // namespace
} // namespace quorbel
