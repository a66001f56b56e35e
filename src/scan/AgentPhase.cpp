/*
 * Reads the listed agents as pool tasks, then folds their results into the slot grid one at a
 * time. The tasks use the scan's genome records, the name index and both art indexes, so these
 * must be filled first, and each hands back a record of its own. The grid, breed names and
 * warnings are changed only in the merge loop and after it, which needs no locking. Linked slots
 * are named last, because an egg merged earlier may have given their owner its name.
 */
#include "scan/AgentAnalysis.h"
#include "scan/ScanContext.h"
#include "scan/TaskBatches.h"

#include <algorithm>

namespace quorbel {

namespace {

bool hasGene(const std::vector<AppearanceGene>& genes, const AppearanceGene& gene) {
    return std::any_of(genes.begin(), genes.end(), [&](const AppearanceGene& other) {
        return other.region == gene.region && other.slot == gene.slot && other.genus == gene.genus;
    });
}

// An egg's name becomes the name of a slot that has none, and the slot's custom name with it.
void learnEggName(BreedNames& names, BreedInfo& breed, const AgentEggSlot& egg) {
    // The first name stays: if eggs "A" and then "B" own the same unnamed slot, it is called "A".
    if (breed.name.empty() && egg.primary && !egg.eggName.empty()) {
        breed.name = egg.eggName;
        names.setBreedName(egg.genus, egg.slot, egg.eggName);
    }
}

void mergeEggSlot(ScanContext& scan, const AgentParseTask& task, const AgentEggSlot& egg) {
    const std::string agentName = egg.agentPath.filename().string();
    SlotGrid::Cell& cell = scan.result.grid.cell(egg.genus, egg.slot);
    if (cell) {
        BreedInfo& breed = *cell;
        learnEggName(scan.names, breed, egg);
        const auto agent =
            std::find_if(breed.agents.begin(), breed.agents.end(), [&](const BreedAgent& known) {
                return known.fileName == agentName && known.isDs == task.isDs;
            });
        // An agent can reach one slot through several eggs. It is listed once, under the first
        // egg's name, and counts as primary if any of those eggs does. A file of the same name in
        // the other game gets its own entry.
        if (agent != breed.agents.end()) {
            agent->primary = agent->primary || egg.primary;
        } else {
            breed.agents.push_back({agentName, egg.eggName, task.isDs, egg.primary});
        }
        for (const AppearanceGene& gene : task.genes) {
            if (gene.slot == egg.slot && gene.genus == egg.genus && !hasGene(breed.genes, gene)) {
                breed.genes.push_back(gene);
            }
        }
        // A breed already in the grid keeps its kind, files and genus gene; only a new cell gets
        // them below.
        return;
    }

    BreedInfo breed;
    breed.slot = egg.slot;
    breed.genus = egg.genus;
    breed.kind = BreedKind::ThirdParty;
    breed.name = scan.names.breedName(egg.genus, egg.slot);
    learnEggName(scan.names, breed, egg);
    breed.agents.push_back({agentName, egg.eggName, task.isDs, egg.primary});
    for (const AppearanceGene& gene : task.genes) {
        if (gene.slot == egg.slot && gene.genus == egg.genus) {
            breed.genes.push_back(gene);
        }
    }
    // The record holds just the first genome's value, so it is not used when the genomes disagree,
    // nor for an egg's secondary slots.
    if (egg.primary && task.hasGenusGene && !task.genusGeneConflict) {
        breed.hasGenusGene = true;
        breed.genusGene = static_cast<Genus>(task.genusGene);
    }
    const SlotFileSet* dsFiles = scan.dsIndex.find(egg.genus, egg.slot);
    const SlotFileSet* c3Files = scan.c3Index.find(egg.genus, egg.slot);
    if (dsFiles) {
        breed.files.merge(*dsFiles);
    }
    if (c3Files) {
        breed.files.merge(*c3Files);
    }
    // Asked of each game's own set, because breed.files now mixes both.
    breed.inDs = dsFiles && dsFiles->hasBodyPartFiles();
    breed.inC3 = c3Files && c3Files->hasBodyPartFiles();
    scan.result.grid.put(egg.genus, egg.slot, breed);
}

void mergeAgent(ScanContext& scan, const AgentParseTask& task) {
    if (!task.ok) {
        scan.warnings().push_back("Failed to parse agent: " + task.path.string() + " (" + task.error + ")");
        return;
    }
    scan.allAgentArtSlots.insert(task.artSlots.begin(), task.artSlots.end());
    // Marks slots that no egg of this agent belongs to as well; mergeEggSlot would pass those
    // genes over.
    for (const AppearanceGene& gene : task.genes) {
        if (gene.slot != kReservedSlot) {
            scan.result.grid.referenced.insert({gene.genus, gene.slot});
        }
    }
    // Unlike a failed file, a cut one is still merged with what was read.
    if (task.incomplete) {
        scan.warnings().push_back(task.path.filename().string() + " is incomplete (" + task.error +
                                  "). Some breed slots may be missing from the scan.");
    }
    scan.warnings().insert(scan.warnings().end(), task.warnings.begin(), task.warnings.end());
    for (const AgentEggSlot& egg : task.eggSlots) {
        mergeEggSlot(scan, task, egg);
    }
}

// The secondary slots of a breed show the name of its own slot (not stored as custom names).
void nameLinkedSlots(ScanContext& scan) {
    SlotGrid& grid = scan.result.grid;
    for (const LinkGroup& group : scan.linkGroups) {
        const SlotGrid::Cell& owner = grid.cell(group.owner.genus, group.owner.slot);
        if (!owner) {
            continue;
        }
        const std::string name = owner->displayName();
        if (name.empty()) {
            continue;
        }
        for (const SlotKey& pair : group.linked) {
            SlotGrid::Cell& cell = grid.cell(pair.genus, pair.slot);
            // A linked slot with a name of its own keeps it, and an empty cell stays empty.
            if (cell && cell->name.empty()) {
                cell->name = name;
            }
        }
    }
}

} // namespace

void runAgentPhase(ScanContext& scan) {
    scan.report("Parsing agent files...", 50);
    const GenomeNameIndex nameIndex = buildGenomeNameIndex(scan.genomeRecords);
    const std::size_t count = scan.agentFiles.size();
    scan.agentResults = runInBatches<AgentParseTask>(
        scan.pool, scan.agentFiles,
        [&scan, &nameIndex](const ScanFile& file) {
            return scanAgentFile(file, scan.genomeRecords, nameIndex, scan.dsIndex, scan.c3Index);
        },
        [](const ScanFile& file, const std::string& reason) {
            // ok stays false here, so mergeAgent turns the reason into a warning and merges
            // nothing.
            AgentParseTask failed;
            failed.path = file.path;
            failed.isDs = file.isDs;
            failed.error = reason;
            return failed;
        },
        [&scan, count](std::size_t end) {
            // Multiplied before dividing, since end / count would be 0 until the last file: 10 of
            // 40 files give 50 + 250 / 40 = 56.
            scan.report("Parsing agent files...", static_cast<int>(50 + (end * 25) / count));
        });

    scan.report("Processing agent files...", 75);
    for (const AgentParseTask& task : scan.agentResults) {
        mergeAgent(scan, task);
    }
    nameLinkedSlots(scan);
}

} // namespace quorbel
