#include "plan/EggGenomeConflicts.h"

namespace quorbel {

GenomeConflictResult findGenomeConflicts(const std::vector<std::string>&,
                                         const std::vector<std::filesystem::path>&,
                                         const std::vector<GenusSlotMapping>&, const BackupPolicy&,
                                         const std::vector<std::filesystem::path>&) {
    return {};
}

} // namespace quorbel
