/*
 * Brings one installed BreedInfo into the grid cell of its genus and slot. An occupied official
 * cell keeps its own data and gains only genome, agents and exports, a third-party cell is merged
 * in full, and in the remaining cases the info is put into the grid as it is. The merge helpers
 * compare file names without case and keep the entry already there.
 */
#include "install/SlotRefresh.h"

#include "game/model/OfficialBreeds.h"
#include "platform/AsciiCase.h"

#include <algorithm>

namespace quorbel {

namespace {

// The games see file names without regard to case, so one file is one entry whatever its spelling.
bool sameFile(const std::string& a, const std::string& b) {
    return equalsIgnoreAsciiCase(a, b);
}

// The genome of the install (its DS genome) joins the cell: as its genome when it has none, as an
// additional genome when it has another. True when the cell took it as its genome.
bool mergeGenome(BreedInfo& cell, const BreedInfo& info) {
    if (info.dsGenome.empty()) {
        return false;
    }
    if (cell.dsGenome.empty()) {
        cell.dsGenome = info.dsGenome;
        // The notes file travels with its genome, so the pair always comes from the same info.
        cell.dsGno = info.dsGno;
        return true;
    }
    if (sameFile(cell.dsGenome, info.dsGenome)) {
        return false;
    }
    // Only DS entries count as a match; an extra genome of the same name with isDs false is a
    // different entry.
    const bool listed =
        std::any_of(cell.extraGenomes.begin(), cell.extraGenomes.end(),
                    [&](const ExtraGenome& g) { return g.isDs && sameFile(g.fileName, info.dsGenome); });
    if (!listed) {
        cell.extraGenomes.push_back({info.dsGenome, info.dsGno, true});
    }
    return false;
}

void mergeAgents(BreedInfo& cell, const BreedInfo& info) {
    for (const BreedAgent& agent : info.agents) {
        // Searches the growing list, so a file named twice within info is also added once.
        const bool listed = std::any_of(cell.agents.begin(), cell.agents.end(), [&](const BreedAgent& a) {
            return sameFile(a.fileName, agent.fileName);
        });
        if (!listed) {
            cell.agents.push_back(agent);
        }
    }
}

void mergeExports(BreedInfo& cell, const BreedInfo& info) {
    for (const std::string& name : info.exports) {
        if (std::none_of(cell.exports.begin(), cell.exports.end(),
                         [&](const std::string& e) { return sameFile(e, name); })) {
            cell.exports.push_back(name);
        }
    }
}

} // namespace

void refreshInstalledSlot(SlotGrid& grid, Genus genus, std::uint8_t slot, BreedInfo info) {
    // Returns before the grid is touched, so the reserved slot never gets a cell from here.
    if (slot == kReservedSlot) {
        return;
    }
    SlotGrid::Cell& cell = grid.cell(genus, slot);
    const bool official = OfficialBreeds::isOfficial(genus, slot);
    // Either sign of an official breed is enough, but the cell must be occupied; an empty official
    // slot falls through to the put at the end.
    if (cell && (official || cell->kind == BreedKind::Official)) {
        // inDs is set only when the cell took the genome as its own; one added as an extra leaves
        // the flag as it was.
        if (mergeGenome(*cell, info)) {
            cell->inDs = true;
        }
        mergeAgents(*cell, info);
        mergeExports(*cell, info);
        return;
    }
    if (cell && cell->kind == BreedKind::ThirdParty) {
        BreedInfo merged = *cell;
        merged.files.merge(info.files);
        // The answer is not needed here, since inDs is combined from both sides below.
        mergeGenome(merged, info);
        for (const ExtraGenome& extra : info.extraGenomes) {
            const bool listed = std::any_of(
                merged.extraGenomes.begin(), merged.extraGenomes.end(), [&](const ExtraGenome& g) {
                    return g.isDs == extra.isDs && sameFile(g.fileName, extra.fileName);
                });
            if (!listed) {
                merged.extraGenomes.push_back(extra);
            }
        }
        mergeAgents(merged, info);
        mergeExports(merged, info);
        // Genes are appended without comparison, unlike the lists around them, so merging the same
        // info twice holds its genes twice.
        merged.genes.insert(merged.genes.end(), info.genes.begin(), info.genes.end());
        for (const SlotLink& link : info.links) {
            if (std::none_of(merged.links.begin(), merged.links.end(), [&](const SlotLink& l) {
                    return l.genus == link.genus && l.slot == link.slot;
                })) {
                merged.links.push_back(link);
            }
        }
        // The newer name wins, but an install without a name does not blank the present one.
        if (!info.name.empty()) {
            merged.name = info.name;
        }
        // The flags can only be turned on: a cell in C3 that gets a DS install is then in both.
        merged.inDs = merged.inDs || info.inDs;
        merged.inC3 = merged.inC3 || info.inC3;
        cell = std::move(merged);
        return;
    }
    grid.put(genus, slot, info);
}

} // namespace quorbel
