/*
 * Judges a slot's art from the indexes of both games, as matching, other or none for the regions
 * asked. addFile fills the indexes in memory, so no game folder is read. The first test puts one
 * file into one game's index and leaves the other empty; the second splits a slot over both to
 * show how the two results combine.
 */
#include "scan/ArtStanding.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

// Puts one file into a slot's set as the directory index would.
void addFile(DirectoryIndex& index, Genus genus, std::uint8_t slot, char part, const std::string& ext,
             bool overlay = false) {
    // The key alone carries genus and slot. The name keeps 01b whatever they are, so the file for
    // Geat 40 is also called a01b.c16.
    SlotFileSet& files = index.slotFiles[SlotKey{genus, slot}];
    const std::string name = std::string(overlay ? "over_" : "") + part + "01b." + ext;
    // Checked before the extension: over_c01b.c16 must not reach addSprite, or the overlay case
    // would find leg art.
    if (overlay) {
        files.overlays.push_back(name);
    } else if (ext == "att") {
        files.addAttachment(part, 0, false, name);
    } else {
        files.addSprite(part, 0, false, ext == "c16" ? 0 : ext == "s16" ? 1 : 2, name);
    }
}

TEST(SlotArtStanding, JudgesTheArtOfEitherGameAgainstTheRegions) {
    struct Case {
        const char* what;
        char part;
        const char* ext;
        bool overlay;
        RegionSet regions;
        ArtStanding expected;
    };
    const Case cases[] = {
        {"head sprite, head asked", 'a', "c16", false, {BodyRegion::Head}, ArtStanding::MatchingArt},
        {"s32 sprite covers too",
         'c',
         "s32",
         false,
         {BodyRegion::Legs, BodyRegion::Head},
         ArtStanding::MatchingArt},
        {"s16 sprite is only other art", 'a', "s16", false, {BodyRegion::Head}, ArtStanding::OtherArt},
        {"head sprite, legs asked", 'a', "c16", false, {BodyRegion::Legs}, ArtStanding::OtherArt},
        {"body data counts as other art", 'b', "att", false, {BodyRegion::Body}, ArtStanding::OtherArt},
        {"no regions asked", 'a', "c16", false, {}, ArtStanding::OtherArt},
        {"overlay never counts", 'c', "c16", true, {BodyRegion::Legs}, ArtStanding::NoArt},
        {"part letter r is no body part", 'r', "c16", false, {BodyRegion::Legs}, ArtStanding::NoArt},
    };
    for (const Case& c : cases) {
        for (const bool inC3 : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inC3 ? " (C3)" : " (DS)"));
            DirectoryIndex ds;
            DirectoryIndex c3;
            addFile(inC3 ? c3 : ds, Genus::Norn, 1, c.part, c.ext, c.overlay);
            EXPECT_EQ(slotArtStanding(ds, c3, Genus::Norn, 1, c.regions), c.expected);
            // The callable form must agree with the free function.
            EXPECT_EQ(SlotArtStanding(ds, c3)(Genus::Norn, 1, c.regions), c.expected);
            // The file belongs to Norn 1, so the same slot number of another genus stays empty.
            EXPECT_EQ(slotArtStanding(ds, c3, Genus::Grendel, 1, c.regions), ArtStanding::NoArt);
        }
    }
}

TEST(SlotArtStanding, OneGameMatchingOutranksTheOtherGamesOtherArt) {
    DirectoryIndex ds;
    DirectoryIndex c3;
    addFile(ds, Genus::Geat, 40, 'a', "c16");
    addFile(c3, Genus::Geat, 40, 'i', "c16");
    // The DS head alone would give OtherArt; the C3 file with part i covers the arms and decides.
    EXPECT_EQ(slotArtStanding(ds, c3, Genus::Geat, 40, {BodyRegion::Arms}), ArtStanding::MatchingArt);
    EXPECT_EQ(slotArtStanding(ds, c3, Genus::Geat, 40, {BodyRegion::Tail}), ArtStanding::OtherArt);
}

} // namespace
} // namespace quorbel
