#include "delete/DeleteStaging.h"

#include "game/config/GameConfig.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/model/InstallServices.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "records/SlotBackup.h"
#include "records/SlotFileQueries.h"

#include <cerrno>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Something of that name is there (a link counts as itself, even a dangling one).
bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

} // namespace

void StagedRemovals::record(const fs::path& original, const fs::path& staged, bool inBackup) {
    entries_.push_back({original, staged, inBackup});
    log_.record([this, original, staged, inBackup](std::vector<FileFailure>&) {
        if (!platform::moveFileReplacing(staged, original)) {
            unstaged_.push_back({original, staged, inBackup});
        }
    });
}

void StagedRemovals::dropLast() {
    log_.dropLast();
    entries_.pop_back();
}

void StagedRemovals::clear() {
    log_.commit();
    entries_.clear();
}

std::vector<StagedRemovals::Entry> StagedRemovals::rollback() {
    unstaged_.clear();
    log_.rollback();
    entries_.clear();
    return std::move(unstaged_);
}

namespace {

// Stages one regular file now: into `moveTo` (its backup's place) when given, else to its first
// free working name (`planned` first, when the plan found one).
StageOutcome stageNow(StagedRemovals& staged, const fs::path& file, const fs::path& moveTo,
                      std::string& error, const fs::path& planned = {}) {
    if (BackupCopies* backups = staged.backups(); backups && staged.batch()) {
        if (!moveTo.empty()) {
            staged.record(file, moveTo, true);
            const platform::FsResult moved =
                staged.batch()->rename(file, moveTo, platform::DurableBatch::Placing::noReplace);
            if (moved) {
                backups->moved(file);
                return StageOutcome::Staged;
            }
            staged.dropLast();
            // Another file system, or a name already taken in the backup folder: a copy instead.
            const platform::FsResult copied = moved.errorCode == EXDEV    ? backups->copyAllDeferred()
                                              : moved.errorCode == EEXIST ? backups->copyInstead(file)
                                                                          : moved;
            if (!copied) {
                error = copied.reason;
                return StageOutcome::Failed;
            }
        }
        // Backups of the file that were not moved (kept under two names) are copied before the
        // file changes its name.
        if (const platform::FsResult copied = backups->copyInstead(file); !copied) {
            error = copied.reason;
            return StageOutcome::Failed;
        }
    }
    // A name taken between the check and the rename is never replaced: the rename refuses it and
    // the next free name is tried.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path workingName = attempt == 0 ? planned : fs::path{};
        if (const platform::FsResult free =
                workingName.empty() ? platform::freeWorkingName(file, platform::kRemovingSuffix, workingName)
                                    : platform::FsResult::success();
            !free) {
            error = free.reason;
            return StageOutcome::Failed;
        }
        // Listed before the rename, so that an undo finds the file under its working name.
        staged.record(file, workingName);
        const platform::FsResult moved =
            staged.batch()
                ? staged.batch()->rename(file, workingName, platform::DurableBatch::Placing::noReplace)
                : platform::renameNoReplace(file, workingName);
        if (moved) {
            return StageOutcome::Staged;
        }
        staged.dropLast();
        if (!entryExists(workingName) || !entryExists(file)) {
            error = moved.reason;
            return StageOutcome::Failed;
        }
    }
    error = "no free working name";
    return StageOutcome::Failed;
}

// Where a file with a backup waiting goes when it is moved instead of copied; empty when it is
// copied. Only a regular file with one name is moved (`link`: the entry is a link). One with
// another name as well is copied: moved, its backup would go on sharing its bytes with that name,
// and an edit made there would change the backup. A link is copied as the bytes it leads to:
// moved, the backup would be the link (a relative one leading nowhere from there).
fs::path moveTargetOf(const StagedRemovals& staged, const fs::path& file, bool link) {
    const BackupCopies* backups = staged.backups();
    if (!backups || !staged.batch() || link) {
        return {};
    }
    std::error_code ec;
    return fs::hard_link_count(file, ec) == 1 && !ec ? backups->moveTarget(file) : fs::path{};
}

} // namespace

StageOutcome stageForRemoval(StagedRemovals& staged, const fs::path& file, std::string& error,
                             std::string_view label) {
    std::error_code ec;
    // The entry itself; a link is followed only to see whether it leads to a regular file.
    fs::file_status status = fs::symlink_status(file, ec);
    const bool link = !ec && fs::is_symlink(status);
    if (link) {
        status = fs::status(file, ec);
    }
    if (status.type() == fs::file_type::not_found) {
        return StageOutcome::Missing;
    }
    if (ec) {
        error = platform::systemErrorText(ec.value());
        return StageOutcome::Failed;
    }
    if (!fs::is_regular_file(status)) {
        return StageOutcome::Missing; // a folder of that name is not the breed's file
    }
    const fs::path moveTo = moveTargetOf(staged, file, link);
    if (!staged.planning()) {
        return stageNow(staged, file, moveTo, error);
    }
    fs::path target = moveTo;
    if (target.empty()) {
        if (const platform::FsResult free =
                platform::freeWorkingName(file, platform::kRemovingSuffix, target);
            !free) {
            error = free.reason;
            return StageOutcome::Failed;
        }
    }
    // Planned already: by then it is no longer under its name.
    return staged.plan({file, target, !moveTo.empty(), std::string(label)}) ? StageOutcome::Staged
                                                                            : StageOutcome::Missing;
}

bool StagedRemovals::plan(Planned step) {
    if (!plannedFiles_.insert(step.file.lexically_normal()).second) {
        return false;
    }
    planned_.push_back(std::move(step));
    return true;
}

void StagedRemovals::runPlanned(std::vector<FileFailure>& failures, std::size_t upTo) {
    planning_ = false;
    for (; run_ < upTo && run_ < planned_.size(); ++run_) {
        const Planned& step = planned_[run_];
        // A later note may have made the file one to copy after all (it was found movable).
        const fs::path moveTo = step.inBackup ? backups_->moveTarget(step.file) : fs::path{};
        std::string error;
        if (stageNow(*this, step.file, moveTo, error, step.inBackup ? fs::path{} : step.target) ==
            StageOutcome::Failed) {
            failures.push_back({step.file.filename().string(), step.label, error});
        }
    }
}

std::set<std::string> installedNamesIn(const std::vector<InstallRecordEntry>& entries,
                                       std::string_view folderKey) {
    std::set<std::string> names;
    const std::string key = toLowerAscii(folderKey);
    for (const InstallRecordEntry& entry : entries) {
        if (entry.replaced && entry.backupPath.empty() && !entry.previousSha1.empty() &&
            entry.previousSha1 == entry.sha1 && toLowerAscii(entry.category) == key) {
            names.insert(toLowerAscii(entry.backupName.empty() ? entry.name : entry.backupName));
        }
    }
    return names;
}

bool isClaimedByOtherInstall(const ClaimIndex& claims, std::string_view folderKey, const fs::path& file) {
    const auto found = claims.find(installRecordKey(folderKey, file.filename().string()));
    if (found == claims.end()) {
        return false;
    }
    const std::string digest = fileSha1(file);
    return !digest.empty() && found->second.contains(digest);
}

GenomeStager::GenomeStager(ReslotResult& result, StagedRemovals& staged, const ClaimIndex& claims,
                           const GameDirectories* c3, std::set<std::string> installedBeforeDs,
                           std::set<std::string> installedBeforeC3)
    : result_(result), staged_(staged), claims_(claims), c3_(c3),
      installedBeforeDs_(std::move(installedBeforeDs)), installedBeforeC3_(std::move(installedBeforeC3)) {}

bool GenomeStager::operator()(const fs::path& genome) {
    const bool inC3 = c3_ && !c3_->genetics.empty() &&
                      genome.parent_path().lexically_normal() == c3_->genetics.lexically_normal();
    const char* key = inC3 ? "C3_Genetics" : "Genetics";
    if (isClaimedByOtherInstall(claims_, key, genome)) {
        return false; // another install still owns this genome
    }
    if ((inC3 ? installedBeforeC3_ : installedBeforeDs_).contains(toLowerAscii(genome.filename().string()))) {
        return false; // it was there, with this content, before the install
    }
    std::string error;
    const StageOutcome outcome = stageForRemoval(staged_, genome, error, "Genetics");
    if (outcome == StageOutcome::Failed) {
        result_.failures.push_back({genome.filename().string(), "Genetics", error});
    }
    // The notes go with the genome, also when the genome itself is already gone.
    if (const fs::path notes = companionGno(genome); !notes.empty()) {
        std::string notesError;
        if (stageForRemoval(staged_, notes, notesError, "Genetics") == StageOutcome::Failed) {
            result_.failures.push_back({notes.filename().string(), "Genetics", notesError});
        }
    }
    return outcome == StageOutcome::Staged;
}

std::uint64_t deleteGenomesForSlots(const fs::path& genetics, const std::vector<SlotKey>& slots,
                                    const SlotGrid& grid, const fs::path& backupFolder,
                                    const std::string& folderKey, std::vector<fs::path>& backupFiles,
                                    std::vector<std::string>& warnings, GenomeStager& stager,
                                    std::string& error, const std::vector<fs::path>* listed) {
    std::string walkError;
    const std::vector<fs::path> genomes =
        listed ? genomesForSlots(*listed, slots, grid) : genomesForSlots(genetics, slots, grid, &walkError);
    if (!walkError.empty()) {
        error = walkError;
        return 0;
    }
    std::uint64_t count = 0;
    for (const fs::path& genome : genomes) {
        if (!backupFolder.empty()) {
            BackupCopies* noted = stager.staged().backups();
            const platform::FsResult copied =
                noted ? backupFileWithNotes(backupFiles, genome, backupFolder / folderKey,
                                            genome.filename().string(), *noted)
                      : backupFileWithNotes(backupFiles, genome, backupFolder / folderKey,
                                            genome.filename().string());
            if (!copied) {
                warnings.push_back(genome.filename().string() +
                                   " could not be removed because a backup could not be created (" +
                                   copied.why() + ").");
                continue;
            }
        }
        if (stager(genome)) {
            ++count;
        }
    }
    return count;
}

void restoreFromBackup(const std::vector<fs::path>& backupFiles, const GameDirectories& ds,
                       const GameDirectories* c3, RestoreStore& store, const BackupCopies* copies,
                       std::vector<FileFailure>& failures) {
    for (const fs::path& copy : backupFiles) {
        if (!entryExists(copy)) {
            continue;
        }
        const std::string key = copy.parent_path().filename().string();
        const std::string name = copy.filename().string();
        const fs::path folder = folderForRecordKey(key, ds, c3);
        if (folder.empty()) {
            failures.push_back({name, key, "cannot be restored because its original folder is unknown"});
            continue;
        }
        const fs::path target = folder / copy.filename();
        if (entryExists(target)) {
            continue; // moved back, or never gone
        }
        platform::FsResult done = platform::createDirectories(folder);
        const RestoreStore::Copy* known = copies ? copies->placedCopy(copy) : nullptr;
        RestoreStore::Copy taken = known ? *known : 0;
        if (done && !known) {
            // A file moved into the backups: the store takes a copy of it to put back.
            done = store.stageCopy(copy, fs::path(key) / copy.filename(), RestoreStore::Keeping::untilEnd,
                                   taken);
            if (done) {
                done = store.place(taken);
            }
        }
        if (done) {
            done = store.putBack(taken, target);
        }
        if (!done) {
            failures.push_back({name, key,
                                putBackFailure(done, copy) +
                                    (done.leftBehind.empty() ? "" : ". " + platform::leftBehindNote(done))});
        }
    }
}

void reportUnstaged(const std::vector<StagedRemovals::Entry>& failed, ReslotResult& result) {
    for (const StagedRemovals::Entry& pair : failed) {
        const std::string folder = pair.original.parent_path().filename().string();
        const std::string original = pair.original.filename().string();
        const std::string staged = pair.staged.filename().string();
        if (pair.inBackup) {
            const std::string kept = pair.staged.parent_path().filename().string() + "/" + staged;
            if (!entryExists(pair.original)) {
                result.failures.push_back(
                    {original, folder,
                     "could not be moved back; it remains in the backup folder as " + kept + "."});
            } else {
                result.warnings.push_back(original +
                                          " could not be moved back and was copied back; it also "
                                          "remains in the backup folder as " +
                                          kept + ".");
            }
            continue;
        }
        if (!entryExists(pair.original)) {
            result.failures.push_back(
                {original, folder,
                 "Could not restore the original filename. Rename '" + staged + "' manually."});
        } else {
            result.warnings.push_back(original + " was restored, but an extra copy remains at " + folder +
                                      " as " + staged + ".");
        }
    }
}

} // namespace quorbel
