#include "plan/BatchPlan.h"

namespace quorbel {

BatchReslotPlan planBatchReslot(const SlotGrid&, Genus, const std::vector<std::uint8_t>&, Genus,
                                const GameDirectories*, const GameDirectories*,
                                const std::filesystem::path&) {
    return {};
}

} // namespace quorbel
