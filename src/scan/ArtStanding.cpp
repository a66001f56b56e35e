/*
 * Ranks a slot's art by looking for a region match in either game first, and only then for any
 * body part file.
 */
#include "scan/ArtStanding.h"

namespace quorbel {

ArtStanding slotArtStanding(const DirectoryIndex& ds, const DirectoryIndex& c3, Genus genus,
                            std::uint8_t slot, const RegionSet& regions) {
    const SlotFileSet* dsFiles = ds.find(genus, slot);
    const SlotFileSet* c3Files = c3.find(genus, slot);
    for (const BodyRegion region : regions) {
        if ((dsFiles && dsFiles->coversRegion(region)) || (c3Files && c3Files->coversRegion(region))) {
            return ArtStanding::MatchingArt;
        }
    }
    // An empty region set skips the loop, so it never gives MatchingArt.
    if ((dsFiles && dsFiles->hasBodyPartFiles()) || (c3Files && c3Files->hasBodyPartFiles())) {
        return ArtStanding::OtherArt;
    }
    return ArtStanding::NoArt;
}

} // namespace quorbel
