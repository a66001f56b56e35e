/*
 * Works out what a reslot would change, without carrying anything out. The art folders are walked
 * once; the listings then go into a plan with a body-file index, which is extended by the agents'
 * carried files before the mappings are limited against it. The preview builds such a plan itself
 * and passes each listed name through renameSlotFile under the plan's working mappings, then adds
 * genomes and agents from the grid's breeds.
 */
#include "reslot/ReslotPreview.h"

#include "plan/PackageIndex.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"
#include "reslot/ArtPreview.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quorbel {

ArtListings listReslotArt(const std::vector<SlotKey>& slots, const std::vector<GenusSlotMapping>& mappings,
                          const GameDirectories& ds, const GameDirectories* c3, const BackupPolicy& backup) {
    const SlotSet slotSet(slots.begin(), slots.end());
    SlotSet targets;
    // Targets are taken from each mapping as given, so a slot mapped to itself is a target too.
    for (const GenusSlotMapping& m : mappings) {
        targets.insert({m.toGenus, m.toSlot});
    }
    return listArtFolders(ds, c3, slotSet, targets, installedOverlayFiles(backup, slotSet));
}

ReslotArtPlan planReslotArt(ArtListings art, const BreedInfo& breed, const std::vector<SlotKey>& slots,
                            const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                            const GameDirectories* c3, const BackupPolicy& backup, const SlotGrid& grid) {
    ReslotArtPlan plan;
    plan.art = std::move(art);
    // A copy, so the agents' files added next do not appear in plan.art.index.
    plan.index = plan.art.index;
    addAgentCarriedFiles(plan.index, breed, slots, grid, ds, c3, backup);
    plan.working = mappings;
    // Has to follow addAgentCarriedFiles: the regions are judged by this index, and art that
    // exists only inside an agent would otherwise not count.
    limitMappingsToSpriteRegions(plan.working, plan.index);
    return plan;
}

ReslotArtPlan planReslotArt(const BreedInfo& breed, const std::vector<SlotKey>& slots,
                            const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                            const GameDirectories* c3, const BackupPolicy& backup, const SlotGrid& grid) {
    return planReslotArt(listReslotArt(slots, mappings, ds, c3, backup), breed, slots, mappings, ds, c3,
                         backup, grid);
}

ReslotPreview previewBreedReslot(Genus genus, std::uint8_t slot,
                                 const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                                 const GameDirectories* c3, const BackupPolicy& backup,
                                 const SlotGrid& grid) {
    ReslotPreview preview;
    const SlotGrid::Cell& own = grid.cell(genus, slot);
    if (!own.has_value()) {
        return preview;
    }
    preview.hasBreed = true;
    for (const GenusSlotMapping& m : mappings) {
        // A change of genus alone or of slot alone is a move; a mapping of a slot to itself is
        // not.
        if (m.fromGenus != m.toGenus || m.fromSlot != m.toSlot) {
            preview.moving.push_back({m.fromGenus, m.fromSlot});
        }
    }
    // When nothing moves, the preview has a breed but no changes, and the agents are not listed or
    // counted either.
    if (preview.moving.empty()) {
        return preview;
    }

    // The breeds that move: the own breed, then the breeds of the other moving cells, each once.
    // A breed left in place keeps its genome.
    std::vector<const BreedInfo*> breeds{&*own};
    for (const SlotKey key : preview.moving) {
        const SlotGrid::Cell& cell = grid.cell(key.genus, key.slot);
        // Cells are compared by address, so a breed whose slot is named by two mappings is still
        // added once.
        if (cell.has_value() && !(key.genus == genus && key.slot == slot) &&
            std::find(breeds.begin(), breeds.end(), &*cell) == breeds.end()) {
            breeds.push_back(&*cell);
        }
    }
    std::set<std::pair<std::string, std::string>> genomesListed;
    const auto addGenome = [&](const std::string& name, const char* heading) {
        // The key is heading plus lower-cased name: "Norn.gen" and "norn.gen" under one heading
        // give one entry, while the same name under the other heading gives a second.
        if (!name.empty() && genomesListed.insert({heading, toLowerAscii(name)}).second) {
            preview.changes.push_back({name, heading, "modify", ""});
        }
    };
    for (const BreedInfo* breed : breeds) {
        addGenome(breed->dsGenome, "DS Genetics");
        addGenome(breed->c3Genome, "C3 Genetics");
        for (const ExtraGenome& extra : breed->extraGenomes) {
            addGenome(extra.fileName, extra.isDs ? "DS Genetics" : "C3 Genetics");
        }
    }
    // Taken before renames and agents are appended, while the list holds genomes alone.
    preview.genomes = preview.changes.size();

    // The renames exactly as the rename step makes them: the listed files of each art folder
    // under the working mappings.
    const ReslotArtPlan plan = planReslotArt(*own, breedSlotList(*own), mappings, ds, c3, backup, grid);
    for (const ArtListing& listing : plan.art.folders) {
        for (const std::string& name : listing.breedFiles) {
            const std::string renamed = renameSlotFile(name, plan.working).name;
            if (renamed != name) {
                preview.changes.push_back({name, listing.art.label, "rename", renamed});
                // Each rename raises exactly one of the two counters, so together they equal the
                // number of "rename" entries.
                ++(listing.art.label.find("Body Data") != std::string::npos ? preview.attachments
                                                                            : preview.sprites);
            }
        }
    }
    for (const BreedAgent& agent : own->agents) {
        preview.changes.push_back({agent.fileName, "My Agents", "modify", ""});
    }
    preview.agents = own->agents.size();
    return preview;
}

} // namespace quorbel
