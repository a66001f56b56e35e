#pragma once
// Renaming one art folder's breed files from their old-slot names to their new-slot names. Every
// file steps aside to a ".qrl-moving" name first and only then takes its new name, so names that
// cross in a swap or a chain never meet; a file that does not belong to the breed is never
// overwritten. Each rename is recorded in the caller's undo log before it is made: the log's
// rollback puts the folder back as it was.

#include "game/formats/Types.h"
#include "records/OperationJournal.h"
#include "reslot/ReslotResult.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

class UndoLog;
namespace platform {
class DurableBatch;
}

// The files among `files` whose new name for the mappings is in `taken` (the lower-cased names of
// the folder's files) and is not the old name of another of them, each as a failure (where =
// `label`). A name taken in any letter case counts: the games would see one file.
std::vector<FileFailure> renameCollisions(const std::vector<GenusSlotMapping>& mappings,
                                          const std::vector<std::string>& files,
                                          const std::set<std::string>& taken, const std::string& label);

// The renames of one folder, planned before the first is made: each listed file that is there and
// changes its name. When some new name is the old name of another file of the plan (a chain, a
// swap) every file steps aside to its working name first (`temp`, free when planned) and then
// takes its new name; otherwise each goes straight to its new name.
struct RenamePlan {
    struct Entry {
        std::string oldName;
        std::string newName;
        std::filesystem::path temp; // chained only
    };
    std::filesystem::path folder;
    std::string label;
    std::vector<Entry> entries;
    bool chained = false;
    // Every rename in the order renameFolderFiles makes them, both names full paths.
    std::vector<JournalStep> steps() const;
};

// The plan of one folder; empty, with the problem among the result's failures, when the folder
// cannot be read or a new name belongs to someone else; empty without a failure when nothing is
// to be renamed. `taken` as for renameFolderFiles.
RenamePlan planFolderRenames(const std::vector<GenusSlotMapping>& mappings, ReslotResult& result,
                             const std::filesystem::path& folder, const std::vector<std::string>& files,
                             const std::string& label, const std::set<std::string>* taken = nullptr);

// Makes the renames of `plan`; each problem is a failure of `result` (where = the plan's label),
// and every rename of a folder that completed is appended to result.renamedFiles. Returns the
// number of files renamed: all planned ones, or 0 when a step failed (the renames made so far
// stay in `log` for the caller's rollback) or nothing was to be renamed. With a `batch` the
// renames go through it, so that its syncFolders makes them durable (it runs its sync pass first
// when copies wait).
std::uint64_t renameFolderFiles(const RenamePlan& plan, ReslotResult& result, UndoLog& log,
                                platform::DurableBatch* batch = nullptr);

// Plans and makes the renames of one folder: planFolderRenames, then renameFolderFiles (where =
// `label`). `taken`, when given, holds the lower-cased names of the folder's files of the target
// slots as listed before (the folder is then not listed again).
std::uint64_t renameFolderFiles(const std::vector<GenusSlotMapping>& mappings, ReslotResult& result,
                                const std::filesystem::path& folder, const std::vector<std::string>& files,
                                const std::string& label, UndoLog& log,
                                const std::set<std::string>* taken = nullptr,
                                platform::DurableBatch* batch = nullptr);

} // namespace quorbel
