#include "plan/InstallPlan.h"

namespace quorbel {

std::vector<PackageSlot> slotsInPackage(const std::vector<AppearanceGene>&) {
    return {};
}
std::vector<PackageSlot> addFileOnlySlots(std::vector<PackageSlot> slots, const BodyFileIndex&) {
    return slots;
}
std::vector<SlotChoice> freeSlotsOf(const SlotGrid&, Genus, const SlotSet&) {
    return {};
}
int pickTargetSlot(const std::vector<SlotChoice>&, Genus, SlotKey, int, int) {
    return -1;
}
InstallPlan planInstall(const std::vector<PackageSlot>&, const BodyFileIndex&, const SlotGrid&, Genus, int,
                        const std::filesystem::path&, const std::filesystem::path&, const GameDirectories*,
                        const GameDirectories*) {
    return {};
}

} // namespace quorbel
