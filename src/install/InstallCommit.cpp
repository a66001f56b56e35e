/*
 * Ends an install by making its files and record final, or by undoing them. finishInstall() puts
 * the written files in place, then saves the install record, and gives up the undo data only when
 * both have worked. Any failure before that point leads to rollBackInstall(), which restores the
 * files, empties the writer's lists and composes the message. The journal plan built here is used
 * twice, before the first write and at the commit, and names the slots and the record concerned.
 */
#include "install/InstallCommit.h"

#include "platform/FileSystem.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"

#include <algorithm>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The two endings carry their own leading space: 1 gives "1 file could not be installed.", while 0
// and 2 use the plural.
std::string countedFiles(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

// The paths, comma-separated.
std::string listed(const std::vector<fs::path>& paths) {
    std::string text;
    for (const fs::path& path : paths) {
        text += (text.empty() ? "" : ", ") + path.string();
    }
    return text;
}

} // namespace

void rollBackInstall(InstallResult& result, InstallWriter& writer, const std::string& packageName) {
    // finishInstall() also gets here with an empty list when no file was written. An empty list
    // with `success` false would read as a refusal before writing, so a reason is added.
    if (result.failures.empty()) {
        result.failures.push_back({packageName, "", "the package contained no files to install"});
    }
    // Taken before rollBack() adds its own failures. It separates the files that could not be
    // installed from those that could not be undone.
    const std::size_t before = result.failures.size();
    std::vector<fs::path> notPutBack; // the copies of the files that could not be put back
    for (FileFailure& failure : writer.rollBack()) {
        // A failed restore is recognised by the start of its reason, and the path of the copy is
        // whatever follows kCopyIsAt. Changing the wording of such a reason means changing these
        // constants with it.
        if (const auto at = failure.reason.find(kCopyIsAt);
            failure.reason.starts_with(kPutBackFailed) && at != std::string::npos) {
            notPutBack.emplace_back(failure.reason.substr(at + kCopyIsAt.size()));
        }
        result.failures.push_back(std::move(failure));
    }
    // Copies outside the backup folder that may hold the only originals left stay, named.
    const std::vector<fs::path> kept = writer.keptCopies();
    if (!kept.empty()) {
        result.warnings.push_back("The copies of the files this install replaced are kept: " + listed(kept) +
                                  ".");
    }
    // The warnings move to the result, and the other lists are emptied because they describe files
    // the rollback has just dealt with.
    result.warnings.insert(result.warnings.end(), writer.warnings.begin(), writer.warnings.end());
    writer.warnings.clear();
    writer.entries.clear();
    writer.writtenPaths.clear();
    writer.copies.clear();
    writer.entryIndex.clear();

    result.success = false;
    result.message = countedFiles(before, " file could not be installed.", " files could not be installed.");
    // Example: 2 install failures, then 3 from the rollback, one of them with a copy path. `left`
    // is 3, and the message reads "2 files could not be installed. The install was rolled back,
    // but 1 file could not be put back (its copy is ...) and 2 files could not be removed."
    const std::size_t left = result.failures.size() - before;
    if (left > 0) {
        std::string what;
        if (!notPutBack.empty()) {
            what = countedFiles(notPutBack.size(), " file could not be put back",
                                " files could not be put back") +
                   " (" + (notPutBack.size() == 1 ? "its copy is " : "their copies are ") +
                   listed(notPutBack) + ")";
        }
        if (left > notPutBack.size()) {
            what += (what.empty() ? "" : " and ") + countedFiles(left - notPutBack.size(),
                                                                 " file could not be removed",
                                                                 " files could not be removed");
        }
        result.message += " The install was rolled back, but " + what + ".";
    } else {
        result.message += " Nothing was installed.";
    }
    result.filesInstalled = 0;
    result.genomesInstalled = 0;
    result.creaturesInstalled = 0;
    result.installedFiles.clear();
    result.backups = writer.backupsMade;
    result.backups.insert(result.backups.end(), kept.begin(), kept.end());
}

OperationPlan installJournalPlan(Genus genus, std::uint8_t slot, const BackupPolicy& policy,
                                 const std::vector<GenusSlotMapping>& mappings) {
    OperationPlan plan;
    plan.operation = "install";
    plan.slots.push_back({genus, slot});
    // The first mapping usually leads to the target slot itself, which is already listed. Target
    // Norn 5 with mappings to Norn 5, Norn 9 and Norn 9 gives two slots, 5 and 9.
    for (const GenusSlotMapping& mapping : mappings) {
        if (const SlotKey key{mapping.toGenus, mapping.toSlot};
            std::find(plan.slots.begin(), plan.slots.end(), key) == plan.slots.end()) {
            plan.slots.push_back(key);
        }
    }
    // The same condition decides in finishInstall() whether a record is written, so the plan
    // announces one only when one will follow.
    if (!policy.folder.empty()) {
        plan.records.push_back({JournalRecord::Change::write, installRecordPath(policy.folder, genus, slot)});
    }
    return plan;
}

bool finishInstall(InstallResult& result, InstallWriter& writer, const std::string& packageName,
                   const BackupPolicy& policy, const fs::path& sourcePath,
                   const std::vector<GenusSlotMapping>& mappings) {
    // The files go into place (durably) first; the record names them only after that.
    if (result.failures.empty() && result.filesInstalled != 0 &&
        writer.commitFiles(installJournalPlan(result.genus, result.slot, policy, mappings))) {
        // Without a backup folder there is no record to save, and the files in place are the whole
        // commit.
        bool committed = policy.folder.empty();
        if (!committed) {
            InstallRecord record = readInstallRecord(policy, result.genus, result.slot);
            if (record.incomplete) {
                result.warnings.push_back(
                    "The install record for this slot is incomplete. Some files may not be "
                    "removed or restored correctly.");
            }
            // The entries are added to the record read from disk, so earlier installs into this
            // slot stay in it.
            record.addInstall(sourcePath.string(), currentTimestamp(), writer.entries);
            record.hasPrimary = true;
            record.primaryGenus = result.genus;
            record.primarySlot = result.slot;
            for (const GenusSlotMapping& mapping : mappings) {
                record.slots.insert({mapping.toGenus, mapping.toSlot});
            }
            record.mergeMappings(mappings);
            const platform::FsResult written = writeInstallRecord(record, policy, result.genus, result.slot);
            committed = written.ok;
            // The files are already in place at this point. The failure leaves the block with
            // `committed` false, and the rollback below takes them out again.
            if (!committed) {
                std::string reason(kRecordNotSaved);
                if (!written.leftBehind.empty()) {
                    reason += ". " + platform::leftBehindNote(written);
                }
                result.failures.push_back({packageName, "", std::move(reason)});
            }
        }
        if (committed) {
            // Comes only after the record is saved: until then the undo data is what
            // rollBackInstall() works from.
            writer.undo.commit();
            writer.closeStore();
            result.warnings.insert(result.warnings.end(), writer.warnings.begin(), writer.warnings.end());
            writer.warnings.clear();
            result.success = true;
            result.message.clear();
            result.backups = writer.backupsMade;
            return true;
        }
    }
    rollBackInstall(result, writer, packageName);
    return false;
}

} // namespace quorbel
