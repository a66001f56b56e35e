/*
 * Parses the scan's genome files and turns them into breed entries on the grid. Parsing runs in
 * pool tasks that share only a read-only index of companion files; the results are then processed
 * one after another, because that step changes the grid, the warnings and the link lists. The art
 * indexes, record owners and slot sources are only read here, so they must be filled beforehand.
 * Slots are linked last, when the owner of every genome is known and the cells of its slots exist.
 */
#include "scan/GenomePhase.h"

#include "game/model/OfficialBreeds.h"
#include "scan/ArtStanding.h"
#include "scan/ScanContext.h"
#include "scan/TaskBatches.h"

#include <algorithm>
#include <map>

namespace quorbel {

namespace fs = std::filesystem;

// Runs inside a pool task, so it touches nothing of the scan. A standard exception becomes the
// task's error text, which lets one bad file end as a warning while the others go on. Without
// `gnoFiles` the companion name is looked up for this path alone.
GenomeParseTask scanGenomeFile(fs::path path, bool isDs, const GnoFolderIndex* gnoFiles) {
    GenomeParseTask task;
    task.isDs = isDs;
    try {
        task.genome = readGenomeFile(path);
        task.gnoName = gnoFiles ? companionGnoName(path, *gnoFiles) : companionGnoName(path);
    } catch (const std::bad_alloc&) {
        // Starts from a fresh value so that nothing from before the exception stays beside the
        // error text.
        task.genome = GenomeInfo{};
        task.genome.error = "Out of memory";
    } catch (const std::exception& e) {
        task.genome = GenomeInfo{};
        task.genome.error = e.what();
    }
    // Moved only now, because both reads above still need the path.
    task.path = std::move(path);
    if (task.genome.ok) {
        for (const AppearanceGene& gene : task.genome.genes) {
            if (gene.slot != kReservedSlot) {
                task.referencedSlots.insert({gene.genus, gene.slot});
            }
        }
        // One non-official slot is enough: a genome naming three official slots and one other is
        // later handled as a third-party genome.
        task.usesNonOfficialSlot =
            std::any_of(task.referencedSlots.begin(), task.referencedSlots.end(),
                        [](const auto& pair) { return !OfficialBreeds::isOfficial(pair.genus, pair.slot); });
    }
    return task;
}

namespace {

// The name and the game must both match, so files of the same name in the DS and C3 folders count
// as two.
bool hasExtraGenome(const BreedInfo& breed, const std::string& fileName, bool isDs) {
    return std::any_of(breed.extraGenomes.begin(), breed.extraGenomes.end(), [&](const ExtraGenome& extra) {
        return extra.fileName == fileName && extra.isDs == isDs;
    });
}

// With `takeIt` the file becomes the breed's genome for its game; otherwise a file of another
// name is kept as an extra genome (once per game).
void addGenome(BreedInfo& breed, const GenomeParseTask& task, const std::string& fileName, bool takeIt) {
    std::string& genome = task.isDs ? breed.dsGenome : breed.c3Genome;
    if (takeIt) {
        genome = fileName;
        (task.isDs ? breed.dsGno : breed.c3Gno) = task.gnoName;
        (task.isDs ? breed.inDs : breed.inC3) = true;
    } else if (genome != fileName && !hasExtraGenome(breed, fileName, task.isDs)) {
        breed.extraGenomes.push_back({fileName, task.gnoName, task.isDs});
    }
}

// Takes the art of both games, whichever game the genome came from, since a slot has one cell for
// both.
void mergeIndexedFiles(const ScanContext& scan, BreedInfo& breed, const SlotKey& pair) {
    if (const SlotFileSet* files = scan.dsIndex.find(pair.genus, pair.slot)) {
        breed.files.merge(*files);
    }
    if (const SlotFileSet* files = scan.c3Index.find(pair.genus, pair.slot)) {
        breed.files.merge(*files);
    }
}

void attachToOfficialBreeds(ScanContext& scan, const GenomeParseTask& task, const std::string& fileName) {
    for (const auto& [genus, slot] : task.referencedSlots) {
        SlotGrid::Cell& cell = scan.result.grid.cell(genus, slot);
        // Only cells that already hold an official breed are extended; this path creates none.
        if (!cell || cell->kind != BreedKind::Official) {
            continue;
        }
        const std::string& genome = task.isDs ? cell->dsGenome : cell->c3Genome;
        // The first genome met for a game fills the empty place, and later ones of another name
        // become extras.
        addGenome(*cell, task, fileName, genome.empty());
    }
}

void addToThirdPartySlot(ScanContext& scan, const GenomeParseTask& task, const std::string& fileName,
                         const SlotKey& pair, bool isOwner) {
    SlotGrid::Cell& cell = scan.result.grid.cell(pair.genus, pair.slot);
    // The first genome that names the slot creates its cell, even if it does not own it. The cell
    // then gets only the genes for this slot and no genome name, which leaves the place free for
    // an owner that comes later.
    if (!cell) {
        BreedInfo breed;
        breed.genus = pair.genus;
        breed.slot = pair.slot;
        breed.kind = BreedKind::ThirdParty;
        if (isOwner) {
            addGenome(breed, task, fileName, true);
        }
        for (const AppearanceGene& gene : task.genome.genes) {
            if (gene.genus == pair.genus && gene.slot == pair.slot) {
                breed.genes.push_back(gene);
            }
        }
        mergeIndexedFiles(scan, breed, pair);
        breed.name = scan.names.breedName(pair.genus, pair.slot);
        scan.result.grid.put(pair.genus, pair.slot, breed);
        return;
    }
    if (isOwner) {
        // The flag of the genome's game tells whether the place is taken. With two DS genomes that
        // own one slot, the first fills it and sets `inDs`; the second goes to the extras if its
        // name differs.
        addGenome(*cell, task, fileName, !(task.isDs ? cell->inDs : cell->inC3));
    }
    mergeIndexedFiles(scan, *cell, pair);
}

void processGenome(ScanContext& scan, const GenomeParseTask& task, const ArtCallback& art) {
    const std::string fileName = task.path.filename().string();
    if (!task.genome.ok) {
        scan.warnings().push_back("Failed to parse genome: " + task.path.string() + " (" + task.genome.error +
                                  ")");
        return;
    }
    // A genome without appearance genes names no slot, so it leaves no record and no warning.
    if (task.genome.genes.empty()) {
        return;
    }
    const bool reserved = std::any_of(task.genome.genes.begin(), task.genome.genes.end(),
                                      [](const AppearanceGene& gene) { return gene.slot == kReservedSlot; });
    if (reserved) {
        scan.warnings().push_back(
            fileName + " references reserved slot FF. Creatures reads those references as slot 00. "
                       "Reslotting skips them.");
    }
    // Official slots are marked as referenced too; only the reserved one is left out.
    for (const AppearanceGene& gene : task.genome.genes) {
        if (gene.slot != kReservedSlot) {
            scan.result.grid.referenced.insert({gene.genus, gene.slot});
        }
    }

    // The order matters: the records can only replace an owner with a slot that the grouping has
    // already listed.
    GenomeSlotGroups groups = groupGenesBySlot(task.genome.genes, art);
    findGenomeOwner(groups, scan.recordOwners, task.path, task.isDs);
    // Recorded before the split below, so a genome that names only official slots is kept as well,
    // with an empty slot set and no owner.
    scan.genomeRecords.push_back({fileName, task.path, task.isDs,
                                  std::set<SlotKey>(groups.slots.begin(), groups.slots.end()), groups.owner});

    if (!task.usesNonOfficialSlot) {
        attachToOfficialBreeds(scan, task, fileName);
        return;
    }
    for (const SlotKey& pair : groups.slots) {
        addToThirdPartySlot(scan, task, fileName, pair, groups.owner && *groups.owner == pair);
    }
    if (groups.owner) {
        scan.genomeLinks.push_back({groups.slots, *groups.owner, task.genome.genes, task.genome.hasGenusGene,
                                    task.genome.genusGene});
    }
}

// Replaces the cell's genes for its own slot with the genome's whole list, including genes that
// name other slots. If two genomes own the same slot, the one linked last determines these fields.
void takeGenesOf(BreedInfo& breed, const GenomeLink& link) {
    breed.primary = true;
    breed.genes = link.genes;
    breed.hasGenusGene = link.hasGenusGene;
    breed.genusGene = genusFromIndex(link.genusGene);
}

bool hasLink(const BreedInfo& breed, const SlotKey& pair) {
    return std::any_of(breed.links.begin(), breed.links.end(), [&](const SlotLink& link) {
        return link.genus == pair.genus && link.slot == pair.slot;
    });
}

// Ties the slots of each breed spread over several slots to its own slot, leaving out slots
// that are some genome's own and slots installed from a different package.
void linkBreedSlots(ScanContext& scan) {
    // All owners are gathered before any slot is judged, so the outcome does not depend on which
    // genome came first.
    std::set<SlotKey> ownerSlots;
    for (const GenomeLink& link : scan.genomeLinks) {
        ownerSlots.insert(link.owner);
    }
    SlotGrid& grid = scan.result.grid;
    for (const GenomeLink& link : scan.genomeLinks) {
        const auto ownerSource = scan.slotSources.find(link.owner);
        std::vector<SlotKey> kept;
        for (const SlotKey& pair : link.slots) {
            if (pair == link.owner) {
                kept.push_back(pair);
                continue;
            }
            // If one genome owns slot 10 and also names 11, and another owns 11, then 11 stays a
            // breed of its own and is not tied to 10.
            if (ownerSlots.count(pair)) {
                continue;
            }
            const auto source = scan.slotSources.find(pair);
            // Both sources must be known and differ to part the slots; a slot without a recorded
            // source stays with the owner.
            if (source != scan.slotSources.end() && ownerSource != scan.slotSources.end() &&
                source->second != ownerSource->second) {
                continue;
            }
            kept.push_back(pair);
        }

        // With no other slot left there is nothing to link, but the owner still takes the genome's
        // genes.
        if (kept.size() == 1 && kept.front() == link.owner) {
            if (SlotGrid::Cell& cell = grid.cell(link.owner.genus, link.owner.slot)) {
                takeGenesOf(*cell, link);
            }
            continue;
        }
        std::vector<SlotKey> linked;
        for (const SlotKey& pair : kept) {
            SlotGrid::Cell& cell = grid.cell(pair.genus, pair.slot);
            if (!cell) {
                continue;
            }
            if (pair == link.owner) {
                takeGenesOf(*cell, link);
            } else {
                // Owners of other genomes were left out above, so no genome owns this slot. It
                // gives up its primary mark and any genome names it holds, and the breed's genomes
                // stay with the owner's cell.
                cell->primary = false;
                linked.push_back(pair);
                cell->dsGenome.clear();
                cell->c3Genome.clear();
                cell->dsGno.clear();
                cell->c3Gno.clear();
                cell->extraGenomes.clear();
            }
            // Links run between all kept slots, not just to the owner: with 10, 11 and 12 kept,
            // the cell of 11 links to 10 and 12. The check keeps a second genome with the same
            // slots, such as the other game's copy, from adding them twice.
            for (const SlotKey& other : kept) {
                if (other != pair && !hasLink(*cell, other)) {
                    cell->links.push_back({other.genus, other.slot, false, false});
                }
            }
        }
        if (!linked.empty()) {
            scan.linkGroups.push_back({link.owner, std::move(linked)});
        }
    }
}

} // namespace

void runGenomePhase(ScanContext& scan) {
    scan.report("Reading genomes...", 5);
    // One listing per Genetics folder answers every genome's ".gno" companion; the tasks only read it.
    std::map<fs::path, GnoFolderIndex> gnoFiles;
    // The map is finished before the tasks start, because they read it at the same time without a
    // lock. Every file's folder gets an entry, so the at() call in the tasks finds one.
    for (const ScanFile& file : scan.genomeFiles) {
        const fs::path folder = file.path.parent_path();
        if (!gnoFiles.contains(folder)) {
            gnoFiles.emplace(folder, indexGnoFiles(folder));
        }
    }
    scan.genomeResults = runInBatches<GenomeParseTask>(
        scan.pool, scan.genomeFiles,
        [&gnoFiles](const ScanFile& file) {
            return scanGenomeFile(file.path, file.isDs, &gnoFiles.at(file.path.parent_path()));
        },
        [](const ScanFile& file, const std::string& reason) {
            // Keeps the path, game and reason of a file whose task failed, the same fields that
            // scanGenomeFile sets after an exception.
            GenomeParseTask failed;
            failed.path = file.path;
            failed.isDs = file.isDs;
            failed.genome.error = reason;
            return failed;
        },
        [](std::size_t) {});

    scan.report("Processing genomes...", 20);
    const ArtCallback art = SlotArtStanding(scan.dsIndex, scan.c3Index);
    // Runs one result at a time because earlier genomes affect later ones: the first owner met
    // takes a slot's place for its game.
    for (const GenomeParseTask& task : scan.genomeResults) {
        processGenome(scan, task, art);
    }
    linkBreedSlots(scan);
}

} // namespace quorbel
