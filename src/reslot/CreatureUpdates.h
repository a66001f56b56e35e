#pragma once
// Bringing exported creatures and the genomes of saved worlds along when a breed moves to other
// slots. Every file is backed up (when backups are on) and kept in the undo store before it is
// rewritten: the backup and undo copies of one folder's files become durable together, in one
// pass, before the first of them changes. Each problem becomes one warning and the next file
// follows.

#include "game/formats/Types.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

class BackupCopies;
class ReslotUndo;
struct FolderFiles;

// Rewrites the ".exp" and ".creature" files of one exported-creatures folder (not its sub-folders)
// whose genes or "Head Gallery" tags use a moved slot. With `copies` (backups on) the backups go
// to backupRoot / label through it. Returns
// the number of files rewritten. `listed`, when given, is the walk of the folder already made
// (its files and its error); without it the folder is walked here.
std::uint64_t updateExportedCreatures(const std::filesystem::path& folder,
                                      const std::vector<GenusSlotMapping>& mappings,
                                      const std::filesystem::path& backupRoot, BackupCopies* copies,
                                      const std::string& label, std::vector<std::filesystem::path>& backups,
                                      std::vector<std::filesystem::path>& changed, ReslotUndo& undo,
                                      std::vector<std::string>& warnings,
                                      const FolderFiles* listed = nullptr);

// Rewrites the ".gen" files in the `geneticsName` folder of every saved world below `worlds` that
// draw on a moved slot. With `copies` the backups go to backupRoot / label / <world> through it.
// Returns the files rewritten.
std::uint64_t updateWorldGenomes(const std::filesystem::path& worlds, const std::string& geneticsName,
                                 const std::vector<GenusSlotMapping>& mappings,
                                 const std::filesystem::path& backupRoot, BackupCopies* copies,
                                 const std::string& label, std::vector<std::filesystem::path>& backups,
                                 std::vector<std::filesystem::path>& changed, ReslotUndo& undo,
                                 std::vector<std::string>& warnings);

} // namespace quorbel
