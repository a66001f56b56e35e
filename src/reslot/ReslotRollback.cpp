/*
 * Undoes the renames of a failed reslot folder by folder, then has the undo store put back the
 * content of files changed in place. Within a folder the renames run in two passes: all files
 * first go to temporary names, then each takes its old name. A problem with one file is added to
 * `failures` and the work goes on with the next.
 */
#include "reslot/ReslotRollback.h"

#include "game/config/GameConfig.h"
#include "platform/FileSystem.h"
#include "records/SlotFileQueries.h"
#include "reslot/ReslotFiles.h"
#include "reslot/ReslotUndo.h"

#include <map>
#include <string>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

void rollbackReslot(ReslotUndo& undo, const std::vector<RenamedFile>& renamed,
                    const std::set<fs::path>& changedGenomes, const std::vector<fs::path>& changedAgents,
                    const std::vector<fs::path>& changedCreatures,
                    const std::vector<fs::path>& changedWorldGenomes, const GameDirectories& ds,
                    const GameDirectories* c3, std::vector<FileFailure>& failures) {
    std::map<std::string, fs::path> folders;
    for (const ArtFolder& art : artFolders(ds, c3)) {
        folders[art.label] = art.folder;
    }
    std::map<std::string, std::vector<const RenamedFile*>> groups;
    for (const RenamedFile& file : renamed) {
        if (folders.count(file.folder)) {
            groups[file.folder].push_back(&file);
        }
    }
    for (const auto& [label, entries] : groups) {
        // Only labels found in `folders` were grouped, so this look-up never adds an empty path.
        const fs::path& dir = folders[label];
        // Every file steps aside first, so names that cross (a swap, a chain) never meet.
        std::vector<std::pair<const RenamedFile*, fs::path>> moved;
        for (const RenamedFile* entry : entries) {
            const fs::path temp = reslot::freeWorkingName(dir / entry->newName, ".qrl-moving");
            const platform::FsResult result = platform::renameNoReplace(dir / entry->newName, temp);
            if (result) {
                // Only files that stepped aside reach the second pass; one that could not stays
                // under its new name.
                moved.emplace_back(entry, temp);
            } else {
                failures.push_back({entry->newName, label, "could not be moved back: " + result.reason});
            }
        }
        // On disk: each moved file under its ".qrl-moving" name.
        for (const auto& [entry, temp] : moved) {
            const std::string tempName = temp.filename().string();
            // This look-up ignores case, so it also finds an entry that differs from the old name
            // only in case, which a no-replace rename on a case-sensitive file system would let
            // pass.
            if (reslot::nameTakenIgnoringCase(dir, entry->oldName)) {
                failures.push_back(
                    {entry->oldName, label,
                     "could not be restored because the destination is occupied. This breed's copy "
                     "remains as " +
                         tempName});
                // The file keeps its temporary name, which is why the message gives it; the other
                // files of the folder are still handled.
                continue;
            }
            if (const platform::FsResult result = platform::renameNoReplace(temp, dir / entry->oldName);
                !result) {
                failures.push_back({entry->newName, label,
                                    "Could not restore the original filename (" + result.reason +
                                        "). Rename '" + tempName + "' manually."});
            }
        }
    }

    // restoreCopy adds its own failure entry, also for a file of which no copy was kept, so no
    // result is checked here.
    for (const fs::path& genome : changedGenomes) {
        undo.restoreCopy(failures, genome, "Genetics");
    }
    for (const fs::path& agent : changedAgents) {
        undo.restoreCopy(failures, agent, "My Agents");
    }
    for (const fs::path& creature : changedCreatures) {
        undo.restoreCopy(failures, creature, "My Creatures");
    }
    for (const fs::path& genome : changedWorldGenomes) {
        // Two levels up from the file is the world's folder: ".../Foo/genetics/x.gen" is reported
        // under "Worlds/Foo".
        undo.restoreCopy(failures, genome,
                         "Worlds/" + genome.parent_path().parent_path().filename().string());
    }
}

} // namespace quorbel
