#pragma once
// One operation's store of the copies that can restore a player's files: the backup copies an
// operation keeps, and the copies it needs only until it ends (to undo a change). Every copy of an
// install, a reslot or a delete goes through here, under one set of rules:
//   - a copy never replaces anything: a name taken, also one that differs only in letter case (a
//     backup folder on a case-folding file system holds a011a.c16 and A011A.C16 under one name),
//     gives the copy a free name ("a011a-2.c16", "-3", ...), and path() says where it is;
//   - copies are staged in the operation's DurableBatch, so that one sync pass makes them durable
//     with the operation's other files before any of them is placed (never replacing), and
//     syncFolders makes their names durable before the step that relies on them;
//   - the copies needed only until the operation ends live in the operation's own folder in the
//     program's state folder, "<state folder>/<operation>-<time stamp>[-n]" (a state folder held
//     in memory is not used when the backup folder's file system can take them; see open);
//   - the operation folder goes when the operation ends whole or is rolled back whole (close), and
//     stays, with its copies, when anything could not be undone (keep).
//
// Each step counts in the fault seam: "mkdir" and "sync folder" of open; the steps of
// DurableBatch::stageCopy and "rename" for a copy; "remove" for a dropped placed copy; "open
// source", "create copy", "write copy", "sync", "move" and "sync folder" for a put-back; "remove
// all" for close.

#include "platform/DurableBatch.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// The folder below the backup root (the policy's folder) that holds operation folders when the
// state folder is held in memory: "<backup root>/.quorbel-state".
inline constexpr std::string_view kFallbackStateFolderName = ".quorbel-state";

// The reason of a put-back that failed, for a FileFailure: "could not be put back: <why>; its copy
// is <copy>".
inline constexpr std::string_view kPutBackFailed = "could not be put back";
inline constexpr std::string_view kCopyIsAt = "; its copy is ";
std::string putBackFailure(const platform::FsResult& failed, const std::filesystem::path& copy);

class RestoreStore {
public:
    // One copy of the store; returned by stageCopy.
    using Copy = std::size_t;
    enum class Keeping : std::uint8_t {
        backup,   // a backup copy: into the operation's backup folder, and it stays there
        untilEnd, // needed only until the operation ends: into the operation folder
    };

    // `operation` names the operation folder ("install", "reslot" or "delete"); `backupFolder` is
    // the operation's own backup folder, empty when backups are off; `stateFolder` is the
    // program's state folder. Copies are staged in `batch`, which must outlive the store.
    RestoreStore(std::string operation, std::filesystem::path backupFolder, platform::DurableBatch& batch,
                 std::filesystem::path stateFolder = platform::stateFolder());
    // Leaves the operation folder as it is: close removes it.
    ~RestoreStore() = default;
    RestoreStore(const RestoreStore&) = delete;
    RestoreStore& operator=(const RestoreStore&) = delete;

    // Makes the operation folder (once; a later call only answers again) and makes its entry
    // durable. The state folder is used unless it is held in memory (platform::isRamBacked) or
    // cannot be made; then, with backups on, "<backup root>/.quorbel-state" is; with backups off
    // the state folder is used all the same. Each of those choices adds a warning naming the
    // folder. Fails only when no folder could be made (naming the state folder and the reason).
    platform::FsResult open();
    // The operation folder; empty until open succeeded (and again after close). The operation's
    // journal goes here too.
    const std::filesystem::path& folder() const { return folder_; }

    // Stages a real copy of the regular file `source` as `name` (a relative path: a category
    // folder and a file name) in the destination of `keeping` (the backup folder; the operation
    // folder, opened on first need). Its name is chosen now, free of the store's other copies
    // ignoring letter case; folders are created. `seen` sees every chunk as it is copied. The
    // copy is not yet durable nor under its name: place does that.
    platform::FsResult stageCopy(const std::filesystem::path& source, const std::filesystem::path& name,
                                 Keeping keeping, Copy& copy,
                                 const platform::DurableBatch::ChunkSeen& seen = {});
    // Puts a staged copy under its name, never replacing: an entry that took the name meanwhile
    // (or one that a case-folding file system sees as it) gives the copy the next free name. The
    // batch makes every staged file durable first; the caller's batch.syncFolders makes the name
    // durable. A failure leaves the copy staged (the batch removes it).
    platform::FsResult place(Copy copy);
    // Removes a copy that is no longer needed: a staged one's working file, or a placed copy. A
    // copy that cannot be removed stays listed.
    platform::FsResult drop(Copy copy);

    // Writes the placed copy over `original` through a working file beside it (".qrl-undo", a
    // real copy of the bytes), syncs it, renames it over `original` and syncs that folder: the
    // put-back is durable when this returns. The copy stays. On failure `original` is as it was;
    // a working file that could not be removed is named in the failure's leftBehind. A folder
    // sync that fails after the rename is no failure of the put-back (the file is back): the
    // store is kept, with a warning naming the copy.
    platform::FsResult putBack(Copy copy, const std::filesystem::path& original);

    // A name in the backup folder for a file the operation moves there instead of copying it (the
    // files a delete removes): drawn from `name` as a copy's name is, so that no copy of the store
    // takes it. Empty when backups are off or no name is free. releaseName gives a reserved name
    // back (a file that is copied after all).
    std::filesystem::path reserveBackupName(const std::filesystem::path& name);
    void releaseName(const std::filesystem::path& reserved);
    const std::filesystem::path& backupFolder() const { return backupFolder_; }

    // Where the copy is: its name in its destination (the one it got when placed).
    const std::filesystem::path& path(Copy copy) const { return copies_.at(copy).path; }
    bool isPlaced(Copy copy) const { return copies_.at(copy).state == State::placed; }
    Keeping keeping(Copy copy) const { return copies_.at(copy).keeping; }
    // Every placed copy not dropped, in the order staged, optionally of one kind only.
    std::vector<std::filesystem::path> placedCopies() const;
    std::vector<std::filesystem::path> placedCopies(Keeping keeping) const;

    // The operation folder and every copy stay: an undo failed, and the copies may be the only
    // originals left.
    void keep() { kept_ = true; }
    bool kept() const { return kept_; }
    // The operation ended whole or was rolled back whole: removes the operation folder with what it
    // holds (backup copies stay). Does nothing after keep. A failure adds a warning naming the
    // folder, which then stays.
    platform::FsResult close();

    // What the operation should tell the player about where its copies went.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // The batch the copies are staged in, which the operation's own files share.
    platform::DurableBatch& batch() { return batch_; }

private:
    enum class State : std::uint8_t { staged, placed, dropped };
    struct Entry {
        platform::DurableBatch::Staged staged = 0;
        std::filesystem::path path;
        std::filesystem::path wanted; // the name asked for, from which free names are drawn
        Keeping keeping = Keeping::backup;
        State state = State::staged;
    };

    platform::FsResult makeFolderIn(const std::filesystem::path& root);
    // The first name from `wanted` on ("-2", "-3", ... before the extension) that no copy of the
    // store has, ignoring letter case; taken for the caller.
    std::filesystem::path reserveName(const std::filesystem::path& wanted);

    std::string operation_;
    std::filesystem::path backupFolder_;
    std::filesystem::path stateFolder_;
    platform::DurableBatch& batch_;
    std::filesystem::path folder_;
    std::vector<Entry> copies_;
    std::set<std::string> takenNames_; // lower-cased paths of every name the store gave out
    std::vector<std::string> warnings_;
    bool kept_ = false;
    bool opened_ = false;
};

} // namespace quorbel
