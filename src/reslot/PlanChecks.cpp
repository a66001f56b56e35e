/*
 * Passes the reslot's questions on to the planning code: one call validates the mappings, the
 * other predicts appearance changes and words them as warnings, without changing any file.
 */
#include "reslot/PlanChecks.h"

#include "plan/AppearanceChanges.h"
#include "plan/MappingChecks.h"

namespace quorbel::reslot {

std::string mappingSetError(const std::vector<GenusSlotMapping>& mappings) {
    return validateMappings(mappings);
}

std::vector<std::string> appearanceWarningTexts(const SlotGrid& grid, const BodyFileIndex& index,
                                                const std::vector<GenusSlotMapping>& mappings) {
    return appearanceWarnings(predictAppearanceChanges(grid, index, mappings), grid, 5);
}

} // namespace quorbel::reslot
