#pragma once
// Deleting an installed third-party breed from its slot and the chosen linked slots: backed up,
// staged under working names, overwritten files put back and the install records updated before
// the staged files are removed; until then any failure puts everything back.

#include "delete/DeletePreview.h"
#include "game/formats/Progress.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "reslot/ReslotResult.h"

#include <cstdint>
#include <vector>

namespace quorbel {

class BreedNames;
struct BackupPolicy;
struct GameDirectories;

class BreedDeleter {
public:
    // Deletes the third-party breed of (genus, slot) with the chosen linked slots and extra files.
    // The deleted slots' custom names go from `names`, which is then saved. Progress reports have
    // total 5. Never throws.
    static ReslotResult deleteBreed(Genus genus, std::uint8_t slot, const GameDirectories& ds,
                                    const GameDirectories* c3, const BackupPolicy& backupPolicy,
                                    SlotGrid& grid, BreedNames& names, ProgressCallback progress,
                                    const std::vector<UninstallExtra>& extras,
                                    const std::vector<UninstallLinkedSlot>& linkedSlots);
};

} // namespace quorbel
