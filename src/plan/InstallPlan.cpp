/*
 * Plans where each body slot of a package goes in the game. Slots are collected from the
 * appearance genes, extended by slots known only from files, and ordered so that the most used
 * come first. planInstall then walks those that have files and takes for each an explicit target,
 * the place an earlier install of the same package used, or a free slot, recording every choice so
 * that no two sources share a target. The result is a plan with mappings, or a message when there
 * is no slot to install or no room.
 */
#include "plan/InstallPlan.h"

#include "game/model/OfficialBreeds.h"
#include "plan/PackageIndex.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"

#include <algorithm>
#include <map>
#include <optional>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// A cell without a value and a cell marked Available both count as free, so callers needn't tell
// them apart.
bool isEmptyCell(const SlotGrid::Cell& cell) {
    return !cell || cell->kind == BreedKind::Available;
}

// The last of the record's " + "-joined sources names the package file (ignoring case).
bool latestSourceIs(const InstallRecord& record, std::string_view packageFileName) {
    constexpr std::string_view kJoin = " + ";
    std::string_view last = record.source;
    const std::size_t join = last.rfind(kJoin);
    // For "a.zip + b.zip" the view is cut to "b.zip". Without a joiner the whole source is the
    // latest one.
    if (join != std::string_view::npos) {
        last.remove_prefix(join + kJoin.size());
    }
    // recordSourceIncludes takes a record, so the last name is wrapped in a temporary one. Passing
    // the original would also match packages installed earlier into the same record.
    InstallRecord latest;
    latest.source = std::string(last);
    return recordSourceIncludes(latest, packageFileName);
}

// Whether a copy that this package installed is what occupies the slot now: the record that owns
// the slot was last installed from this package and one of its files of the slot is still there
// as installed. Without the game folders nothing can be proven.
class ReinstallCheck {
public:
    // The folder and file name are copied, but the game directories are kept as pointers and must
    // outlive this object.
    ReinstallCheck(const fs::path& backupFolder, const GameDirectories* ds, const GameDirectories* c3,
                   std::string packageFileName)
        : backupFolder_(backupFolder), ds_(ds), c3_(c3), packageFileName_(std::move(packageFileName)) {}

    bool holdsThisPackage(SlotKey target) {
        if (!ds_) {
            return false;
        }
        // Built at the first question and kept for the later ones. A plan that never meets an
        // occupied hinted slot doesn't pay for it.
        if (!index_) {
            index_ = buildRecordIndex(BackupPolicy{backupFolder_, false}, *ds_, c3_);
        }
        // A record may cover slots besides the one it is filed under, so the owner is looked up
        // first and the record is read under the owner's key, not the target's.
        const SlotKey owner = index_->ownerOf(target.genus, target.slot);
        const auto present = index_->presentSlots.find(owner);
        // A record alone proves nothing if its files are gone: the target must be among the
        // owner's slots that are still present.
        if (present == index_->presentSlots.end() || !present->second.contains(target)) {
            return false;
        }
        const InstallRecord record = readInstallRecord(backupFolder_, owner.genus, owner.slot);
        return record.loaded && latestSourceIs(record, packageFileName_);
    }

private:
    fs::path backupFolder_;
    const GameDirectories* ds_;
    const GameDirectories* c3_;
    std::string packageFileName_;
    std::optional<InstallRecordIndex> index_;
};

} // namespace

std::vector<PackageSlot> slotsInPackage(const std::vector<AppearanceGene>& genes) {
    std::map<SlotKey, PackageSlot> counted;
    for (const AppearanceGene& gene : genes) {
        PackageSlot& slot = counted[{gene.genus, gene.slot}];
        slot.genus = gene.genus;
        slot.slot = gene.slot;
        ++slot.geneCount;
        slot.regions.insert(gene.region);
    }
    std::vector<PackageSlot> slots;
    slots.reserve(counted.size());
    for (auto& [key, slot] : counted) {
        slots.push_back(std::move(slot));
    }
    // The stable sort keeps slots with equal counts in key order, so the result is the same on
    // every run. Counts of 2, 5 and 2 for slots A, B and C give B, A, C.
    std::stable_sort(slots.begin(), slots.end(),
                     [](const PackageSlot& a, const PackageSlot& b) { return a.geneCount > b.geneCount; });
    return slots;
}

// Appends slots that have sprites or attachments but no gene, with a gene count of 0. They go
// after the gene slots whatever their number of files, and among themselves those with more files
// come first.
std::vector<PackageSlot> addFileOnlySlots(std::vector<PackageSlot> slots, const BodyFileIndex& index) {
    SlotSet known;
    for (const PackageSlot& slot : slots) {
        known.insert({slot.genus, slot.slot});
    }
    std::vector<std::pair<std::uint64_t, PackageSlot>> added;
    for (const auto& [key, entry] : index) {
        const SlotKey slotKey = key;
        if ((entry.spriteRegions.empty() && entry.attachmentRegions.empty()) || known.contains(slotKey)) {
            continue;
        }
        added.push_back({entry.fileCount, PackageSlot{slotKey.genus, slotKey.slot, 0, {}}});
    }
    std::stable_sort(added.begin(), added.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [count, slot] : added) {
        slots.push_back(std::move(slot));
    }
    return slots;
}

// Lists the slots in ascending order, which pickTargetSlot relies on for its "first" choices.
// Third-party slots are offered as not empty, so they can be chosen on purpose; other occupied
// slots and the excluded ones are left out.
std::vector<SlotChoice> freeSlotsOf(const SlotGrid& grid, Genus genus, const SlotSet& excluded) {
    std::vector<SlotChoice> choices;
    for (int value = 0; value < kSlotCount; ++value) {
        const auto slot = static_cast<std::uint8_t>(value);
        if (excluded.contains({genus, slot})) {
            continue;
        }
        const SlotGrid::Cell& cell = grid.cell(genus, slot);
        if (!isEmptyCell(cell)) {
            if (cell->kind == BreedKind::ThirdParty) {
                choices.push_back({slot, false, false});
            }
            continue;
        }
        choices.push_back({slot, true, grid.referenced.contains({genus, slot})});
    }
    return choices;
}

int pickTargetSlot(const std::vector<SlotChoice>& choices, Genus genus, SlotKey source, int current,
                   int preferred) {
    bool hasCurrent = false;
    bool hasPreferred = false;
    bool sourceFree = false;
    int firstFree = -1;
    int firstReferenced = -1;
    for (const SlotChoice& choice : choices) {
        // Tested before the skip of occupied slots, so a current or preferred slot may be one that
        // a third-party breed holds. The automatic choices below take empty slots only.
        hasCurrent = hasCurrent || choice.slot == current;
        hasPreferred = hasPreferred || choice.slot == preferred;
        if (!choice.empty) {
            continue;
        }
        // Another breed draws from a referenced slot, so it is kept as a last resort. With slot 4
        // referenced and slot 7 free, 7 is picked even when the source slot is 4.
        if (choice.referenced) {
            if (firstReferenced < 0) {
                firstReferenced = choice.slot;
            }
            continue;
        }
        if (firstFree < 0) {
            firstFree = choice.slot;
        }
        sourceFree = sourceFree || choice.slot == source.slot;
    }
    if (current >= 0 && hasCurrent) {
        return current;
    }
    if (preferred >= 0 && hasPreferred) {
        return preferred;
    }
    if (genus == source.genus && sourceFree) {
        return source.slot;
    }
    // Gives -1 when neither kind was found, which callers must treat as no room.
    return firstFree >= 0 ? firstFree : firstReferenced;
}

InstallPlan planInstall(const std::vector<PackageSlot>& packageSlots, const BodyFileIndex& index,
                        const SlotGrid& grid, Genus targetGenus, int targetSlot, const fs::path& packagePath,
                        const fs::path& backupFolder, const GameDirectories* ds, const GameDirectories* c3) {
    InstallPlan plan;
    std::vector<PackageSlot> without;
    for (const PackageSlot& slot : packageSlots) {
        (slotHasFiles(slot, index) ? plan.slots : without).push_back(slot);
    }
    // Marks the border between the two groups: slots with files come before it, the others are
    // appended after it. The loops here and in the install checks depend on this order.
    plan.slotsWithFiles = plan.slots.size();
    for (PackageSlot& slot : without) {
        if (isEmptyCell(grid.cell(slot.genus, slot.slot))) {
            plan.emptyReferencedSlots.insert({slot.genus, slot.slot});
        }
        plan.slots.push_back(std::move(slot));
    }
    if (plan.slots.empty()) {
        plan.message = "No breed slots detected in this archive.";
        return plan;
    }

    // Where earlier installs of the same package file put each source slot.
    std::map<SlotKey, SlotKey> hints;
    const std::string packageFileName = packagePath.filename().string();
    if (!packagePath.empty() && !backupFolder.empty() && !packageFileName.empty()) {
        for (const SlotKey& key : listInstallRecords(backupFolder)) {
            const InstallRecord record = readInstallRecord(backupFolder, key.genus, key.slot);
            if (!record.loaded || !recordSourceIncludes(record, packageFileName)) {
                continue;
            }
            for (const GenusSlotMapping& mapping : record.mappings) {
                // Assignment lets a later record replace the hint of an earlier one for the same
                // source slot.
                hints[{mapping.fromGenus, mapping.fromSlot}] = {mapping.toGenus, mapping.toSlot};
            }
        }
    }
    ReinstallCheck reinstall(backupFolder, ds, c3, packageFileName);

    SlotSet used;
    for (std::size_t i = 0; i < plan.slotsWithFiles; ++i) {
        const PackageSlot& source = plan.slots[i];
        Genus genus = source.genus;
        int preferred = -1;
        bool hintTaken = false;
        // The explicit target applies to the first slot with files alone and takes precedence over
        // its hint. If it isn't among the choices, pickTargetSlot falls back to a free slot of the
        // target genus.
        if (i == 0 && targetSlot >= 0) {
            genus = targetGenus;
            preferred = targetSlot;
        } else if (const auto hint = hints.find({source.genus, source.slot}); hint != hints.end()) {
            const SlotKey h = hint->second;
            // An occupied hinted slot is only this package's earlier copy when its record says
            // so and the copy is still there; any other breed there must not be overwritten.
            const bool usable = !used.contains(h) && !OfficialBreeds::isOfficial(h.genus, h.slot) &&
                                h.slot != kReservedSlot &&
                                (isEmptyCell(grid.cell(h.genus, h.slot)) || reinstall.holdsThisPackage(h));
            // A hint that isn't usable leaves the source's own genus and no preference. When two
            // sources were once sent to the same slot, the second finds it in used and gets
            // another.
            if (usable) {
                genus = h.genus;
                preferred = h.slot;
                hintTaken = true;
            }
        }
        const int target =
            pickTargetSlot(freeSlotsOf(grid, genus, used), genus, {source.genus, source.slot}, -1, preferred);
        // The partial mappings are dropped so that a failed plan can't be installed in part. The
        // slots stay filled in for the caller to show.
        if (target < 0) {
            plan.mappings.clear();
            plan.message = "Not enough available slots for all mappings.";
            return plan;
        }
        const auto slot = static_cast<std::uint8_t>(target);
        // An occupied hinted slot got this far only because holdsThisPackage confirmed it, so it
        // counts as a reinstall. An explicit target on an occupied slot isn't marked, since
        // nothing was checked for it.
        if (hintTaken && target == preferred && !isEmptyCell(grid.cell(genus, slot))) {
            plan.reinstallTargets.insert({genus, slot});
        }
        used.insert({genus, slot});
        plan.mappings.push_back({source.genus, source.slot, genus, slot, std::nullopt});
    }
    // Reached when no slot has files. The first slot is then mapped onto itself, so a successful
    // plan has at least one mapping.
    if (plan.mappings.empty()) {
        const PackageSlot& first = plan.slots.front();
        plan.mappings.push_back({first.genus, first.slot, first.genus, first.slot, std::nullopt});
    }
    limitMappingsToSpriteRegions(plan.mappings, index);
    plan.ok = true;
    return plan;
}

} // namespace quorbel
