// The install that writes only a package's egg agent, rewritten for the chosen slots.

#include "game/formats/Genome.h"
#include "install/BlockPlacement.h"
#include "install/BreedInstaller.h"
#include "install/InstallSession.h"
#include "install/SlotRefresh.h"
#include "plan/PackageIndex.h"

#include <algorithm>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// A cell may hold a record and still count as free: one of kind Available is treated like an empty
// cell.
bool isFilled(const SlotGrid::Cell& cell) {
    return cell && cell->kind != BreedKind::Available;
}

// Two genes are the same when region, slot and genus all agree. Because genes grows during the
// loop, duplicates within more are also added just once.
void addMissingGenes(std::vector<AppearanceGene>& genes, const std::vector<AppearanceGene>& more) {
    for (const AppearanceGene& gene : more) {
        const bool listed = std::any_of(genes.begin(), genes.end(), [&](const AppearanceGene& known) {
            return known.region == gene.region && known.slot == gene.slot && known.genus == gene.genus;
        });
        if (!listed)
            genes.push_back(gene);
    }
}

// What the game will unpack from the egg, as the grid should show it: into an occupied first
// target the agent joins the breed there; an empty target takes the breed; linked targets that
// are empty take a linked cell.
void showAgentInGrid(InstallSession& session, const BreedAgent& agent) {
    SlotGrid& grid = session.request.grid;
    const std::vector<GenusSlotMapping>& mappings = session.request.mappings;
    const std::vector<AppearanceGene>& genes = session.files.appearanceGenes;
    // The first target is handled apart from the rest, because it alone may already hold a breed
    // that the agent should join.
    if (SlotGrid::Cell& cell = grid.cell(session.genus, session.slot); isFilled(cell)) {
        // The agent joins the breed already there; nothing else of it changes.
        if (std::none_of(cell->agents.begin(), cell->agents.end(),
                         [&](const BreedAgent& known) { return known.fileName == agent.fileName; }))
            cell->agents.push_back(agent);
        addMissingGenes(cell->genes, genes);
    } else {
        // The record starts from what the session knows. Its file set is then emptied and its
        // agent list reduced to this one, because this install puts no loose genome or sprite
        // files in the game folders.
        BreedInfo info = session.breedInfo(agent.eggName);
        info.files = {};
        info.inDs = false;
        info.agents = {agent};
        refreshInstalledSlot(grid, session.genus, session.slot, std::move(info));
    }
    // Starts at 1 because mapping 0 is the first target, already handled above through
    // session.genus and session.slot.
    for (std::size_t j = 1; j < mappings.size(); ++j) {
        const GenusSlotMapping& target = mappings[j];
        // An occupied linked slot keeps its breed untouched; it gains neither the agent nor a
        // link.
        if (isFilled(grid.cell(target.toGenus, target.toSlot)))
            continue;
        BreedInfo linked;
        linked.slot = target.toSlot;
        linked.genus = target.toGenus;
        linked.kind = BreedKind::ThirdParty;
        linked.name = agent.eggName;
        // Only genes that point at this very slot are copied, so a linked cell shows the body
        // regions it supplies and not the whole breed's.
        for (const AppearanceGene& gene : genes) {
            if (gene.genus == target.toGenus && gene.slot == target.toSlot)
                linked.genes.push_back(gene);
        }
        // Each linked cell points to the first target and to every other linked target, but not to
        // itself. With targets A, B and C, the cell for B gets links to A and C. The two flags
        // mark the tie as coming from the install record and not from a dependency list.
        linked.links.push_back({session.genus, session.slot, true, false});
        for (std::size_t k = 1; k < mappings.size(); ++k) {
            if (k != j)
                linked.links.push_back({mappings[k].toGenus, mappings[k].toSlot, true, false});
        }
        refreshInstalledSlot(grid, target.toGenus, target.toSlot, std::move(linked));
    }
}

} // namespace

// Follows the same order of open, parse, check, write and commit as the full install, but the
// package's files stay inside the agent and are not unpacked into the game folders.
InstallResult BreedInstaller::installAgentOnly(const InstallRequest& request) {
    const std::string fileName = request.source.filename().string();
    InstallSession session(request, fileName);
    // The agent is the sole output, so without a folder to hold it the install is refused before
    // the session is opened.
    if (request.dirs.resourceFiles.empty()) {
        session.refuse("My Agents directory not found");
        return std::move(session.result);
    }
    if (!session.open())
        return std::move(session.result);
    const PrayFile package = readPrayFile(request.source);
    if (!package.ok) {
        session.refuse("Failed to parse agent file: " + package.error);
        return std::move(session.result);
    }
    session.warnDamage(package, fileName, "Only the readable portion was kept.");
    const EggAgentOwner owner = findEggAgentOwner(request.source, request.dirs, request.grid,
                                                  request.mappings, request.policy, &session.spellings);
    // startWriting runs only if check passed, since || stops at the first failure.
    if (!session.check(bodyFileIndexOfBlocks(package.blocks), owner, genomeNamesInBlocks(package.blocks)) ||
        !session.startWriting())
        return std::move(session.result);

    // The only write: the agent, its names, genomes and tags rewritten for the target slots.
    std::vector<PrayBlock> blocks;
    // placeAgent also hands back the rewritten blocks, so the genes read below already carry the
    // chosen slots instead of the package's own.
    if (session.placeAgent(package, fileName, &blocks))
        session.result.filesInstalled = 1;
    else
        blocks = package.blocks;
    for (const PrayBlock& block : blocks) {
        if (!block.isFileWithExtension("gen"))
            continue;
        const GenomeInfo genome = parseGenome(block.data);
        // An unreadable genome does not undo the install; it only adds a warning that the egg may
        // not hatch correctly.
        if (!genome.ok)
            session.result.warnings.push_back(skippedFileMessage(block.name(), fileName));
        noteGenomeGenes(session.files, genome);
    }
    const auto eggs = std::find_if(package.blocks.begin(), package.blocks.end(),
                                   [](const PrayBlock& block) { return block.type == "EGGS"; });
    // The egg's name is taken from the package as read, not from the rewritten blocks.
    const std::string eggName = eggs == package.blocks.end() ? std::string() : eggs->name();
    if (!session.commit(eggName))
        return std::move(session.result);
    // The two flags record the agent as lying in the DS folder and its egg entry as the primary
    // one for the slot.
    showAgentInGrid(session, {fileName, eggName, true, true});
    return session.finish();
}

} // namespace quorbel
