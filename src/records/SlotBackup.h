#pragma once
// The copies a reslot or a delete takes of a breed slot's files before it changes anything: every
// genome (with its ".gno"), sprite, body-data, overlay and agent file of the slot goes into the
// operation's backup folder, under the record key of the game folder it came from.

#include "game/model/SlotGrid.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// Copies the slot's files into `backupFolder` (nothing at all when it is empty: backups are off)
// and appends each copy's path to `backedUp`, in the order made. Fails at the first file step that
// fails, naming its file (or the folder that could not be listed or made); the copies made until
// then stay on disk and in the list. Each copy is complete or absent.
platform::FsResult backupSlotFiles(const BreedInfo& info, const GameDirectories& ds,
                                   const GameDirectories* c3, const std::filesystem::path& backupFolder,
                                   std::vector<std::filesystem::path>& backedUp, const BackupPolicy& policy);

// Copies one genome, when it exists, into `destFolder` as `fileName`, then its ".gno" companion
// under the companion's own name, appending each copy's path.
platform::FsResult backupFileWithNotes(std::vector<std::filesystem::path>& backedUp,
                                       const std::filesystem::path& source,
                                       const std::filesystem::path& destFolder, const std::string& fileName);

} // namespace quorbel
