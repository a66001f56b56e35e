/*
 * Passes what a deleted record knew of each replaced file on to one other record that replaced the
 * same file. The deleted entries are indexed by file key, the other records are read and matched
 * against that index, and ranksBefore picks one candidate per file. handOver then rewrites the
 * chosen entry in memory, and the changed records are written at the end, once each.
 */
#include "records/RecordHandOver.h"

#include "game/formats/SlotKey.h"
#include "game/model/InstallServices.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"

#include <map>

namespace quorbel {

namespace {

// The ranking of two candidates for one file; the first differing criterion decides.
bool ranksBefore(const HandOverCandidate& a, const HandOverCandidate& b) {
    // Age outranks proof: a candidate that is not older wins over an older one even when only the
    // older one has takesOriginal set.
    if (a.notOlder != b.notOlder) {
        return a.notOlder;
    }
    if (a.takesOriginal != b.takesOriginal) {
        return a.takesOriginal;
    }
    if (a.sameContent != b.sameContent) {
        return a.sameContent;
    }
    // A known time goes before an unknown one; two known times are compared as plain text, the
    // smaller first.
    if (a.installed.empty() != b.installed.empty()) {
        return !a.installed.empty();
    }
    if (a.installed != b.installed) {
        return a.installed < b.installed;
    }
    return SlotKey{a.genus, a.slot} < SlotKey{b.genus, b.slot};
}

void handOver(const InstallRecordEntry& from, InstallRecordEntry& to) {
    if (!from.replaced) {
        // The deleted install created the file: removing `to`'s breed later deletes it.
        to.replaced = false;
        to.backupPath.clear();
        to.previousSha1.clear();
        to.backupName.clear();
        return;
    }
    to.replaced = true;
    if (from.backupPath.empty()) {
        // The original is lost; what `to` knew points at the deleted breed's version, which a
        // later delete must not put back.
        to.backupPath.clear();
        to.previousSha1.clear();
        to.backupName.clear();
        return;
    }
    // Example: the deleted install put D over original O, and `to` put R over D, so its
    // previousSha1 was D. It now gets O's digest and backup path, and a later restore brings back
    // O.
    to.backupPath = from.backupPath;
    to.previousSha1 = from.previousSha1;
    // An empty backupName stands for the entry's own name, so it is filled from the deleted entry
    // first and cleared again below if it matches `to`.
    to.backupName = from.backupName.empty() ? from.name : from.backupName;
    if (to.backupName == to.name) {
        to.backupName.clear();
    }
}

} // namespace

void reassignOverwrittenFiles(const BackupPolicy& policy, Genus genus, std::uint8_t slot,
                              const std::vector<InstallRecordEntry>& deleted,
                              const std::string& deletedInstalled, std::vector<std::string>* unsaved) {
    if (policy.folder.empty() || deleted.empty()) {
        return;
    }
    // The map points into `deleted`, which must stay unchanged until the hand-over below; of two
    // entries with the same key the later one counts.
    std::map<std::string, const InstallRecordEntry*> deletedByKey;
    for (const InstallRecordEntry& entry : deleted) {
        deletedByKey[installRecordKey(entry.category, entry.name)] = &entry;
    }

    const SlotKey deletedKey{genus, slot};
    std::map<SlotKey, InstallRecord> others;
    std::map<std::string, std::vector<HandOverCandidate>> candidates;
    for (const SlotKey& key : listInstallRecords(policy)) {
        if (key == deletedKey || others.contains(key)) {
            continue;
        }
        InstallRecord record = readInstallRecord(policy, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        // Unknown times count as not older.
        const bool older =
            !record.installed.empty() && !deletedInstalled.empty() && record.installed < deletedInstalled;
        // Only entries that replaced a file can have overwritten the deleted install's version.
        for (std::size_t i = 0; i < record.files.size(); ++i) {
            const InstallRecordEntry& r = record.files[i];
            if (!r.replaced) {
                continue;
            }
            const std::string fileKey = installRecordKey(r.category, r.name);
            const auto found = deletedByKey.find(fileKey);
            if (found == deletedByKey.end()) {
                continue;
            }
            const InstallRecordEntry& g = *found->second;
            const int relation = compareRecordEntries(r, g);
            if (relation == 0) {
                continue;
            }
            // The comparison runs the other way round here: did the deleted entry overwrite r?
            if (older && compareRecordEntries(g, r) != 0) {
                continue; // the deleted install came later and overwrote this record's version
            }
            // The entry is kept by index because the record moves into `others` after this loop.
            // The values must follow the member order of HandOverCandidate.
            candidates[fileKey].push_back(
                {key.genus, key.slot, i, relation == 2, r.sha1 == g.sha1, !older, record.installed});
        }
        others.emplace(key, std::move(record));
    }

    // A record may win several files; the set makes it be written once.
    std::set<SlotKey> changed;
    for (const auto& [fileKey, list] : candidates) {
        // A list is created by its first push_back, so front() exists.
        const HandOverCandidate* chosen = &list.front();
        for (const HandOverCandidate& c : list) {
            if (ranksBefore(c, *chosen)) {
                chosen = &c;
            }
        }
        const SlotKey owner{chosen->genus, chosen->slot};
        handOver(*deletedByKey.at(fileKey), others.at(owner).files.at(chosen->entryIndex));
        changed.insert(owner);
    }

    // A failed write does not stop the remaining records from being written.
    for (const SlotKey& key : changed) {
        if (!writeInstallRecord(others.at(key), policy, key.genus, key.slot) && unsaved) {
            unsaved->push_back(slotLabel(key));
        }
    }
}

} // namespace quorbel
