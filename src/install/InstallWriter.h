#pragma once
// The transactional writer of one install. Every file an install puts into a game folder goes
// through `place`: the name is checked, the spelling of a file already there is reused, a file
// that is replaced gets a copy in the install's RestoreStore (into the install's backup folder, or
// the install's own folder in the state folder when backups are off), and what will be written is recorded
// with the SHA-1 of its bytes, so that finishInstall can commit the install into its record or roll it back
// file by file.
//
// Nothing in a game folder changes while the install places its files: the copies and the new
// files are written as working files of one durable batch. `commitFiles` then makes all of them
// durable in one pass, puts the copies under their names and then the new files over their
// targets (each undo recorded before its rename), and syncs every folder that changed once. So no
// original is replaced before the copy that restores it is on disk, and the install is whole only
// once its renames are.

#include "game/formats/Pray.h"
#include "game/model/InstallServices.h"
#include "install/InstallResult.h"
#include "platform/DurableBatch.h"
#include "platform/FolderSpellings.h"
#include "platform/UndoLog.h"
#include "platform/UserFolders.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RestoreStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// Writes one file at the path it is given; on failure returns false and may put a reason into
// the text.
using FileWriter = std::function<bool(const std::filesystem::path& target, std::string& error)>;

class InstallWriter {
public:
    // `spellings` answers which names the game folders hold; shared with the install's checks, so
    // that each folder is listed at most once per install. The writer keeps its own when null.
    // `stateFolder` is where the store keeps the copies needed only until the install ends.
    InstallWriter(std::filesystem::path backupFolder, std::vector<FileFailure>& failures,
                  platform::FolderSpellings* spellings = nullptr,
                  std::filesystem::path stateFolder = platform::stateFolder());
    ~InstallWriter();
    InstallWriter(const InstallWriter&) = delete;
    InstallWriter& operator=(const InstallWriter&) = delete;

    // Wraps a writer so that it writes a working file beside the target (target + ".qrl-part",
    // then "-2", "-3", ... while taken) and moves it over the target; on any failure the working
    // file is removed and the target is as it was.
    static FileWriter atomically(FileWriter writer);

    // Writes the bytes as `name` in `folder` (in place once commitFiles has run).
    bool writeBytes(const std::filesystem::path& folder, const std::string& category, const std::string& name,
                    const std::vector<std::uint8_t>& bytes);
    // Copies the regular file `source` as `name` in `folder`.
    bool copyIn(const std::filesystem::path& source, const std::filesystem::path& folder,
                const std::string& category, const std::string& name);
    // Writes a PRAY file of `blocks` (the rewritten egg agent or exported creature); a failed
    // write is reported as "write failed".
    bool writePray(const std::filesystem::path& folder, const std::string& category, const std::string& name,
                   const std::vector<PrayBlock>& blocks);

    // The new content of one file: its bytes, or the regular file to copy them from.
    struct Content {
        const std::vector<std::uint8_t>* bytes = nullptr;
        const std::filesystem::path* source = nullptr;
        bool quiet = false; // a failure is reported as "write failed"
    };
    // The common core. A name that packageFileNameProblem refuses is never written. Every failure
    // is appended to `failures` as (name, category, reason) and gives false.
    bool place(const std::filesystem::path& folder, const std::string& category, const std::string& name,
               const Content& content);

    // Opens the store's folder and writes the install's journal of `plan` (its slots and records)
    // there, durably, before the install makes its first file. On failure nothing was changed
    // and the install must not go on. commitFiles begins it itself when no one did.
    platform::FsResult beginJournal(OperationPlan plan);
    // Makes every placed file durable, adds to the journal each copy and each rename of a new file
    // over its target (durable before the first of them), renames the copies and then the new
    // files into place and syncs the folders that changed. False when a step failed (listed in
    // `failures`); the install must then roll back. Runs once; later calls return the first answer.
    // `plan` is the journal's when it was not begun yet.
    bool commitFiles(OperationPlan plan = {});
    // Undoes every file put in place (newest first), syncs the folders again and removes the
    // working files never placed. Returns each file it could not put back or remove. When it
    // could undo everything the store's folder goes; otherwise the store keeps every copy.
    std::vector<FileFailure> rollBack();
    // The install is whole: its journal goes, and the copies needed only until now go with the
    // store's folder.
    void closeStore();
    // The copies outside the backup folder that a failed rollback kept (they may hold the only
    // originals left); empty otherwise.
    std::vector<std::filesystem::path> keptCopies() const;

    // The name to write in `folder`: the spelling of an entry that matches ignoring case, else
    // `name`, which later requests for any case form of it then get. The exact name is probed
    // first, then (for names of few letters) every other case form of it; only a name with more
    // letters needs the folder's lower-cased index, made once per FolderSpellings. A folder that cannot be
    // listed for it (other than a missing one) is kept in `listingErrors`, and `place` then writes
    // nothing into it. The reference lives as long as the writer.
    const std::string& existingNameIn(const std::filesystem::path& folder, const std::string& name);

    // Deletes a copy that is no longer needed and drops it from backupsMade; a copy that cannot
    // be removed stays there and adds a warning naming it and the reason.
    void discardCopy(RestoreStore::Copy copy);
    // Records a written file under its key. A key already recorded only takes the new digest,
    // and, when its entry has no copy of the original left and this write made one, that copy.
    void recordFile(const std::string& key, const std::string& category, const std::string& name,
                    const std::string& sha1, bool replaced, const std::string& previousSha1,
                    const std::filesystem::path& target, std::optional<RestoreStore::Copy> copy);

    // The entry of the file written into `category` under `name` (any case), or null.
    const InstallRecordEntry* entryOf(const std::string& category, const std::string& name) const;

    std::filesystem::path backupFolder;      // this install's backup folder; empty when backups are off
    std::vector<FileFailure>& failures;      // the install result's list
    std::vector<InstallRecordEntry> entries; // one per record key, in the order first written
    std::vector<std::filesystem::path> writtenPaths;                     // target of each entry
    std::vector<std::optional<RestoreStore::Copy>> copies;               // the copy of each entry's original
    std::vector<std::filesystem::path> backupsMade;                      // copies in backupFolder still kept
    std::map<std::string, std::size_t> entryIndex;                       // record key -> index into entries
    std::map<std::string, std::map<std::string, std::string>> nameCache; // folder -> lower-cased -> chosen
    std::map<std::string, std::string> listingErrors; // folder -> why it could not be listed
    std::vector<std::string> warnings;                // for the install result
    // The working files of the install's copies and new files, and the folders they changed.
    platform::DurableBatch batch;
    // Where the copies of the replaced files go, staged in `batch`.
    RestoreStore store;
    // What the install plans, durable before its first change and removed as its last step; it
    // stays when a rollback could not undo everything, so that the next scan names the install.
    OperationJournal journal;
    // How to undo each file put in place, newest last; finishInstall commits or rolls it back, and
    // a writer destroyed before that rolls it back itself.
    UndoLog undo;

    // Undoes the file of entry `index`: left alone when someone changed it since, its copy put
    // back when it replaced a file, removed when it was new, and never removed when it was there
    // before. A file that could not be undone adds a failure.
    void undoWrite(std::size_t index, std::vector<FileFailure>& undoFailures);

private:
    // What commitFiles puts in place for one entry.
    struct Pending {
        std::optional<RestoreStore::Copy> copy;             // the copy of the original
        std::optional<platform::DurableBatch::Staged> file; // the newest content
        platform::DurableBatch::Placing how = platform::DurableBatch::Placing::noReplace;
        bool placed = false; // the new content is at the target
    };

    void fail(const std::string& name, const std::string& category, std::string reason);
    // Adds every copy and every rename of a new file over its target to the journal.
    platform::FsResult journalRenames();
    // Stages a copy of the existing `target` for entry key `category`, showing its bytes to `seen`
    // when given.
    platform::FsResult stageCopyOf(const std::filesystem::path& target, const std::string& category,
                                   RestoreStore::Copy& copy,
                                   const platform::DurableBatch::ChunkSeen* seen = nullptr);
    void dropStaged(RestoreStore::Copy copy, const std::string& category);
    // Moves the store's warnings not passed on yet into `warnings`.
    void takeStoreWarnings();
    bool findOtherSpelling(const std::filesystem::path& folder, const std::string& name, std::string& onDisk);

    std::vector<Pending> pending_;                           // parallel to entries
    std::vector<platform::DurableBatch::Staged> superseded_; // staged contents a later write replaced
    std::optional<bool> committed_;                          // commitFiles' answer once it ran
    bool undoFailed_ = false; // a rollback left something undone: the store and journal stay
    std::size_t storeWarningsTaken_ = 0;
    platform::FolderSpellings ownSpellings_;
    platform::FolderSpellings* spellings_;
};

} // namespace quorbel
