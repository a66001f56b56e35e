#include "delete/DeleteRestore.h"

#include "game/config/GameConfig.h"
#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "game/model/InstallServices.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "records/RecordQueries.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {} // namespace

void restoreOverwrittenFiles(const std::vector<InstallRecordEntry>& entries, const GameDirectories& ds,
                             const GameDirectories* c3, const fs::path& backupFolder,
                             const fs::path& deleteBackup, const ClaimIndex& otherDigests,
                             const std::set<AgentKey>& agentsInUse, StagedRemovals& staged,
                             ReslotResult& result, OverwrittenRestore& restore) {
    for (const InstallRecordEntry& entry : entries) {
        if (entry.backupPath.empty()) {
            continue;
        }
        const fs::path folder = folderForRecordKey(entry.category, ds, c3);
        if (folder.empty()) {
            continue;
        }
        const bool dsAgent = entry.category == "My Agents";
        if ((dsAgent || entry.category == "C3_My Agents") &&
            agentsInUse.contains({dsAgent, toLowerAscii(entry.name)})) {
            continue; // another breed still needs the agent as it is
        }
        const std::string& restoreName = entry.backupName.empty() ? entry.name : entry.backupName;
        const fs::path copy = backupCopyInside(backupFolder, entry.backupPath);
        if (!isSafeRecordFileName(restoreName) || copy.empty()) {
            result.warnings.push_back(
                restoreName + " in " + entry.category +
                " was not put back because its install record names a place outside the "
                "game and backup folders.");
            continue;
        }
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(copy, ec))) {
            continue; // no copy left
        }
        const fs::path target = existingPathIgnoringCase(folder / restoreName);
        const bool there = platform::entryMayExist(target);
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
            continue;
        }
        const std::string failedText = "the file this breed overwrote could not be put back: ";
        if (there && !deleteBackup.empty()) {
            // The breed's version goes like every other removed file: with a copy in the backup.
            const fs::path dest = deleteBackup / entry.category;
            platform::FsResult saved = platform::createDirectories(dest);
            if (saved) {
                saved = platform::copyFile(target, dest / target.filename());
            }
            if (!saved) {
                result.failures.push_back(
                    {restoreName, entry.category,
                     "the breed's version could not be backed up: " + whyAndLeftover(saved)});
                continue;
            }
            result.backupFiles.push_back(dest / target.filename());
        }
        if (there) {
            // The breed's version is staged, not overwritten: a rollback moves it back.
            std::string error;
            if (stageForRemoval(staged, target, error) == StageOutcome::Failed) {
                result.failures.push_back({restoreName, entry.category, failedText + error});
                continue;
            }
        }
        if (const platform::FsResult copied = platform::copyFile(copy, target); !copied) {
            result.failures.push_back({restoreName, entry.category, failedText + whyAndLeftover(copied)});
            continue;
        }
        // The original content is back at the target.
        result.restoredFiles.push_back(target);
        restore.restoredKeys.insert(installRecordKey(entry.category, entry.name));
        if (!there) {
            restore.created.push_back(target);
        }
    }
}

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

std::uint64_t removeEggImages(const std::vector<EggArtwork>& eggArt,
                              const std::vector<EggImageFolder>& folders, const MyAgentsIndex& agents,
                              const ClaimIndex& claims, const fs::path& backupFolder,
                              std::vector<fs::path>& backupFiles, std::vector<fs::path>& removed,
                              std::vector<std::string>& warnings) {
    std::set<std::string> candidates;
    for (const EggArtwork& art : eggArt) {
        addEggImageNames(art, candidates);
    }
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
                toRemove.push_back(entry.path());
            },
            error);
        if (!walked) {
            warnings.push_back(folder.folder.string() + " could not be fully read (" + error +
                               "). Some egg images may remain.");
        }
        for (const fs::path& file : toRemove) {
            const std::string name = file.filename().string();
            if (!backupFolder.empty()) {
                const fs::path dest = backupFolder / folder.key;
                platform::FsResult saved = platform::createDirectories(dest);
                if (saved) {
                    saved = platform::copyFile(file, dest / file.filename());
                }
                if (!saved) {
                    warnings.push_back(name + " was left in place because a backup could not be created (" +
                                       whyAndLeftover(saved) + ").");
                    continue;
                }
                backupFiles.push_back(dest / file.filename());
            }
            const platform::FsResult gone = platform::removeFile(file);
            if (gone && !platform::entryMayExist(file)) {
                removed.push_back(file);
                ++count;
            } else {
                warnings.push_back(name + " could not be removed (" +
                                   (gone ? std::string("the file is still there") : gone.why()) +
                                   ") and was left in place.");
            }
        }
    }
    return count;
}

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
