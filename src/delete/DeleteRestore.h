#pragma once
// Two late steps of a delete: putting back the files the breed's install overwrote (before the
// delete commits, so a failure rolls everything back), and removing the egg images of the breed's
// removed egg agents that nothing else uses (after the commit; problems are only warnings).

#include "delete/DeletePreview.h"
#include "delete/DeleteStaging.h"
#include "game/formats/PrayTags.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RestoreStore.h"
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
// install, another install owns its current content, or another breed still uses the agent. Every
// copy goes through the delete's `store`: the file in place, when the store has a backup folder
// (backups are on), gets a backup copy there, under its category, like every other file the
// delete removes (listed in `result.backupFiles`); the install's copy of the original is copied
// into the store until the delete ends. The copies are durable under their names before anything
// moves; then the file in place is staged (so a rollback can return it) and the original put back
// durably (RestoreStore::putBack). With an active `journal`, the stagings and the copies are added
// to it first, once. Copies outside `backupFolder` and names that would leave their game folder
// are refused with a warning and touch nothing. Failures (which roll the delete back) go to
// `result.failures`.
void restoreOverwrittenFiles(const std::vector<InstallRecordEntry>& entries, const GameDirectories& ds,
                             const GameDirectories* c3, const std::filesystem::path& backupFolder,
                             RestoreStore& store, OperationJournal& journal, const ClaimIndex& otherDigests,
                             const std::set<AgentKey>& agentsInUse, StagedRemovals& staged,
                             ReslotResult& result, OverwrittenRestore& restore);

// A file that a delete removes after its commit (an egg image, an extra file), with its folder key.
struct LateRemoval {
    std::filesystem::path file;
    std::string category;
};
// What became of one LateRemoval: `backup` failed (the file is kept), or `removal` failed (the
// file is still there), or it is gone (`removed`).
struct LateRemovalOutcome {
    platform::FsResult backup;
    platform::FsResult removal;
    bool removed = false;
};
// Backs up each file into the store's backup folder (when it has one: backups are on), all copies
// durable under their names first and named in the active `journal`, then removes the files whose
// backup is in place and syncs their folders. Each copy is listed in `backupFiles`; a folder sync
// that fails is a warning.
std::vector<LateRemovalOutcome> backUpAndRemove(RestoreStore& store, OperationJournal& journal,
                                                const std::vector<LateRemoval>& files,
                                                std::vector<std::filesystem::path>& backupFiles,
                                                std::vector<std::string>& warnings);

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
// breed file takes and that the delete did not put back, each backed up first when backups are on
// (backUpAndRemove). Returns how many went.
std::uint64_t removeEggImages(const std::vector<EggArtwork>& eggArt,
                              const std::vector<EggImageFolder>& folders, const MyAgentsIndex& agents,
                              const ClaimIndex& claims, RestoreStore& store, OperationJournal& journal,
                              std::vector<std::filesystem::path>& backupFiles,
                              std::vector<std::filesystem::path>& removed,
                              std::vector<std::string>& warnings);

// The first six names joined by ", ", then ", and N more" for the rest.
std::string joinBreedNames(const std::vector<std::string>& names);

} // namespace quorbel
