#pragma once
// The agent files of a folder install: their FILE blocks go into the game folders like those of
// a package, and each agent, rewritten for the target slots, into My Agents. A block whose copy
// the user did not choose carries the chosen copy's bytes inside the written agent.

#include "install/InstallSession.h"
#include "plan/VariantSelection.h"

#include <filesystem>

namespace quorbel {

// What one folder install shares among its loose files and its agent files.
struct FolderInstallState {
    InstallSession& session;
    const std::filesystem::path& root;
    const VariantSelection& selection;
};

// Installs one agent file of the folder (in the folder's sorted order, after the loose files).
void installFolderAgent(const std::filesystem::path& agentPath, FolderInstallState& state);

} // namespace quorbel
