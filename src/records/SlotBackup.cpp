/*
 * Collects the files of one breed slot (genomes with their notes, art and agent files) and copies
 * them into a backup folder. backupSlotFiles picks the files, present checks them, and
 * BackupCopies::copy enters them in pending_, either staging at once or, in deferred mode, only
 * reserving a name. A deferred file can then be settled by moved or copyInstead; placeAll stages
 * what is still noted, makes the batch durable, places the copies and adds their final paths to
 * the callers' lists. Those lists are held by pointer and must outlive that step. notedBySource_
 * holds indexes into pending_, so the two must change together.
 */
#include "records/SlotBackup.h"

#include "game/config/GameConfig.h"
#include "game/formats/Genome.h"
#include "game/model/FileLookup.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"
#include "records/SlotFileQueries.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Whether a file to copy is there: "not found" is an answer, any other failed query an error. An
// entry that is no regular file is not there either; `copies` names it.
platform::FsResult present(const fs::path& path, bool& there, BackupCopies& copies,
                           std::string_view folderKey) {
    std::error_code ec;
    // status follows symbolic links: a link to a regular file counts as one, and a dangling link
    // counts as not found.
    const fs::file_status status = fs::status(path, ec);
    there = status.type() != fs::file_type::not_found;
    // A missing file may also set `ec`, so the error counts only when the type is something other
    // than not_found.
    if (ec && there) {
        std::string why = platform::systemErrorText(ec.value());
        return platform::FsResult::failure("Cannot look up " + path.string() + ": " + why, why, path,
                                           ec.value());
    }
    if (there && !fs::is_regular_file(status)) {
        copies.leaveAlone(path, folderKey);
        there = false;
    }
    return platform::FsResult::success();
}

// Runs `stage` on a batch (and a store) of its own and puts its copies in place.
template <class Stage> platform::FsResult inOneBatch(const Stage& stage) {
    // Declared before `copies`, whose store refers to it, so that it is destroyed after them.
    platform::DurableBatch batch;
    BackupCopies copies(batch);
    platform::FsResult result = stage(copies);
    if (result) {
        result = copies.placeAll();
    }
    // Runs after a failure as well, to clear away working files that were staged but never placed.
    batch.discardUnplaced();
    return result;
}

} // namespace

// The copies' own store takes full paths: its backup folder is the file system's root.
BackupCopies::BackupCopies(platform::DurableBatch& batch, Mode mode)
    : batch_(batch), ownStore_(std::make_unique<RestoreStore>("backup", fs::path("/"), batch)),
      store_(ownStore_.get()), mode_(mode) {}

platform::FsResult BackupCopies::stage(const fs::path& source, const fs::path& target,
                                       RestoreStore::Copy& staged) {
    // The store joins this name to its backup folder, and joining an absolute path would discard
    // that folder. Below "/", a target "/b/Genetics/x.gen" becomes "b/Genetics/x.gen", which the
    // store joins back to the full path.
    return store_->stageCopy(source, fs::absolute(target).lexically_relative(store_->backupFolder()),
                             RestoreStore::Keeping::backup, staged);
}

const BackupCopies::Pending* BackupCopies::sameCopy(const fs::path& source, const fs::path& wanted) const {
    // Sources are compared in normal form, so "a/./x.gen" finds "a/x.gen"; `wanted` is compared as
    // it was given. The pointer returned leads into pending_ and is good only until the next
    // push_back.
    const auto found = notedBySource_.find(source.lexically_normal());
    if (found == notedBySource_.end()) {
        return nullptr;
    }
    for (const std::size_t index : found->second) {
        if (pending_[index].wanted == wanted) {
            return &pending_[index];
        }
    }
    return nullptr;
}

platform::FsResult BackupCopies::copy(const fs::path& source, const fs::path& target,
                                      std::vector<fs::path>& list) {
    if (platform::FsResult made = batch_.createFolders(target.parent_path()); !made) {
        return made;
    }
    const fs::path key = source.lexically_normal();
    if (mode_ == Mode::deferred) {
        // The name is reserved now: the file may be moved there.
        fs::path reserved;
        // A repeated note shares the first one's name. A second reservation would give "x-2.gen"
        // beside "x.gen", and moveTarget would then refuse the move because the names differ.
        if (const Pending* same = sameCopy(source, target)) {
            reserved = same->target;
        } else {
            reserved =
                store_->reserveBackupName(fs::absolute(target).lexically_relative(store_->backupFolder()));
            if (reserved.empty()) {
                return platform::FsResult::failure("No free name for a copy of " + source.string(),
                                                   "every name tried was taken", source);
            }
        }
        // The 0 is only a placeholder handle: it means nothing until stageNoted has set the state
        // to staged.
        pending_.push_back({0, &list, source, reserved, State::noted, target});
        notedBySource_[key].push_back(pending_.size() - 1);
        return platform::FsResult::success();
    }
    if (const Pending* same = sameCopy(source, target); same && same->state == State::staged) {
        // Copied out before the push_back, which may reallocate pending_ and leave `same`
        // dangling. The repeat needs no index in notedBySource_, since sameCopy already finds the
        // first entry.
        Pending again = *same; // the same copy once more: listed twice, made once
        again.list = &list;
        pending_.push_back(std::move(again));
        return platform::FsResult::success();
    }
    RestoreStore::Copy staged = 0;
    if (platform::FsResult copied = stage(source, target, staged); !copied) {
        return copied;
    }
    pending_.push_back({staged, &list, source, target, State::staged, target});
    notedBySource_[key].push_back(pending_.size() - 1);
    return platform::FsResult::success();
}

void BackupCopies::leaveAlone(const fs::path& entry, std::string_view folderKey) {
    // The set lets an entry that is met several times give one message only.
    if (leftAloneEntries_.insert(entry.lexically_normal()).second) {
        leftAlone_.push_back(entry.filename().string() + " in " + std::string(folderKey) +
                             " was left in place because it is not a regular file.");
    }
}

platform::FsResult BackupCopies::stageNoted(Pending& copy) {
    // A second note of the same copy shares the first one's staged file.
    for (const std::size_t other : notedBySource_[copy.source.lexically_normal()]) {
        // Compares the reserved names, which staging leaves unchanged in `target` even when the
        // store gives the copy another path.
        Pending& first = pending_[other];
        if (&first != &copy && first.state == State::staged && first.target == copy.target) {
            copy.staged = first.staged;
            copy.state = State::staged;
            return platform::FsResult::success();
        }
    }
    // Without this the store would meet its own reservation: a copy wanted as "x.gen" and noted
    // under that name would come out as "x-2.gen".
    store_->releaseName(copy.target); // the copy draws its own name
    if (platform::FsResult copied = stage(copy.source, copy.wanted, copy.staged); !copied) {
        return copied;
    }
    copy.state = State::staged;
    return platform::FsResult::success();
}

fs::path BackupCopies::moveTarget(const fs::path& source) const {
    const auto found = notedBySource_.find(source.lexically_normal());
    if (found == notedBySource_.end()) {
        return {};
    }
    // Other methods look sources up with operator[], which leaves an empty list for a source never
    // noted; front() must not be called on that.
    if (found->second.empty()) {
        return {};
    }
    // One file can go to one place only: a file noted under two names is copied.
    const fs::path& target = pending_[found->second.front()].target;
    for (const std::size_t index : found->second) {
        // A note that was already staged or moved rules out the move too, so an answer is given
        // only while every note of the source is open.
        if (pending_[index].state != State::noted || pending_[index].target != target) {
            return {};
        }
    }
    return target;
}

void BackupCopies::moved(const fs::path& source) {
    // Worked out before the loop, because moveTarget answers only while the notes are still in
    // state noted. For the same reason a second call for the same source finds no target and adds
    // nothing.
    const fs::path target = moveTarget(source);
    for (const std::size_t index : notedBySource_[source.lexically_normal()]) {
        Pending& copy = pending_[index];
        if (copy.target == target) {
            copy.state = State::moved;
            // One entry for each note, so each caller's list names the file even when several
            // notes shared the move.
            copy.list->push_back(target);
        }
    }
}

platform::FsResult BackupCopies::copyInstead(const fs::path& source) {
    for (const std::size_t index : notedBySource_[source.lexically_normal()]) {
        if (pending_[index].state == State::noted) {
            // stageNoted adds nothing to pending_ and looks up a key that already exists, so the
            // list being walked and the reference passed in stay valid. With two notes of one
            // copy, the first stages the file and the second takes over its handle.
            if (platform::FsResult staged = stageNoted(pending_[index]); !staged) {
                return staged;
            }
        }
    }
    return platform::FsResult::success();
}

platform::FsResult BackupCopies::copyAllDeferred() {
    // From here on copy stages at once: a note made later would miss the loop below.
    mode_ = Mode::copyNow;
    for (Pending& copy : pending_) {
        if (copy.state != State::noted) {
            continue;
        }
        std::error_code ec;
        // The link itself is looked at, so a dangling link is not taken for a file that has gone.
        // A lookup that fails for another reason goes on to stageNoted. A file that is gone is
        // added to no list.
        if (fs::symlink_status(copy.source, ec).type() == fs::file_type::not_found) {
            copy.state = State::moved; // gone since it was noted: nothing of it to keep
            continue;
        }
        if (platform::FsResult staged = stageNoted(copy); !staged) {
            return staged;
        }
    }
    return platform::FsResult::success();
}

const RestoreStore::Copy* BackupCopies::placedCopy(const fs::path& path) const {
    const auto found = placed_.find(path);
    // The path must be the one the store gave the copy when it was placed, not the one asked for;
    // the two differ when the name was taken.
    return found == placed_.end() ? nullptr : &found->second;
}

platform::FsResult BackupCopies::placeAll() {
    if (platform::FsResult staged = copyAllDeferred(); !staged) {
        return staged;
    }
    // Comes before any rename, so that no copy gets its final name while its bytes may still be
    // unwritten.
    if (platform::FsResult durable = batch_.makeDurable(); !durable) {
        return durable;
    }
    // Taken out as a whole, and the indexes cleared with it, so that later copies start from an
    // empty list and no index leads to an old entry.
    std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    notedBySource_.clear();
    for (const Pending& copy : pending) {
        if (copy.state != State::staged) {
            continue;
        }
        // Never over another entry: a name taken gives the copy a free one.
        if (!store_->isPlaced(copy.staged)) {
            if (platform::FsResult placed = store_->place(copy.staged); !placed) {
                return placed;
            }
        }
        // A shared copy is recorded once here but listed once for each note below.
        if (placed_.emplace(store_->path(copy.staged), copy.staged).second) {
            placedSources_.emplace_back(store_->path(copy.staged), copy.source);
        }
        // Read after place, which may have changed the path: "x.gen" asked for may be "x-2.gen"
        // now.
        copy.list->push_back(store_->path(copy.staged));
    }
    // The new names are durable only after this, so its failure is the result of the whole call,
    // although the copies are in place and listed.
    return batch_.syncFolders();
}

platform::FsResult backupFileWithNotes(std::vector<fs::path>& backedUp, const fs::path& source,
                                       const fs::path& destFolder, const std::string& fileName) {
    return inOneBatch([&](BackupCopies& copies) {
        return backupFileWithNotes(backedUp, source, destFolder, fileName, copies);
    });
}

platform::FsResult backupFileWithNotes(std::vector<fs::path>& backedUp, const fs::path& source,
                                       const fs::path& destFolder, const std::string& fileName,
                                       BackupCopies& copies) {
    // The folder's name, such as "Genetics", only serves the message about an entry left alone.
    const std::string folderKey = destFolder.filename().string();
    bool there = false;
    if (platform::FsResult looked = present(source, there, copies, folderKey); !looked) {
        return looked;
    }
    // The notes are kept also when the genome itself is gone: the delete removes them all the same.
    if (there) {
        if (platform::FsResult copied = copies.copy(source, destFolder / fileName, backedUp); !copied) {
            return copied;
        }
    }
    const fs::path notes = companionGno(source);
    if (notes.empty()) {
        return platform::FsResult::success();
    }
    // Missing notes are no error: `looked` is then a success and is returned as it is.
    if (platform::FsResult looked = present(notes, there, copies, folderKey); !looked || !there) {
        return looked;
    }
    // The notes keep their own file name, even when the genome is stored under a different
    // `fileName`.
    return copies.copy(notes, destFolder / notes.filename(), backedUp);
}

platform::FsResult backupSlotFiles(const BreedInfo& info, const GameDirectories& ds,
                                   const GameDirectories* c3, const fs::path& backupFolder,
                                   std::vector<fs::path>& backedUp, const BackupPolicy& policy) {
    return inOneBatch([&](BackupCopies& copies) {
        return backupSlotFiles(info, ds, c3, backupFolder, backedUp, policy, copies);
    });
}

platform::FsResult backupSlotFiles(const BreedInfo& info, const GameDirectories& ds,
                                   const GameDirectories* c3, const fs::path& backupFolder,
                                   std::vector<fs::path>& backedUp, const BackupPolicy& policy,
                                   BackupCopies& copies) {
    // With no listings handed in, every art folder is read from disk.
    return backupSlotFiles(info, ds, c3, backupFolder, backedUp, policy, copies, {});
}

platform::FsResult backupSlotFiles(const BreedInfo& info, const GameDirectories& ds,
                                   const GameDirectories* c3, const fs::path& backupFolder,
                                   std::vector<fs::path>& backedUp, const BackupPolicy& policy,
                                   BackupCopies& copies, std::span<const ArtFolderNames> listed) {
    // An empty path means there is nowhere to back up to; that is a success with nothing staged.
    if (backupFolder.empty()) {
        return platform::FsResult::success();
    }
    if (platform::FsResult made = copies.batch().createFolders(backupFolder); !made) {
        return made;
    }

    // Genomes; a name from the grid is looked up ignoring case, as the games' platform does.
    auto genome = [&](const fs::path& genetics, const std::string& name, const char* subFolder) {
        if (name.empty()) {
            return platform::FsResult::success(); // the folder itself is no genome
        }
        // The name found on disk is also the name of the backup, so a grid entry "ABC.GEN" for a
        // file "abc.gen" is stored as "abc.gen".
        const fs::path source = existingPathIgnoringCase(genetics / name);
        return backupFileWithNotes(backedUp, source, backupFolder / subFolder, source.filename().string(),
                                   copies);
    };
    // Null both when there is no C3 installation and when its genetics folder is unknown, so one
    // test covers both before the pointer is used.
    const fs::path* c3Genetics = c3 && !c3->genetics.empty() ? &c3->genetics : nullptr;
    if (!info.dsGenome.empty() && !ds.genetics.empty()) {
        if (platform::FsResult copied = genome(ds.genetics, info.dsGenome, "Genetics"); !copied) {
            return copied;
        }
    }
    if (!info.c3Genome.empty() && c3Genetics) {
        if (platform::FsResult copied = genome(*c3Genetics, info.c3Genome, "C3_Genetics"); !copied) {
            return copied;
        }
    }
    for (const ExtraGenome& extra : info.extraGenomes) {
        // Skips a genome whose game has no genetics folder here, which also guarantees that
        // c3Genetics is not null where it is dereferenced below.
        if (extra.isDs ? ds.genetics.empty() : !c3Genetics) {
            continue;
        }
        platform::FsResult copied = extra.isDs ? genome(ds.genetics, extra.fileName, "Genetics")
                                               : genome(*c3Genetics, extra.fileName, "C3_Genetics");
        if (!copied) {
            return copied;
        }
    }

    // Art of the breed's own slot, folder by folder.
    const SlotSet slots{{info.genus, info.slot}};
    const std::set<std::string> overlays = installedOverlayFiles(policy, slots);
    const std::vector<ArtFolder> table = artFolders(ds, c3);
    for (std::size_t f = 0; f < table.size(); ++f) {
        const ArtFolder& art = table[f];
        std::string error;
        std::vector<std::string> names;
        // listed[f] must describe table[f], in the order artFolders gives. A shorter list is
        // allowed: with 3 listings for 5 folders, the first three come from the listings and the
        // last two are read from disk.
        if (f < listed.size()) {
            if (listed[f].error && !listed[f].error->empty()) {
                error = *listed[f].error;
            } else if (listed[f].names) {
                // A listing may hold any file name, so it is filtered here by slot, extension and
                // overlay, the same criteria breedFilesAt is given.
                for (const std::string& name : *listed[f].names) {
                    if (isBreedFileOf(name, slots, art.extensions, art.isOverlay ? &overlays : nullptr,
                                      art.game)) {
                        names.push_back(name);
                    }
                }
            }
        } else {
            names = breedFilesAt(art.folder, slots, art.extensions, art.isOverlay ? &overlays : nullptr,
                                 art.game, &error);
        }
        // A folder that cannot be listed stops the backup; going on would leave out its files
        // without a word.
        if (!error.empty()) {
            return platform::FsResult::failure("Cannot list " + art.folder.string() + ": " + error, error,
                                               art.folder);
        }
        if (names.empty() || art.folder.empty()) {
            continue;
        }
        const fs::path dest = backupFolder / art.recordKey;
        for (const std::string& name : names) {
            bool there = false;
            if (platform::FsResult looked = present(art.folder / name, there, copies, art.recordKey);
                !looked) {
                return looked;
            }
            // The name came from a listing, and the file may have gone since or be no regular
            // file; either way the rest of the folder is still copied.
            if (!there) {
                continue;
            }
            if (platform::FsResult copied = copies.copy(art.folder / name, dest / name, backedUp); !copied) {
                return copied;
            }
        }
    }

    // Agent files; they have no companions.
    for (const BreedAgent& agent : info.agents) {
        // Stays null for a C3 agent when there is no C3 installation, and such an agent is
        // skipped.
        const fs::path* folder = agent.isDs ? &ds.resourceFiles : (c3 ? &c3->resourceFiles : nullptr);
        if (!folder || folder->empty() || agent.fileName.empty()) {
            continue;
        }
        const fs::path source = existingPathIgnoringCase(*folder / agent.fileName);
        const char* folderKey = agent.isDs ? "My Agents" : "C3_My Agents";
        bool there = false;
        if (platform::FsResult looked = present(source, there, copies, folderKey); !looked) {
            return looked;
        }
        if (!there) {
            continue;
        }
        const fs::path dest = backupFolder / folderKey;
        // Uses the spelling found on disk, as for genomes.
        if (platform::FsResult copied = copies.copy(source, dest / source.filename(), backedUp); !copied) {
            return copied;
        }
    }
    return platform::FsResult::success();
}

} // namespace quorbel
