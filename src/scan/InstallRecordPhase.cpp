/*
 * Links third-party breeds of the slot grid that belong together, from two sources: the install
 * records in the backup folder and the dependencies of egg agents. Links are written on both
 * breeds, and addLink merges repeats, so a slot reached from several records or agents still has
 * one entry. Both passes change the cells of scan.result.grid in place. The record pass runs first
 * and may fill empty cells, which the dependency pass then sees; that pass needs the agent results
 * to be in the scan already.
 */
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"
#include "scan/ScanContext.h"

#include <algorithm>

namespace quorbel {

namespace {

enum class LinkReason { Record, Dependency };

// One link per slot; a second reason sets its flag on the link already there.
void addLink(BreedInfo& breed, Genus genus, std::uint8_t slot, LinkReason reason) {
    auto link = std::find_if(breed.links.begin(), breed.links.end(), [&](const SlotLink& known) {
        return known.genus == genus && known.slot == slot;
    });
    if (link == breed.links.end()) {
        breed.links.push_back({genus, slot, false, false});
        // push_back may have moved the links, and `link` was the old end, so it is fetched again
        // before its flag is set.
        link = std::prev(breed.links.end());
    }
    (reason == LinkReason::Record ? link->fromRecord : link->fromDependency) = true;
}

// False for an empty cell too, so a caller may dereference the cell once this holds.
bool isThirdParty(const SlotGrid::Cell& cell) {
    return cell && cell->kind == BreedKind::ThirdParty;
}

// The slots one install covered are linked to each other; a slot the record names on its own
// slot lines that holds no breed becomes a secondary slot of the breed.
void linkRecordSlots(ScanContext& scan) {
    SlotGrid& grid = scan.result.grid;
    for (const SlotKey& key : listInstallRecords(scan.backupDir)) {
        // This reference is used again after the puts below, so filling one cell must not move
        // another.
        SlotGrid::Cell& owner = grid.cell(key.genus, key.slot);
        if (!isThirdParty(owner)) {
            continue;
        }
        const InstallRecord record = readInstallRecord(scan.backupDir, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        std::vector<SlotKey> members;
        for (const SlotKey& covered : recordSlots(record)) {
            if (covered == key) {
                continue;
            }
            SlotGrid::Cell& cell = grid.cell(covered.genus, covered.slot);
            if (!cell) {
                // An empty cell is filled only when the record's own slot lines name it; a covered
                // slot known in another way is passed over.
                if (record.slots.count(covered)) {
                    grid.put(covered.genus, covered.slot,
                             newThirdPartyBreed(scan.names, covered.genus, covered.slot, false));
                    members.push_back(covered);
                }
            } else if (cell->kind == BreedKind::ThirdParty) {
                members.push_back(covered);
            }
        }
        if (members.empty()) {
            continue;
        }
        const std::string ownerName = owner->displayName();
        // With a record of slot 10 covering 11 and 12, slot 10 links to 11 and 12, slot 11 to 10
        // and 12, and slot 12 to 10 and 11.
        for (const SlotKey& member : members) {
            addLink(*owner, member.genus, member.slot, LinkReason::Record);
            SlotGrid::Cell& cell = grid.cell(member.genus, member.slot);
            if (!cell) {
                continue;
            }
            addLink(*cell, key.genus, key.slot, LinkReason::Record);
            for (const SlotKey& other : members) {
                if (other != member) {
                    addLink(*cell, other.genus, other.slot, LinkReason::Record);
                }
            }
            // The test that reads a file comes last, so it runs just for nameless members; one
            // whose own record loads keeps its empty name.
            if (cell->name.empty() && !ownerName.empty() &&
                !readInstallRecord(scan.backupDir, member.genus, member.slot).loaded) {
                cell->name = ownerName;
            }
        }
    }
}

bool isBareThirdParty(const SlotGrid::Cell& cell) {
    return isThirdParty(cell) && cell->dsGenome.empty() && cell->c3Genome.empty() &&
           cell->extraGenomes.empty() &&
           std::none_of(cell->agents.begin(), cell->agents.end(),
                        [](const BreedAgent& agent) { return agent.primary; });
}

// An egg agent with one primary slot ties that slot to the bare slots its dependencies name.
void linkDependencySlots(ScanContext& scan) {
    std::vector<std::pair<SlotKey, std::set<SlotKey>>> ties;
    for (const AgentParseTask& task : scan.agentResults) {
        if (!task.ok || task.dependencySlots.empty()) {
            continue;
        }
        std::set<SlotKey> primaries;
        for (const AgentEggSlot& egg : task.eggSlots) {
            if (egg.primary) {
                primaries.insert({egg.genus, egg.slot});
            }
        }
        // The set folds repeated eggs: two primary eggs for slot 20 still give one tie, but one
        // for 20 and one for 21 give none, as the dependencies could belong to either.
        if (primaries.size() == 1) {
            ties.emplace_back(*primaries.begin(), task.dependencySlots);
        }
    }
    SlotGrid& grid = scan.result.grid;
    for (const auto& [own, dependencies] : ties) {
        SlotGrid::Cell& owner = grid.cell(own.genus, own.slot);
        if (!isThirdParty(owner)) {
            continue;
        }
        for (const SlotKey& dependency : dependencies) {
            if (dependency == own) {
                continue;
            }
            SlotGrid::Cell& cell = grid.cell(dependency.genus, dependency.slot);
            // An empty cell fails this test, so a dependency on a slot without a breed creates
            // nothing.
            if (isBareThirdParty(cell)) {
                addLink(*owner, dependency.genus, dependency.slot, LinkReason::Dependency);
                addLink(*cell, own.genus, own.slot, LinkReason::Dependency);
            }
        }
    }
}

} // namespace

void runInstallRecordPhase(ScanContext& scan) {
    scan.report("Reading install records...", 93);
    if (!scan.backupDir.empty()) {
        linkRecordSlots(scan);
    }
    linkDependencySlots(scan);
}

} // namespace quorbel
