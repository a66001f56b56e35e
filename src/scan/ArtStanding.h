#pragma once
// How well the art on disk of a slot fits the body regions that a genome takes from it, judged
// from the folder indexes of both games.

#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "scan/DirectoryIndex.h"

#include <cstdint>

namespace quorbel {

// MatchingArt: a ".c16" or ".s32" sprite of one of the regions in either game; OtherArt: some
// sprite or body-data file of a body part a-q; NoArt otherwise (overlays never count).
ArtStanding slotArtStanding(const DirectoryIndex& ds, const DirectoryIndex& c3, Genus genus,
                            std::uint8_t slot, const RegionSet& regions);

// The same rule bound to the two indexes, to be handed to groupGenesBySlot. The indexes must
// outlive it and not change while it is used.
class SlotArtStanding {
public:
    SlotArtStanding(const DirectoryIndex& ds, const DirectoryIndex& c3) : ds_(&ds), c3_(&c3) {}
    ArtStanding operator()(Genus genus, std::uint8_t slot, const RegionSet& regions) const {
        return slotArtStanding(*ds_, *c3_, genus, slot, regions);
    }

private:
    const DirectoryIndex* ds_;
    const DirectoryIndex* c3_;
};

} // namespace quorbel
