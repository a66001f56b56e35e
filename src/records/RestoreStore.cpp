/*
 * Keeps the copies that let one operation undo its changes, tracking each as an entry that goes
 * from staged to placed to dropped. A copy's bytes first pass through the batch shared with the
 * operation into a working file; place then gives that file a name drawn from takenNames_, and
 * putBack carries the bytes the other way in a batch of its own. stageCopy must come first, and
 * both place and putBack check the entry's state before acting. folder_ is set by open, on first
 * need, and cleared by close unless keep was called.
 */
#include "records/RestoreStore.h"

#include "platform/AsciiCase.h"
#include "platform/StorageKind.h"
#include "records/BackupFolders.h"

#include <cerrno>

namespace quorbel {

namespace fs = std::filesystem;
using platform::FsResult;

namespace {

// Bounds each search for a name, so that a long run of taken names ends in a failure and not in an
// endless loop.
constexpr int kNameAttempts = 1000;

// "<stem>-<n><extension>" beside `wanted`; `wanted` itself for the first attempt.
fs::path numberedName(const fs::path& wanted, int attempt) {
    if (attempt == 1) {
        return wanted;
    }
    // Only the last extension is split off: at attempt 3 "a011a.c16" becomes "a011a-3.c16", and
    // "x.tar.gz" becomes "x.tar-3.gz".
    const fs::path file = wanted.filename();
    return wanted.parent_path() /
           (file.stem().string() + "-" + std::to_string(attempt) + file.extension().string());
}

} // namespace

std::string putBackFailure(const FsResult& failed, const fs::path& copy) {
    return std::string(kPutBackFailed) + ": " + failed.why() + std::string(kCopyIsAt) + copy.string();
}

RestoreStore::RestoreStore(std::string operation, fs::path backupFolder, platform::DurableBatch& batch,
                           fs::path stateFolder)
    : operation_(std::move(operation)), backupFolder_(std::move(backupFolder)),
      stateFolder_(std::move(stateFolder)), batch_(batch) {}

FsResult RestoreStore::makeFolderIn(const fs::path& root) {
    // A batch of its own: the folders it creates (the root's missing parents) are synced here,
    // before any copy relies on them, whatever the operation's batch holds.
    platform::DurableBatch folders;
    if (FsResult made = folders.createFolders(root); !made) {
        return made;
    }
    // The time stamp is read once, so the attempts differ only in their suffix: for a stamp T,
    // "install-T" and then "install-T-2".
    const std::string base = operation_ + "-" + currentTimestamp();
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const fs::path candidate = root / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        FsResult made = platform::createDirectory(candidate);
        if (!made) {
            // Only a taken name is worth another try; any other error is returned at once.
            if (made.errorCode == EEXIST) {
                continue;
            }
            return made;
        }
        // Two kinds of entry need syncing: syncFolders covers the folders made through the batch,
        // but the candidate was created outside it, so the root that holds its name is synced
        // separately.
        FsResult synced = folders.syncFolders();
        if (synced) {
            synced = platform::syncDirectory(root);
        }
        if (!synced) {
            // Empty: nothing of it is needed; one that stays is named.
            if (!platform::removeAll(candidate)) {
                warnings_.push_back("The empty folder " + candidate.string() +
                                    " could not be removed; it can be deleted.");
            }
            return synced;
        }
        // Set only after both syncs, so a non-empty folder_ stands for a folder whose name has
        // been synced.
        folder_ = candidate;
        return FsResult::success();
    }
    return FsResult::failure("No free folder name in " + root.string(), "every name tried was taken", root);
}

FsResult RestoreStore::open() {
    // opened_ stays true when close clears folder_, which tells a closed store from one never
    // opened: the first refuses, the second goes on. A failed open leaves opened_ false, so a
    // later call tries again.
    if (opened_) {
        return folder_.empty() ? FsResult::failure("The operation folder was closed", "it was closed")
                               : FsResult::success();
    }
    bool inMemory = false;
    // An unknown state folder becomes a failed result here, so that it takes the same route to the
    // fallback as a folder that cannot be examined.
    FsResult state = stateFolder_.empty()
                         ? FsResult::failure("No state folder is known", "no home folder is known")
                         : platform::isRamBacked(stateFolder_, inMemory);
    if (state && !inMemory) {
        state = makeFolderIn(stateFolder_);
        if (state) {
            opened_ = true;
            return state;
        }
    }
    const std::string what = "the copies this " + operation_ + " needs until it ends";
    const std::string why =
        inMemory ? "is held in memory (tmpfs or ramfs)" : "could not be used (" + state.why() + ")";
    if (!backupFolder_.empty()) {
        // The parent keeps the fallback outside this operation's own backup: with backups in
        // "/b/one" it is "/b/.quorbel-state".
        const fs::path fallback = backupFolder_.parent_path() / kFallbackStateFolderName;
        if (FsResult made = makeFolderIn(fallback); made) {
            opened_ = true;
            warnings_.push_back("The state folder " + stateFolder_.string() + " " + why + ", so " + what +
                                " are kept in " + folder_.string() + " instead.");
            return made;
        }
    }
    if (inMemory) {
        // Nowhere persistent to go: the state folder still outlives the operation's own process.
        if (FsResult made = makeFolderIn(stateFolder_); made) {
            opened_ = true;
            warnings_.push_back("The state folder " + stateFolder_.string() + " " + why +
                                " and backups are off: " + what + " are kept in " + folder_.string() +
                                ", and a power loss before it ends would lose them.");
            return made;
        }
    }
    state.error =
        "There is nowhere to keep " + what + ": the state folder " + stateFolder_.string() + " " + why;
    return state;
}

fs::path RestoreStore::reserveName(const fs::path& wanted) {
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        fs::path candidate = numberedName(wanted, attempt);
        // The insert tests and claims the name in one step. The disk is not asked: a name taken
        // there by something else comes to light only in place.
        if (takenNames_.insert(toLowerAscii(candidate.string())).second) {
            return candidate;
        }
    }
    return {};
}

fs::path RestoreStore::reserveBackupName(const fs::path& name) {
    return backupFolder_.empty() ? fs::path{} : reserveName(backupFolder_ / name);
}

void RestoreStore::releaseName(const fs::path& reserved) {
    takenNames_.erase(toLowerAscii(reserved.string()));
}

FsResult RestoreStore::stageCopy(const fs::path& source, const fs::path& name, Keeping keeping, Copy& copy,
                                 const platform::DurableBatch::ChunkSeen& seen) {
    if (keeping == Keeping::untilEnd) {
        if (FsResult opened = open(); !opened) {
            // The caller asked about a file, so the failure names that file and not the folder
            // that could not be made.
            opened.path = source;
            return opened;
        }
    } else if (backupFolder_.empty()) {
        return FsResult::failure("Backups are off: no backup copy of " + source.string() + " can be made",
                                 "backups are off", source);
    }
    // Must follow open, which fills folder_.
    const fs::path root = keeping == Keeping::untilEnd ? folder_ : backupFolder_;
    const fs::path target = reserveName(root / name);
    if (target.empty()) {
        return FsResult::failure("No free name for a copy of " + source.string(),
                                 "every name tried was taken", source);
    }
    if (FsResult made = batch_.createFolders(target.parent_path()); !made) {
        return made;
    }
    platform::DurableBatch::Staged staged = 0;
    if (FsResult copied = batch_.stageCopy(source, target, staged, platform::kPartSuffix, seen); !copied) {
        return copied;
    }
    // The handle is the index the new entry is about to get. Entries are marked as dropped and
    // never erased, so handles stay valid as long as the store. After a failure above, `copy` is
    // left untouched.
    copy = copies_.size();
    copies_.push_back({staged, target, root / name, keeping, State::staged});
    return FsResult::success();
}

FsResult RestoreStore::place(Copy copy) {
    Entry& entry = copies_.at(copy);
    if (entry.state != State::staged) {
        return FsResult::failure("The copy " + entry.path.string() + " was placed or dropped already",
                                 "placed or dropped already", entry.path);
    }
    FsResult placed = batch_.place(entry.staged, platform::DurableBatch::Placing::noReplace);
    // Someone else's entry took the name (or one that this file system sees as the same): the next
    // free name, never over it.
    for (int attempt = 0; !placed && placed.errorCode == EEXIST && attempt < kNameAttempts; ++attempt) {
        // Drawn from the name first asked for, not from the last one tried. Refused names are
        // still in takenNames_, so "a011a.c16" leads to "a011a-2.c16" and then "a011a-3.c16", not
        // to "a011a-2-2.c16".
        const fs::path other = reserveName(entry.wanted);
        if (other.empty()) {
            break;
        }
        placed = batch_.rename(batch_.workingPath(entry.staged), other,
                               platform::DurableBatch::Placing::noReplace);
        if (placed) {
            entry.path = other;
            batch_.discard(entry.staged); // its working name is gone: nothing left to remove
        }
    }
    if (placed) {
        entry.state = State::placed;
    }
    return placed;
}

FsResult RestoreStore::drop(Copy copy) {
    Entry& entry = copies_.at(copy);
    if (entry.state == State::dropped) {
        return FsResult::success();
    }
    FsResult removed =
        entry.state == State::staged ? batch_.discard(entry.staged) : platform::removeFile(entry.path);
    // A file that is already gone is as good as dropped. Its name stays in takenNames_, so no
    // later copy gets it.
    if (!removed && removed.errorCode != ENOENT) {
        return removed;
    }
    entry.state = State::dropped;
    return FsResult::success();
}

FsResult RestoreStore::putBack(Copy copy, const fs::path& original) {
    const Entry& entry = copies_.at(copy);
    if (entry.state != State::placed) {
        return FsResult::failure("No copy of " + original.string() + " is in place",
                                 "no copy of it is in place", original);
    }
    // A batch of its own: a put-back runs in a rollback, after the operation's batch may have failed.
    platform::DurableBatch putting;
    platform::DurableBatch::Staged staged = 0;
    FsResult result = putting.stageCopy(entry.path, original, staged, platform::kUndoSuffix);
    if (result) {
        result = putting.place(staged, platform::DurableBatch::Placing::replacing);
    }
    if (result) {
        // Back under its name: only the name's durability is in doubt, and the copy stays for it.
        if (FsResult synced = putting.syncFolders(); !synced) {
            keep();
            warnings_.push_back(original.string() + " was put back, but its folder could not be synced (" +
                                synced.why() + "); its copy is kept at " + entry.path.string() + ".");
        }
        return result;
    }
    if (result.path == entry.path) {
        result.path = original; // the caller names the file put back, whichever side failed
    }
    // This batch staged one file at most, so there is at most one path to report.
    for (const FsResult& stays : putting.discardUnplaced()) {
        result.leftBehind = stays.path;
    }
    return result;
}

std::vector<fs::path> RestoreStore::placedCopies() const {
    std::vector<fs::path> out;
    for (const Entry& entry : copies_) {
        if (entry.state == State::placed) {
            out.push_back(entry.path);
        }
    }
    return out;
}

std::vector<fs::path> RestoreStore::placedCopies(Keeping keeping) const {
    std::vector<fs::path> out;
    for (const Entry& entry : copies_) {
        if (entry.state == State::placed && entry.keeping == keeping) {
            out.push_back(entry.path);
        }
    }
    return out;
}

FsResult RestoreStore::close() {
    if (kept_ || folder_.empty()) {
        return FsResult::success();
    }
    if (FsResult removed = platform::removeAll(folder_); !removed) {
        warnings_.push_back("The folder " + folder_.string() +
                            " is no longer needed but could not be removed: " + removed.why() + ".");
        return removed;
    }
    // Marked only once the folder is gone; after a failed removal placedCopies still lists what
    // was placed. Copies that were staged but never placed are marked too, while backup entries
    // keep their state.
    for (Entry& entry : copies_) {
        if (entry.keeping == Keeping::untilEnd) {
            entry.state = State::dropped;
        }
    }
    folder_.clear();
    return FsResult::success();
}

} // namespace quorbel
