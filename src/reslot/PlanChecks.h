#pragma once
// The slot-planning checks the reslot asks before it changes anything, in one place.

#include "game/formats/BodyFiles.h"
#include "game/model/SlotGrid.h"
#include "game/formats/Types.h"

#include <string>
#include <vector>

namespace quorbel::reslot {

// Empty when the mapping set is usable, else the refusal text.
std::string mappingSetError(const std::vector<GenusSlotMapping>& mappings);

// The appearance warnings of the moves for the grid as scanned (at most 5 other breeds named).
std::vector<std::string> appearanceWarningTexts(const SlotGrid& grid, const BodyFileIndex& index,
                                                const std::vector<GenusSlotMapping>& mappings);

} // namespace quorbel::reslot
