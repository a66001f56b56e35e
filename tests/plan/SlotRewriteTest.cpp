/*
 * Checks how slot numbers are rewritten wherever a package or creature mentions them: file names,
 * tag values, quoted names in scripts, and the genes themselves. The first tests cover renaming
 * one name or value; the later ones pass whole lists of PRAY blocks, which are rewritten in place
 * while a report returns what changed and what could not be done. Names of FILE blocks come first
 * in that chain, because scripts follow the names the files really end up with. The helpers build
 * blocks with padded names and read tags back by parsing the rewritten data, so a damaged tag
 * block would show up as well.
 */
#include "plan/SlotRewrite.h"

#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "platform/AsciiCase.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using Mappings = std::vector<GenusSlotMapping>;

// Takes slots as int so that the tables can use plain numbers; the casts keep the braces below
// from rejecting a narrowing conversion. The regions stay unset.
GenusSlotMapping move(Genus fromGenus, int fromSlot, Genus toGenus, int toSlot) {
    return GenusSlotMapping{fromGenus, static_cast<std::uint8_t>(fromSlot), toGenus,
                            static_cast<std::uint8_t>(toSlot), std::nullopt};
}

const Mappings kNorn0ToGrendel1{move(Genus::Norn, 0, Genus::Grendel, 1)};
const Mappings kNorn0ToNorn2{move(Genus::Norn, 0, Genus::Norn, 2)};

TEST(RenameSlotFile, RenamesBreedFilesOfMappedSlots) {
    // Slots from 26 on are written as two hexadecimal digits instead of one letter: 26 is "1A",
    // 171 is "AB" and 172 is "AC". These mappings cover a change within the two-digit form and one
    // from two digits back to a single letter.
    const Mappings norn26To171{move(Genus::Norn, 26, Genus::Norn, 171)};
    const Mappings norn26To0{move(Genus::Norn, 26, Genus::Norn, 0)};
    const Mappings norn0InPlace{move(Genus::Norn, 0, Genus::Norn, 0)};
    // One source with two targets. The first entry gives a21d.c16 (Ettin, slot 3); the second
    // would give a31e.c16.
    const Mappings sameSourceTwice{move(Genus::Norn, 0, Genus::Ettin, 3),
                                   move(Genus::Norn, 0, Genus::Geat, 4)};
    const Mappings toTwoLetters{move(Genus::Geat, 27, Genus::Geat, 172)};
    // The two flags differ on purpose: isSlotFile says that the name parses as a breed file,
    // matched that a mapping covers its slot. A matched name may still come out unchanged, as
    // a01a.c16 does when slot 0 is mapped onto itself.
    struct Case {
        const char* name;
        const Mappings* mappings;
        const char* renamed;
        bool isSlotFile;
        bool matched;
    };
    const Case cases[] = {
        {"a01a.c16", &kNorn0ToGrendel1, "a11b.c16", true, true},
        {"A41A.S16", &kNorn0ToGrendel1, "A51b.S16", true, true},  // sex bit kept, letter code lowered
        {"b21a.att", &kNorn0ToGrendel1, "b21a.att", true, false}, // Ettin slot 0: no mapping
        {"over2_a01a.c16", &kNorn0ToGrendel1, "over2_a11b.c16", true, true},
        {"a021A.c16", &norn26To171, "a02AB.c16", true, true}, // two-letter code keeps its case
        {"a021a.c16", &norn26To171, "a02ab.c16", true, true},
        {"a0210.c16", &norn26To171, "a0210.c16", true, false}, // slot 16
        {"a021A.c16", &norn26To0, "a02a.c16", true, true},
        {"a01a.c16", &norn0InPlace, "a01a.c16", true, true},
        {"a01A.c16", &norn0InPlace, "a01a.c16", true, true}, // an upper-case letter code is lowered in place
        {"a01a.c16", &sameSourceTwice, "a21d.c16", true, true}, // the first mapping of a source decides
        {"c311B.s32", &toTwoLetters, "c31AC.s32", true, true},  // first letter of "1B" is upper
        {"c311b.s32", &toTwoLetters, "c31ac.s32", true, true},
        {"a01a.gen", &kNorn0ToGrendel1, "a01a.gen", false, false},
        {"a01a.txt", &kNorn0ToGrendel1, "a01a.txt", false, false},
        {"a81a.c16", &kNorn0ToGrendel1, "a81a.c16", false, false},   // genus+sex digit 8
        {"a01ff.c16", &kNorn0ToGrendel1, "a01ff.c16", false, false}, // reserved slot
        {"norn.bengal.c16", &kNorn0ToGrendel1, "norn.bengal.c16", false, false},
    };
    for (const Case& c : cases) {
        // Traced for A41A.S16 with Norn 0 to Grendel 1: the digit 4 is genus 0 plus 4 for the sex,
        // so it becomes 5; the slot letter becomes "b"; part letter, age digit and extension are
        // copied as they stand.
        const SlotFileRename rename = renameSlotFile(c.name, *c.mappings);
        EXPECT_EQ(rename.name, c.renamed) << c.name;
        EXPECT_EQ(rename.isSlotFile, c.isSlotFile) << c.name;
        EXPECT_EQ(rename.matched, c.matched) << c.name;
    }
}

TEST(RenameSlotFile, RegionLimitsDoNotApplyToFileNames) {
    Mappings limited = kNorn0ToNorn2;
    // An empty region set is the tightest limit there is, and the sprite is renamed all the same.
    // The name depends only on genus and slot.
    limited[0].regions = RegionSet{};
    EXPECT_EQ(renameSlotFile("a01a.c16", limited).name, "a01c.c16");
}

TEST(RenameSlotFileValue, RenamesValuesWithAndWithoutExtension) {
    struct Case {
        const char* value;
        const char* renamed;
    };
    // Tag values may leave the extension out, so "a01a" counts as a breed file here although it is
    // no complete file name. Genome names and values of other genera come back unchanged.
    const Case cases[] = {
        {"a01a", "a01c"},
        {"A01A", "A01c"},
        {"a01a.c16", "a01c.c16"},
        {"a01a.att", "a01c.att"},
        {"a01a.gen", "a01a.gen"},
        {"norn.bengal", "norn.bengal"}, // has a '.', so it is tested as it is and does not parse
        {"b01a", "b01c"},
        {"a11a", "a11a"}, // Grendel: no mapping
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renameSlotFileValue(c.value, kNorn0ToNorn2), c.renamed) << c.value;
}

// Blocks as a read gives them: the name field filled with NUL bytes to its full size.
PrayBlock block(std::string type, std::string_view name, std::vector<std::uint8_t> data,
                std::uint32_t flags = 0) {
    std::string stored(name);
    // resize pads a short name and would also cut one longer than the field, so names given to
    // this helper must have at most kPrayBlockNameSize bytes to arrive whole.
    stored.resize(kPrayBlockNameSize, '\0');
    return PrayBlock{std::move(type), std::move(stored), std::move(data), flags};
}

PrayBlock tagBlock(std::string type, const test::TagBuilder& tags, std::uint32_t flags = 0) {
    return block(std::move(type), "Breed", tags.bytes(), flags);
}

// Reads the value from the rewritten bytes and not from the builder. A tag that got lost gives
// "<missing>", which keeps it apart from a tag with an empty value. The tag name must match in
// case.
std::string stringTag(const PrayBlock& tagged, std::string_view name) {
    const PrayTags tags = parsePrayTags(tagged.data);
    const PrayStringTag* tag = tags.lastString(name);
    return tag ? tag->value : "<missing>";
}

// Lists the FILE blocks in block order by name(), without the NUL padding that storedName carries.
std::vector<std::string> fileNames(const std::vector<PrayBlock>& blocks) {
    std::vector<std::string> names;
    for (const PrayBlock& b : blocks) {
        if (b.type == "FILE")
            names.push_back(b.name());
    }
    return names;
}

std::vector<std::uint8_t> nornGenome(std::uint8_t slot) {
    return test::GenomeBuilder::forBreed(Genus::Norn, slot).bytes();
}

// Only a complete quoted string that names a renamed file is replaced. Comments, unquoted words,
// strings with extra characters and strings left open at the end of a line stay as they are.
TEST(ReslotPackageBlocks, RewritesQuotedNamesOfRenamedFilesInScripts) {
    struct Case {
        const char* script;
        const char* rewritten;
    };
    // The replacement is the new file name as a whole, so "A01A.C16" takes the spelling of the
    // renamed block, a01c.c16. The name "b01a.c16" fits the mapping but stays, because the package
    // holds no such file.
    const Case cases[] = {
        {R"(sndf "a01a" "A01A.C16" a01a * "a01a" stays in a comment)",
         R"(sndf "a01c" "a01c.c16" a01a * "a01a" stays in a comment)"},
        {"* comment \"a01a\"\n\"a01a.att\"", "* comment \"a01a\"\n\"a01c.att\""},
        {R"("a01a.c16 " "a01a\"" "b01a.c16")", R"("a01a.c16 " "a01a\"" "b01a.c16")"}, // not whole names
        {R"("say \"hi" "a01a.c16")", R"("say \"hi" "a01c.c16")"}, // an escaped quote ends no string
        {"\"a01a.c16\n\"a01a\"", "\"a01a.c16\n\"a01c\""},         // unclosed string
        {"\"a01a.c16", "\"a01a.c16"},
        {"ends with \"", "ends with \""},
        {"\xE9t\xE9 \"a01a.c16\"", "\xE9t\xE9 \"a01c.c16\""}, // Latin-1 text stays Latin-1
        {"no quotes a01a.c16", "no quotes a01a.c16"},
    };
    for (const Case& c : cases) {
        // Sprite and body data both get the stem a01c, and this agreement is what lets the bare
        // "a01a" be replaced. The blocks are built anew for each case because the call changes
        // them.
        std::vector<PrayBlock> blocks{block("FILE", "a01a.c16", {1}), block("FILE", "a01a.att", {2}),
                                      tagBlock("AGNT", test::TagBuilder().string("Script 1", c.script))};
        reslotPackageBlocks(blocks, kNorn0ToNorn2);
        EXPECT_EQ(stringTag(blocks[2], "Script 1"), c.rewritten) << c.script;
    }
}

TEST(ReslotPackageBlocks, OnlyScriptTagsOfAgentBlocksAreScripts) {
    const char* quoted = "\"a01a.c16\"";
    test::TagBuilder tags;
    // Each tag holds the same text, so only the tag name and the block type can decide whether it
    // is treated as a script. Accepted names match in any case, but the part after "Script " has
    // to be a number.
    for (const char* name : {"Script", "install script", "REMOVE SCRIPT", "Script 12", "Script x", "Scripts",
                             "Script ", "Script 1a", "Description"}) {
        tags.string(name, quoted);
    }
    std::vector<PrayBlock> blocks{block("FILE", "a01a.c16", {1}), tagBlock("DSAG", tags),
                                  tagBlock("EGGS", tags)};
    // Two blocks change: the renamed sprite and the DSAG tags. The EGGS block carries the same
    // tags and does not count.
    EXPECT_EQ(reslotPackageBlocks(blocks, kNorn0ToNorn2).changedBlocks, 2u);
    for (const char* name : {"Script", "install script", "REMOVE SCRIPT", "Script 12"}) {
        EXPECT_EQ(stringTag(blocks[1], name), "\"a01c.c16\"") << name;
        EXPECT_EQ(stringTag(blocks[2], name), quoted) << "EGGS " << name;
    }
    for (const char* name : {"Script x", "Scripts", "Script ", "Script 1a", "Description"}) {
        EXPECT_EQ(stringTag(blocks[1], name), quoted) << name;
    }
}

TEST(ReslotPackageBlocks, AStemRenamedTwoWaysIsLeftInScripts) {
    GenomeConflictResult plan;
    // The key is a01c.att and not a01a.att: the plan is looked up with the name the file has after
    // its slot was rewritten. The chain here is a01a.att to a01c.att to x01c.att.
    plan.newNames["a01c.att"] = "x01c.att"; // the plan renames the body data apart from the sprite
    std::vector<PrayBlock> blocks{
        block("FILE", "a01a.c16", {1}), block("FILE", "a01a.att", {2}),
        tagBlock("AGNT", test::TagBuilder().string("Script 1", R"("a01a" "a01a.c16" "a01a.att")"))};
    reslotPackageBlocks(blocks, kNorn0ToNorn2, &plan);
    EXPECT_EQ(fileNames(blocks), (std::vector<std::string>{"a01c.c16", "x01c.att"}));
    // The bare "a01a" could now mean a01c or x01c, so it is left alone, while the names with an
    // extension are still unambiguous.
    EXPECT_EQ(stringTag(blocks[2], "Script 1"), R"("a01a" "a01c.c16" "x01c.att")");
}

// These values are rewritten by the mapping alone; no FILE block is present, unlike for scripts,
// where the file has to be in the package. Which tags count depends on the block type: the egg
// glyph tags belong to EGGS, the animation tags to AGNT and DSAG. Their names must match in case,
// so "egg glyph file" is ignored.
TEST(ReslotPackageBlocks, RewritesFileValuesOfTheirOwnBlockTypes) {
    struct Case {
        const char* type;
        const char* tag;
        bool rewritten;
    };
    const Case cases[] = {
        {"EGGS", "Dependency 2", true},          {"AGNT", "Dependency 2", true},
        {"DSAG", "Dependency 2", true},          {"EGGS", "Dependency Category 2", false},
        {"AGNT", "Dependency Count", false},     {"EGGS", "Egg Glyph File", true},
        {"EGGS", "Egg Glyph File 2", true},      {"EGGS", "Egg Gallery male", true},
        {"EGGS", "Egg Gallery female", true},    {"AGNT", "Egg Glyph File", false},
        {"AGNT", "Agent Animation File", true},  {"DSAG", "Agent Animation Gallery", true},
        {"EGGS", "Agent Animation File", false}, {"EGGS", "Head Gallery", false},
        {"EGGS", "egg glyph file", false},       {"DSEX", "Dependency 2", false},
    };
    for (const Case& c : cases) {
        std::vector<PrayBlock> blocks{tagBlock(c.type, test::TagBuilder().string(c.tag, "a01a"))};
        const std::size_t changed = reslotPackageBlocks(blocks, kNorn0ToNorn2).changedBlocks;
        EXPECT_EQ(stringTag(blocks[0], c.tag), c.rewritten ? "a01c" : "a01a") << c.type << " " << c.tag;
        // A block whose tags are all left alone must not be counted as changed.
        EXPECT_EQ(changed, c.rewritten ? 1u : 0u) << c.type << " " << c.tag;
    }
}

TEST(ReslotPackageBlocks, KeepsBlockNamesWithinTheNameField) {
    // Slot 0 to slot 26 makes every name one byte longer (one letter becomes two digits).
    const Mappings toTwoDigits{move(Genus::Norn, 0, Genus::Norn, 26)};
    // The part before the underscore is padding that brings both names to the edge of the field: 4
    // + 114 + 9 = 127 bytes here and 128 in the next line.
    const std::string fits = "over" + std::string(114, '0') + "_a01a.c16";    // 127 bytes, 128 after
    const std::string tooLong = "over" + std::string(115, '0') + "_a01a.att"; // 128 bytes, 129 after
    std::vector<PrayBlock> blocks{
        block("FILE", fits, {1}), block("FILE", tooLong, {2}),
        tagBlock("AGNT", test::TagBuilder().string("Script", "\"" + tooLong + "\""))};
    // The name that would need 129 bytes is neither cut nor padded: the block keeps its old name
    // and the report lists it.
    const BlockRewriteReport report = reslotPackageBlocks(blocks, toTwoDigits);

    const std::string renamedFit = "over" + std::string(114, '0') + "_a011a.c16";
    ASSERT_EQ(renamedFit.size(), kPrayBlockNameSize);
    EXPECT_EQ(blocks[0].storedName, renamedFit) << "a full field has no terminator";
    EXPECT_EQ(blocks[1].name(), tooLong);
    EXPECT_EQ(blocks[1].storedName.size(), kPrayBlockNameSize);
    EXPECT_EQ(report.tooLongNames, std::vector<std::string>{tooLong});
    // An install writes the file itself under the long name, so the script follows it.
    EXPECT_EQ(stringTag(blocks[2], "Script"), "\"over" + std::string(115, '0') + "_a011a.att\"");
    // The two are the first sprite, which was renamed, and the script block. The file with the too
    // long name is unchanged and does not count.
    EXPECT_EQ(report.changedBlocks, 2u);
    // A name that did not fit is enough to make the result incomplete, even though the rest was
    // rewritten.
    EXPECT_FALSE(report.complete());
}

TEST(ReslotPackageBlocks, CountsEveryChangedBlockOnce) {
    const Mappings norn0ToTwoDigits{move(Genus::Norn, 0, Genus::Norn, 26)};
    // 125 + 4 = 129 bytes, one more than the name field holds.
    const std::string longName = std::string(125, 'n') + ".gen"; // 129 bytes: does not fit
    GenomeConflictResult plan;
    plan.newNames["norn.bengal.gen"] = "g26.norn.bengal.gen";
    plan.newNames["long.gen"] = longName;
    // A genome without genes of Norn 0, so that a changed count can come from its name alone.
    const std::vector<std::uint8_t> otherBreed = test::GenomeBuilder::forBreed(Genus::Ettin, 9).bytes();
    struct Case {
        const char* what;
        std::vector<PrayBlock> blocks;
        std::size_t changed;
    };
    // The count is per block, not per change: a genome that gets both a new name and new genes
    // counts as one. With long.gen the new name is refused but the genes are still moved, so it
    // counts too.
    Case cases[] = {
        {"nothing of slot 0", {block("FILE", "b21a.att", {1}), block("FILE", "e.gen", otherBreed)}, 0},
        {"only genes", {block("FILE", "other.gen", nornGenome(0))}, 1},
        {"renamed genome with genes", {block("FILE", "norn.bengal.gen", nornGenome(0))}, 1},
        {"renamed genome without genes", {block("FILE", "norn.bengal.gen", otherBreed)}, 1},
        {"rename and tags",
         {block("FILE", "a01a.c16", {1}),
          tagBlock("EGGS", test::TagBuilder().string("Egg Glyph File", "a01a"))},
         2},
        {"too long a name, genes still rewritten", {block("FILE", "long.gen", nornGenome(0))}, 1},
        {"a name of only the extension is no genome", {block("FILE", ".gen", nornGenome(0))}, 0},
    };
    // The loop variable is not const because each case's blocks are rewritten in place.
    for (Case& c : cases) {
        EXPECT_EQ(reslotPackageBlocks(c.blocks, norn0ToTwoDigits, &plan).changedBlocks, c.changed) << c.what;
    }
    // Counts alone do not show that the right slot was written, so the genes are read back here;
    // all of them were at slot 0 and must now be at 2.
    std::vector<PrayBlock> genome{block("FILE", "norn.bengal.gen", nornGenome(0))};
    reslotPackageBlocks(genome, kNorn0ToNorn2);
    for (const AppearanceGene& gene : parseGenome(genome[0].data).genes)
        EXPECT_EQ(gene.slot, 2);
}

TEST(ReslotPackageBlocks, HonoursTheGenomeRenamePlan) {
    GenomeConflictResult plan;
    plan.newNames["norn.bengal.48.gen"] = "g30.norn.bengal.48.gen";
    plan.newNames["norn.bengal.48.gno"] = "g30.norn.bengal.48.gno";
    plan.renamedGenomePrefix = "g30";
    // Tags name genomes without an extension or by wildcard. "norn.bengal.4*" fits one renamed
    // genome and becomes its full new stem, "grendel.*" fits none and stays, and Dependency 1
    // holds a whole file name.
    const auto eggs = test::TagBuilder()
                          .string("Genetics File", "norn.bengal.48")
                          .string("Mother Genetic File", "norn.bengal.4*")
                          .string("Father Genetics File", "grendel.*")
                          .string("Dependency 1", "norn.bengal.48.gen");
    // The block spells the genome Norn.Bengal.48.gen while the plan's key is lower case, so the
    // lookup must ignore case.
    std::vector<PrayBlock> blocks{block("FILE", "Norn.Bengal.48.gen", nornGenome(7), kPrayCompressedFlag),
                                  block("FILE", "norn.bengal.48.gno", {}),
                                  tagBlock("EGGS", eggs, kPrayCompressedFlag)};
    // Copied before the call, since the blocks are rewritten in place and the second half of the
    // test needs them untouched.
    const std::vector<PrayBlock> unplanned = blocks;

    // The mappings are empty, so each change seen below comes from the genome plan alone.
    const BlockRewriteReport report = reslotPackageBlocks(blocks, {}, &plan);
    EXPECT_EQ(fileNames(blocks),
              (std::vector<std::string>{"g30.norn.bengal.48.gen", "g30.norn.bengal.48.gno"}));
    EXPECT_EQ(stringTag(blocks[2], "Genetics File"), "g30.norn.bengal.48");
    EXPECT_EQ(stringTag(blocks[2], "Mother Genetic File"), "g30.norn.bengal.48");
    EXPECT_EQ(stringTag(blocks[2], "Father Genetics File"), "grendel.*");
    EXPECT_EQ(stringTag(blocks[2], "Dependency 1"), "g30.norn.bengal.48.gen");
    EXPECT_EQ(blocks[2].flags, kPrayCompressedFlag) << "a rewritten block keeps its flags";
    EXPECT_EQ(report.changedBlocks, 3u);
    EXPECT_TRUE(report.complete());

    // With neither mappings nor a plan nothing may change, not even the tags that name genomes.
    std::vector<PrayBlock> withoutPlan = unplanned;
    EXPECT_EQ(reslotPackageBlocks(withoutPlan, {}).changedBlocks, 0u);
    EXPECT_EQ(stringTag(withoutPlan[2], "Genetics File"), "norn.bengal.48");
}

TEST(ReslotPackageBlocks, ReportsBlocksItCannotRewrite) {
    // Bytes that do not parse as tags. Three block types share them, to show which types a package
    // rewrite reads.
    const std::vector<std::uint8_t> brokenTags{3, 0, 0, 0};
    std::vector<PrayBlock> blocks{block("FILE", "a01a.gen", test::bytesOf("not a genome")),
                                  block("AGNT", "Agent", brokenTags), block("EGGS", "Egg", brokenTags),
                                  block("DSEX", "Other", brokenTags), block("FILE", "a01a.c16", {1})};
    const BlockRewriteReport report = reslotPackageBlocks(blocks, kNorn0ToNorn2);
    // Reported in block order: the FILE that is no genome, then AGNT and EGGS. DSEX is broken in
    // the same way but is not listed, because a package rewrite leaves that type alone.
    ASSERT_EQ(report.unrewritable.size(), 3u);
    EXPECT_EQ(report.unrewritable[0].type, "FILE");
    EXPECT_EQ(report.unrewritable[0].name, "a01a.gen");
    EXPECT_EQ(report.unrewritable[1].name, "Agent");
    EXPECT_EQ(report.unrewritable[2].name, "Egg");
    EXPECT_EQ(report.changedBlocks, 1u) << "the sprite was still renamed";
    // A block that cannot be parsed keeps its bytes exactly.
    EXPECT_EQ(blocks[1].data, brokenTags);
    EXPECT_FALSE(report.complete());

    EXPECT_TRUE(reslotPackageBlocks(blocks, {}).unrewritable.empty()) << "nothing to rewrite, nothing missed";
}

TEST(ReslotPackageBlocks, LeavesFilesWhoseNewNamesCollide) {
    // 128 bytes each: slot 0 to 26 makes the first too long to rename, slot 1 to 0 keeps the length.
    const std::string longSlot1 = "over" + std::string(115, '0') + "_a01b.c16";
    const std::string longSlot0 = "over" + std::string(115, '0') + "_a01a.c16";
    // The names list the files before and after in block order; each conflict pairs the old name
    // with the new name that the file could not take.
    struct Case {
        const char* what;
        Mappings mappings;
        std::vector<std::string> names;
        std::vector<std::string> after;
        std::vector<FileNameConflict> conflicts;
    };
    // A target is taken only if some file still has that name after all renames, which is why a
    // swap works. A file that stays put can block another in turn: a01a.c16 cannot become
    // a01c.c16, so a01b.c16, listed before it, cannot become a01a.c16 either. One pass in block
    // order would miss that. Names are compared without regard to case.
    const Case cases[] = {
        {"onto a file of the package",
         kNorn0ToNorn2,
         {"a01a.c16", "A01C.C16", "b01a.c16"},
         {"a01a.c16", "A01C.C16", "b01c.c16"},
         {{"a01a.c16", "a01c.c16"}}},
        {"two files onto one name",
         {move(Genus::Norn, 0, Genus::Norn, 2), move(Genus::Norn, 1, Genus::Norn, 2)},
         {"a01a.c16", "a01b.c16"},
         {"a01a.c16", "a01b.c16"},
         {{"a01a.c16", "a01c.c16"}, {"a01b.c16", "a01c.c16"}}},
        {"a file left in place blocks the next",
         {move(Genus::Norn, 1, Genus::Norn, 0), move(Genus::Norn, 0, Genus::Norn, 2)},
         {"a01b.c16", "a01a.c16", "a01c.c16"},
         {"a01b.c16", "a01a.c16", "a01c.c16"},
         {{"a01b.c16", "a01a.c16"}, {"a01a.c16", "a01c.c16"}}},
        {"a name too long to rename stays and blocks the next",
         {move(Genus::Norn, 1, Genus::Norn, 0), move(Genus::Norn, 0, Genus::Norn, 26)},
         {longSlot1, longSlot0},
         {longSlot1, longSlot0},
         {{longSlot1, longSlot0}}},
        {"a swap is no collision",
         {move(Genus::Norn, 0, Genus::Norn, 2), move(Genus::Norn, 2, Genus::Norn, 0)},
         {"a01a.c16", "a01c.c16"},
         {"a01c.c16", "a01a.c16"},
         {}},
        {"copies of one name were one file already",
         kNorn0ToNorn2,
         {"a01a.c16", "A01A.C16"},
         {"a01c.c16", "A01c.C16"},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<PrayBlock> blocks;
        for (const std::string& name : c.names)
            blocks.push_back(block("FILE", name, {1}));
        // The script quotes the first file of the case, whose fate differs from case to case: it
        // is renamed or left in place.
        blocks.push_back(tagBlock("AGNT", test::TagBuilder().string("Script", "\"" + c.names[0] + "\"")));
        const BlockRewriteReport report = reslotPackageBlocks(blocks, c.mappings);
        EXPECT_EQ(fileNames(blocks), c.after) << c.what;
        EXPECT_EQ(report.nameConflicts, c.conflicts) << c.what;
        // A file left under its old name keeps its old name in the scripts too.
        const std::string expectedScript = "\"" + c.after[0] + "\"";
        // Case is ignored because the copies case has two files whose names differ only in case,
        // and either spelling is a right answer for the script.
        EXPECT_TRUE(equalsIgnoreAsciiCase(stringTag(blocks.back(), "Script"), expectedScript)) << c.what;
    }
}

TEST(ReslotCreatureBlocks, RewritesGenesAndHeadGalleries) {
    // Two tags that differ only in the case of their name; just the exact "Head Gallery" is a
    // gallery to rewrite.
    const auto gallery = test::TagBuilder().string("Head Gallery", "a41a").string("head gallery", "a41a");
    std::vector<PrayBlock> blocks{block("GENE", "Creature", nornGenome(0)),
                                  tagBlock("DSEX", gallery),
                                  tagBlock("EXPC", gallery),
                                  tagBlock("SFAM", gallery),
                                  tagBlock("AGNT", gallery),
                                  block("GENE", "Twin", nornGenome(5))};
    const BlockRewriteReport report = reslotCreatureBlocks(blocks, kNorn0ToGrendel1);
    // One GENE block and the three tag blocks DSEX, EXPC and SFAM. The AGNT block is not touched
    // although it holds the same tags, and the twin's genes belong to slot 5, which has no
    // mapping.
    EXPECT_EQ(report.changedBlocks, 4u);
    EXPECT_TRUE(report.complete());
    for (const AppearanceGene& gene : parseGenome(blocks[0].data).genes) {
        EXPECT_EQ(gene.slot, 1);
        EXPECT_EQ(gene.genus, Genus::Grendel);
    }
    for (std::size_t i : {1u, 2u, 3u}) {
        // a41a is Norn slot 0 with the sex bit set, so it becomes 5 for Grendel and "b" for slot
        // 1.
        EXPECT_EQ(stringTag(blocks[i], "Head Gallery"), "a51b") << blocks[i].type;
        EXPECT_EQ(stringTag(blocks[i], "head gallery"), "a41a") << blocks[i].type;
    }
    EXPECT_EQ(stringTag(blocks[4], "Head Gallery"), "a41a");
    // Compared byte for byte: a genome without matching genes must come back exactly as it was.
    EXPECT_EQ(blocks[5].data, nornGenome(5));

    // A second run finds only Grendel 1 and the unmapped slot, so rewriting twice does no further
    // change with this mapping.
    EXPECT_EQ(reslotCreatureBlocks(blocks, kNorn0ToGrendel1).changedBlocks, 0u) << "nothing left of slot 0";
}

TEST(ReslotCreatureBlocks, ReportsBlocksItCannotRewrite) {
    std::vector<PrayBlock> blocks{
        block("GENE", "Creature", test::bytesOf("dna")), block("EXPC", "Tags", {1, 0}),
        block("DSEX", "Tags", test::TagBuilder().string("Head Gallery", "a01a").bytes())};
    // A block that cannot be read does not stop the ones after it: the genome and the EXPC tags
    // are reported in block order, and the DSEX gallery is still rewritten.
    const BlockRewriteReport report = reslotCreatureBlocks(blocks, kNorn0ToNorn2);
    ASSERT_EQ(report.unrewritable.size(), 2u);
    EXPECT_EQ(report.unrewritable[0].type, "GENE");
    EXPECT_EQ(report.unrewritable[1].type, "EXPC");
    EXPECT_EQ(report.changedBlocks, 1u);
}

} // namespace
} // namespace quorbel
