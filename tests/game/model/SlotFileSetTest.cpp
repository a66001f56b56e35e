/*
 * Checks a set that holds the files of one breed slot in compact form. A regular lower-case name
 * becomes one bit, computed from part letter, age, sex and, for sprites, format; names without a
 * bit are kept as text. The bits contain neither genus nor slot, so the listings take both as
 * arguments and must get the pair the set was collected for. Region cover, the search for invalid
 * parts and merging take bits and texts into account together.
 */
#include "game/model/SlotFileSet.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/SlotCode.h"
#include "support/BreedFiles.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using Names = std::vector<std::string>;

// Returns the indexes of the set bits in rising order. The parameter is generic because the sprite
// and body data bitsets differ in size.
std::vector<std::size_t> setBits(const auto& bits) {
    std::vector<std::size_t> out;
    for (std::size_t bit = 0; bit < bits.size(); ++bit)
        if (bits.test(bit))
            out.push_back(bit);
    return out;
}

TEST(SlotFileSet, BitNumbersOfSpritesAndBodyData) {
    struct SpriteCase {
        char part;
        int age;
        bool sex;
        int format;
        std::size_t bit;
    };
    // The bit is part * 60 + age * 6 + sex * 3 + format, with a as part 0. So z, 9, true, 2 gives
    // 1500 + 54 + 3 + 2 = 1559, the last sprite bit.
    for (const SpriteCase& c : {SpriteCase{'a', 1, false, 0, 6}, SpriteCase{'b', 0, true, 2, 65},
                                SpriteCase{'z', 9, true, 2, 1559}, SpriteCase{'a', 0, false, 0, 0}}) {
        SlotFileSet set;
        set.addSprite(c.part, static_cast<std::uint8_t>(c.age), c.sex, static_cast<std::uint8_t>(c.format),
                      "x");
        EXPECT_EQ(setBits(set.sprites), std::vector<std::size_t>{c.bit}) << c.part << c.age;
        EXPECT_TRUE(set.extraSprites.empty());
    }
    struct AttachmentCase {
        char part;
        int age;
        bool sex;
        std::size_t bit;
    };
    // Body data has no format, so the bit is part * 20 + age * 2 + sex: z, 9, true gives 500 + 18
    // + 1 = 519.
    for (const AttachmentCase& c : {AttachmentCase{'a', 1, false, 2}, AttachmentCase{'z', 9, true, 519}}) {
        SlotFileSet set;
        set.addAttachment(c.part, static_cast<std::uint8_t>(c.age), c.sex, "x");
        EXPECT_EQ(setBits(set.attachments), std::vector<std::size_t>{c.bit}) << c.part << c.age;
    }
}

TEST(SlotFileSet, NamesWithoutABitAreKeptOnceAsWritten) {
    SlotFileSet set;
    set.addSprite('A', 1, false, 0, "A01A.C16");
    // Differs from the name before it only in case, so it counts as the same file and the first
    // spelling stays.
    set.addSprite('A', 1, false, 0, "A01a.c16");
    set.addSprite('7', 1, false, 0, "701a.c16");
    set.addAttachment('B', 1, false, "B01A.ATT");
    set.addAttachment('b', 1, false, "b01a.att");
    EXPECT_EQ(set.extraSprites, (Names{"A01A.C16", "701a.c16"}));
    EXPECT_EQ(set.extraAttachments, Names{"B01A.ATT"});
    EXPECT_TRUE(set.sprites.none());
    EXPECT_EQ(setBits(set.attachments), std::vector<std::size_t>{22});
}

// Values beyond the bit layout must not reach another file's bit, nor past the end of the set.
TEST(SlotFileSet, OutOfRangeValuesNeverIndexPastTheirBits) {
    SlotFileSet set;
    // The plain formula would give 1560 here, one past the end, and 5 for the next call, which is
    // the valid bit of sex 1, format 2. Each value therefore needs its own range check; a check of
    // the sum would miss the second.
    set.addSprite('z', 9, true, 3, "z91z.odd");
    set.addSprite('a', 0, false, 5, "a00a.odd");
    // Unchecked, 200 * 6 = 1200 would be the first bit of part u.
    set.addSprite('a', 200, false, 0, "a?0a.c16");
    set.addSprite('a', 10, false, 255, "a?0a.s32");
    set.addAttachment('z', 10, true, "z?1z.att");
    set.addAttachment('a', 255, false, "a?0a.att");
    EXPECT_TRUE(set.sprites.none());
    EXPECT_TRUE(set.attachments.none());
    EXPECT_EQ(set.extraSprites, (Names{"z91z.odd", "a00a.odd", "a?0a.c16", "a?0a.s32"}));
    EXPECT_EQ(set.extraAttachments, (Names{"z?1z.att", "a?0a.att"}));
}

TEST(SlotFileSet, ListingsBuildNamesInBitOrderThenExtras) {
    SlotFileSet set;
    // Bit 6 is part a, age 1, sex 0, ".c16". In the name the part is followed by genus + 4 * sex,
    // the age and the slot code, which is "1a" for 26.
    set.sprites.set(6);
    EXPECT_EQ(set.spriteFileNames(0, 26), Names{"a011a.c16"});
    set.sprites.set(9);
    EXPECT_EQ(set.spriteFileNames(0, 26), (Names{"a011a.c16", "a411a.c16"}));
    // With genus 3 and sex 1 the digit is 3 + 4 = 7, and slot 254 is written "fe". Extras follow
    // the built names in their own spelling, whatever genus and slot are passed.
    set.sprites.set(1559);
    set.extraSprites.push_back("A01A.C16");
    EXPECT_EQ(set.spriteFileNames(3, 254), (Names{"a31fe.c16", "a71fe.c16", "z79fe.s32", "A01A.C16"}));

    set.attachments.set(519);
    set.attachments.set(2);
    set.extraAttachments.push_back("Q01A.ATT");
    EXPECT_EQ(set.attachmentFileNames(1, 0), (Names{"a11a.att", "z59a.att", "Q01A.ATT"}));
}

// Every bit's name parses back to that same bit, for both sexes and every format.
TEST(SlotFileSet, EveryBitRoundTripsThroughItsName) {
    for (std::uint8_t genus : {0, 3}) {
        // 25 is the last slot that a single letter can name; 26 needs the two-character code "1a".
        for (std::uint8_t slot : {0, 25, 26, 254}) {
            SlotFileSet full;
            full.sprites.set();
            full.attachments.set();
            const Names sprites = full.spriteFileNames(genus, slot);
            const Names bodyData = full.attachmentFileNames(genus, slot);
            ASSERT_EQ(sprites.size(), SlotFileSet::kSpriteBits);
            ASSERT_EQ(bodyData.size(), SlotFileSet::kAttachmentBits);
            SlotFileSet back;
            collectSlotFiles(back, sprites, {}, bodyData, genus, slot);
            EXPECT_EQ(back, full);
            EXPECT_EQ(full.invalidPartFileNames(genus, slot).size(), 9u * 60 + 9u * 20) << "letters r-z";
        }
    }
}

TEST(CollectSlotFiles, TakesOnlyNamesOfTheGenusAndSlot) {
    SlotFileSet set;
    // For genus 1, slot 0 a name needs the digit 1, or 5 for sex 1, and the slot code a. So a01a,
    // a51b and a51ff belong to other slots, and junk.c16 is dropped instead of becoming an extra.
    const Names sprites{"a01a.c16", "a51a.s32",  "a51b.s32", "over_b51a.c16",
                        "A51A.C16", "a51ff.c16", "junk.c16"};
    // The second name repeats the first in upper case and is dropped; the third has genus 0. The
    // prefix "over1_" marks an overlay just as "over_" does.
    const Names overlays{"over_a51a.c16", "OVER_A51A.C16", "over_a01a.c16", "over1_c51a.c16"};
    const Names bodyData{"b51a.att", "B11A.ATT", "b51b.att", "b1a.att"};
    collectSlotFiles(set, sprites, overlays, bodyData, 1, 0);
    // a51a.s32: sex 1, age 1, format 2; over_b51a.c16 in the sprite list counts as b51a.c16.
    EXPECT_EQ(setBits(set.sprites), (std::vector<std::size_t>{0 * 60 + 6 + 3 + 2, 1 * 60 + 6 + 3 + 0}));
    EXPECT_EQ(set.extraSprites, Names{"A51A.C16"});
    EXPECT_EQ(set.overlays, (Names{"over_a51a.c16", "over1_c51a.c16"}));
    EXPECT_EQ(setBits(set.attachments), std::vector<std::size_t>{20 + 2 + 1});
    EXPECT_EQ(set.extraAttachments, Names{"B11A.ATT"});
}

TEST(CollectSlotFiles, WholeBreedFromTheFixture) {
    test::BreedSlotFiles breed;
    breed.genus = 2;
    breed.slot = 171;
    SlotFileSet set;
    collectSlotFiles(set, test::breedSpriteNames(breed), {}, test::breedBodyDataNames(breed), 2, 171);
    // 17 part letters (a to q), 2 sexes and 7 ages, with one sprite and one body data file for
    // each.
    EXPECT_EQ(set.sprites.count(), 17u * 2 * 7);
    EXPECT_EQ(set.attachments.count(), 17u * 2 * 7);
    EXPECT_TRUE(set.extraSprites.empty());
    for (int r = 0; r < kBodyRegionCount; ++r)
        EXPECT_TRUE(set.coversRegion(static_cast<BodyRegion>(r)));
    EXPECT_TRUE(set.invalidPartFileNames(2, 171).empty());
    Names expected = test::breedSpriteNames(breed);
    // Both lists are sorted because the set lists its names in bit order, which need not be the
    // fixture's order.
    std::sort(expected.begin(), expected.end());
    Names listed = set.spriteFileNames(2, 171);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

TEST(SlotFileSet, RegionCoverCountsOnlyC16AndS32SpritesOfTheRegion) {
    // One ".c16" or ".s32" sprite of each letter covers exactly that letter's region.
    for (char letter = 'a'; letter <= 'q'; ++letter) {
        // Formats 0 and 2 are ".c16" and ".s32"; 1 is ".s16", which the next test shows not to
        // cover.
        for (std::uint8_t format : {0, 2}) {
            SlotFileSet set;
            set.addSprite(letter, 9, true, format, "");
            for (int r = 0; r < kBodyRegionCount; ++r) {
                const auto region = static_cast<BodyRegion>(r);
                EXPECT_EQ(set.coversRegion(region), regionOfPartLetter(letter) == region)
                    << letter << int(format) << r;
            }
        }
    }
}

TEST(SlotFileSet, RegionCoverAndBodyPartPresenceOfExtrasS16AndOverlays) {
    SlotFileSet s16Only;
    for (std::uint8_t age = 0; age < 10; ++age)
        s16Only.addSprite('a', age, age % 2 == 1, 1, "");
    EXPECT_FALSE(s16Only.coversRegion(BodyRegion::Head));
    // The two questions differ: ".s16" sprites count as body part files but cover no region.
    EXPECT_TRUE(s16Only.hasBodyPartFiles());

    SlotFileSet extras;
    // Only O01A.C16 can cover a region here: A01A.S16 has the wrong format, and R01A.S32 and
    // "junk" belong to no region.
    extras.extraSprites = {"A01A.S16", "O01A.C16", "R01A.S32", "junk"};
    extras.extraAttachments = {"B01A.ATT"};
    extras.overlays = {"over_i01a.c16"};
    EXPECT_TRUE(extras.coversRegion(BodyRegion::Head)) << "O01A.C16";
    EXPECT_FALSE(extras.coversRegion(BodyRegion::Body)) << "body data never covers";
    EXPECT_FALSE(extras.coversRegion(BodyRegion::Arms)) << "overlays never cover";
    EXPECT_TRUE(extras.hasBodyPartFiles());

    // r and z lie beyond q, the last part letter, and 9 is no letter at all. The overlay is for a
    // valid part, but overlays do not count as body part files.
    SlotFileSet outsideParts;
    outsideParts.addSprite('r', 1, false, 0, "r01a.c16");
    outsideParts.addAttachment('z', 0, false, "z00a.att");
    outsideParts.extraSprites = {"R01A.C16", "901a.c16"};
    outsideParts.overlays = {"over_a01a.c16"};
    EXPECT_FALSE(outsideParts.hasBodyPartFiles());
    for (int r = 0; r < kBodyRegionCount; ++r)
        EXPECT_FALSE(outsideParts.coversRegion(static_cast<BodyRegion>(r)));

    SlotFileSet onlyR;
    onlyR.addSprite('r', 1, false, 0, "r01a.c16");
    EXPECT_FALSE(onlyR.hasBodyPartFiles());
    EXPECT_EQ(onlyR.invalidPartFileNames(0, 0), Names{"r01a.c16"});
    SlotFileSet bodyDataOnly;
    bodyDataOnly.addAttachment('q', 0, false, "");
    EXPECT_TRUE(bodyDataOnly.hasBodyPartFiles());
}

TEST(SlotFileSet, InvalidPartNamesComeInBitThenListOrder) {
    SlotFileSet set;
    set.addSprite('z', 0, false, 0, "");
    set.addSprite('r', 2, true, 1, "");
    set.addSprite('a', 0, false, 0, "");
    set.addAttachment('s', 0, false, "");
    set.addAttachment('q', 0, false, "");
    set.extraSprites = {"A01A.C16", "R01A.C16", "901a.c16"};
    set.extraAttachments = {"Z01A.ATT", "not a breed file"};
    set.overlays = {"over_a01a.c16", "over_t01a.c16"};
    // The order is sprite bits, body data bits, extra sprites, extra body data, overlays. r was
    // added after z but comes first, as its bit is 17 * 60 + 12 + 3 + 1 = 1036 against 1500. An
    // extra that cannot be parsed is listed as invalid too.
    EXPECT_EQ(set.invalidPartFileNames(0, 1),
              (Names{"r42b.s16", "z00b.c16", "s00b.att", "R01A.C16", "901a.c16", "Z01A.ATT",
                     "not a breed file", "over_t01a.c16"}));
}

TEST(SlotFileSet, EmptySetHasNothing) {
    const SlotFileSet set;
    for (int r = 0; r < kBodyRegionCount; ++r)
        EXPECT_FALSE(set.coversRegion(static_cast<BodyRegion>(r)));
    EXPECT_FALSE(set.hasBodyPartFiles());
    EXPECT_TRUE(set.spriteFileNames(0, 0).empty());
    EXPECT_TRUE(set.attachmentFileNames(0, 0).empty());
    EXPECT_TRUE(set.invalidPartFileNames(0, 0).empty());
}

TEST(SlotFileSet, MergeOrsBitsAndAppendsNewNamesOnce) {
    SlotFileSet target;
    target.sprites.set(1);
    target.attachments.set(3);
    target.overlays = {"over_a00a.c16"};
    target.extraSprites = {"A01A.C16"};
    SlotFileSet other;
    other.sprites.set(1559);
    other.attachments.set(0);
    // Names are compared ignoring case, also with those just appended: the first matches the
    // target's own overlay, the third the one added right before it.
    other.overlays = {"OVER_A00A.C16", "over_b00a.c16", "OVER_B00A.C16"};
    other.extraSprites = {"a01a.C16", "B01A.C16"};
    other.extraAttachments = {"B01A.ATT", "b01a.att"};
    target.merge(other);
    EXPECT_EQ(setBits(target.sprites), (std::vector<std::size_t>{1, 1559}));
    EXPECT_EQ(setBits(target.attachments), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(target.overlays, (Names{"over_a00a.c16", "over_b00a.c16"}));
    EXPECT_EQ(target.extraSprites, (Names{"A01A.C16", "B01A.C16"}));
    EXPECT_EQ(target.extraAttachments, Names{"B01A.ATT"});

    const SlotFileSet before = target;
    // Source and target are the same object here. Its bits combine with themselves and its names
    // are all present, so nothing may change.
    target.merge(target);
    EXPECT_EQ(target, before);
}

} // namespace
} // namespace quorbel
