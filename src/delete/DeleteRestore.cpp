/*
 * Puts back the files an install overwrote and removes egg images that are no longer needed. Both
 * paths stage copies in the RestoreStore, place them, sync their folders and name them in an
 * active journal before a file in place is touched. restoreOverwrittenFiles reports problems as
 * failures in the ReslotResult, which its caller can act on. removeEggImages selects files and
 * leaves the work to backUpAndRemove, whose outcome for each file lets one be left in place while
 * others go; its problems become warnings.
 */
#include "delete/DeleteRestore.h"

#include "game/config/GameConfig.h"
#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "game/model/InstallServices.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "records/RecordQueries.h"

#include <optional>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// One overwritten file to put back, with its copies in the store.
struct PutBack {
    // Points into the caller's `entries`, which must stay unchanged until the last loop has run.
    const InstallRecordEntry* entry = nullptr;
    std::string name;     // the name it goes back under
    fs::path installCopy; // the install's copy of the original
    fs::path target;
    bool there = false; // the breed's version is in place
    // Stays empty when nothing is at the target or the store has no backup folder; the placing
    // loop then skips it.
    std::optional<RestoreStore::Copy> breedCopy;
    // The 0 is only a start value: an entry joins the list after stageCopy has succeeded and
    // filled this in.
    RestoreStore::Copy original = 0;
};

} // namespace

// Works in passes: choose and stage all, place all, sync, write the journal, and only then swap
// files. Up to the swap, a failure ends the call with every target untouched. During the swap each
// file fails on its own and the rest go on, so some originals may be back although
// `result.failures` is not empty.
void restoreOverwrittenFiles(const std::vector<InstallRecordEntry>& entries, const GameDirectories& ds,
                             const GameDirectories* c3, const fs::path& backupFolder, RestoreStore& store,
                             OperationJournal& journal, const ClaimIndex& otherDigests,
                             const std::set<AgentKey>& agentsInUse, StagedRemovals& staged,
                             ReslotResult& result, OverwrittenRestore& restore) {
    const std::string failedText = "the file this breed overwrote could not be put back: ";
    std::vector<PutBack> putBacks;
    for (const InstallRecordEntry& entry : entries) {
        // Without a copy there is nothing to put back; updateRecordsForDelete looks at such
        // entries itself.
        if (entry.backupPath.empty()) {
            continue;
        }
        const fs::path folder = folderForRecordKey(entry.category, ds, c3);
        if (folder.empty()) {
            continue;
        }
        const bool dsAgent = entry.category == "My Agents";
        // The key pairs the game with the lower-cased name. "Foo.agents" gives {true,
        // "foo.agents"} under "My Agents" and {false, "foo.agents"} under "C3_My Agents", so use
        // in one game does not hold back the file in the other.
        if ((dsAgent || entry.category == "C3_My Agents") &&
            agentsInUse.contains({dsAgent, toLowerAscii(entry.name)})) {
            continue; // another breed still needs the agent as it is
        }
        const std::string& restoreName = entry.backupName.empty() ? entry.name : entry.backupName;
        const fs::path copy = backupCopyInside(backupFolder, entry.backupPath);
        // The name and the copy's path both come from the record, so they are checked before any
        // file is touched through them. An empty `copy` means that no path inside the backup
        // folder came out.
        if (!isSafeRecordFileName(restoreName) || copy.empty()) {
            result.warnings.push_back(
                restoreName + " in " + entry.category +
                " was not put back because its install record names a place outside the "
                "game and backup folders.");
            continue;
        }
        std::error_code ec;
        // symlink_status does not follow links, so a symbolic link in the copy's place is skipped
        // just like a missing copy.
        if (!fs::is_regular_file(fs::symlink_status(copy, ec))) {
            continue; // no copy left
        }
        const fs::path target = existingPathIgnoringCase(folder / restoreName);
        const bool there = platform::entryMayExist(target);
        // Here the original goes back to the name the breed's file took. A file in place must
        // still have the installed digest: if the record says A and the file now gives B, it
        // stays. If the file is gone, the original may return without these checks.
        if (entry.backupName.empty() || entry.backupName == entry.name) {
            if (there) {
                const std::string digest = fileSha1(target);
                if (digest != entry.sha1) {
                    continue; // changed since the install
                }
                const auto claimed = otherDigests.find(installRecordKey(entry.category, entry.name));
                if (claimed != otherDigests.end() && claimed->second.contains(digest)) {
                    continue; // another install owns this content
                }
            }
        } else if (there) {
            // The original had a different name from the breed's file, so whatever now stands
            // under that name is not this entry's file and is not replaced.
            continue;
        }
        PutBack putBack{&entry, restoreName, copy, target, there, std::nullopt, 0};
        // The category becomes a folder in the store, which keeps files of equal name from
        // different categories apart.
        const fs::path name = fs::path(entry.category) / target.filename();
        if (there && !store.backupFolder().empty()) {
            // The breed's version goes like every other removed file: with a copy in the backup.
            RestoreStore::Copy breedCopy = 0;
            if (const platform::FsResult saved =
                    store.stageCopy(target, name, RestoreStore::Keeping::backup, breedCopy);
                !saved) {
                result.failures.push_back(
                    {restoreName, entry.category,
                     "the breed's version could not be backed up: " + whyAndLeftover(saved)});
                // Continues with the other entries so that one run lists every staging failure;
                // the check after the loop then stops before anything moves.
                continue;
            }
            putBack.breedCopy = breedCopy;
        }
        // Unlike the breed's version, this copy is staged `untilEnd` and is not listed in
        // `result.backupFiles`: it only serves the put-back.
        if (const platform::FsResult kept =
                store.stageCopy(copy, name, RestoreStore::Keeping::untilEnd, putBack.original);
            !kept) {
            result.failures.push_back({restoreName, entry.category, failedText + whyAndLeftover(kept)});
            continue;
        }
        putBacks.push_back(std::move(putBack));
    }
    if (putBacks.empty() || !result.failures.empty()) {
        return;
    }
    // Every copy durable under its name before the file in place moves.
    std::vector<JournalStep> steps;
    std::vector<JournalCopy> copies;
    for (PutBack& putBack : putBacks) {
        for (const std::optional<RestoreStore::Copy> copy :
             {putBack.breedCopy, std::optional(putBack.original)}) {
            if (!copy) {
                continue;
            }
            if (const platform::FsResult placed = store.place(*copy); !placed) {
                result.failures.push_back(
                    {putBack.name, putBack.entry->category, failedText + whyAndLeftover(placed)});
                // Stops at the first failure, since no file in place has moved yet.
                return;
            }
            // Ties each stored copy to the path it belongs to. A put-back with a breed copy adds
            // two entries with the same target, one for each version.
            copies.push_back({store.path(*copy), putBack.target});
        }
        if (putBack.breedCopy) {
            result.backupFiles.push_back(store.path(*putBack.breedCopy));
        }
        // Only a file in place has to move aside. An absent target adds its copy to the journal
        // but no rename step.
        if (fs::path working;
            putBack.there && platform::freeWorkingName(putBack.target, platform::kRemovingSuffix, working)) {
            steps.push_back({JournalStep::Kind::rename, putBack.target, working});
        }
    }
    // Must come before the journal is written, as the journal names these copies and they have to
    // be there when it is read after a crash.
    if (platform::FsResult synced = store.batch().syncFolders(); !synced) {
        result.failures.push_back(
            {synced.path.filename().string(), "",
             "the copies of the overwritten files could not be made durable: " + synced.why()});
        return;
    }
    if (journal.active()) {
        // The copies are added only if the steps were written; either failure returns while the
        // files in place are still untouched.
        platform::FsResult noted = journal.addSteps(steps);
        if (noted) {
            noted = journal.addCopies(copies);
        }
        if (!noted) {
            result.failures.push_back(
                {journal.path().filename().string(), "", "the journal could not be written: " + noted.why()});
            return;
        }
    }
    for (const PutBack& putBack : putBacks) {
        const std::string& category = putBack.entry->category;
        if (putBack.there) {
            // The breed's version is staged, not overwritten: a rollback moves it back.
            std::string error;
            if (stageForRemoval(staged, putBack.target, error) == StageOutcome::Failed) {
                result.failures.push_back({putBack.name, category, failedText + error});
                continue;
            }
        }
        // By now the target name is free: the breed's version has been staged away, or there was
        // none.
        if (const platform::FsResult back = store.putBack(putBack.original, putBack.target); !back) {
            // The install's copy stays where the record names it.
            result.failures.push_back(
                {putBack.name, category,
                 "the file this breed overwrote " + putBackFailure(back, putBack.installCopy) +
                     (back.leftBehind.empty() ? "" : ". " + platform::leftBehindNote(back))});
            continue;
        }
        // The original content is back at the target, durably.
        result.restoredFiles.push_back(putBack.target);
        // Uses the recorded name, not the restored one, because updateRecordsForDelete looks
        // entries up by it. If "a" was installed over an original called "b", the key is that of
        // "a".
        restore.restoredKeys.insert(installRecordKey(category, putBack.entry->name));
        if (!putBack.there) {
            // No earlier file was staged for this target, so it is noted as new.
            restore.created.push_back(putBack.target);
        }
    }
}

// Outcome i belongs to files[i]. A file is removed only if its `backup` result is good, so a
// failed copy keeps that file in place without stopping the others.
std::vector<LateRemovalOutcome> backUpAndRemove(RestoreStore& store, OperationJournal& journal,
                                                const std::vector<LateRemoval>& files,
                                                std::vector<fs::path>& backupFiles,
                                                std::vector<std::string>& warnings) {
    std::vector<LateRemovalOutcome> outcomes(files.size());
    if (!store.backupFolder().empty()) {
        std::vector<std::optional<RestoreStore::Copy>> copies(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            RestoreStore::Copy copy = 0;
            outcomes[i].backup =
                store.stageCopy(files[i].file, fs::path(files[i].category) / files[i].file.filename(),
                                RestoreStore::Keeping::backup, copy);
            if (outcomes[i].backup) {
                copies[i] = copy;
            }
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (copies[i]) {
                // Overwrites the staging result, so a copy that was staged but could not be placed
                // also counts as no backup.
                outcomes[i].backup = store.place(*copies[i]);
                if (outcomes[i].backup) {
                    backupFiles.push_back(store.path(*copies[i]));
                }
            }
        }
        // The copies' names durable, and in the journal, before any file goes; a copy whose name
        // may not be durable, or that the journal does not name, is no backup.
        platform::FsResult ready = store.batch().syncFolders();
        std::vector<JournalCopy> named;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (copies[i] && outcomes[i].backup) {
                named.push_back({store.path(*copies[i]), files[i].file});
            }
        }
        if (ready && journal.active() && !named.empty()) {
            ready = journal.addCopies(named);
        }
        if (!ready) {
            // The sync and the journal cover all copies together, so their failure voids every
            // good backup. If one of three files had already failed at staging, it keeps its own
            // reason and the other two get this one.
            for (LateRemovalOutcome& outcome : outcomes) {
                if (outcome.backup) {
                    outcome.backup = ready;
                }
            }
        }
    }
    std::set<fs::path> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!outcomes[i].backup) {
            continue;
        }
        const fs::path& file = files[i].file;
        outcomes[i].removal = store.batch().remove(file);
        // A removal can report success while the name remains, as on Windows when another handle
        // keeps the file open. That is turned into a failure so the file is not counted as
        // removed.
        if (outcomes[i].removal && platform::entryMayExist(file)) {
            outcomes[i].removal = platform::FsResult::failure("Cannot remove " + file.string(),
                                                              "the file is still there", file);
        }
        outcomes[i].removed = outcomes[i].removal.ok;
        if (outcomes[i].removed) {
            folders.insert(file.parent_path());
        }
    }
    if (!folders.empty()) {
        // The files are already gone, so a failed sync changes no outcome and only adds a warning.
        if (const platform::FsResult synced = store.batch().syncFolders(); !synced) {
            warnings.push_back("The removal of some files from " + synced.path.string() +
                               " may not be on disk yet (" + synced.why() + ").");
        }
    }
    return outcomes;
}

// Compares the category without regard to ASCII case and returns lower-cased names, the form in
// which removeEggImages looks names up.
std::set<std::string> installedImageKeys(const std::vector<InstallRecordEntry>& entries,
                                         std::string_view folderKey) {
    std::set<std::string> names;
    const std::string key = toLowerAscii(folderKey);
    for (const InstallRecordEntry& entry : entries) {
        if (toLowerAscii(entry.category) == key) {
            names.insert(toLowerAscii(entry.name));
        }
    }
    return names;
}

// Starts from the image names of the given artwork, drops those that other agents use, then
// filters the files of each folder. `agents` must be indexed without the deleted breed's own agent
// files, or their names would cancel the candidates. Returns how many files were really removed.
std::uint64_t removeEggImages(const std::vector<EggArtwork>& eggArt,
                              const std::vector<EggImageFolder>& folders, const MyAgentsIndex& agents,
                              const ClaimIndex& claims, RestoreStore& store, OperationJournal& journal,
                              std::vector<fs::path>& backupFiles, std::vector<fs::path>& removed,
                              std::vector<std::string>& warnings) {
    std::set<std::string> candidates;
    for (const EggArtwork& art : eggArt) {
        // A gallery "egg" adds "egg", "egg.c16", "egg.s16" and "egg.s32", so each stored form of
        // it is found.
        addEggImageNames(art, candidates);
    }
    // A name missing from a partial index does not prove that the image is unused, so nothing is
    // removed then.
    if (agents.complete) {
        for (const std::string& name : agents.names) {
            candidates.erase(name);
        }
    } else if (!candidates.empty()) {
        warnings.push_back("Some egg images were left in place because My Agents could not be fully read. "
                           "Remove them manually if needed.");
        return 0;
    }
    if (candidates.empty()) {
        return 0;
    }
    // If "egg.c16" is recorded for one folder only, a file of that name in another folder stays,
    // as the install did not put it there. A candidate recorded for no folder is judged by the
    // remaining tests in every folder.
    std::set<std::string> recordedAnywhere;
    for (const EggImageFolder& folder : folders) {
        recordedAnywhere.insert(folder.recorded.begin(), folder.recorded.end());
    }
    std::uint64_t count = 0;
    for (const EggImageFolder& folder : folders) {
        if (folder.folder.empty()) {
            continue;
        }
        std::error_code ec;
        // Only a folder that does not exist is passed over silently; other trouble shows up in the
        // walk below and gives a warning.
        if (fs::status(folder.folder, ec).type() == fs::file_type::not_found) {
            continue;
        }
        std::vector<fs::path> toRemove;
        std::string error;
        const bool walked = forEachFileIn(
            folder.folder,
            [&](const fs::directory_entry& entry) {
                const std::string name = entry.path().filename().string();
                const std::string lower = toLowerAscii(name);
                // Being named by the artwork is not enough: names in `installedBefore` or
                // `putBack` stay, and so do slot files.
                if (!candidates.contains(lower) ||
                    (recordedAnywhere.contains(lower) && !folder.recorded.contains(lower)) ||
                    folder.installedBefore.contains(lower) || folder.putBack.contains(lower) ||
                    parseSlotFileName(name)) {
                    return;
                }
                if (isClaimedByOtherInstall(claims, folder.key, entry.path())) {
                    warnings.push_back(name +
                                       " was left in place because another installed package still uses it. "
                                       "Removing that package will remove the egg image.");
                    return;
                }
                // Files are only collected here and removed after the walk, so the folder does not
                // change while it is being read.
                toRemove.push_back(entry.path());
            },
            error);
        // A walk that broke off still has the files found so far dealt with below.
        if (!walked) {
            warnings.push_back(folder.folder.string() + " could not be fully read (" + error +
                               "). Some egg images may remain.");
        }
        std::vector<LateRemoval> late;
        late.reserve(toRemove.size());
        for (const fs::path& file : toRemove) {
            late.push_back({file, folder.key});
        }
        const std::vector<LateRemovalOutcome> outcomes =
            backUpAndRemove(store, journal, late, backupFiles, warnings);
        // `late` was filled in the order of `toRemove`, so the same index fits both lists.
        for (std::size_t i = 0; i < toRemove.size(); ++i) {
            const std::string name = toRemove[i].filename().string();
            if (!outcomes[i].backup) {
                warnings.push_back(name + " was left in place because a backup could not be created (" +
                                   whyAndLeftover(outcomes[i].backup) + ").");
            } else if (outcomes[i].removed) {
                removed.push_back(toRemove[i]);
                ++count;
            } else {
                warnings.push_back(name + " could not be removed (" + outcomes[i].removal.why() +
                                   ") and was left in place.");
            }
        }
    }
    return count;
}

// Lists at most six names. Eight names give the first six followed by ", and 2 more"; exactly six
// get no ending, and an empty list gives an empty text.
std::string joinBreedNames(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 6;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        text += (i ? ", " : "") + names[i];
    }
    if (names.size() > kShown) {
        text += ", and " + std::to_string(names.size() - kShown) + " more";
    }
    return text;
}

} // namespace quorbel
