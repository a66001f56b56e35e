#pragma once
// A delete never removes a game file straight away: it first renames the file, in its own folder,
// to a working name (".qrl-removing", then "-2", "-3", ...) and lists the pair. Only when every
// step has worked are the staged files removed; otherwise they are moved back, whatever could not
// be moved back is filled in from the delete's backup, and every leftover is reported.

#include "platform/DurableBatch.h"
#include "platform/UndoLog.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"
#include "records/SlotBackup.h"
#include "reslot/ReslotResult.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {

struct GameDirectories;
class SlotGrid;

// installRecordKey -> the digests that the install records of the other slots give for it.
using ClaimIndex = ClaimedFiles;

// The staged files of one delete, in staging order, with the undo log that moves them back. Each
// staging records "move back" in the log before its rename is made. Whatever the log still holds
// when the list goes (an exit that neither committed nor rolled back) is moved back, last first.
class StagedRemovals {
public:
    struct Entry {
        std::filesystem::path original;
        std::filesystem::path staged;
        bool inBackup = false; // staged straight into its place in the backup folder
    };

    StagedRemovals() = default;
    StagedRemovals(const StagedRemovals&) = delete;
    StagedRemovals& operator=(const StagedRemovals&) = delete;

    // Records the move back of `staged` to `original`, before the rename that stages it.
    void record(const std::filesystem::path& original, const std::filesystem::path& staged,
                bool inBackup = false);
    // The rename just recorded failed and moved nothing.
    void dropLast();
    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    // Keeps every staging (the commit removes the staged files) and forgets the entries.
    void clear();
    // The renames to working names go through the batch from now on, so that its syncFolders
    // makes them durable (and its sync pass runs first when copies wait).
    void throughBatch(platform::DurableBatch& batch) { batch_ = &batch; }
    platform::DurableBatch* batch() const { return batch_; }
    // A file with a backup waiting in `backups` (deferred) is staged by moving it into the
    // backup's place, through the same batch, instead of to a working name beside it.
    void movingInto(BackupCopies& backups) { backups_ = &backups; }
    BackupCopies* backups() const { return backups_; }
    // Moves every staged file back through the log, last first, and empties the list; returns
    // the pairs that could not be moved back.
    std::vector<Entry> rollback();

    // Planning: from now on stageForRemoval only decides each file's step (its working name, or
    // its backup's place) and lists it, so that the whole plan can be journaled before the first
    // rename; runPlanned then makes the steps in the order planned.
    struct Planned {
        std::filesystem::path file;
        std::filesystem::path target;
        bool inBackup = false;
        std::string label; // the folder named with a failure
    };
    void startPlanning() { planning_ = true; }
    bool planning() const { return planning_; }
    // False for a file planned already (it is staged once).
    bool plan(Planned step);
    const std::vector<Planned>& planned() const { return planned_; }
    // Stages the planned files in order (each as stageForRemoval would) up to the `upTo`-th; a
    // file that cannot be staged is a failure under its label. Planning ends; a later call goes on
    // where the last one stopped.
    void runPlanned(std::vector<FileFailure>& failures, std::size_t upTo);

private:
    std::vector<Planned> planned_;
    std::set<std::filesystem::path> plannedFiles_;
    std::size_t run_ = 0; // planned steps made
    bool planning_ = false;
    std::vector<Entry> entries_;
    std::vector<Entry> unstaged_; // filled by the log's undos
    platform::DurableBatch* batch_ = nullptr;
    BackupCopies* backups_ = nullptr;
    UndoLog log_; // last: its undos run while the lists still exist
};

enum class StageOutcome { Staged, Missing, Failed };

// Renames the file to its first free working name and lists it (or into its backup's place, see
// StagedRemovals::movingInto). Missing: nothing of that name
// (or no regular file) is there. Failed: `error` holds the system's reason; nothing is listed.
// While the list is planning, the step is only planned (and listed there with `label`).
StageOutcome stageForRemoval(StagedRemovals& staged, const std::filesystem::path& file, std::string& error,
                             std::string_view label = {});

// The lower-cased names an install found already in place with the same content (replaced, no
// copy kept, equal digests) under the folder key: they were not the install's to take away.
std::set<std::string> installedNamesIn(const std::vector<InstallRecordEntry>& entries,
                                       std::string_view folderKey);

// Whether another install still owns the file as it is now (its current digest is one that
// another record gives for the same key). An unreadable file is not claimed.
bool isClaimedByOtherInstall(const ClaimIndex& claims, std::string_view folderKey,
                             const std::filesystem::path& file);

// Stages genomes with their ".gno" companions, unless another install owns them or the install
// found them in place.
class GenomeStager {
public:
    GenomeStager(ReslotResult& result, StagedRemovals& staged, const ClaimIndex& claims,
                 const GameDirectories* c3, std::set<std::string> installedBeforeDs,
                 std::set<std::string> installedBeforeC3);

    // The stager keeps a reference to the claims: a temporary would not outlive it.
    GenomeStager(ReslotResult&, StagedRemovals&, const ClaimIndex&&, const GameDirectories*,
                 std::set<std::string>, std::set<std::string>) = delete;

    // True when the genome itself was staged; failures go to the result under "Genetics".
    bool operator()(const std::filesystem::path& genome);
    StagedRemovals& staged() { return staged_; }

private:
    ReslotResult& result_;
    StagedRemovals& staged_;
    const ClaimIndex& claims_;
    const GameDirectories* c3_;
    std::set<std::string> installedBeforeDs_;
    std::set<std::string> installedBeforeC3_;
};

// Stages the genomes of the Genetics folder that belong only to the slots, each backed up first
// into <backupFolder>/<folderKey> when backups are on (a genome that cannot be backed up stays,
// with a warning; with the stager's staged files moving into their backups, the backup is noted
// there and the genome moved into it). Returns how many were staged; a folder that cannot be read sets
// `error`. `listed`, when given, holds the folder's genomes as one listing of the operation found
// them; otherwise the folder is listed here.
std::uint64_t deleteGenomesForSlots(const std::filesystem::path& genetics, const std::vector<SlotKey>& slots,
                                    const SlotGrid& grid, const std::filesystem::path& backupFolder,
                                    const std::string& folderKey,
                                    std::vector<std::filesystem::path>& backupFiles,
                                    std::vector<std::string>& warnings, GenomeStager& stager,
                                    std::string& error,
                                    const std::vector<std::filesystem::path>* listed = nullptr);

// Puts every backup copy whose original is missing back into its game folder (the folder is
// named by the copy's sub-folder: "Images", "C3_Genetics", ...), durably, through the store: a
// copy of the store (`copies` knows them) is put back itself; a file moved into the backups is
// copied into the store first. Files still in place are left. A failure names the copy.
void restoreFromBackup(const std::vector<std::filesystem::path>& backupFiles, const GameDirectories& ds,
                       const GameDirectories* c3, RestoreStore& store, const BackupCopies* copies,
                       std::vector<FileFailure>& failures);

// Reports the pairs that StagedRemovals::rollback could not move back: a failure when the original is
// missing, a warning when the backup put the original back and the staged copy is left over.
void reportUnstaged(const std::vector<StagedRemovals::Entry>& failed, ReslotResult& result);

} // namespace quorbel
