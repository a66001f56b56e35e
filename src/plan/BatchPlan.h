#pragma once
// Moving several third-party breeds of one genus into free slots of a target genus at once.

#include "game/config/GameConfig.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

struct BatchMove {
    std::uint8_t slot = 0; // the breed's own slot in the source genus
    // Its slots to the target genus, in the order of its linked slots, without region sets. A slot
    // that an earlier move already takes is left out.
    std::vector<GenusSlotMapping> mappings;
};

struct BatchReslotPlan {
    bool ok = false;
    std::string message;          // why there is no plan; empty when ok
    std::vector<BatchMove> moves; // in selection order
    SlotSet referencedTargets;    // assigned targets that are empty but named by scanned genomes
};

// Plans the moves of the third-party breeds in the selected slots of sourceGenus (selection order)
// into targetGenus, packing from the lowest free slot up with referenced empty slots last. Refuses
// with "No slots to reslot.", "Not enough available slots: N needed, M free." or "No breeds to
// reslot.". The install records are read once for the whole plan.
BatchReslotPlan planBatchReslot(const SlotGrid& grid, Genus sourceGenus,
                                const std::vector<std::uint8_t>& slots, Genus targetGenus,
                                const GameDirectories* ds, const GameDirectories* c3,
                                const std::filesystem::path& backupFolder);

} // namespace quorbel
