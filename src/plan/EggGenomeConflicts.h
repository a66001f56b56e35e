#pragma once
// New names for an install's genomes where their names are taken by another breed's genome, so
// that the install overwrites nothing and, where possible, no installed egg can hatch them.

#include "game/formats/Types.h"
#include "plan/GenomeConflictResult.h"
#include "platform/FolderSpellings.h"
#include "records/BackupFolders.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// genomeNames: the package's ".gen" and ".gno" names, unique ignoring case. The first mapping's
// target names the slot of every new name. Folders that are links count (they are resolved);
// nothing is reported as an error: what cannot be read contributes nothing. The install records are
// read only when a file under one of the names asked about is not plainly this breed's; Genetics
// is asked through `spellings` (an install's, shared with its writer), or a question's own.
GenomeConflictResult findGenomeConflicts(const std::vector<std::string>& genomeNames,
                                         const std::vector<std::filesystem::path>& geneticsFolders,
                                         const std::vector<GenusSlotMapping>& mappings,
                                         const BackupPolicy& backupPolicy,
                                         const std::vector<std::filesystem::path>& myAgentsFolders,
                                         platform::FolderSpellings* spellings = nullptr);

} // namespace quorbel
