/*
 * Plans in three passes: it collects the third-party breeds and the slots linked to them, gives
 * each collected slot its own free slot in the target genus, then splits these assignments into
 * one move per breed. The passes share the set of slots to move and a cache of linked slots, so
 * the first and the last see the same list for a breed. An early return leaves ok false, with a
 * message and no moves.
 */
#include "plan/BatchPlan.h"

#include "plan/LinkedSlots.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"

#include <map>
#include <optional>

namespace quorbel {

BatchReslotPlan planBatchReslot(const SlotGrid& grid, Genus sourceGenus,
                                const std::vector<std::uint8_t>& slots, Genus targetGenus,
                                const GameDirectories* ds, const GameDirectories* c3,
                                const std::filesystem::path& backupFolder) {
    BatchReslotPlan plan;
    std::optional<InstallRecordIndex> index;
    // Without a ds configuration or a backup folder no index is built, and the linked-slot lookup
    // gets a null pointer instead.
    if (ds && !backupFolder.empty()) {
        index = buildRecordIndex(BackupPolicy{backupFolder, false}, *ds, c3);
    }
    std::map<std::uint8_t, std::vector<SlotKey>> linkedOf;
    // Looks up a breed's linked slots once and keeps them. The cell is dereferenced unchecked, so
    // call this only for slots that passed the selection test below. The returned reference stays
    // valid because std::map does not move its elements on later inserts.
    const auto linked = [&](std::uint8_t slot) -> const std::vector<SlotKey>& {
        auto known = linkedOf.find(slot);
        if (known == linkedOf.end()) {
            known = linkedOf
                        .emplace(slot, linkedSlotsOfBreed(*grid.cell(sourceGenus, slot), grid, ds, c3,
                                                          backupFolder, index ? &*index : nullptr))
                        .first;
        }
        return known->second;
    };

    // Only third-party breeds move; a selected slot that an earlier breed takes along is no
    // breed of its own.
    std::vector<std::uint8_t> breeds;
    SlotSet toMove;
    for (std::uint8_t slot : slots) {
        const SlotGrid::Cell& cell = grid.cell(sourceGenus, slot);
        if (slot == kReservedSlot || !cell || cell->kind != BreedKind::ThirdParty ||
            toMove.contains({sourceGenus, slot})) {
            continue;
        }
        breeds.push_back(slot);
        const std::vector<SlotKey>& keys = linked(slot);
        toMove.insert(keys.begin(), keys.end());
    }
    if (toMove.empty()) {
        plan.message = "No slots to reslot.";
        return plan;
    }

    std::vector<std::uint8_t> unreferenced;
    std::vector<std::uint8_t> referenced;
    for (int value = 0; value < kSlotCount; ++value) {
        const auto slot = static_cast<std::uint8_t>(value);
        const SlotGrid::Cell& cell = grid.cell(targetGenus, slot);
        if (cell && cell->kind != BreedKind::Available) {
            continue;
        }
        (grid.referenced.contains({targetGenus, slot}) ? referenced : unreferenced).push_back(slot);
    }
    const std::size_t freeCount = unreferenced.size() + referenced.size();
    // Needs one free slot per linked slot, not per breed; this also keeps free[next++] below in
    // range.
    if (toMove.size() > freeCount) {
        plan.message = "Not enough available slots: " + std::to_string(toMove.size()) + " needed, " +
                       std::to_string(freeCount) + " free.";
        return plan;
    }
    // With 2, 5 and 7 free and 2 referenced, the order becomes 5, 7, 2.
    std::vector<std::uint8_t> free = std::move(unreferenced);
    free.insert(free.end(), referenced.begin(), referenced.end());

    std::map<SlotKey, std::uint8_t> assigned;
    std::size_t next = 0;
    // Targets are handed out in the set's order, not in selection order.
    for (const SlotKey& key : toMove) {
        const std::uint8_t target = free[next++];
        assigned[key] = target;
        if (grid.referenced.contains({targetGenus, target})) {
            plan.referencedTargets.insert({targetGenus, target});
        }
    }

    // A slot two breeds both list moves with the first of them: a second move of it would find
    // its target already taken and stop the batch half-way.
    SlotSet planned;
    for (std::uint8_t slot : breeds) {
        BatchMove move{slot, {}};
        for (const SlotKey& key : linked(slot)) {
            if (planned.insert(key).second) {
                move.mappings.push_back({key.genus, key.slot, targetGenus, assigned.at(key), std::nullopt});
            }
        }
        if (!move.mappings.empty()) {
            plan.moves.push_back(std::move(move));
        }
    }
    if (plan.moves.empty()) {
        plan.message = "No breeds to reslot.";
        return plan;
    }
    plan.ok = true;
    return plan;
}

} // namespace quorbel
