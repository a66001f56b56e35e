#pragma once
// Which slots a breed takes along when it moves: its own slot and the linked slots that are
// really its own, judged by the grid, the install records and the art its agent files carry.

#include "game/config/GameConfig.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/SlotKey.h"
#include "game/model/SlotGrid.h"
#include "records/RecordQueries.h"
#include "records/SlotFileQueries.h"

#include <filesystem>
#include <set>
#include <span>
#include <vector>

namespace quorbel {

// The breed's own slot first (left out when it is official), then its accepted linked slots in
// the order of its list, each once. A linked slot is left out when its cell is empty; when its
// cell shows no art and no agent file of the breed or its linked breeds carries art for it; when
// it was only inferred and another install record holds it; and when it is official. Without
// `recordIndex` the records under `backupFolder` are read for this call. Never fails: records or
// agent files that cannot be read contribute nothing.
std::vector<SlotKey> linkedSlotsOfBreed(const BreedInfo& breed, const SlotGrid& grid,
                                        const GameDirectories* ds, const GameDirectories* c3,
                                        const std::filesystem::path& backupFolder,
                                        const InstallRecordIndex* recordIndex = nullptr);

// Adds the sprite and body-data names of the FILE blocks of the agent files (read from the My
// Agents folder of their game, block headers only) to `index`. A file already in `alreadyRead`
// (game, lower-cased name) is skipped; every file asked for joins it, also a missing one.
void indexAgentFileBlocks(const GameDirectories* ds, const GameDirectories* c3,
                          std::set<AgentKey>& alreadyRead, BodyFileIndex& index,
                          std::span<const BreedAgent> agents);

} // namespace quorbel
