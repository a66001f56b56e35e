#pragma once
// The working state of one delete, shared by its phases: the opening checks fill it, the staging
// steps, the install-record phase and the commit read it and add to it. It lives only for the
// call; its staged files go back to their names if it is destroyed before a commit or rollback.

#include "delete/DeletePreview.h"
#include "delete/DeleteStaging.h"
#include "game/formats/PrayTags.h"
#include "game/formats/SlotKey.h"
#include "game/model/SlotGrid.h"
#include "platform/DurableBatch.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RestoreStore.h"
#include "records/SlotBackup.h"
#include "records/SlotFileQueries.h"
#include "reslot/ArtListing.h"
#include "reslot/ReslotResult.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// One walk of an art folder for the whole delete: the names there that may be files of the
// deleted slots (by slot code and extension), or how the walk failed.
struct DeletedArtListing {
    std::vector<std::string> names;
    bool missing = false; // no folder there: nothing of the slots
    int statusError = 0;  // the folder's state could not be read (errno)
    bool visited = false; // the walk saw an entry before it failed
    bool walkFailed = false;
    std::string walkFailure; // the walk's reason when it did not finish
    std::string backupError; // the same as the backups' listing would word it; empty when it worked
    std::vector<LeftoverFile> leftovers; // working files an interrupted operation left there
};

struct DeleteState {
    DeleteState(const GameDirectories& dsDirs, const GameDirectories* c3Dirs,
                const BackupPolicy& backupPolicy, SlotGrid& slotGrid, ReslotResult& deleteResult)
        : ds(dsDirs), c3(c3Dirs), policy(backupPolicy), grid(slotGrid), result(deleteResult) {}

    const GameDirectories& ds;
    const GameDirectories* c3;
    const BackupPolicy& policy;
    SlotGrid& grid;
    ReslotResult& result;

    BreedInfo breed;                   // a copy: the grid's cell is emptied at the end
    std::vector<SlotKey> deletedSlots; // the breed's own slot first, then the chosen linked slots
    std::vector<SlotKey> keptLinkedSlots;
    std::vector<ArtUser> artUsers;
    InstallRecordSet records;                  // every install record, read once for the whole delete
    InstallRecord record;                      // the breed's, not loaded when it has none
    SlotKey recordSlot;                        // where the record was found; the breed's own slot without one
    platform::FsResult recordFailure;          // not ok when a record of the breed's slots is unreadable
    ClaimIndex claims;                         // digests of the records of every slot that is not deleted
    std::vector<DeletedArtListing> artListing; // artFolders(ds, c3) order, listed once
    GameFolderListings gameFolders;            // Genetics, My Agents and My Creatures, listed once
    std::filesystem::path backupFolder;        // empty when backups are off
    // The slot backups are noted here; each file the delete removes is moved into its backup's
    // place, and the rest are copied and put in place together once the staging is done. The
    // renames to working names and the removals go through the batch too, so that each changed
    // folder is synced once.
    platform::DurableBatch batch;
    // Every copy the delete makes goes through its one store, made once the backup folder is known
    // (openStore); the slot backups through it too.
    std::optional<RestoreStore> store;
    std::optional<BackupCopies> backupCopies;
    // Written before the first change, removed when the delete ends whole or is rolled back whole.
    OperationJournal journal;
    StagedRemovals staged;

    void openStore() {
        store.emplace("delete", backupFolder, batch);
        backupCopies.emplace(*store, BackupCopies::Mode::deferred);
    }

    // Filled by the agent step.
    std::map<AgentKey, std::string> otherAgentOwners; // agent key -> another breed that uses it
    std::vector<EggArtwork> eggArt;                   // egg images named by the staged agents
};

// The opening steps: deleted and kept slots (a chosen slot the breed does not link is ignored),
// the art users, the install records and the claim index.
void openDeleteState(DeleteState& state, Genus genus, std::uint8_t slot,
                     const std::vector<UninstallLinkedSlot>& linkedSlots);

} // namespace quorbel
