/*
 * Checks two lookups over installed files: the key made from a folder and a file name, and whether
 * a breed slot has files in the regions asked for.
 */
#include "game/model/InstallServices.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(InstallServices, RecordKeyLowerCasesOnlyAsciiLetters) {
    EXPECT_EQ(installRecordKey("C3_Body Data", "A01Q.ATT"), "c3_body data/a01q.att");
    // The literal is split after \x84 because a hex escape takes in every hex digit that follows,
    // and B is one.
    EXPECT_EQ(installRecordKey("Images", "\xC3\x84"
                                         "B.c16"),
              "images/\xC3\x84"
              "b.c16");
}

TEST(InstallServices, SlotHasFilesWhenItsRegionsHaveSpritesOrBodyData) {
    BodyFileIndex index;
    indexBodyFile(index, "a01a.att");      // Norn 0: body data of the head only
    indexBodyFile(index, "over_b01b.c16"); // Norn 1: an overlay, no region
    indexBodyFile(index, "m01c.s32");      // Norn 2: a tail sprite
    struct Case {
        std::uint8_t slot;
        RegionSet regions;
        bool expected;
    };
    // An empty region set accepts a file of any region. Otherwise one listed region with a file is
    // enough, so Legs with Head passes on a01a.att.
    const Case cases[] = {
        {0, {}, true},  {0, {BodyRegion::Legs}, false}, {0, {BodyRegion::Legs, BodyRegion::Head}, true},
        {1, {}, false}, {2, {BodyRegion::Tail}, true},  {3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.slot));
        EXPECT_EQ(slotHasFiles({Genus::Norn, c.slot, 1, c.regions}, index), c.expected);
    }
}

} // namespace
} // namespace quorbel
