/*
 * Carries out the record changes in a fixed order. The entries are split into those whose slots
 * stay and those that go. restoreOverwrittenFiles puts originals back for the second group, which
 * is then searched for overwritten files that have no copy. Entries not put back go to
 * reassignOverwrittenFiles, the record is removed, and the staying entries are written under
 * another slot. `restore.restoredKeys` links the first step to the hand-over.
 */
#include "delete/DeleteRecords.h"

#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "game/model/InstallServices.h"
#include "records/BackupFolders.h"
#include "records/RecordHandOver.h"
#include "records/RecordQueries.h"

#include <algorithm>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// An entry whose name does not parse as a slot file name is never kept, so it goes with the
// removed part even when linked slots stay.
bool keptSlotFile(const InstallRecordEntry& entry, const std::vector<SlotKey>& kept) {
    const std::optional<SlotFileName> parsed = parseSlotFileName(entry.name);
    return parsed &&
           std::find(kept.begin(), kept.end(), SlotKey{parsed->genus(), parsed->slot}) != kept.end();
}

void warnWithLabels(std::vector<std::string>& warnings, const std::vector<std::string>& labels,
                    const char* one, const char* many) {
    if (!labels.empty()) {
        warnings.push_back(std::string(labels.size() == 1 ? one : many) + "\n" + joinBreedNames(labels));
    }
}

} // namespace

bool updateRecordsForDelete(DeleteState& state, OverwrittenRestore& restore) {
    ReslotResult& result = state.result;
    // Both halves start as full copies so that they carry the record's other fields, such as
    // `installed`; only the file lists are refilled.
    InstallRecord removed = state.record;
    InstallRecord kept = state.record;
    removed.files.clear();
    kept.files.clear();
    for (const InstallRecordEntry& entry : state.record.files) {
        (keptSlotFile(entry, state.keptLinkedSlots) ? kept : removed).files.push_back(entry);
    }

    std::set<AgentKey> agentsInUse;
    for (const auto& [key, owner] : state.otherAgentOwners) {
        agentsInUse.insert(key);
    }
    // The breed's own record must be left out. Its entries give the very digests the breed
    // installed, so they would look like another install's claim and hold back the originals.
    const ClaimIndex otherDigests = state.records.claimsExcept({state.recordSlot});
    restoreOverwrittenFiles(removed.files, state.ds, state.c3, state.policy.folder, *state.store,
                            state.journal, otherDigests, agentsInUse, state.staged, result, restore);
    // This tests the whole result, so a failure noted before the call stops the work here too.
    if (!result.failures.empty()) {
        return false;
    }

    std::vector<std::string> stillContains;
    std::vector<std::string> deleted;
    for (const InstallRecordEntry& entry : removed.files) {
        // Of interest are entries that replaced a file of known, different content and have no
        // copy. With equal digests the overwritten file had the same content, so nothing was lost.
        if (!entry.replaced || !entry.backupPath.empty() || entry.previousSha1.empty() ||
            entry.previousSha1 == entry.sha1) {
            continue;
        }
        const fs::path target = recordEntryTarget(entry, state.ds, state.c3);
        if (target.empty()) {
            continue;
        }
        const fs::path file = existingPathIgnoringCase(target);
        const std::string label = entry.name + " in " + entry.category;
        std::error_code ec;
        static_cast<void>(fs::status(file, ec));
        if (ec) {
            deleted.push_back(label);
        } else if (fileSha1(file) == entry.sha1) {
            stillContains.push_back(label);
        }
    }
    warnWithLabels(
        result.warnings, stillContains,
        "This file still contains the removed breed's version. There's no backup of the original.",
        "These files still contain the removed breed's versions. There are no backups of the originals.");
    warnWithLabels(result.warnings, deleted, "This file was deleted. There's no backup of the original.",
                   "These files were deleted. There are no backups of the originals.");

    std::vector<InstallRecordEntry> remaining;
    for (const InstallRecordEntry& entry : removed.files) {
        // Entries skipped by the restore, for instance because another breed needs the agent, stay
        // in the list. With three entries and one put back, two are handed over.
        if (!restore.restoredKeys.contains(installRecordKey(entry.category, entry.name))) {
            remaining.push_back(entry);
        }
    }
    std::vector<std::string> unsaved;
    reassignOverwrittenFiles(state.policy, state.recordSlot.genus, state.recordSlot.slot, remaining,
                             removed.installed, &unsaved);
    for (const std::string& label : unsaved) {
        result.warnings.push_back(
            "Could not update the install record for " + label +
            ". A later uninstall may restore the wrong version of an overwritten file.");
    }

    if (const platform::FsResult removedRecord =
            removeInstallRecord(state.policy, state.recordSlot.genus, state.recordSlot.slot);
        !removedRecord) {
        const std::string& reason = removedRecord.why();
        result.warnings.push_back("The install record could not be removed (" + reason +
                                  "). Remove it before installing another breed in this slot.");
    }

    if (!kept.files.empty()) {
        // All kept entries go under a single slot, the first one without a record. If the first of
        // two kept slots has its own record, the second gets the entries of both.
        for (const SlotKey& candidate : state.keptLinkedSlots) {
            if (candidate == state.recordSlot) {
                continue;
            }
            if (state.records.records().contains(candidate)) {
                continue; // that slot has a record of its own
            }
            if (const platform::FsResult written =
                    writeInstallRecord(kept, state.policy, candidate.genus, candidate.slot);
                !written) {
                const std::string left = platform::leftBehindNote(written);
                result.warnings.push_back(
                    "The remaining files could not be recorded under " + slotLabel(candidate) +
                    ". They may appear as separate breeds, and overwritten files cannot be "
                    "restored." +
                    (left.empty() ? "" : " " + left));
            }
            // Only one write is tried, whether or not it worked.
            break;
        }
    }
    return true;
}

} // namespace quorbel
