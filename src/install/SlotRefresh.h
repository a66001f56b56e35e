#pragma once
// Puts what an install wrote into the slot grid at once, so the window shows the breed before the
// next scan confirms it.

#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"

#include <cstdint>

namespace quorbel {

// An empty cell (or one of kind Available) takes `info`. An official breed's cell only gains the
// genome, agents and exported creatures the install added; a third-party breed's cell is merged
// with `info` (files, genomes, agents, exports, genes and links added; the name replaced when
// `info` has one). Slot 255 is never stored.
void refreshInstalledSlot(SlotGrid& grid, Genus genus, std::uint8_t slot, BreedInfo info);

} // namespace quorbel
