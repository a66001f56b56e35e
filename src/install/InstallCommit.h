#pragma once
// The end of every install: commit what the writer wrote into the target slot's install record,
// or roll it back file by file.

#include "game/formats/Types.h"
#include "install/InstallResult.h"
#include "install/InstallWriter.h"
#include "records/BackupFolders.h"
#include "records/OperationJournal.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// The reason of the failure an install reports when its record could not be saved (followed by
// the note of a working file left behind, if any).
inline constexpr std::string_view kRecordNotSaved = "the install record could not be saved";

// What an install's journal says before its first file: the operation, the slots of (genus, slot)
// and of `mappings`, and the install record it writes.
OperationPlan installJournalPlan(Genus genus, std::uint8_t slot, const BackupPolicy& policy,
                                 const std::vector<GenusSlotMapping>& mappings);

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
