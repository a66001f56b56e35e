/*
 * Moves install records to their new slots and brings their entries in line with files already
 * renamed and rewritten. moveInstallRecords reads the records of all source slots first; with none
 * it writes a fresh record of the genomes, otherwise it updates every record in memory and then
 * writes them in an order that loses none. A chain is written from its far end, while a cycle is
 * broken at one record, with the originals in memory to put it back. Updating entries also
 * restores replaced files to names that became free, so the renames must be done before. Problems
 * end up as warnings.
 */
#include "reslot/RecordMoves.h"

#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "plan/SlotRewrite.h"
#include "platform/DurableBatch.h"
#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"
#include "reslot/ReslotFiles.h"

#include <map>
#include <optional>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The note of a record's working file that a failed write left, after a space; empty when none.
std::string leftBehindClause(const platform::FsResult& written) {
    const std::string note = platform::leftBehindNote(written);
    return note.empty() ? note : " " + note;
}

// updateEntries renames entries of these categories only. A genome entry keeps its file name and
// at most gets a new digest.
bool isArtCategory(const std::string& category) {
    return category == "Images" || category == "C3_Images" || category == "Body Data" ||
           category == "C3_Body Data" || category == "Overlay Data" || category == "C3_Overlay Data";
}

// Copies `from` to `to` only while `to` is free; never replaces a file. The copy is durable, under
// its name and with its folder synced, before this returns; a failure leaves nothing of it.
platform::FsResult copyNoReplace(const fs::path& from, const fs::path& to) {
    platform::DurableBatch batch;
    platform::DurableBatch::Staged staged = 0;
    if (platform::FsResult copied = batch.stageCopy(from, to, staged); !copied) {
        return copied;
    }
    // The caller looked for a free name earlier; noReplace keeps the rule even if a file has
    // appeared there since.
    platform::FsResult placed = batch.place(staged, platform::DurableBatch::Placing::noReplace);
    if (placed) {
        // A copy whose name may not reach the disk is no restore: it goes again.
        placed = batch.syncFolders();
        // When the file cannot be removed either, its path goes into the result, so that the
        // warning can name what was left.
        if (!placed && !platform::removeFile(to)) {
            placed.leftBehind = to;
        }
    }
    // Takes away the staged copy when placing failed. After a successful placing nothing is
    // waiting here.
    for (const platform::FsResult& stays : batch.discardUnplaced()) {
        placed.leftBehind = stays.path;
    }
    return placed;
}

// One record on its way from mapping source to mapping target. `record` is edited and written at
// the target; `original` stays as read, because a broken cycle may have overwritten the file it
// came from. The state goes from Pending to Moved or Failed, and from Moved to Failed when a cycle
// is put back. A Failed record is not tried again.
struct Gathered {
    GenusSlotMapping mapping;
    InstallRecord original;
    InstallRecord record;
    enum class State { Pending, Moved, Failed } state = State::Pending;
};

// Edits the record in memory, but also copies files in the game folders where a replaced file can
// return to its old name.
void updateEntries(InstallRecord& record, const BackupPolicy& policy,
                   const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                   const GameDirectories* c3, const ChangedFiles& changedFiles,
                   std::vector<std::string>& warnings) {
    for (InstallRecordEntry& entry : record.files) {
        // Empty when the category has no folder here. Art entries still get their new names then,
        // but nothing is restored or hashed.
        const fs::path folder = folderForRecordKey(entry.category, ds, c3);
        if (isArtCategory(entry.category)) {
            const std::string newName = renameSlotFile(entry.name, mappings).name;
            if (newName != entry.name) {
                // The breed's file had taken the place of another one at install. Now that it has
                // moved to a new name, the old name may be free for that other file again.
                if (entry.replaced) {
                    // Must happen before entry.name changes below, or the name to restore to is
                    // lost. A name noted by an earlier move stays: after a to b and then b to c,
                    // the replaced file still belongs at a.
                    if (entry.backupName.empty()) {
                        entry.backupName = entry.name;
                    }
                    const bool safe = isSafeRecordFileName(entry.backupName);
                    const fs::path target = folder.empty() || !safe ? fs::path() : folder / entry.backupName;
                    // In a swap the old name may already hold another of the breed's files. The
                    // entry then stays marked as replaced, and its backup is left for the
                    // uninstall.
                    const bool targetFree =
                        !target.empty() && !reslot::nameTakenIgnoringCase(folder, entry.backupName);
                    const fs::path backup = backupCopyInside(policy.folder, entry.backupPath);
                    if (!entry.backupPath.empty()) {
                        if (targetFree && !backup.empty() && platform::entryMayExist(backup)) {
                            if (const platform::FsResult r = copyNoReplace(backup, target); r) {
                                // The replaced file is back, so all traces of it leave the entry;
                                // otherwise an uninstall would restore it a second time. On
                                // failure they stay, since they are what the uninstall needs.
                                entry.replaced = false;
                                entry.backupPath.clear();
                                entry.previousSha1.clear();
                                entry.backupName.clear();
                            } else {
                                warnings.push_back("Could not restore " + entry.backupName + " in " +
                                                   entry.category + " (" + whyAndLeftover(r) +
                                                   "). It will be restored when the breed is uninstalled.");
                            }
                        }
                    } else if (!entry.previousSha1.empty() && entry.previousSha1 == entry.sha1 &&
                               targetFree && !newName.empty() && platform::entryMayExist(folder / newName)) {
                        // No backup path is recorded here, and the digests say that the replaced
                        // file equalled the installed one. The breed's own file, already under its
                        // new name, therefore serves as the source. This comparison relies on
                        // entry.sha1 not having been updated yet, which happens further down.
                        if (const platform::FsResult r = copyNoReplace(folder / newName, target); r) {
                            entry.replaced = false;
                            entry.previousSha1.clear();
                            entry.backupName.clear();
                        } else {
                            warnings.push_back("Could not restore " + entry.backupName + " in " +
                                               entry.category + " (" + whyAndLeftover(r) + "). Copy " +
                                               newName + " to " + entry.backupName + " to restore it.");
                        }
                    }
                }
                entry.name = newName;
            }
        }
        if (!folder.empty()) {
            // The rewritten files were found ignoring case; so is the entry's file.
            const fs::path path = existingPathIgnoringCase(folder / entry.name).lexically_normal();
            if (const auto changed = changedFiles.find(path); changed != changedFiles.end()) {
                // An empty digest in changedFiles means the file changed but its digest was not
                // supplied, so the file is read. If that gives nothing, the entry keeps its old
                // digest.
                if (std::string digest = changed->second.empty() ? fileSha1(path) : changed->second;
                    !digest.empty()) {
                    entry.sha1 = std::move(digest);
                }
            }
        }
    }
}

} // namespace

namespace {

// The records of the mappings' source slots, as read.
std::vector<Gathered> gatherRecords(const BackupPolicy& policy, const std::vector<GenusSlotMapping>& mappings,
                                    std::vector<std::string>& warnings) {
    std::vector<Gathered> gathered;
    for (const GenusSlotMapping& m : mappings) {
        InstallRecord record = readInstallRecord(policy, m.fromGenus, m.fromSlot);
        if (!record.loaded) {
            continue;
        }
        // An incomplete record is still moved; the warning only prepares the user for gaps.
        if (record.incomplete) {
            warnings.push_back(
                "The install record for " + slotLabel({m.fromGenus, m.fromSlot}) +
                " is incomplete. Some files may keep their old names or fail to restore when the "
                "breed is removed.");
        }
        gathered.push_back({m, record, record});
    }

    return gathered;
}

// A breed without a record gets a fresh one at its first target, listing its genomes.
void writeFreshRecord(const BackupPolicy& policy, const std::vector<GenusSlotMapping>& mappings,
                      const std::vector<std::pair<std::string, std::string>>& genomeFiles,
                      const GameDirectories& ds, const GameDirectories* c3, const ChangedFiles& changedFiles,
                      std::vector<std::string>& warnings) {
    if (mappings.empty() || genomeFiles.empty()) {
        return;
    }
    // However many slots move, one record is written, at the first target, which also becomes the
    // primary slot. With 1 to 4 and 2 to 5 it stands at 4.
    const GenusSlotMapping& first = mappings.front();
    InstallRecord fresh;
    fresh.loaded = true;
    fresh.installed = currentTimestamp();
    fresh.hasPrimary = true;
    fresh.primaryGenus = first.toGenus;
    fresh.primarySlot = first.toSlot;
    for (const auto& [key, name] : genomeFiles) {
        const fs::path folder = folderForRecordKey(key, ds, c3);
        if (folder.empty()) {
            continue;
        }
        const fs::path path = existingPathIgnoringCase(folder / name).lexically_normal();
        const auto changed = changedFiles.find(path);
        // Uses the digest from the rewrite when there is one, else hashes the file. A genome that
        // gives no digest is left out of the record.
        std::string digest =
            changed != changedFiles.end() && !changed->second.empty() ? changed->second : fileSha1(path);
        if (!digest.empty()) {
            InstallRecordEntry entry;
            entry.category = key;
            entry.name = name;
            entry.sha1 = std::move(digest);
            fresh.files.push_back(std::move(entry));
        }
    }
    // A record without files would say nothing about the breed, so none is written.
    if (fresh.files.empty()) {
        return;
    }
    if (const platform::FsResult written = writeInstallRecord(fresh, policy, first.toGenus, first.toSlot);
        !written) {
        warnings.push_back("The install record for " + slotLabel({first.toGenus, first.toSlot}) +
                           " could not be saved. A later scan may show the breed under its old slot." +
                           leftBehindClause(written));
    }
}

// Moves the gathered records to their targets, none written over a record that has yet to move.
void writeMovedRecords(std::vector<Gathered>& gathered, const BackupPolicy& policy,
                       const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                       const GameDirectories* c3, const ChangedFiles& changedFiles,
                       std::vector<std::string>& warnings) {
    // Slots that receive a gathered record. Their files must not be removed as old ones after a
    // move.
    SlotSet targets;
    std::map<SlotKey, std::size_t> bySource;
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        const GenusSlotMapping& m = gathered[i].mapping;
        targets.insert({m.toGenus, m.toSlot});
        bySource.emplace(SlotKey{m.fromGenus, m.fromSlot}, i);
    }
    for (Gathered& g : gathered) {
        g.record.applySlotMoves(mappings);
        // Uses the first mapping for each such record, so that records of several slots all name
        // the same primary slot.
        if (!g.record.hasPrimary && !mappings.empty()) {
            g.record.hasPrimary = true;
            g.record.primaryGenus = mappings.front().toGenus;
            g.record.primarySlot = mappings.front().toSlot;
        }
        // Every record is brought up to date before the first is written, so the writing below
        // only has to care about order.
        updateEntries(g.record, policy, mappings, ds, c3, changedFiles, warnings);
    }

    // The gathered record whose file a move would overwrite, when that one has yet to move itself.
    auto blockerOf = [&](std::size_t i) -> std::optional<std::size_t> {
        const GenusSlotMapping& m = gathered[i].mapping;
        const auto found = bySource.find({m.toGenus, m.toSlot});
        // A record that stays at its slot does not block itself; it is simply written again in
        // place. With 1 to 2 and 2 to 3, the record at 2 blocks the one at 1, and nothing blocks
        // the one at 2.
        if (found == bySource.end() || found->second == i) {
            return std::nullopt;
        }
        // The state is left to the caller to test. cycleOf depends on this: it must still find the
        // whole cycle after some of its records have moved.
        return found->second;
    };
    // The result is left out for a record that was never written itself, and the warning then has
    // no note of a leftover file.
    auto notMoved = [&](const Gathered& g, const platform::FsResult& written = {}) {
        const GenusSlotMapping& m = g.mapping;
        warnings.push_back("The install record for " + slotLabel({m.fromGenus, m.fromSlot}) +
                           " could not be moved to " + slotLabel({m.toGenus, m.toSlot}) +
                           ". Uninstall may not find every file at the new slot." +
                           leftBehindClause(written));
    };
    // The records of a cycle (a swap, a rotation): following the blockers from i comes back to i.
    auto cycleOf = [&](std::size_t i) {
        std::vector<std::size_t> members{i};
        // For a swap of 1 and 2, started at the first record, this adds the second, whose blocker
        // is the first again, and stops with both.
        for (std::optional<std::size_t> j = blockerOf(i); j && *j != i; j = blockerOf(*j)) {
            // A path that ran into a cycle without i in it would go round forever; the bound ends
            // it with an empty list.
            if (members.size() > gathered.size()) {
                return std::vector<std::size_t>{};
            }
            members.push_back(*j);
        }
        // A plain chain ends at a record without a blocker. It is no cycle, so it gives an empty
        // list.
        return blockerOf(members.back()) == i ? members : std::vector<std::size_t>{};
    };
    std::set<std::size_t> inBrokenCycle;
    auto write = [&](std::size_t i) {
        Gathered& g = gathered[i];
        const GenusSlotMapping& m = g.mapping;
        if (const platform::FsResult written = writeInstallRecord(g.record, policy, m.toGenus, m.toSlot);
            !written) {
            g.state = Gathered::State::Failed;
            notMoved(g, written);
            // Outside a cycle, the target held no gathered record still waiting, and the source
            // file is untouched, so there is nothing to put back.
            if (!inBrokenCycle.count(i)) {
                return;
            }
            // Records of the cycle that moved already stand on files of records that now cannot
            // follow: every record of the cycle goes back to its own slot.
            for (std::size_t j : cycleOf(i)) {
                Gathered& other = gathered[j];
                // Record i has had its warning above, and so has a record that failed before; the
                // others learn here that their move is undone.
                if (j != i && other.state != Gathered::State::Failed) {
                    notMoved(other);
                }
                // Record i is written back too, because its own slot may have been overwritten. In
                // a swap, record 1 goes to slot 2 first; if record 2 then cannot be written to
                // slot 1, slot 2 holds the wrong record and record 2 exists only in memory.
                if (const platform::FsResult back = writeInstallRecord(
                        other.original, policy, other.mapping.fromGenus, other.mapping.fromSlot);
                    !back) {
                    warnings.push_back("The install record for " +
                                       slotLabel({other.mapping.fromGenus, other.mapping.fromSlot}) +
                                       " could not be put back; another breed's record stands in its place." +
                                       leftBehindClause(back));
                }
                // Also stops members that were still pending from being written in a later pass.
                other.state = Gathered::State::Failed;
            }
            return;
        }
        g.state = Gathered::State::Moved;
        const bool same = m.fromGenus == m.toGenus && m.fromSlot == m.toSlot;
        // With 1 to 2 and 2 to 3, the file at 1 goes once its record stands at 2, but the one at 2
        // stays, being a target itself. A record that did not change slots would otherwise delete
        // what it has just written.
        if (!same && !targets.count({m.fromGenus, m.fromSlot})) {
            if (const platform::FsResult removed = removeInstallRecord(policy, m.fromGenus, m.fromSlot);
                !removed) {
                warnings.push_back("The old install record for " + slotLabel({m.fromGenus, m.fromSlot}) +
                                   " could not be removed (" + removed.reason +
                                   "). Remove it before installing another "
                                   "breed there.");
            }
        }
    };

    // Each pass writes the records whose target is free or already vacated. With 1 to 2 and 2 to 3
    // in that order, the first pass skips the first record and writes the second, and the next
    // pass writes the first. Every pass that reports progress settles at least one pending record,
    // so the loop ends.
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < gathered.size(); ++i) {
            if (gathered[i].state != Gathered::State::Pending) {
                continue;
            }
            const std::optional<std::size_t> blocker = blockerOf(i);
            if (blocker && gathered[*blocker].state == Gathered::State::Pending) {
                continue;
            }
            // A failure therefore spreads back along a chain: if 2 to 3 fails, 1 to 2 is not
            // written either.
            if (blocker && gathered[*blocker].state == Gathered::State::Failed) {
                // Its target still holds a record that did not move: writing would lose that one.
                gathered[i].state = Gathered::State::Failed;
                notMoved(gathered[i]);
            } else {
                write(i);
            }
            progress = true;
        }
        if (!progress) {
            // Only cycles are left: the first pending record breaks its cycle.
            for (std::size_t i = 0; i < gathered.size(); ++i) {
                if (gathered[i].state == Gathered::State::Pending) {
                    // The members are noted before the write, because write needs them to know
                    // that a failure calls for putting the cycle back.
                    for (std::size_t j : cycleOf(i)) {
                        inBrokenCycle.insert(j);
                    }
                    // Overwrites the file of a pending record on purpose: that record is held in
                    // memory. Its slot now being vacated, the rest of the cycle follows in the
                    // normal passes. One cycle is broken at a time, hence the break.
                    write(i);
                    progress = true;
                    break;
                }
            }
        }
    }
}

} // namespace

bool moveInstallRecords(const BackupPolicy& policy, const std::vector<GenusSlotMapping>& mappings,
                        const std::vector<std::pair<std::string, std::string>>& genomeFiles,
                        const GameDirectories& ds, const GameDirectories* c3,
                        const ChangedFiles& changedFiles, std::vector<std::string>& warnings) {
    // The records are kept under the backup folder, so without one there is nothing to move and
    // nowhere to write.
    if (policy.folder.empty()) {
        return false;
    }
    std::vector<Gathered> gathered = gatherRecords(policy, mappings, warnings);
    // The return value tells whether existing records were found, not whether every move worked.
    // It is false even when a fresh record was written; failures show only in the warnings.
    if (gathered.empty()) {
        writeFreshRecord(policy, mappings, genomeFiles, ds, c3, changedFiles, warnings);
        return false;
    }
    writeMovedRecords(gathered, policy, mappings, ds, c3, changedFiles, warnings);
    return true;
}

} // namespace quorbel
