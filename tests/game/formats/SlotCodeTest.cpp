/*
 * Checks that slot file names can be taken apart, and built and taken apart again without loss. A
 * name holds, in order, an optional overlay prefix, a part character, a genusSex digit, an age
 * digit, the slot text, the last dot and the extension. Tables fix single results, while two loops
 * cover ranges too large to list. Slot 255 can be formatted but not parsed, so it is tested apart.
 */
#include "game/formats/SlotCode.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

struct ParseCase {
    std::string name;
    char part;
    int genusSex;
    int age;
    int slot;
    std::string ext;
    std::string prefix;
    std::string slotText;
};

TEST(ParseSlotFileName, ReadsBreedFileNames) {
    // One letter counts from a = 0, so Z is 25, while two characters are read as hexadecimal, so
    // ab is 10 * 16 + 11 = 171. Different texts can mean the same slot, as "a" and "00" both give
    // 0, so the text is compared separately from the number.
    const ParseCase cases[] = {
        {"a01a.c16", 'a', 0, 1, 0, "c16", "", "a"},
        {"A41Z.C16", 'A', 4, 1, 25, "C16", "", "Z"},
        {"b2501.att", 'b', 2, 5, 1, "att", "", "01"},
        {"over_a00a.c16", 'a', 0, 0, 0, "c16", "over_", "a"},
        {"OVER12_c35f.s16", 'c', 3, 5, 5, "s16", "OVER12_", "f"},
        {"a0100.c16", 'a', 0, 1, 0, "c16", "", "00"},
        {"a01ab.c16", 'a', 0, 1, 171, "c16", "", "ab"},
        {"a01FE.c16", 'a', 0, 1, 254, "c16", "", "FE"},
        {"a01a.", 'a', 0, 1, 0, "", "", "a"},
        {"971a.s32", '9', 7, 1, 0, "s32", "", "a"},
        // "%2X" leniency: reading stops at a non-digit, blanks and a sign are taken.
        {"a011g.c16", 'a', 0, 1, 1, "c16", "", "1g"},
        {"a01 5.c16", 'a', 0, 1, 5, "c16", "", " 5"},
        {"a01+f.c16", 'a', 0, 1, 15, "c16", "", "+f"},
        {"a01-0.c16", 'a', 0, 1, 0, "c16", "", "-0"},
        {"a010x.c16", 'a', 0, 1, 0, "c16", "", "0x"},
        // Only the last '.' splits: the stem may hold one.
        {"a01a..c16", 'a', 0, 1, 10, "c16", "", "a."},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        char part = 0;
        // The start values differ from the expected results, so an output the parser leaves
        // unwritten fails the comparison. Starting ext or prefix empty would hide that, since
        // several cases expect them empty.
        std::uint8_t genusSex = 99, age = 99, slot = 99;
        std::string ext = "x", prefix = "x", slotText;
        ASSERT_TRUE(parseSlotFileName(c.name, part, genusSex, age, slot, ext, prefix, &slotText));
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(genusSex, c.genusSex);
        EXPECT_EQ(age, c.age);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(ext, c.ext);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(slotText, c.slotText);
        const std::optional<SlotFileName> parsed = parseSlotFileName(c.name);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->part, c.part);
        EXPECT_EQ(parsed->genusSex, c.genusSex);
        EXPECT_EQ(parsed->genus(), genusFromIndex(c.genusSex & 3));
        EXPECT_EQ(parsed->age, c.age);
        EXPECT_EQ(parsed->slot, c.slot);
        EXPECT_EQ(parsed->extension, c.ext);
        EXPECT_EQ(parsed->prefix, c.prefix);
        EXPECT_EQ(parsed->slotText, c.slotText);
    }
}

TEST(ParseSlotFileName, RefusesMalformedNamesAndTheReservedSlot) {
    struct Case {
        std::string name;
        // True when the name has the right shape, even if its slot text gives no usable slot:
        // a01abc.c16 splits into the text "abc", yet parsing refuses it.
        bool splits;
        bool reserved;
    };
    // The explicit length 9 keeps the embedded NUL and what follows it; without it the string
    // would end after a01. The UTF-8 literal is cut in two because a hex escape takes in every hex
    // digit after it, so \xA9 would swallow 01a.
    const Case cases[] = {
        {"a01ff.c16", true, true},
        {"a01FF.c16", true, true},
        {"a01fF.c16", true, true},
        {"over_a01ff.c16", true, true},
        {"a01abc.c16", true, false},
        {"a01a.tar.c16", true, false}, // slot text "a.tar"
        {"a01-1.c16", true, false},    // -1 is far above 254 as an unsigned value
        {"a01g1.c16", true, false},
        {"a01  .c16", true, false},
        {"a011.c16", true, false}, // one-character slot text must be a letter
        {std::string("a01\0a.c16", 9), true, false},
        {"over12c35f.s16", false, false}, // no '_': no prefix, and 'v' is no genus digit
        {"a81a.c16", false, false},
        {"a91a.c16", false, false},
        {"a0xa.c16", false, false},
        {"a01.c16", false, false},
        {"a01a", false, false},
        {"_01a.c16", false, false},
        {"\xC3\xA9"
         "01a.c16",
         false, false}, // UTF-8 bytes are never letters
        {"over_", false, false},
        {"over_.c16", false, false},
        {"", false, false},
        {"ff.c16", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char part = 0;
        std::uint8_t genusSex = 0, age = 0, slot = 0;
        std::string slotText, ext, prefix;
        EXPECT_EQ(splitSlotFileName(c.name, part, genusSex, age, slotText, ext, prefix), c.splits);
        EXPECT_FALSE(parseSlotFileName(c.name, part, genusSex, age, slot, ext, prefix));
        EXPECT_FALSE(parseSlotFileName(c.name).has_value());
        EXPECT_EQ(isReservedSlotFile(c.name), c.reserved);
    }
    EXPECT_FALSE(isReservedSlotFile("a01f.c16"));
    EXPECT_FALSE(isReservedSlotFile("a01fff.c16"));
}

// The slot text is read as sscanf("%2X") reads it; compare with the C library for every pair of
// bytes (the tests run in the "C" locale).
TEST(ParseSlotFileName, TwoCharacterSlotTextReadsLikeScanf) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            // When the first byte is zero, sscanf sees an empty string and returns EOF. When just
            // the second is zero, it reads one digit, so "a" followed by NUL must parse as 10, not
            // as the letter code 0.
            const char pair[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
            unsigned value = 0;
            // The bound drops ff, which is 255, and negative input such as -1, which wraps to the
            // largest unsigned value, while -0 stays 0 and passes.
            const bool expected = std::sscanf(pair, "%2X", &value) == 1 && value < 255;
            // Appending the bytes one at a time keeps a NUL in the name, where appending pair as a
            // C string would cut the text short.
            const std::string name = std::string("a01") + pair[0] + pair[1] + ".c16";
            char part = 0;
            std::uint8_t genusSex = 0, age = 0, slot = 0;
            std::string ext, prefix;
            const bool parsed = parseSlotFileName(name, part, genusSex, age, slot, ext, prefix);
            ASSERT_EQ(parsed, expected) << "bytes " << first << ", " << second;
            if (parsed) {
                ASSERT_EQ(slot, value) << "bytes " << first << ", " << second;
            }
        }
    }
}

TEST(FormatSlotFileName, EverySlotRoundTripsThroughParse) {
    const char parts[] = {'a', 'Q', 'z', '0', '9'};
    const std::string prefixes[] = {"", "over_", "OVER12_", "oVeR007_"};
    // Slot 255 is left out because the parser refuses its text, ff. The loops build 255 * 2 * 5 *
    // 4 * 8 * 3 = 244800 names, and the first failed assertion ends the test.
    for (int s = 0; s < 255; ++s) {
        const auto slotNumber = static_cast<std::uint8_t>(s);
        for (bool upper : {false, true}) {
            for (char p : parts) {
                for (const std::string& pre : prefixes) {
                    for (int gs = 0; gs < 8; ++gs) {
                        for (int a : {0, 6, 9}) {
                            const std::string name = formatSlotFileName(p, static_cast<std::uint8_t>(gs),
                                                                        static_cast<std::uint8_t>(a),
                                                                        slotNumber, "c16", pre, upper);
                            char part = 0;
                            std::uint8_t genusSex = 0, age = 0, slot = 0;
                            std::string ext, prefix, slotText;
                            ASSERT_TRUE(
                                parseSlotFileName(name, part, genusSex, age, slot, ext, prefix, &slotText))
                                << name;
                            ASSERT_EQ(part, p) << name;
                            ASSERT_EQ(genusSex, gs) << name;
                            ASSERT_EQ(age, a) << name;
                            ASSERT_EQ(slot, s) << name;
                            ASSERT_EQ(ext, "c16") << name;
                            ASSERT_EQ(prefix, pre) << name;
                            // The text must come back as it was written. The upper flag changes it
                            // from slot 26 on; below that the code is a lower-case letter either
                            // way.
                            ASSERT_EQ(slotText, slotCode(slotNumber, upper)) << name;
                            ASSERT_FALSE(isReservedSlotFile(name)) << name;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(formatSlotFileName('a', 0, 1, 0, "c16", "", false), "a01a.c16");
    EXPECT_EQ(formatSlotFileName('b', 5, 3, 171, "att", "over2_", true), "over2_b53AB.att");
    EXPECT_TRUE(isReservedSlotFile(formatSlotFileName('a', 0, 1, 255, "c16", "", true)));
}

TEST(SlotCode, CodesLabelsAndGenusNames) {
    struct Case {
        int slot;
        std::string lower, upper, label;
    };
    // Letters end at 25, so 26 is the first hexadecimal code: 1 * 16 + 10 gives 1a. The label is
    // upper case throughout, even where slotCode with upper set still gives a lower-case letter.
    const Case cases[] = {
        {0, "a", "a", "A (0)"},        {10, "k", "k", "K (10)"},      {25, "z", "z", "Z (25)"},
        {26, "1a", "1A", "1A (26)"},   {171, "ab", "AB", "AB (171)"}, {254, "fe", "FE", "FE (254)"},
        {255, "ff", "FF", "FF (255)"},
    };
    for (const Case& c : cases) {
        const auto slot = static_cast<std::uint8_t>(c.slot);
        EXPECT_EQ(slotCode(slot, false), c.lower);
        EXPECT_EQ(slotCode(slot, true), c.upper);
        EXPECT_EQ(slotCodeLabel(slot), c.label);
    }
    EXPECT_EQ(genusName(Genus::Norn), "Norn");
    EXPECT_EQ(genusName(Genus::Grendel), "Grendel");
    EXPECT_EQ(genusName(Genus::Ettin), "Ettin");
    EXPECT_EQ(genusName(Genus::Geat), "Geat");
    EXPECT_EQ(genusName(static_cast<Genus>(4)), "Unknown");
    EXPECT_EQ(genusName(static_cast<Genus>(255)), "Unknown");
}

TEST(OverlayPrefix, RecognisesOverDigitsUnderscore) {
    // The prefix must stand at the start, with its underscore right after the optional digits, and
    // it ends at the first underscore, so over__a yields over_. Its letter case is kept. Without a
    // full match the result is empty, as for over12c35f.s16, where c follows the digits.
    const std::pair<std::string, std::string> cases[] = {
        {"over_a00a.c16", "over_"},
        {"OVER12_c35f.s16", "OVER12_"},
        {"oVeR_", "oVeR_"},
        {"over12c35f.s16", ""},
        {"over1", ""},
        {"over", ""},
        {"overa_x", ""},
        {"ove_a01a.c16", ""},
        {"xover_a01a.c16", ""},
        {"over__a", "over_"},
    };
    for (const auto& [name, prefix] : cases)
        EXPECT_EQ(overlayPrefix(name), prefix) << name;
}

} // namespace
} // namespace quorbel
