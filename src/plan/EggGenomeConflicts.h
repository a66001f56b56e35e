#pragma once
// New names for an install's genomes where their names are taken by another breed's genome, so
// that the install overwrites nothing and, where possible, no installed egg can hatch them.

#include "game/formats/Types.h"
#include "plan/GenomeConflictResult.h"
#include "records/BackupFolders.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// genomeNames: the package's ".gen" and ".gno" names, unique ignoring case. The first mapping's
// target names the slot of every new name. Folders that are links count (they are resolved);
// nothing is reported as an error: what cannot be read contributes nothing.
GenomeConflictResult findGenomeConflicts(const std::vector<std::string>& genomeNames,
                                         const std::vector<std::filesystem::path>& geneticsFolders,
                                         const std::vector<GenusSlotMapping>& mappings,
                                         const BackupPolicy& backupPolicy,
                                         const std::vector<std::filesystem::path>& myAgentsFolders);

} // namespace quorbel
