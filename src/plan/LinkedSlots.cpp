#include "plan/LinkedSlots.h"

namespace quorbel {

std::vector<SlotKey> linkedSlotsOfBreed(const BreedInfo&, const SlotGrid&, const GameDirectories*,
                                        const GameDirectories*, const std::filesystem::path&,
                                        const InstallRecordIndex*) {
    return {};
}

void indexAgentFileBlocks(const GameDirectories*, const GameDirectories*, std::set<AgentKey>&, BodyFileIndex&,
                          std::span<const BreedAgent>) {}

} // namespace quorbel
