#include "reslot/PlanChecks.h"

namespace quorbel::reslot {

std::string mappingSetError(const std::vector<GenusSlotMapping>&) { return {}; }

std::vector<std::string> appearanceWarningTexts(const SlotGrid&, const BodyFileIndex&,
                                                const std::vector<GenusSlotMapping>&) {
    return {};
}

} // namespace quorbel::reslot
