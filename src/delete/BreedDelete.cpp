// The delete operation: checks, backups, staging, the install-record phase, the commit, then the
// egg images, the chosen extras, the slot grid and the custom names.

#include "delete/BreedDeleter.h"

#include "delete/DeleteRecords.h"
#include "delete/DeleteSelection.h"
#include "game/config/GameConfig.h"
#include "game/formats/SlotCode.h"
#include "game/model/BreedNames.h"
#include "game/model/FileLookup.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"
#include "records/RecordReadScope.h"
#include "records/SlotBackup.h"
#include "reslot/ArtListing.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The total given to the progress callback. Steps run from 0 (backup) to 5 (complete), so the last
// report is 5 of 5.
constexpr int kDeleteSteps = 5;

// The texts bring their own leading space: 1 with " file" and " files" gives "1 file", while 0 and
// 2 give "0 files" and "2 files".
std::string countText(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

// One delete from start to end, good for a single run() because that moves the result out. Up to
// the commit, files are only copied, renamed or moved, so each failure can be answered by a
// rollback. After the commit the work only goes forward and problems become warnings. The steps
// share state_ (what to delete and where it stands) and result_ (what the caller is told).
class Delete {
public:
    Delete(Genus genus, std::uint8_t slot, const GameDirectories& ds, const GameDirectories* c3,
           const BackupPolicy& policy, SlotGrid& grid, BreedNames& names, ProgressCallback progress,
           const std::vector<UninstallExtra>& extras, const std::vector<UninstallLinkedSlot>& linkedSlots)
        : genus_(genus), slot_(slot), names_(names), progress_(std::move(progress)), extras_(extras),
          linkedSlots_(linkedSlots), state_(ds, c3, policy, grid, result_) {}

    // Turns every exception of the steps into a result through stopped(). The store and the
    // journal are closed afterwards on all paths, including the early returns of runSteps.
    ReslotResult run() {
        // Every record is read, and the record folder listed, once for the whole delete.
        const RecordReadScope records;
        try {
            runSteps();
        } catch (const std::exception& error) {
            stopped(error.what());
        } catch (...) {
            stopped("unexpected error");
        }
        endStoreAndJournal();
        // A backup copy staged and never put in place is removed; one that cannot be is named.
        if (!state_.batch.discardUnplaced().empty()) {
            for (const platform::FsResult& stays : state_.batch.discardUnplaced()) {
                result_.warnings.push_back("The working file " + stays.path.string() +
                                           " could not be removed (" + stays.why() + "); it can be deleted.");
            }
        }
        return std::move(result_);
    }

private:
    void report(const char* text, int step) {
        if (progress_) {
            progress_(text, step, kDeleteSteps);
        }
    }

    // Returning early from this method is how a step refuses or fails: it leaves success false and
    // a message set. Only updateGridAndNames sets success.
    void runSteps();
    void commit();
    void removeEggImagesOfAgents();
    void removeExtras();
    void finishGridAndNames();
    void updateGridAndNames();
    void rollbackStaging(const std::string& backupFailure = {});
    void rollbackRestore(const OverwrittenRestore& restore);
    void stopped(const std::string& what);
    platform::FsResult beginJournal();
    platform::FsResult journalCopies();
    void endStoreAndJournal();

    Genus genus_;
    std::uint8_t slot_;
    BreedNames& names_;
    ProgressCallback progress_;
    // The extras and linked slots are references to the caller's vectors, which must outlive this
    // object.
    const std::vector<UninstallExtra>& extras_;
    const std::vector<UninstallLinkedSlot>& linkedSlots_;
    // Declared before state_, which is handed a reference to it in the constructor; members are
    // initialised in declaration order.
    ReslotResult result_;
    DeleteState state_;
    // Tells stopped() which way to go: false means roll back, true means the files are gone and
    // the grid must follow.
    bool committed_ = false;
    bool undoFailed_ = false; // a rollback left something out of place: the copies and journal stay
};

// Does the checks, the backups, the staging, the record phase and the commit in that order.
// Nothing in a game folder is touched until the plan is complete and the journal has been written,
// and no staged file is removed until the backups are in place and the renames are synced.
void Delete::runSteps() {
    const SlotGrid::Cell& cell = state_.grid.cell(genus_, slot_);
    if (!cell || cell->kind != BreedKind::ThirdParty) {
        result_.message = "Slot does not contain a third-party breed";
        return;
    }
    openDeleteState(state_, genus_, slot_, linkedSlots_);
    // One listing of each game folder serves the leftovers check, the backups of every slot and
    // the staging.
    listDeletedArt(state_);
    state_.gameFolders = listGameFolders(state_.ds, state_.c3);
    const std::vector<ArtFolder> artTable = artFolders(state_.ds, state_.c3);
    // The lookup below returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::vector<LeftoverFile> none;
    const std::vector<LeftoverFile> leftovers = listedLeftovers(
        [&](const fs::path& folder) -> const std::vector<LeftoverFile>& {
            // artTable and artListing are matched by index, entry f of one describing entry f of
            // the other. The double bound keeps the loop inside the shorter one.
            for (std::size_t f = 0; f < artTable.size() && f < state_.artListing.size(); ++f) {
                if (artTable[f].folder == folder) {
                    return state_.artListing[f].leftovers;
                }
            }
            return none;
        },
        state_.gameFolders, state_.ds, state_.c3);
    // An empty text means no leftover stands in the way; otherwise the text is itself the message
    // for the user.
    if (std::string blocked = leftoversOfBreed(*cell, leftovers, state_.policy.folder); !blocked.empty()) {
        result_.message = std::move(blocked);
        return;
    }
    // A platform::FsResult is true on success, so despite the name this branch is taken when
    // reading the record failed. A breed without a record passes and is handled with record.loaded
    // false.
    if (!state_.recordFailure) {
        result_.message = unreadableRecordMessage(state_.recordFailure);
        return;
    }
    result_.installRecordHandled = state_.record.loaded;
    if (state_.record.incomplete) {
        result_.warnings.push_back("This install record is incomplete. Some files may remain, and "
                                   "overwritten files may not be restored.");
    }

    if (const platform::FsResult made = createBackupFolder(state_.policy, state_.backupFolder); !made) {
        result_.message = made.error;
        return;
    }
    // The time-stamp folder's entry is durable before any backup goes into it.
    if (!state_.backupFolder.empty()) {
        if (const platform::FsResult synced = platform::syncDirectory(state_.backupFolder.parent_path());
            !synced) {
            result_.message = "Failed to create backup: the backup folder " + state_.backupFolder.string() +
                              " could not be made durable (" + synced.why() + ").";
            return;
        }
    }
    // The store has to be open before the first backup: backupCopies, the journal's folder and the
    // restores of a rollback all depend on it.
    state_.openStore();
    if (const platform::FsResult opened = state_.store->open(); !opened) {
        result_.message = opened.error;
        return;
    }
    report("Creating backup...", 0);
    // Holds pointers into state_.artListing, not copies, so that listing must not change until the
    // last backupSlotFiles call below.
    std::vector<ArtFolderNames> listed;
    listed.reserve(state_.artListing.size());
    for (const DeletedArtListing& folder : state_.artListing) {
        listed.push_back({&folder.names, &folder.backupError});
    }
    if (const platform::FsResult saved =
            backupSlotFiles(state_.breed, state_.ds, state_.c3, state_.backupFolder, result_.backupFiles,
                            state_.policy, *state_.backupCopies, listed);
        !saved) {
        result_.message = withReason("Failed to create backup", saved);
        return;
    }
    // Starts at 1 because the backup of state_.breed just above stands for the first entry; the
    // rest are linked slots deleted along with it.
    for (std::size_t i = 1; i < state_.deletedSlots.size(); ++i) {
        const SlotKey key = state_.deletedSlots[i];
        const SlotGrid::Cell& linked = state_.grid.cell(key.genus, key.slot);
        // A linked slot whose cell is empty has no files to back up. It stays in deletedSlots, so
        // its name is still cleared at the end.
        if (!linked) {
            continue;
        }
        const platform::FsResult saved =
            backupSlotFiles(*linked, state_.ds, state_.c3, state_.backupFolder, result_.backupFiles,
                            state_.policy, *state_.backupCopies, listed);
        if (!saved) {
            result_.message =
                withReason("Failed to create backup for slot " + slotCodeLabel(key.slot), saved);
            return;
        }
    }
    state_.staged.throughBatch(state_.batch);
    // Lets a staged file go straight into the backup folder where that is possible. Such entries
    // carry inBackup, and the commit then has nothing left to remove for them.
    state_.staged.movingInto(*state_.backupCopies);
    // Only the backup folder has changed so far. The staging is planned first, journaled, then made.
    state_.staged.startPlanning();

    // Every step of the staging is decided first, then journaled, then made, phase by phase.
    const std::size_t genomes = (stageDeletedGenomes(state_), state_.staged.planned().size());
    const std::size_t breedFiles = (stageDeletedBreedFiles(state_), state_.staged.planned().size());
    stageDeletedAgents(state_);
    // Without its journal a delete cut short would leave files nothing names: it does not start.
    if (result_.failures.empty()) {
        if (const platform::FsResult begun = beginJournal(); !begun) {
            const fs::path journal = state_.store->folder() / kJournalFileName;
            result_.message = "The delete did not start because its journal " + journal.string() +
                              " could not be written (" + begun.why() +
                              "). No game file or install record was changed.";
            return;
        }
    }
    // Nothing is renamed when the plan already failed; the three steps are reported all the same.
    const bool stage = result_.failures.empty();
    report("Deleting genome files...", 1);
    state_.staged.runPlanned(result_.failures, stage ? genomes : 0);
    report("Deleting breed files...", 2);
    state_.staged.runPlanned(result_.failures, stage ? breedFiles : 0);
    report("Deleting agent files...", 3);
    state_.staged.runPlanned(result_.failures, stage ? state_.staged.planned().size() : 0);
    // An entry under a file's name that is no regular file stays where it is, and is named.
    const std::vector<std::string>& leftAlone = state_.backupCopies->leftAlone();
    result_.warnings.insert(result_.warnings.end(), leftAlone.begin(), leftAlone.end());
    // The backups of the files that stay (and of any file that could not be moved) durable and
    // under their names, in one sync pass, with every working name on disk, before anything is
    // removed.
    if (result_.failures.empty()) {
        if (const platform::FsResult placed = state_.backupCopies->placeAll(); !placed) {
            // Returns at once with the reason as the message, because failures is still empty here
            // and the general check below would not stop the delete.
            rollbackStaging(withReason("Failed to create backup", placed));
            return;
        }
    }
    if (result_.failures.empty()) {
        if (const platform::FsResult synced = state_.batch.syncFolders(); !synced) {
            // Recorded as a failure instead of returning, so the check before the record phase
            // rolls the staging back.
            result_.failures.push_back({synced.path.filename().string(), "",
                                        "the renames could not be made durable: " + synced.why()});
        }
    }
    // The backups copied rather than moved are the only whole copies once the commit removes the
    // staged files: the journal names them first.
    if (result_.failures.empty()) {
        if (const platform::FsResult noted = journalCopies(); !noted) {
            rollbackStaging("The delete's journal " + state_.journal.path().string() +
                            " could not be written (" + noted.why() + ")");
            return;
        }
    }
    // The last gate before install records change. Whatever the planning, the renames or the sync
    // added to failures ends here, with every file still recoverable under its working name or
    // from its backup.
    if (!result_.failures.empty()) {
        rollbackStaging();
        return;
    }
    // Every file to remove is under its working name.

    if (!state_.artUsers.empty()) {
        // The breeds that keep using the removed slot do not block the delete, they are only
        // named. A user without a breed name appears as the bare slot label, the others as the
        // name with the label in brackets.
        std::vector<std::string> labels;
        for (const ArtUser& user : state_.artUsers) {
            const std::string where = slotLabel({user.genus, user.slot});
            labels.push_back(user.breedName.empty() ? where : user.breedName + " (" + where + ")");
        }
        result_.warnings.push_back(
            labels.size() == 1
                ? "The following breed still uses the removed slot: " + joinBreedNames(labels) +
                      ". Reslot it or reinstall the removed breed."
                : "The following breeds still use the removed slot: " + joinBreedNames(labels) +
                      ". Reslot them or reinstall the removed breed.");
    }

    // The records are updated while the game files are merely staged, because this phase can still
    // fail: overwritten files that cannot be put back lead to rollbackRestore, which needs the
    // staged files to exist. Without a loaded record there is nothing to restore or rewrite.
    if (state_.record.loaded) {
        OverwrittenRestore restore;
        if (!updateRecordsForDelete(state_, restore)) {
            rollbackRestore(restore);
            return;
        }
    }

    commit();
    removeEggImagesOfAgents();
    removeExtras();
    finishGridAndNames();
}

// Removes the staged files for good. A file that resists does not stop the others or undo the
// delete; the warning gives its working name so that the user can find it.
void Delete::commit() {
    for (const StagedRemovals::Entry& pair : state_.staged.entries()) {
        if (pair.inBackup) {
            continue; // moved into the backup folder: gone from the game's folder already
        }
        const platform::FsResult gone = state_.batch.remove(pair.staged);
        // Checks the disk even after a reported success, so a file that is still present under its
        // working name gets its warning.
        if (!gone || platform::entryMayExist(pair.staged)) {
            result_.warnings.push_back(pair.original.filename().string() + " could not be deleted (" +
                                       (gone ? std::string("the file is still there") : gone.why()) +
                                       "). It remains at " + pair.original.parent_path().filename().string() +
                                       " as " + pair.staged.filename().string() + ".");
        }
    }
    // Forgetting the entries and setting committed_ belong together: from here an exception must
    // lead stopped() to finish the grid, not to rename files back.
    state_.staged.clear();
    committed_ = true;
    if (const platform::FsResult synced = state_.batch.syncFolders(); !synced) {
        result_.warnings.push_back("The removal of the breed's files may not be on disk yet (" +
                                   synced.why() + ").");
    }
    // From here on nothing is rolled back; later problems are warnings.
}

// Removes egg images belonging to the deleted agents. It works on the folders of both games and
// leaves the decision for each image to removeEggImages, which is given the install record, the
// files just restored, the agents still present and the claims of other slots.
void Delete::removeEggImagesOfAgents() {
    if (state_.eggArt.empty()) {
        return;
    }
    const GameDirectories& ds = state_.ds;
    const GameDirectories* c3 = state_.c3;
    std::vector<fs::path> agentFolders;
    if (!ds.resourceFiles.empty()) {
        agentFolders.push_back(ds.resourceFiles);
    }
    if (c3 && !c3->resourceFiles.empty()) {
        agentFolders.push_back(c3->resourceFiles);
    }
    // A file the delete has just put back is the player's original, whatever agent names it.
    auto putBackIn = [&](const fs::path& folder) {
        std::set<std::string> names;
        for (const fs::path& restored : result_.restoredFiles) {
            if (restored.parent_path() == folder) {
                names.insert(toLowerAscii(restored.filename().string()));
            }
        }
        return names;
    };
    std::vector<EggImageFolder> folders;
    const std::vector<InstallRecordEntry>& entries = state_.record.files;
    if (!ds.images.empty()) {
        folders.push_back({ds.images, "Images", installedNamesIn(entries, "Images"),
                           installedImageKeys(entries, "Images"), putBackIn(ds.images)});
    }
    if (c3 && !c3->images.empty()) {
        folders.push_back({c3->images, "C3_Images", installedNamesIn(entries, "C3_Images"),
                           installedImageKeys(entries, "C3_Images"), putBackIn(c3->images)});
    }
    // Built only now, after the commit has taken the breed's own agents away, so that an image is
    // weighed against the agents that remain.
    const MyAgentsIndex index = indexMyAgents(agentFolders, {});
    result_.eggImagesRemoved =
        removeEggImages(state_.eggArt, folders, index, state_.claims, *state_.store, state_.journal,
                        result_.backupFiles, result_.removedEggImages, result_.warnings);
}

// Removes the additional files the caller chose, each only after a backup of it was made. The
// first loop decides which ones qualify; the second turns the outcomes into removed files or
// warnings.
void Delete::removeExtras() {
    std::vector<LateRemoval> late;
    std::vector<const UninstallExtra*> named;
    for (const UninstallExtra& extra : extras_) {
        // A category without a folder, for example one of a game that is not there, is skipped
        // without a warning.
        const fs::path folder = folderForRecordKey(extra.category, state_.ds, state_.c3);
        if (folder.empty()) {
            continue;
        }
        // The name is joined to the folder below, and one with path parts in it could reach a file
        // elsewhere.
        if (!isSafeRecordFileName(extra.name)) {
            result_.warnings.push_back(extra.name + " was kept because its name would leave the " +
                                       extra.category + " folder.");
            continue;
        }
        const fs::path path = existingPathIgnoringCase(folder / extra.name);
        std::error_code ec;
        static_cast<void>(fs::status(path, ec));
        if (ec) {
            continue; // missing, or not to be reached
        }
        late.push_back({path, extra.category});
        // Pushed together with late, so named[i] is the extra behind late[i]. The skipped extras
        // are in neither, which is why the index cannot be used on extras_ directly.
        named.push_back(&extra);
    }
    if (late.empty()) {
        return;
    }
    const std::vector<LateRemovalOutcome> outcomes =
        backUpAndRemove(*state_.store, state_.journal, late, result_.backupFiles, result_.warnings);
    for (std::size_t i = 0; i < late.size(); ++i) {
        const UninstallExtra& extra = *named[i];
        // The backup is tested first: without one the file was kept on purpose, which is a
        // different message from a removal that was tried and failed.
        if (!outcomes[i].backup) {
            result_.warnings.push_back(extra.name + " was kept because a backup could not be created (" +
                                       whyAndLeftover(outcomes[i].backup) + ").");
        } else if (outcomes[i].removed) {
            result_.removedExtras.push_back(late[i].file);
        } else {
            result_.warnings.push_back(extra.name + " could not be removed from " + extra.category + " (" +
                                       outcomes[i].removal.why() + ").");
        }
    }
}

void Delete::finishGridAndNames() {
    report("Updating slot grid...", 4);
    updateGridAndNames();
    report("Complete", 5);
}

// Kept apart from the progress reports so that stopped() can call it again when an exception cut
// the first attempt short.
void Delete::updateGridAndNames() {
    for (const SlotKey& key : state_.deletedSlots) {
        state_.grid.erase(key.genus, key.slot);
        names_.setBreedName(key.genus, key.slot, "");
    }
    for (const SlotKey& key : state_.keptLinkedSlots) {
        if (SlotGrid::Cell& cell = state_.grid.cell(key.genus, key.slot)) {
            // Slots that stay lose only their links to deleted slots. With links to A and B and
            // only A deleted, the link to B survives.
            std::erase_if(cell->links, [&](const SlotLink& link) {
                return std::find(state_.deletedSlots.begin(), state_.deletedSlots.end(),
                                 SlotKey{link.genus, link.slot}) != state_.deletedSlots.end();
            });
        }
    }
    if (const platform::FsResult saved = names_.save(); !saved) {
        result_.warnings.push_back("The custom breed names could not be saved (" + saved.why() + ").");
    }
    // Set last, and even when saving the names failed, because the breed is gone by then.
    // stopped() reads it to see whether this method ran to its end.
    result_.success = true;
}

// Undoes a staging before any record has changed. backupFailure is the reason when a backup or the
// journal stopped the delete; when empty, the message counts the files in failures instead.
void Delete::rollbackStaging(const std::string& backupFailure) {
    // Taken before the undo, which adds its own failures to the same list. With 2 failures on
    // entry and 3 at the end, failed is 2 and lost is 1: two files could not be removed and one
    // could not be restored.
    const std::size_t failed = result_.failures.size();
    // The entries returned are those that could not be moved back. They are reported after
    // restoreFromBackup has had its turn.
    const std::vector<StagedRemovals::Entry> unstaged = state_.staged.rollback();
    state_.batch.resyncFolders(); // the names put back reach the disk too
    restoreFromBackup(result_.backupFiles, state_.ds, state_.c3, *state_.store, &*state_.backupCopies,
                      result_.failures);
    reportUnstaged(unstaged, result_);
    const std::size_t lost = result_.failures.size() - failed;
    undoFailed_ = lost != 0;
    // A backup that could not be made stops the delete as a file that could not be removed does.
    result_.message = !backupFailure.empty()
                          ? backupFailure + (backupFailure.ends_with('.') ? "" : ".")
                          : countText(failed, " file could not be removed.", " files could not be removed.");
    if (lost == 0) {
        result_.message += " The delete was rolled back. The breed is still installed.";
    } else {
        result_.message += " The delete was rolled back, but " +
                           countText(lost, " file could not be restored to its original name.",
                                     " files could not be restored to their original names.");
    }
    // The staging has already counted its work in these fields, and after a rollback none of it
    // holds.
    result_.genomesChanged = 0;
    result_.filesChanged = 0;
    result_.agentsRemoved = 0;
    result_.removedAgents.clear();
}

// Undoes a delete whose record phase failed. Files restored to an empty place are removed before
// the staged ones move back, so that both sets are not left mixed in the game folders.
void Delete::rollbackRestore(const OverwrittenRestore& restore) {
    const std::size_t failed = result_.failures.size();
    // Files put back where none was go again; a file put back over a staged one is replaced by
    // the staged one as it moves back.
    for (const fs::path& created : restore.created) {
        const bool staged =
            std::any_of(state_.staged.entries().begin(), state_.staged.entries().end(),
                        [&](const StagedRemovals::Entry& e) { return e.original == created; });
        const platform::FsResult gone = platform::removeFile(created);
        // A failed removal matters only if no staged file returns to the same path, since that
        // file takes the place of the restored one.
        if (!gone && !staged) {
            result_.failures.push_back({created.filename().string(),
                                        created.parent_path().filename().string(),
                                        "was put back but could not be removed again: " + gone.why()});
        }
    }
    const std::size_t undone = result_.failures.size();
    const std::vector<StagedRemovals::Entry> unstaged = state_.staged.rollback();
    state_.batch.resyncFolders(); // the names put back reach the disk too
    restoreFromBackup(result_.backupFiles, state_.ds, state_.c3, *state_.store, &*state_.backupCopies,
                      result_.failures);
    reportUnstaged(unstaged, result_);
    undoFailed_ = result_.failures.size() != undone;
    result_.message = countText(failed, " overwritten file could not be restored.",
                                " overwritten files could not be restored.") +
                      " The breed remains installed.";
    result_.genomesChanged = 0;
    result_.filesChanged = 0;
    result_.agentsRemoved = 0;
    result_.removedAgents.clear();
}

// Ends a delete that an exception interrupted, at whatever point that was. It must not let another
// exception out, at least for the grid update, which is why that has its own catch.
void Delete::stopped(const std::string& what) {
    if (committed_) {
        // The files are gone: the grid and the names must follow whatever stopped the rest.
        result_.warnings.push_back("The delete stopped after its files were removed (" + what + ").");
        // If the exception came after the grid was done, success is already true and the result
        // stays a success with a warning.
        if (!result_.success) {
            try {
                updateGridAndNames();
            } catch (...) {
                result_.message = "The breed's files were removed, but the slot grid could not be updated.";
            }
        }
        return;
    }
    const std::size_t before = result_.failures.size();
    const std::vector<StagedRemovals::Entry> unstaged = state_.staged.rollback();
    state_.batch.resyncFolders(); // the names put back reach the disk too
    // The exception may have come before the store was opened; no backup exists then, and there is
    // nothing to restore from.
    if (state_.store) {
        restoreFromBackup(result_.backupFiles, state_.ds, state_.c3, *state_.store, &*state_.backupCopies,
                          result_.failures);
    }
    reportUnstaged(unstaged, result_);
    undoFailed_ = result_.failures.size() != before;
    result_.success = false;
    result_.message = "The delete stopped (" + what + ").";
    result_.message += result_.failures.size() == before
                           ? " The delete was rolled back. The breed is still installed."
                           : " The delete was rolled back, but some files could not be restored.";
    result_.genomesChanged = 0;
    result_.filesChanged = 0;
    result_.agentsRemoved = 0;
    result_.removedAgents.clear();
}

// Writes down every planned step and record change before the first one is made. It must run after
// all the planning and before the first runPlanned, because it copies the plan as it stands.
platform::FsResult Delete::beginJournal() {
    OperationPlan plan;
    plan.operation = "delete";
    plan.slots = state_.deletedSlots;
    for (const StagedRemovals::Planned& step : state_.staged.planned()) {
        // A step that ends in the backup folder is journaled as a move, one that only gives the
        // file a working name as a rename.
        plan.steps.push_back(
            {step.inBackup ? JournalStep::Kind::move : JournalStep::Kind::rename, step.file, step.target});
    }
    if (state_.record.loaded) {
        plan.records.push_back(
            {JournalRecord::Change::remove,
             installRecordPath(state_.policy.folder, state_.recordSlot.genus, state_.recordSlot.slot)});
        // The files of the linked slots that stay go to the first of them without a record.
        for (const SlotKey& kept : state_.keptLinkedSlots) {
            // Only the first match is written. With kept slots 4, 7 and 9, where 4 is the record's
            // own slot and 7 already has a record, the new record is announced for 9.
            if (kept != state_.recordSlot && !state_.records.records().contains(kept)) {
                plan.records.push_back({JournalRecord::Change::write,
                                        installRecordPath(state_.policy.folder, kept.genus, kept.slot)});
                break;
            }
        }
    }
    return OperationJournal::begin(state_.store->folder(), std::move(plan), state_.journal);
}

// Adds the source of each backup that was copied to the journal. With no such copies, or no active
// journal, there is nothing to write and that counts as success.
platform::FsResult Delete::journalCopies() {
    std::vector<JournalCopy> copies;
    for (const auto& [copy, source] : state_.backupCopies->placedSources()) {
        copies.push_back({copy, source});
    }
    return copies.empty() || !state_.journal.active() ? platform::FsResult::success()
                                                      : state_.journal.addCopies(copies);
}

// Decides whether the journal and the temporary copies survive the delete. They go when everything
// is in its place, and stay, with a warning saying where, when an undo was incomplete or something
// else asked the store to keep them.
void Delete::endStoreAndJournal() {
    // Without a store the delete ended during the first checks, and neither a journal nor copies
    // exist.
    if (!state_.store) {
        return;
    }
    RestoreStore& store = *state_.store;
    if (undoFailed_ || store.kept()) {
        // Something is not back where it belongs: the copies and the journal say what and where.
        store.keep();
        std::string copies;
        // Names only the copies meant to last until the end of the operation; the regular backups
        // are not among them.
        for (const fs::path& copy : store.placedCopies(RestoreStore::Keeping::untilEnd)) {
            copies += (copies.empty() ? "" : ", ") + copy.string();
        }
        result_.warnings.push_back("The delete's journal" +
                                   (copies.empty() ? std::string() : " and its copies (" + copies + ")") +
                                   " are kept in " + store.folder().string() + ".");
    } else {
        // The journal lives in the store's folder, so it goes before the store is closed. If it
        // cannot be removed, the store is told to keep its contents first.
        if (const platform::FsResult finished = state_.journal.finish(); !finished) {
            result_.warnings.push_back("The delete's journal " + finished.path.string() +
                                       " could not be removed (" + finished.why() + "); it can be deleted.");
            store.keep();
        }
        store.close();
    }
    // Fetched last, so that warnings from keep() and close() are included.
    result_.warnings.insert(result_.warnings.end(), store.warnings().begin(), store.warnings().end());
}

} // namespace

ReslotResult BreedDeleter::deleteBreed(Genus genus, std::uint8_t slot, const GameDirectories& ds,
                                       const GameDirectories* c3, const BackupPolicy& backupPolicy,
                                       SlotGrid& grid, BreedNames& names, ProgressCallback progress,
                                       const std::vector<UninstallExtra>& extras,
                                       const std::vector<UninstallLinkedSlot>& linkedSlots) {
    // The temporary lives until the end of this statement, so the references it holds to the
    // arguments stay valid throughout run(). c3 may be null when there is only one game.
    return Delete(genus, slot, ds, c3, backupPolicy, grid, names, std::move(progress), extras, linkedSlots)
        .run();
}

} // namespace quorbel
