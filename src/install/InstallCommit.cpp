#include "install/InstallCommit.h"

#include "game/formats/Digest.h"
#include "install/WorkingFiles.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "records/InstallRecord.h"

namespace quorbel {

namespace fs = std::filesystem;

namespace {

std::string countedFiles(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

// Undoes one written file; a file that could not be undone adds a failure.
void undoEntry(InstallWriter& writer, std::size_t index, std::vector<FileFailure>& failures) {
    const InstallRecordEntry& entry = writer.entries[index];
    const fs::path& target = writer.writtenPaths[index];
    const std::string& copy = entry.backupPath.empty() ? writer.tempCopies[index] : entry.backupPath;

    const platform::EntryIdentity status = platform::entryIdentity(target);
    if (status.exists && !entry.sha1.empty() && fileSha1(target) != entry.sha1) {
        return; // changed by someone else since the install wrote it: theirs now
    }
    if (!copy.empty()) {
        if (!restoreFileCopy(copy, target)) {
            failures.push_back({entry.name, entry.category, "could not put the original file back"});
            return;
        }
        if (!entry.backupPath.empty()) {
            writer.discardBackup(entry.backupPath);
        }
        return;
    }
    if (entry.replaced) {
        return; // there before the install, with the content it had then
    }
    if (!status.exists && status.missing()) {
        return;
    }
    if (!status.exists || !platform::removeFile(target)) {
        failures.push_back({entry.name, entry.category, "could not remove the file this install wrote"});
    }
}

} // namespace

void rollBackInstall(InstallResult& result, InstallWriter& writer, const std::string& packageName) {
    if (result.failures.empty()) {
        result.failures.push_back({packageName, "", "the package contained no files to install"});
    }
    const std::size_t before = result.failures.size();
    for (std::size_t i = writer.entries.size(); i-- > 0;) {
        undoEntry(writer, i, result.failures);
    }
    writer.entries.clear();
    writer.writtenPaths.clear();
    writer.tempCopies.clear();
    writer.entryIndex.clear();
    if (!writer.tempCopyFolder.empty()) {
        removeInstallTempFolder(writer.tempCopyFolder);
        writer.tempCopyFolder.clear();
    }

    result.success = false;
    result.message = countedFiles(before, " file could not be installed.", " files could not be installed.");
    const std::size_t left = result.failures.size() - before;
    if (left > 0) {
        result.message += " The install was rolled back, but " +
                          countedFiles(left, " file could not be removed.", " files could not be removed.");
    } else {
        result.message += " Nothing was installed.";
    }
    result.filesInstalled = 0;
    result.genomesInstalled = 0;
    result.creaturesInstalled = 0;
    result.installedFiles.clear();
    result.backups = writer.backupsMade;
}

bool finishInstall(InstallResult& result, InstallWriter& writer, const std::string& packageName,
                   const BackupPolicy& policy, const fs::path& sourcePath,
                   const std::vector<GenusSlotMapping>& mappings) {
    if (result.failures.empty() && result.filesInstalled != 0) {
        bool committed = policy.folder.empty();
        if (!committed) {
            InstallRecord record = readInstallRecord(policy, result.genus, result.slot);
            if (record.incomplete) {
                result.warnings.push_back(
                    "The install record for this slot is incomplete. Some files may not be "
                    "removed or restored correctly.");
            }
            record.addInstall(sourcePath.string(), currentTimestamp(), writer.entries);
            record.hasPrimary = true;
            record.primaryGenus = result.genus;
            record.primarySlot = result.slot;
            for (const GenusSlotMapping& mapping : mappings) {
                record.slots.insert({mapping.toGenus, mapping.toSlot});
            }
            record.mergeMappings(mappings);
            committed = writeInstallRecord(record, policy, result.genus, result.slot).ok;
            if (!committed) {
                result.failures.push_back({packageName, "", "the install record could not be saved"});
            }
        }
        if (committed) {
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
