#pragma once
// Moving an installed third-party breed from its slots (its own and the linked slots) to others:
// validated first, every touched file backed up, genomes rewritten, breed files renamed, agent
// files, exported creatures and (on request) saved-world genomes updated; only when every file
// step worked do the slot grid, the install records and the custom names follow. Otherwise every
// change is undone and the breed stays where it was.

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

class BreedReslotter {
public:
    // (slot, genus) name the breed's cell; the first mapping is the move of that cell. `c3` is
    // null when no linked C3 installation is touched. Custom names follow their slots in `names`,
    // which is saved when they changed. Progress reports have total 6. Never throws.
    static ReslotResult reslotBreed(std::uint8_t slot, Genus genus,
                                    const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                                    const GameDirectories* c3, const BackupPolicy& backup, SlotGrid& grid,
                                    BreedNames& names, ProgressCallback progress, bool updateSavedWorlds);
};

} // namespace quorbel
