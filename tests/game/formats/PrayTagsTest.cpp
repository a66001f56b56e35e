/*
 * Checks the tag layer of PRAY archives: counted integer and string tags are decoded, encoded
 * again, and then searched for egg artwork, dependencies and genetics names. The tag bytes come
 * from TagBuilder, and some are then damaged by dropping the last byte or by writing counts and
 * lengths the data cannot meet. The artwork and dependency tests wrap them in a PrayBlock through
 * tagBlock, because there the block type decides whether the tags count. The egg block test works
 * on whole archives instead, where the answer comes with a code telling whether the file could be
 * opened, recognised and walked to its end.
 */
#include "game/formats/PrayTags.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::Bytes;
using test::bytesOf;
using test::PrayBuilder;
using test::TagBuilder;

// The name and flags are fillers; the tests that use this depend on the type and the tag bytes.
PrayBlock tagBlock(std::string type, const TagBuilder& tags) {
    return {std::move(type), "b", tags.bytes(), 0};
}

TEST(ParsePrayTags, DecodesTagsAndRefusesBlocksThatRunShort) {
    // A repeated name is no error: both "Agent Type" values are kept in stored order, and
    // lastInteger then picks the 5 over the -2.
    const Bytes full = TagBuilder()
                           .integer("Agent Type", -2)
                           .integer("Agent Type", 5)
                           .string("Agent Name", "Egg")
                           .string("Genetics File", "caf\xE9")
                           .bytes();
    const PrayTags tags = parsePrayTags(full);
    ASSERT_TRUE(tags.ok);
    ASSERT_EQ(tags.integerTags.size(), 2u);
    EXPECT_EQ(tags.integerTags[0].value, -2);
    EXPECT_EQ(tags.lastInteger("Agent Type")->value, 5);
    ASSERT_EQ(tags.stringTags.size(), 2u);
    EXPECT_EQ(tags.stringTags[1].value, "caf\xE9") << "values stay as stored";
    EXPECT_EQ(tags.lastString("agent name"), nullptr) << "names compare exactly";

    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        // The counts are the tags decoded before the data ran out. A failed decode keeps them, so
        // callers have to look at ok and not at the lists.
        std::size_t integers;
        std::size_t strings;
    };
    Bytes oneShort = TagBuilder().integer("n", 1).string("Egg Glyph File", "glyph").bytes();
    oneShort.pop_back(); // the value length now runs one byte past the end
    // The count claims 4294967295 integers, but the data holds one: name length 1, 'a', value 1.
    // That tag is decoded and the next one fails, so a count says nothing certain about how many
    // tags follow.
    Bytes hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'a', 1, 0, 0, 0};
    // Lengths near 4 GiB must not wrap the bound checks back into the data.
    Bytes hugeName = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 1, 0, 0, 0, 0, 0, 0, 0};
    Bytes hugeValue = {0, 0, 0, 0, 1, 0, 0, 0, 'n', 0xFF, 0xFF, 0xFF, 0xFF, 'v'};
    // Both counts are required even without tags. Eight zero bytes are therefore a valid empty
    // block, while four zero bytes lack the string count and fail.
    const Case cases[] = {
        {"eight zero bytes", Bytes(8, 0), true, 0, 0},
        {"four zero bytes: no string count", Bytes(4, 0), false, 0, 0},
        {"three bytes", Bytes(3, 0), false, 0, 0},
        {"value one byte short", oneShort, false, 1, 0},
        {"count far above the data", hugeCount, false, 1, 0},
        {"name length near 4 GiB", hugeName, false, 0, 0},
        {"value length near 4 GiB", hugeValue, false, 0, 0},
        {"trailing bytes ignored", PrayBuilder(full).append("trailing").bytes(), true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrayTags t = parsePrayTags(c.bytes);
        EXPECT_EQ(t.ok, c.ok);
        EXPECT_EQ(t.integerTags.size(), c.integers);
        EXPECT_EQ(t.stringTags.size(), c.strings);
    }
}

TEST(EncodePrayTags, WritesTheLayoutAndDropsTrailingBytes) {
    // The negative integer, the empty name and value and the lone Latin-1 byte all have to survive
    // decoding and encoding unchanged.
    const Bytes full =
        TagBuilder().integer("Dependency Count", -1).string("", "").string("Egg", "\xE9").bytes();
    const Bytes withTail = PrayBuilder(full).append("junk").bytes();
    EXPECT_EQ(encodePrayTags(parsePrayTags(withTail)), full);
    // An empty set of tags still writes its two zero counts of four bytes each.
    EXPECT_EQ(encodePrayTags(PrayTags{}), Bytes(8, 0));
}

TEST(EggArtwork, TakesLastDistinctNonBlankValues) {
    // The second "Egg Glyph File" replaces "first", and "Egg Glyph File 2" repeats the same value,
    // so one glyph remains. The male gallery is blank and drops out, and the lower-case name at
    // the end is not recognised.
    const PrayBlock block = tagBlock("EGGS", TagBuilder()
                                                 .string("Egg Glyph File", "first")
                                                 .string("Egg Glyph File", "norn_egg")
                                                 .string("Egg Glyph File 2", "norn_egg")
                                                 .string("Egg Gallery male", " \t ")
                                                 .string("Egg Gallery female", "gall\xE9ry ")
                                                 .string("egg gallery male", "wrong case"));
    const EggArtwork art = eggArtwork(block);
    EXPECT_EQ(art.glyphFiles, std::vector<std::string>{"norn_egg"});
    EXPECT_EQ(art.galleryFiles, std::vector<std::string>{"gall\xC3\xA9ry "}) << "UTF-8, not trimmed";

    PrayBlock other = block;
    // The tags are unchanged, so the type alone makes the result empty.
    other.type = "AGNT";
    EXPECT_TRUE(eggArtwork(other).glyphFiles.empty());
    PrayBlock broken = block;
    // The missing byte belongs to the last tag, yet the intact glyph tags before it are dropped
    // too: a block that does not decode fully gives no artwork.
    broken.data.pop_back();
    EXPECT_TRUE(eggArtwork(broken).glyphFiles.empty());
    EXPECT_TRUE(eggArtwork(broken).galleryFiles.empty());
}

TEST(CollectDependencies, FollowsTheCountUntilANumberIsMissing) {
    // In the first block the count is 3 but "Dependency 2" is missing, so the walk stops after
    // number 1 and never gets to 3. In the last block the later count, 2, replaces 1, and the
    // later category 1 replaces 4. The blocks between them add nothing, because of their type or
    // because the count is zero, negative or absent.
    const std::vector<PrayBlock> blocks = {
        tagBlock("EGGS", TagBuilder()
                             .integer("Dependency Count", 3)
                             .integer("Dependency Category 3", 2)
                             .string("Dependency 1", "egg.c16")
                             .string("Dependency 3", "never reached.c16")),
        tagBlock("FILE",
                 TagBuilder().integer("Dependency Count", 1).string("Dependency 1", "not a tag block")),
        tagBlock("AGNT", TagBuilder().integer("Dependency Count", 0).string("Dependency 1", "count 0")),
        tagBlock("DSAG", TagBuilder().integer("Dependency Count", -1).string("Dependency 1", "negative")),
        tagBlock("DSAG", TagBuilder().string("Dependency 1", "no count")),
        tagBlock("DSAG", TagBuilder()
                             .integer("Dependency Count", 1)
                             .integer("Dependency Count", 2)
                             .integer("Dependency Category 1", 7)
                             .integer("Dependency Category 2", 4)
                             .integer("Dependency Category 2", 1)
                             .string("Dependency 1", "egg.c16")
                             .string("Dependency 2", "sound\xE9.wav")),
    };
    struct Expected {
        std::string name;
        std::int32_t category;
    };
    // A dependency without a category tag gets -1. The same file named with two different
    // categories stays in the list twice, in block order.
    const Expected expected[] = {{"egg.c16", -1}, {"egg.c16", 7}, {"sound\xC3\xA9.wav", 1}};
    const auto dependencies = collectDependencies(blocks);
    ASSERT_EQ(dependencies.size(), std::size(expected));
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        EXPECT_EQ(dependencies[i].name, expected[i].name);
        EXPECT_EQ(dependencies[i].category, expected[i].category);
    }
}

TEST(IsGeneticsTag, ExactNamesOnly) {
    // Mother and father tags are accepted with both "Genetic" and "Genetics", but the plain tag
    // has just the one spelling, so "Genetic File" is refused below.
    for (const char* name : {"Genetics File", "Mother Genetic File", "Father Genetic File",
                             "Mother Genetics File", "Father Genetics File"}) {
        EXPECT_TRUE(isGeneticsTag(name)) << name;
    }
    for (const char* name : {"Genetics file", "Genetics File ", " Genetics File", "Genetic File", ""}) {
        EXPECT_FALSE(isGeneticsTag(name)) << name;
    }
}

TEST(HasEggsBlock, FindsEggBlocksFromHeadersAndReportsBrokenFiles) {
    const Bytes eggs = TagBuilder().string("Egg Glyph File", "egg").bytes();
    const Bytes agent = PrayBuilder().plain("AGNT", "agent", Bytes(30, 1)).bytes();
    struct Case {
        const char* what;
        Bytes bytes;
        bool found;
        int code;
    };
    // An egg block counts when its data lies fully inside the file: cut by one byte, it makes the
    // archive broken instead of found. The 100 stray bytes are broken too, being fewer than the
    // 144 bytes of a block header.
    const Case cases[] = {
        {"only the magic", bytesOf("PRAY"), false, kEggsNoProblem},
        {"no egg block", agent, false, kEggsNoProblem},
        {"egg block after another", PrayBuilder(agent).compressed("EGGS", "egg", eggs).bytes(), true,
         kEggsNoProblem},
        {"100 stray bytes", PrayBuilder(agent).append(Bytes(100, 0)).bytes(), false, kEggsBrokenBlocks},
        {"egg block cut short", PrayBuilder(agent).plain("EGGS", "egg", eggs).cutBy(1), false,
         kEggsBrokenBlocks},
        {"other magic", bytesOf("PRAX...."), false, kEggsNotPray},
        {"two bytes", bytesOf("PR"), false, kEggsNotPray},
        // A plain block occupies its stored size whatever its uncompressed-size field says: walking
        // by that field would run past the end (5000) or land inside the data (4).
        {"stored size near 4 GiB",
         PrayBuilder(agent).header("FILE", "w", 0xFFFFFFFF, 0xFFFFFFFF, 1).plain("EGGS", "egg", eggs).bytes(),
         false, kEggsBrokenBlocks},
        {"plain block, uncompressed size larger",
         PrayBuilder()
             .header("FILE", "u", 10, 5000, 0)
             .append(Bytes(10, 0))
             .plain("EGGS", "egg", eggs)
             .bytes(),
         true, kEggsNoProblem},
        {"plain block, uncompressed size smaller",
         PrayBuilder()
             .header("FILE", "u", 200, 4, 0)
             .append(Bytes(200, 0))
             .plain("EGGS", "egg", eggs)
             .bytes(),
         true, kEggsNoProblem},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The overload that opens a file and the one that takes bytes must agree on both the
        // answer and the code.
        for (bool fromFile : {false, true}) {
            int code = -1;
            const bool found =
                fromFile ? hasEggsBlock(dir.write("x.agents", c.bytes), &code) : hasEggsBlock(c.bytes, &code);
            EXPECT_EQ(found, c.found);
            EXPECT_EQ(code, c.code);
        }
    }
    int code = -1;
    EXPECT_FALSE(hasEggsBlock(dir / "missing.agents", &code));
    EXPECT_EQ(code, kEggsCannotOpen);
    // Without this reset the next check would pass on the code that the previous call left behind.
    code = -1;
    EXPECT_FALSE(hasEggsBlock(dir.path(), &code));
    EXPECT_EQ(code, kEggsCannotOpen) << "a folder cannot be opened as an agent file";
    // The code pointer may be omitted when the caller wants just the answer.
    EXPECT_TRUE(hasEggsBlock(dir.write("y.agents", PrayBuilder().plain("EGGS", "e", eggs).bytes())));
}

} // namespace
} // namespace quorbel
