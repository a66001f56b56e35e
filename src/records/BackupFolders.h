#pragma once
// Where an operation keeps its backups, the time stamps that name them, and the write probe of
// the install-record folder.

#include "platform/FileSystem.h"
#include "settings/BackupPolicy.h"

#include <filesystem>
#include <string>

namespace quorbel {

// The local time now as "%Y-%m-%d_%H-%M-%S" (2024-05-01_13-45-07); such texts sort in time order.
std::string currentTimestamp();

// Makes this operation's own folder under policy.folder, named by the time stamp, then with
// "-2", "-3", ... while a name is taken. `made` is emptied first and stays empty when backups are
// off (success) or on failure; a failure's `error` is the text for the user, its `reason` the
// system's reason alone and its `path` the folder that could not be made.
platform::FsResult createBackupFolder(const BackupPolicy& policy, std::filesystem::path& made);

// Succeeds when install records can be written: there is no backup folder, or its "manifests"
// folder exists (it is created) and takes a probe file. A failure's `reason` says why: the
// system's reason when the folder cannot be made, else "the folder cannot be written to". A success
// whose probe file could not be removed again names it in `leftBehind`.
platform::FsResult installRecordFolderWritable(const BackupPolicy& policy);

} // namespace quorbel
