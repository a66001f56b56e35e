#pragma once
// Two late steps of a delete: putting back the files the breed's install overwrote (before the
// delete commits, so a failure rolls everything back), and removing the egg images of the breed's
// removed egg agents that nothing else uses (after the commit; problems are only warnings).

#include "delete/DeletePreview.h"
#include "delete/DeleteStaging.h"
#include "game/formats/PrayTags.h"
#include "records/InstallRecord.h"
#include "records/SlotFileQueries.h"
#include "reslot/ReslotResult.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

struct GameDirectories;

// What putting back overwritten files did, for the delete's rollback and its record hand-over.
struct OverwrittenRestore {
    std::set<std::string> restoredKeys;         // installRecordKey of each entry put back
    std::vector<std::filesystem::path> created; // put back where no file was: removed again on a rollback
};

// Puts back each overwritten file whose copy the entries name, unless the file changed since the
// install, another install owns its current content, or another breed still uses the agent. A
// file in place is staged first (so a rollback can return it) and then replaced by the copy; when
// `deleteBackup` is set (backups are on), the file in place is first copied there, under its
// category, like every other file the delete removes, and listed in `result.backupFiles`.
// Copies outside `backupFolder` and names that would leave their game folder are refused with a
// warning and touch nothing. Failures (which roll the delete back) go to `result.failures`.
void restoreOverwrittenFiles(const std::vector<InstallRecordEntry>& entries, const GameDirectories& ds,
                             const GameDirectories* c3, const std::filesystem::path& backupFolder,
                             const std::filesystem::path& deleteBackup, const ClaimIndex& otherDigests,
                             const std::set<AgentKey>& agentsInUse, StagedRemovals& staged,
                             ReslotResult& result, OverwrittenRestore& restore);

// Lower-cased names of every entry under the folder key.
std::set<std::string> installedImageKeys(const std::vector<InstallRecordEntry>& entries,
                                         std::string_view folderKey);

// One Images folder searched for egg images.
struct EggImageFolder {
    std::filesystem::path folder;
    std::string key;                       // "Images" or "C3_Images"
    std::set<std::string> installedBefore; // there before the install, with the same content
    std::set<std::string> recorded;        // every name the breed's record lists under `key`
    std::set<std::string> putBack;         // put back by this delete: the player's, never an egg image
};

// Removes the egg images the removed agents named that no remaining agent, other install or
// breed file takes and that the delete did not put back, each backed up first when
// `backupFolder` is set. Returns how many went.
std::uint64_t removeEggImages(const std::vector<EggArtwork>& eggArt,
                              const std::vector<EggImageFolder>& folders, const MyAgentsIndex& agents,
                              const ClaimIndex& claims, const std::filesystem::path& backupFolder,
                              std::vector<std::filesystem::path>& backupFiles,
                              std::vector<std::filesystem::path>& removed,
                              std::vector<std::string>& warnings);

// The first six names joined by ", ", then ", and N more" for the rest.
std::string joinBreedNames(const std::vector<std::string>& names);

} // namespace quorbel
