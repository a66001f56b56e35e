/*
 * Installs one agent file from a source folder: reads it, swaps in the file copies the user chose,
 * writes its FILE blocks into the game folders and finally places the agent itself. The swap comes
 * first because both later steps work from the same blocks. Counts, warnings and skipped names
 * collect in the session shared with the rest of the folder install.
 */
#include "install/FolderAgents.h"

#include "install/BlockPlacement.h"
#include "install/PackageInspection.h"

namespace quorbel {

namespace fs = std::filesystem;

void installFolderAgent(const fs::path& agentPath, FolderInstallState& state) {
    InstallSession& session = state.session;
    InstallResult& result = session.result;
    const std::string name = agentPath.filename().string();
    PrayFile agent = readPrayFile(agentPath);
    if (!agent.ok) {
        result.warnings.push_back(unreadableAgentNote(name, agent, "was skipped"));
        return;
    }
    session.warnDamage(agent, name, "Only readable contents were installed.");

    // The location of its blocks: the agent file's path below the root.
    const fs::path location = normalizeLocation(agentPath.lexically_relative(state.root));
    // Without any choice between copies, each block keeps the bytes it came with.
    if (!state.selection.locationsByName.empty()) {
        for (PrayBlock& block : agent.blocks) {
            if (block.type != "FILE")
                continue;
            const std::string blockName = block.name();
            // This agent's own copy is the chosen one, so its bytes already fit.
            if (isVariantFileSelected(state.selection, blockName, location))
                continue;
            const VariantFile* chosen = chosenVariantFile(state.selection, blockName);
            if (!chosen)
                continue;
            std::vector<std::uint8_t> bytes;
            // The block's data is replaced only after a successful read; otherwise the bundled
            // bytes stay usable.
            if (readVariantFileBytes(state.root, *chosen, bytes)) {
                block.data = std::move(bytes);
            } else {
                result.warnings.push_back("Could not read the selected version of " + blockName +
                                          ". Using the copy bundled with the agent.");
            }
        }
    }

    // Kept apart from the session's lists so that each message can name this agent.
    std::vector<std::string> unreadable;
    result.filesInstalled += installPackageBlocks(
        agent.blocks, session.regionMappings, session.request.dirs, session.files,
        {result.unmappedFiles, unreadable, session.reservedSlot, session.skipped}, session.conflicts.newNames,
        session.writer(), session.request.options.includeCreatures, state.selection, location);
    for (const std::string& file : unreadable)
        result.warnings.push_back(skippedFileMessage(file, name));
    session.placeAgent(agent, name);
}

} // namespace quorbel
