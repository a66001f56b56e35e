#pragma once
// The copies a reslot or a delete takes of a breed slot's files before it changes anything: every
// genome (with its ".gno"), sprite, body-data, overlay and agent file of the slot goes into the
// operation's backup folder, under the record key of the game folder it came from.

#include "game/model/SlotGrid.h"
#include "platform/DurableBatch.h"
#include "platform/FileSystem.h"
#include "records/RestoreStore.h"
#include "records/SlotFileQueries.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// Backup copies written together: each copy is staged in the batch under a working name, and
// placeAll makes them all durable in one sync pass, renames each to its name and syncs the
// folders. A copy is listed only once it is in place under its own name; a copy staged and never
// placed is removed with the batch.
//
// Every copy goes through a RestoreStore (the operation's, or one of the copies' own for the form
// made with a batch): a copy never replaces anything, a name taken (also one differing only in
// letter case) gives it a free name, and the list names the copy where it is; a file moved into
// the backups gets a free name the store reserves for it.
//
// An operation that removes most of the files it backs up (a delete) makes the copies
// `deferred`: copy only notes the backup, the operation moves each file it removes into its
// backup's place (moveTarget, then moved), and placeAll copies what was not moved. A file whose
// move is refused (another file system) is copied instead: copyInstead, or copyAllDeferred once
// the backup folder turns out to be on another file system.
class BackupCopies {
public:
    enum class Mode : std::uint8_t { copyNow, deferred };
    // Copies staged in `batch` through a store of their own (targets are full paths).
    explicit BackupCopies(platform::DurableBatch& batch, Mode mode = Mode::copyNow);
    // The copies of an operation that keeps its restoring copies in `store` (sharing its batch).
    explicit BackupCopies(RestoreStore& store, Mode mode = Mode::copyNow)
        : batch_(store.batch()), store_(&store), mode_(mode) {}
    BackupCopies(const BackupCopies&) = delete;
    BackupCopies& operator=(const BackupCopies&) = delete;

    // Stages a real copy of `source` as `target` (its folder is created); `list`, which must
    // outlive the call to placeAll, receives the copy's path once it is placed (`target`, or the
    // free name the store gave it). Deferred, the copy is only noted (a second note of the same
    // source and target lists the target twice).
    platform::FsResult copy(const std::filesystem::path& source, const std::filesystem::path& target,
                            std::vector<std::filesystem::path>& list);
    // One sync pass, then every staged copy to its name (never over an existing entry: a free
    // name instead), then one sync per folder. Stops at the first failure; the copies placed until then stay
    // listed. Deferred copies not moved are staged first (a source gone since it was noted is passed over).
    platform::FsResult placeAll();

    // Deferred: where `source` goes when it is moved instead of copied; empty when no copy of it
    // waits, when it was moved or copied already, or when it is noted under two names (then it
    // is copied).
    std::filesystem::path moveTarget(const std::filesystem::path& source) const;
    // `source` is now at its moveTarget: every note of it is listed there.
    void moved(const std::filesystem::path& source);
    // Stages the copies noted for `source` now (before the file changes name).
    platform::FsResult copyInstead(const std::filesystem::path& source);
    // Stages every noted copy not yet moved or staged; later notes are copied at once.
    platform::FsResult copyAllDeferred();

    platform::DurableBatch& batch() { return batch_; }
    RestoreStore* store() { return store_; }
    // The store's copy placed at `path` (one of the listed paths); null for a file moved there.
    const RestoreStore::Copy* placedCopy(const std::filesystem::path& path) const;
    // Each copy placed (not moved) with the file it is a copy of, in the order placed.
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& placedSources() const {
        return placedSources_;
    }
    bool empty() const { return pending_.empty(); }

    // An entry under the name of a file to back up that is no regular file (a folder, a FIFO, a
    // device) is not the breed's file: it is left in place, uncopied, and named here once, as
    // "<name> in <folder key> was left in place because it is not a regular file.".
    void leaveAlone(const std::filesystem::path& entry, std::string_view folderKey);
    const std::vector<std::string>& leftAlone() const { return leftAlone_; }

private:
    enum class State : std::uint8_t { staged, noted, moved };
    struct Pending {
        RestoreStore::Copy staged = 0;
        std::vector<std::filesystem::path>* list;
        std::filesystem::path source;
        std::filesystem::path target; // for a deferred copy: the name the store reserved
        State state = State::staged;
        std::filesystem::path wanted; // the target asked for
    };
    platform::FsResult stageNoted(Pending& copy);
    platform::FsResult stage(const std::filesystem::path& source, const std::filesystem::path& target,
                             RestoreStore::Copy& staged);
    const Pending* sameCopy(const std::filesystem::path& source, const std::filesystem::path& wanted) const;

    platform::DurableBatch& batch_;
    std::unique_ptr<RestoreStore> ownStore_; // for the form made with a batch
    RestoreStore* store_ = nullptr;
    Mode mode_;
    std::vector<Pending> pending_;
    std::map<std::filesystem::path, std::vector<std::size_t>> notedBySource_;
    std::map<std::filesystem::path, RestoreStore::Copy> placed_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> placedSources_;
    std::set<std::filesystem::path> leftAloneEntries_;
    std::vector<std::string> leftAlone_;
};

// Copies the slot's files into `backupFolder` (nothing at all when it is empty: backups are off)
// and appends each copy's path to `backedUp`, in the order made. Fails at the first file step that
// fails, naming its file (or the folder that could not be listed or made); the copies made until
// then stay on disk and in the list. Each copy is complete or absent. An entry that is no regular
// file is passed over (BackupCopies::leaveAlone; the form without `copies` names none).
platform::FsResult backupSlotFiles(const BreedInfo& info, const GameDirectories& ds,
                                   const GameDirectories* c3, const std::filesystem::path& backupFolder,
                                   std::vector<std::filesystem::path>& backedUp, const BackupPolicy& policy);
// The same, staging the copies in `copies` (listed in `backedUp` once placeAll puts them in place).
platform::FsResult backupSlotFiles(const BreedInfo& info, const GameDirectories& ds,
                                   const GameDirectories* c3, const std::filesystem::path& backupFolder,
                                   std::vector<std::filesystem::path>& backedUp, const BackupPolicy& policy,
                                   BackupCopies& copies);

// The same, with the names of one listing of the art folders (`listed`, in artFolders(ds, c3)
// order) instead of a listing of each folder for this slot.
platform::FsResult backupSlotFiles(const BreedInfo& info, const GameDirectories& ds,
                                   const GameDirectories* c3, const std::filesystem::path& backupFolder,
                                   std::vector<std::filesystem::path>& backedUp, const BackupPolicy& policy,
                                   BackupCopies& copies, std::span<const ArtFolderNames> listed);

// Copies one genome, when it exists, into `destFolder` as `fileName`, then its ".gno" companion
// under the companion's own name, appending each copy's path. Either one that is no regular file
// is passed over as backupSlotFiles passes it over (named under `destFolder`'s name).
platform::FsResult backupFileWithNotes(std::vector<std::filesystem::path>& backedUp,
                                       const std::filesystem::path& source,
                                       const std::filesystem::path& destFolder, const std::string& fileName);
platform::FsResult backupFileWithNotes(std::vector<std::filesystem::path>& backedUp,
                                       const std::filesystem::path& source,
                                       const std::filesystem::path& destFolder, const std::string& fileName,
                                       BackupCopies& copies);

} // namespace quorbel
