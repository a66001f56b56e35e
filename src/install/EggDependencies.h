#pragma once
// Whether the files an egg agent declares as dependencies are there, in its package or in the game
// folders: the game shows no egg whose files are missing. Used after a damaged package was
// installed in part.

#include "game/config/GameConfig.h"
#include "game/formats/Pray.h"

#include <string>
#include <vector>

namespace quorbel {

// A warning naming the missing dependencies, or empty when none is missing. Reads folder
// listings only; `secondDirs` may be null.
std::string checkEggFiles(const std::string& agentFileName, const std::vector<PrayBlock>& blocks,
                          const GameDirectories& dirs, const GameDirectories* secondDirs);

} // namespace quorbel
