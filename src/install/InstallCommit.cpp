#include "install/InstallCommit.h"

#include "install/WorkingFiles.h"
#include "platform/FileSystem.h"
#include "records/InstallRecord.h"

namespace quorbel {

namespace fs = std::filesystem;

namespace {

std::string countedFiles(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

} // namespace

void rollBackInstall(InstallResult& result, InstallWriter& writer, const std::string& packageName) {
    if (result.failures.empty()) {
        result.failures.push_back({packageName, "", "the package contained no files to install"});
    }
    const std::size_t before = result.failures.size();
    for (FileFailure& failure : writer.rollBack()) {
        result.failures.push_back(std::move(failure));
    }
    result.warnings.insert(result.warnings.end(), writer.warnings.begin(), writer.warnings.end());
    writer.warnings.clear();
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
    // The files go into place (durably) first; the record names them only after that.
    if (result.failures.empty() && result.filesInstalled != 0 && writer.commitFiles()) {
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
            writer.undo.commit();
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
