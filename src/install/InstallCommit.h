#pragma once
// The end of every install: commit what the writer wrote into the target slot's install record,
// or roll it back file by file.

#include "game/formats/Types.h"
#include "install/InstallResult.h"
#include "install/InstallWriter.h"
#include "records/BackupFolders.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// Commits when nothing failed and at least one file was written: the writer puts its files in
// place (InstallWriter::commitFiles), then its entries are merged into the record of (result.genus,
// result.slot) and saved (no record is kept without a backup folder). Otherwise, or when the record cannot be
// saved, every written file is undone, newest first: a file changed by someone else since is left alone, a
// replaced file gets its copy back, a new file is removed, and a file that was there before is never removed.
// Returns whether the install was committed; `result.message` says how a rollback went.
bool finishInstall(InstallResult& result, InstallWriter& writer, const std::string& packageName,
                   const BackupPolicy& policy, const std::filesystem::path& sourcePath,
                   const std::vector<GenusSlotMapping>& mappings);

// The rollback alone (what finishInstall does when it cannot commit).
void rollBackInstall(InstallResult& result, InstallWriter& writer, const std::string& packageName);

} // namespace quorbel
