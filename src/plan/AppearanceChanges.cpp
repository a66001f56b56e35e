#include "plan/AppearanceChanges.h"

namespace quorbel {

std::vector<AppearanceChange> predictAppearanceChanges(const SlotGrid&, const BodyFileIndex&,
                                                       const std::vector<GenusSlotMapping>&) {
    return {};
}
std::vector<std::string> appearanceWarnings(const std::vector<AppearanceChange>&, const SlotGrid&, int) {
    return {};
}
std::string describePartChanges(const AppearanceChange&, const SlotGrid&) {
    return {};
}
std::string describeArtSource(std::uint8_t, std::uint8_t, const SlotGrid&) {
    return {};
}
std::string slotLabelOf(std::uint8_t, std::uint8_t) {
    return {};
}

} // namespace quorbel
