#include "install/InstallWriter.h"

#include "game/formats/Digest.h"
#include "install/BlockPlacement.h"
#include "install/WorkingFiles.h"
#include "platform/AsciiCase.h"
#include "platform/FileFailure.h"
#include "platform/FileIdentity.h"
#include "platform/FileStreams.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;
using platform::FsResult;

namespace {

// Whether the new content may have the size of the file at `target`; true when either is unknown.
bool sizesMayMatch(const fs::path& target, const InstallWriter::Content& content) {
    std::error_code ec;
    const std::uintmax_t before = fs::file_size(target, ec);
    if (ec) {
        return true;
    }
    if (content.bytes) {
        return before == content.bytes->size();
    }
    const std::uintmax_t after = fs::file_size(*content.source, ec);
    return ec || before == after;
}

} // namespace

InstallWriter::InstallWriter(fs::path backupFolderIn, std::vector<FileFailure>& failuresIn,
                             platform::FolderSpellings* spellings, fs::path stateFolder)
    : backupFolder(std::move(backupFolderIn)), failures(failuresIn),
      store("install", backupFolder, batch, std::move(stateFolder)),
      spellings_(spellings != nullptr ? spellings : &ownSpellings_) {}

InstallWriter::~InstallWriter() {
    // An install that ended without finishInstall is undone while the copies are still there.
    std::vector<FileFailure> ignored = rollBack();
}

FileWriter InstallWriter::atomically(FileWriter writer) {
    return [writer = std::move(writer)](const fs::path& target, std::string& error) -> bool {
        if (!writer) {
            throw std::bad_function_call(); // a programming error, before any file is made
        }
        fs::path working;
        if (FsResult reserved = reserveWorkingFile(target, ".qrl-part", working); !reserved) {
            error = reserved.reason;
            return false;
        }
        // The working file exists now and is ours; every way out below removes or moves it.
        if (!writer(working, error)) {
            platform::removeFile(working);
            return false;
        }
        if (FsResult moved = platform::moveFileReplacing(working, target); !moved) {
            error = moved.reason;
            platform::removeFile(working);
            return false;
        }
        return true;
    };
}

bool InstallWriter::writeBytes(const fs::path& folder, const std::string& category, const std::string& name,
                               const std::vector<std::uint8_t>& bytes) {
    return place(folder, category, name, {&bytes, nullptr, false});
}

bool InstallWriter::copyIn(const fs::path& source, const fs::path& folder, const std::string& category,
                           const std::string& name) {
    return place(folder, category, name, {nullptr, &source, false});
}

bool InstallWriter::writePray(const fs::path& folder, const std::string& category, const std::string& name,
                              const std::vector<PrayBlock>& blocks) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodePray(blocks);
    } catch (const std::bad_alloc&) {
        fail(name, category, "not enough memory to write the file");
        return false;
    }
    if (bytes.empty()) {
        fail(name, category, "a block is larger than 4 GiB");
        return false;
    }
    return place(folder, category, name, {&bytes, nullptr, true});
}

const InstallRecordEntry* InstallWriter::entryOf(const std::string& category, const std::string& name) const {
    const auto found = std::ranges::find_if(entries, [&](const InstallRecordEntry& entry) {
        return entry.category == category && equalsIgnoreAsciiCase(entry.name, name);
    });
    return found == entries.end() ? nullptr : &*found;
}

void InstallWriter::fail(const std::string& name, const std::string& category, std::string reason) {
    failures.push_back({name, category, std::move(reason)});
}

bool InstallWriter::place(const fs::path& folder, const std::string& category, const std::string& name,
                          const Content& content) {
    // Whatever its source, a name the games' folders cannot hold is refused, never written under
    // another name.
    if (std::string problem = packageFileNameProblem(name); !problem.empty()) {
        fail(name, category, std::move(problem));
        return false;
    }
    if (committed_) {
        fail(name, category, "the install's files were already put in place");
        return false;
    }
    if (FsResult made = batch.createFolders(folder); !made) {
        fail(name, category, "could not create the destination folder: " + made.reason);
        return false;
    }
    const std::string actual = existingNameIn(folder, name);
    if (const auto unlisted = listingErrors.find(folder.string()); unlisted != listingErrors.end()) {
        // Without the listing another spelling of the name may be there: never write beside it.
        fail(name, category, "could not list " + folder.string() + ": " + unlisted->second);
        return false;
    }
    const fs::path target = folder / actual;
    const std::string key = installRecordKey(category, actual);
    const auto recorded = entryIndex.find(key);
    const bool firstWrite = recorded == entryIndex.end();

    // A target whose status cannot be read may well hold a file: never write over it uncopied.
    const platform::EntryIdentity status = platform::entryIdentity(target);
    if (!status.exists && !status.missing()) {
        fail(name, category,
             "could not examine the existing file: " + platform::systemErrorText(status.error));
        return false;
    }
    // Until commitFiles the original is untouched at the target: one copy of it per install, made
    // unless an earlier write of the same file staged one already.
    const bool copyNeeded = status.exists && (firstWrite || !pending_[recorded->second].copy);
    // Only content of the target's size can be the same as the target's. Otherwise neither file is
    // read before it is copied: each copy takes the digest of the bytes it copies.
    const bool maybeSame = copyNeeded && sizesMayMatch(target, content);
    std::string sha1;
    if (content.bytes) {
        sha1 = sha1Hex(*content.bytes);
    } else if (maybeSame) {
        sha1 = fileSha1(*content.source); // to know before copying whether the content is the same
    }
    std::string contentBefore = maybeSame ? fileSha1(target) : std::string();
    const bool replaced = firstWrite ? status.exists : entries[recorded->second].replaced;
    if (maybeSame && !contentBefore.empty() && contentBefore == sha1) {
        // Identical content: the file stays as it is, and no copy is needed to undo this write.
        if (!firstWrite && pending_[recorded->second].file) {
            superseded_.push_back(*pending_[recorded->second].file);
            pending_[recorded->second].file.reset();
        }
        recordFile(key, category, actual, sha1, replaced,
                   firstWrite ? contentBefore : entries[recorded->second].previousSha1, target, std::nullopt);
        if (firstWrite) {
            pending_.emplace_back();
        }
        return true;
    }

    RestoreStore::Copy copy = 0;
    Sha1Context before;
    const platform::DurableBatch::ChunkSeen digestBefore = [&before](std::span<const std::uint8_t> chunk) {
        sha1Update(before, chunk);
    };
    if (copyNeeded && !stageCopyOf(target, category, copy, maybeSame ? nullptr : &digestBefore)) {
        fail(name, category, "could not back up the existing file");
        return false;
    }
    if (copyNeeded && !maybeSame) {
        contentBefore = sha1FinishHex(before);
    }
    const std::string previousSha1 = firstWrite ? contentBefore : entries[recorded->second].previousSha1;
    platform::DurableBatch::Staged staged = 0;
    FsResult written;
    if (content.bytes) {
        written = batch.stageBytes(target, *content.bytes, staged);
    } else {
        Sha1Context context;
        written =
            batch.stageCopy(*content.source, target, staged, platform::kPartSuffix,
                            [&context](std::span<const std::uint8_t> chunk) { sha1Update(context, chunk); });
        if (written) {
            sha1 = sha1FinishHex(context);
        }
    }
    if (!written) {
        if (copyNeeded) {
            dropStaged(copy, category);
        }
        fail(name, category, content.quiet ? std::string("write failed") : written.reason);
        return false;
    }
    recordFile(key, category, actual, sha1, replaced, previousSha1, target,
               copyNeeded ? std::optional<RestoreStore::Copy>(copy) : std::nullopt);
    if (firstWrite) {
        pending_.emplace_back();
    }
    Pending& pending = pending_[entryIndex.at(key)];
    if (pending.file) {
        superseded_.push_back(*pending.file);
    }
    pending.file = staged;
    if (copyNeeded) {
        pending.copy = copy;
    }
    // Over a file that is there now; never over one that appears after this look.
    pending.how = status.exists ? platform::DurableBatch::Placing::replacing
                                : platform::DurableBatch::Placing::noReplace;
    return true;
}

FsResult InstallWriter::stageCopyOf(const fs::path& target, const std::string& category,
                                    RestoreStore::Copy& copy, const platform::DurableBatch::ChunkSeen* seen) {
    const RestoreStore::Keeping keeping =
        backupFolder.empty() ? RestoreStore::Keeping::untilEnd : RestoreStore::Keeping::backup;
    return store.stageCopy(target, fs::path(category) / target.filename(), keeping, copy,
                           seen != nullptr ? *seen : platform::DurableBatch::ChunkSeen{});
}

void InstallWriter::dropStaged(RestoreStore::Copy copy, const std::string& category) {
    if (FsResult dropped = store.drop(copy); !dropped) {
        fail(dropped.path.filename().string(), category,
             "the working file could not be removed: " + dropped.reason);
    }
}

void InstallWriter::takeStoreWarnings() {
    const std::vector<std::string>& told = store.warnings();
    for (; storeWarningsTaken_ < told.size(); ++storeWarningsTaken_) {
        warnings.push_back(told[storeWarningsTaken_]);
    }
}

void InstallWriter::closeStore() {
    // The journal goes with the store's folder as the install's last step; on its own only when
    // that folder stays (kept for a put-back whose folder sync failed, or not removable).
    if (store.kept() || !store.close()) {
        journal.finish();
    }
    takeStoreWarnings();
}

std::vector<fs::path> InstallWriter::keptCopies() const {
    return store.kept() ? store.placedCopies(RestoreStore::Keeping::untilEnd) : std::vector<fs::path>{};
}

FsResult InstallWriter::beginJournal(OperationPlan plan) {
    if (journal.active()) {
        return FsResult::success();
    }
    if (FsResult opened = store.open(); !opened) {
        return opened;
    }
    takeStoreWarnings();
    plan.operation = "install";
    return OperationJournal::begin(store.folder(), std::move(plan), journal);
}

FsResult InstallWriter::journalRenames() {
    // The copies first: each original's copy is named before any original is replaced. The
    // copies' own renames stay out: a copy under its working name is no file out of place.
    std::vector<JournalCopy> copied;
    std::vector<JournalStep> renames;
    for (std::size_t index = 0; index < pending_.size(); ++index) {
        const Pending& pending = pending_[index];
        if (pending.copy) {
            copied.push_back({store.path(*pending.copy), writtenPaths[index]});
        }
        if (pending.file) {
            renames.push_back(
                {JournalStep::Kind::rename, batch.workingPath(*pending.file), writtenPaths[index]});
        }
    }
    if (!copied.empty()) {
        if (FsResult noted = journal.addCopies(copied); !noted) {
            return noted;
        }
    }
    return journal.addSteps(renames);
}

bool InstallWriter::commitFiles(OperationPlan plan) {
    if (committed_) {
        return *committed_;
    }
    committed_ = false;
    for (const platform::DurableBatch::Staged staged : superseded_) {
        if (FsResult dropped = batch.discard(staged); !dropped) {
            fail(batch.workingPath(staged).filename().string(), "",
                 "the working file could not be removed: " + dropped.reason);
            return false;
        }
    }
    superseded_.clear();
    // One sync pass: every copy and every new file is on disk before any original is replaced.
    if (FsResult durable = batch.makeDurable(); !durable) {
        fail(durable.path.filename().string(), "", durable.reason);
        return false;
    }
    // Before the first rename: what the install is about to do, for the next scan should it be cut
    // short.
    FsResult journaled = beginJournal(std::move(plan));
    if (journaled) {
        journaled = journalRenames();
    }
    if (!journaled) {
        fail(journaled.path.filename().string(), "",
             "could not write the install's journal: " + whyAndLeftover(journaled));
        return false;
    }
    for (std::size_t index = 0; index < pending_.size(); ++index) {
        Pending& pending = pending_[index];
        const InstallRecordEntry& entry = entries[index];
        if (pending.copy) {
            const RestoreStore::Copy copy = *pending.copy;
            // A copy of a file that was never replaced is not needed; one whose original could not
            // be put back stays (undoWrite keeps it).
            undo.record([this, index, copy](std::vector<FileFailure>&) {
                if (!pending_[index].placed) {
                    discardCopy(copy);
                }
            });
            const fs::path planned = store.path(copy);
            if (FsResult placed = store.place(copy); !placed) {
                undo.dropLast();
                fail(entry.name, entry.category, "could not back up the existing file: " + placed.reason);
                return false;
            }
            // A copy that had to take a free name is journaled under it before its original goes.
            if (store.path(copy) != planned) {
                if (FsResult noted = journal.addCopies({{store.path(copy), writtenPaths[index]}}); !noted) {
                    fail(entry.name, entry.category,
                         "could not write the install's journal: " + whyAndLeftover(noted));
                    return false;
                }
            }
            if (!backupFolder.empty()) {
                // Never over another file: the copy may have had to take a free name.
                entries[index].backupPath = store.path(copy).string();
                backupsMade.push_back(store.path(copy));
            }
        }
        if (pending.file) {
            undo.record([this, index](std::vector<FileFailure>& undoFailures) {
                if (pending_[index].placed) {
                    undoWrite(index, undoFailures);
                }
            });
            if (FsResult placed = batch.place(*pending.file, pending.how); !placed) {
                undo.dropLast();
                fail(entry.name, entry.category, placed.reason);
                return false;
            }
            pending.placed = true;
        }
    }
    // Success only once the renames are on disk too.
    if (FsResult synced = batch.syncFolders(); !synced) {
        fail(synced.path.filename().string(), "", synced.reason);
        return false;
    }
    committed_ = true;
    return true;
}

std::vector<FileFailure> InstallWriter::rollBack() {
    const bool undoing = !undo.empty();
    std::vector<FileFailure> left = undo.rollback();
    if (undoing) {
        batch.resyncFolders(); // the names put back reach the disk too
    }
    // A working file that cannot be removed is tried once more, then named.
    if (!batch.discardUnplaced().empty()) {
        for (const FsResult& stays : batch.discardUnplaced()) {
            left.push_back({stays.path.filename().string(), "",
                            "the working file could not be removed: " + stays.reason});
        }
    }
    if (!left.empty()) {
        undoFailed_ = true;
    }
    if (!undoFailed_) {
        closeStore(); // rolled back whole: the copies are not needed any more
    } else {
        store.keep(); // they may hold the only originals left, and the journal names them
        takeStoreWarnings();
    }
    return left;
}

namespace {

// Whether an entry has the name; `unknown` when the system cannot say.
bool entryThere(const fs::path& path, bool& unknown) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    unknown = ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
    return !ec && status.type() != fs::file_type::not_found;
}

} // namespace

bool InstallWriter::findOtherSpelling(const fs::path& folder, const std::string& name, std::string& onDisk) {
    bool unknown = false;
    if (entryThere(folder / name, unknown)) {
        onDisk = name;
        return true;
    }
    if (unknown) {
        return false; // the status check of the target says why
    }
    const std::vector<std::string> found = spellings_->otherSpellingsOf(folder, name);
    if (const std::string* error = spellings_->listingError(folder)) {
        listingErrors.emplace(folder.string(), *error);
    }
    if (found.empty()) {
        return false;
    }
    onDisk = found.front();
    return true;
}

const std::string& InstallWriter::existingNameIn(const fs::path& folder, const std::string& name) {
    std::map<std::string, std::string>& chosen = nameCache[folder.string()];
    const std::string lower = toLowerAscii(name);
    if (const auto known = chosen.find(lower); known != chosen.end()) {
        return known->second;
    }
    std::string onDisk;
    if (!findOtherSpelling(folder, name, onDisk)) {
        onDisk = name;
    }
    return chosen.emplace(lower, std::move(onDisk)).first->second;
}

void InstallWriter::discardCopy(RestoreStore::Copy copy) {
    const fs::path path = store.path(copy);
    if (FsResult removed = store.drop(copy); !removed) {
        // The copy stays where it is, and so in backupsMade.
        warnings.push_back("The backup copy " + path.string() +
                           " is no longer needed but could not be removed: " + removed.reason + ".");
        return;
    }
    std::erase_if(backupsMade, [&](const fs::path& made) { return made == path; });
}

void InstallWriter::undoWrite(std::size_t index, std::vector<FileFailure>& undoFailures) {
    const InstallRecordEntry& entry = entries[index];
    const fs::path& target = writtenPaths[index];
    const std::optional<RestoreStore::Copy> copy = copies[index];

    const platform::EntryIdentity status = platform::entryIdentity(target);
    if (status.exists && !entry.sha1.empty() && fileSha1(target) != entry.sha1) {
        return; // changed by someone else since the install wrote it: theirs now
    }
    if (copy && store.isPlaced(*copy)) {
        if (FsResult back = store.putBack(*copy, target); !back) {
            undoFailures.push_back({entry.name, entry.category, putBackFailure(back, store.path(*copy))});
            if (!back.leftBehind.empty()) {
                // The put-back's own working file beside the original could not be removed.
                undoFailures.push_back(
                    {back.leftBehind.filename().string(), entry.category,
                     "the working file of its put-back could not be removed; it can be deleted"});
            }
            return;
        }
        if (store.keeping(*copy) == RestoreStore::Keeping::backup && !store.kept()) {
            discardCopy(*copy);
        }
        return;
    }
    if (entry.replaced) {
        return; // there before the install, with the content it had then
    }
    if (!status.exists && status.missing()) {
        return;
    }
    if (!status.exists || !platform::removeFile(target)) {
        undoFailures.push_back({entry.name, entry.category, "could not remove the file this install wrote"});
    }
}

void InstallWriter::recordFile(const std::string& key, const std::string& category, const std::string& name,
                               const std::string& sha1, bool replaced, const std::string& previousSha1,
                               const fs::path& target, std::optional<RestoreStore::Copy> copy) {
    // The undo bookkeeping of an install: entries, writtenPaths and copies grow together.
    const std::string backupPath =
        copy && store.keeping(*copy) == RestoreStore::Keeping::backup ? store.path(*copy).string() : "";
    if (const auto found = entryIndex.find(key); found != entryIndex.end()) {
        InstallRecordEntry& entry = entries[found->second];
        entry.sha1 = sha1;
        if (!copies[found->second]) {
            entry.backupPath = backupPath;
            copies[found->second] = copy;
        }
        return;
    }
    entryIndex.emplace(key, entries.size());
    InstallRecordEntry entry;
    entry.category = category;
    entry.name = name;
    entry.sha1 = sha1;
    entry.replaced = replaced;
    entry.backupPath = backupPath;
    entry.previousSha1 = previousSha1;
    entries.push_back(std::move(entry));
    writtenPaths.push_back(target);
    copies.push_back(copy);
}

} // namespace quorbel
