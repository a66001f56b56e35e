#include "plan/MappingChecks.h"

#include "PlanFixtures.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::addParts;
using test::move;

TEST(MappingChecks, LabelsAndPartNames) {
    EXPECT_EQ(slotLabel({Genus::Norn, 0}), "Norn A (0)");
    EXPECT_EQ(slotLabel({Genus::Geat, 26}), "Geat 1A (26)");
    EXPECT_EQ(slotLabel({Genus::Ettin, 254}), "Ettin FE (254)");
    EXPECT_EQ(slotLabel({static_cast<Genus>(7), 1}), "Unknown B (1)");
    EXPECT_EQ(partNames({}), "");
    EXPECT_EQ(partNames({'q'}), "hair");
    EXPECT_EQ(partNames({'d', 'c'}), "left thigh and left shin");
    EXPECT_EQ(partNames({'a', 'b', 'c'}), "head, body and left thigh");
    EXPECT_EQ(partNames({'a', 'o', 'p'}), "head, left ear and right ear");
}

TEST(MappingChecks, ConflictTexts) {
    struct Case {
        std::vector<GenusSlotMapping> mappings;
        std::string expected;
    };
    const std::string keeps =
        "Cannot move Norn A (0) to Norn B (1) while Norn B (1) stays there. Their files would "
        "conflict.";
    const Case cases[] = {
        {{move(0, 1), move(0, 2)},
         "Cannot send Norn A (0) to two slots at once (Norn B (1) and Norn C (2))."},
        {{move(0, 2), move(1, 2)},
         "Cannot send Norn A (0) and Norn B (1) both to Norn C (2): one slot's files would be written over "
         "by the "
         "other's."},
        {{move(0, 1), move(1, 1)}, keeps},
        {{move(1, 1), move(0, 1)}, keeps},
        {{move(0, 1), move(1, 0)}, ""},
        {{move(0, 1), move(0, 1)}, ""},
        {{move(3, 3)}, ""},
        {{}, ""},
        // The genus is part of the slot: Norn A and Grendel A are two sources.
        {{move(Genus::Norn, 0, Genus::Ettin, 5), move(Genus::Grendel, 0, Genus::Ettin, 5)},
         "Cannot send Norn A (0) and Grendel A (0) both to Ettin F (5): one slot's files would be written "
         "over by "
         "the other's."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validateMappings(c.mappings), c.expected) << c.expected;
    }
}

TEST(MappingChecks, ReservedAndOfficialSlots) {
    EXPECT_EQ(reservedSlotError({{Genus::Norn, 30, 2, {}}, {Genus::Geat, 255, 0, {}}}),
              "This package uses reserved slot FF and cannot be installed.");
    EXPECT_EQ(reservedSlotError({{Genus::Norn, 254, 2, {}}}), "");

    BodyFileIndex index;
    addParts(index, Genus::Norn, 30, "a");
    // Norn A is a game breed; Norn slot 31 brings no files, so it may land there.
    EXPECT_EQ(officialSlotError({move(31, 0), move(30, 40)}, index), "");
    EXPECT_EQ(officialSlotError({move(30, 40), move(30, 0)}, index),
              "Cannot install Norn 1E (30) at Norn A (0) because it would overwrite an official breed slot.");
}

TEST(MappingChecks, PackageWarnings) {
    BodyFileIndex index;
    // Norn 30: legs sprite for c only, body data for c; arms body data only; head with ears.
    addParts(index, Genus::Norn, 30, "caop", "cij");
    // Norn 31: sprites but no body data at all.
    addParts(index, Genus::Norn, 31, "abc");
    // Norn B (official), 3 files.
    addParts(index, Genus::Norn, 1, "abq");
    const RegionSet legsArmsHead{BodyRegion::Head, BodyRegion::Legs, BodyRegion::Arms, BodyRegion::Hair};
    const std::vector<PackageSlot> slots{
        {Genus::Norn, 30, 4, legsArmsHead},
        {Genus::Norn, 31, 2, {BodyRegion::Head, BodyRegion::Legs}},
        {Genus::Norn, 1, 1, {BodyRegion::Head}},
        {Genus::Norn, 40, 0, {}}, // named by files only: never warned about
    };
    addParts(index, Genus::Norn, 40, "", "abc");

    EXPECT_EQ(attachmentsWithoutSpritesWarnings(slots, index),
              std::vector<std::string>{
                  "This package has attachments but no sprites for Arms at Norn 1E (30). Those "
                  "body parts will use the breed already in that slot."});
    EXPECT_EQ(
        missingSpritesWarnings(slots, index),
        (std::vector<std::string>{
            "Missing sprites at Norn 1E (30): left shin, left foot, right thigh, right shin and right foot. "
            "Those body parts will use fallback artwork.",
            "Missing sprites at Norn 1F (31): left shin, left foot, right thigh, right shin and right foot. "
            "Those body parts will use fallback artwork."}));
    // Norn 31 has no body data at all: no placement warning; in Norn 30 the head has a sprite but
    // no body data, while ears are never reported.
    EXPECT_EQ(missingAttachmentsWarnings(slots, index),
              std::vector<std::string>{"Missing attachment points for head at Norn 1E (30). Placement may be "
                                       "incorrect."});
    EXPECT_EQ(
        officialSlotWarnings(slots, index),
        std::vector<std::string>{"Norn B (1) is an official breed slot. These 3 files will be installed to a "
                                 "free slot instead and may not display correctly."});

    BodyFileIndex one;
    addParts(one, Genus::Grendel, 0, "a");
    EXPECT_EQ(
        officialSlotWarnings({{Genus::Grendel, 0, 1, {BodyRegion::Head}}}, one),
        std::vector<std::string>{"Grendel A (0) is an official breed slot. These 1 file will be installed to "
                                 "a free slot instead and may not display correctly."});
}

} // namespace
} // namespace quorbel
