#include "install/FolderAgents.h"

#include "install/BlockPlacement.h"
#include "install/BreedInstaller.h"
#include "install/EggDependencies.h"

namespace quorbel {

namespace fs = std::filesystem;

void installFolderAgent(const fs::path& agentPath, FolderInstallState& state) {
    InstallResult& result = state.result;
    const std::string name = agentPath.filename().string();
    PrayFile agent = readPrayFile(agentPath);
    if (!agent.ok) {
        result.warnings.push_back(
            name + " could not be read (" +
            (agent.error.empty() ? std::string("not a readable PRAY archive") : agent.error) +
            ") and was skipped.");
        return;
    }
    if (agent.truncated)
        result.warnings.push_back(name + " is damaged (" + agent.error +
                                  "). Only readable contents were installed.");
    if (!agent.unreadable.empty())
        result.warnings.push_back(name + " contains " + describeUnreadableBlocks(agent) +
                                  ". The install skipped the affected data.");

    // The location of its blocks: the agent file's path below the root.
    const fs::path location = normalizeLocation(agentPath.lexically_relative(state.root));
    if (!state.selection.locationsByName.empty()) {
        for (PrayBlock& block : agent.blocks) {
            if (block.type != "FILE")
                continue;
            const std::string blockName = block.name();
            if (isVariantFileSelected(state.selection, blockName, location))
                continue;
            const VariantFile* chosen = chosenVariantFile(state.selection, blockName);
            if (!chosen)
                continue;
            std::vector<std::uint8_t> bytes;
            if (readVariantFileBytes(state.root, *chosen, bytes)) {
                block.data = std::move(bytes);
            } else {
                result.warnings.push_back("Could not read the selected version of " + blockName +
                                          ". Using the copy bundled with the agent.");
            }
        }
    }

    std::vector<std::string> unreadable;
    result.filesInstalled += installPackageBlocks(
        agent.blocks, state.mappings, state.dirs, state.files,
        {result.unmappedFiles, unreadable, state.reservedSlot, state.skipped}, state.conflicts.newNames,
        state.writer, state.includeCreatures, state.selection, location);
    for (const std::string& file : unreadable)
        result.warnings.push_back(skippedFileMessage(file, name));

    if (state.dirs.resourceFiles.empty()) {
        // The breed still installs; the player learns why it has no egg.
        result.warnings.push_back(name +
                                  " could not be saved because My Agents is not configured. The breed was "
                                  "installed without an egg agent.");
        return;
    }
    if (!placeEggAgent(agent.blocks, state.mappings, state.conflicts, state.dirs.resourceFiles, name,
                       state.writer, result.warnings))
        return;
    state.files.installed.emplace_back(name, "My Agents");
    for (const PrayBlock& block : agent.blocks) {
        if (block.type == "EGGS") {
            const std::string egg = block.name();
            state.files.agents.push_back({name, egg, true, true});
            if (state.files.breedName.empty())
                state.files.breedName = egg;
            break;
        }
    }
    if (agent.truncated) {
        if (std::string missing = checkEggFiles(name, agent.blocks, state.dirs, state.secondDirs);
            !missing.empty())
            result.warnings.push_back(std::move(missing));
    }
}

} // namespace quorbel
