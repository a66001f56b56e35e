#pragma once
// Putting the game folders back after a failed reslot: renamed breed files return to their old
// names, then every changed file gets its content back from the undo store. Every file that cannot
// be put back is appended to `failures`; the rollback never stops early.

#include "reslot/ReslotResult.h"

#include <filesystem>
#include <set>
#include <vector>

namespace quorbel {

struct GameDirectories;
class ReslotUndo;

void rollbackReslot(ReslotUndo& undo, const std::vector<RenamedFile>& renamed,
                    const std::set<std::filesystem::path>& changedGenomes,
                    const std::vector<std::filesystem::path>& changedAgents,
                    const std::vector<std::filesystem::path>& changedCreatures,
                    const std::vector<std::filesystem::path>& changedWorldGenomes, const GameDirectories& ds,
                    const GameDirectories* c3, std::vector<FileFailure>& failures);

} // namespace quorbel
