#pragma once
// The agent files of a folder install: their FILE blocks go into the game folders like those of
// a package, and each agent, rewritten for the target slots, into My Agents. A block whose copy
// the user did not choose carries the chosen copy's bytes inside the written agent.

#include "game/config/GameConfig.h"
#include "game/formats/Types.h"
#include "install/InstallResult.h"
#include "install/InstallWriter.h"
#include "plan/GenomeConflictResult.h"
#include "plan/VariantSelection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// What one folder install shares among its loose files and its agent files.
struct FolderInstallState {
    const std::filesystem::path& root;
    const GameDirectories& dirs;
    const GameDirectories* secondDirs;
    const std::vector<GenusSlotMapping>& mappings; // limited to the regions the folder has sprites for
    const GenomeConflictResult& conflicts;
    const VariantSelection& selection;
    bool includeCreatures;
    InstallResult& result;
    InstalledFiles& files;
    std::vector<std::string>& reservedSlot;
    std::vector<std::string>& skipped;
    InstallWriter& writer;
};

// Installs one agent file of the folder (in the folder's sorted order, after the loose files).
void installFolderAgent(const std::filesystem::path& agentPath, FolderInstallState& state);

} // namespace quorbel
