#pragma once
// The record a reslot and a delete return: what was changed, what could not be handled, the
// copies that were made, and whether the install records followed. It lives with the reslot, the
// lower of the two engine libraries, so that the delete (and the dialogs) can reach it.

#include "platform/FileFailure.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// One breed file a reslot renamed; `folder` is the art folder's label ("DS/Images", ...), by which
// a rollback finds the file again.
struct RenamedFile {
    std::string oldName;
    std::string newName;
    std::string folder;

    friend bool operator==(const RenamedFile&, const RenamedFile&) = default;
};

// Shared by the reslot and the delete; a fresh record reports nothing done and no success. Each
// field says which operation fills it.
struct ReslotResult {
    bool success = false; // both
    std::string message;  // both: the reason when success is false

    std::uint64_t genomesChanged = 0;        // reslot: rewritten; delete: removed
    std::uint64_t filesChanged = 0;          // reslot: breed files renamed; delete: removed
    std::uint64_t agentsUpdated = 0;         // reslot
    std::uint64_t agentsRemoved = 0;         // delete
    std::uint64_t creaturesUpdated = 0;      // reslot: exported creatures rewritten
    std::uint64_t worldCreaturesUpdated = 0; // reslot: saved-world genome files rewritten
    std::uint64_t eggImagesRemoved = 0;      // delete

    std::vector<RenamedFile> renamedFiles;                  // reslot: in the order of renaming
    std::vector<FileFailure> failures;                      // both: those of an undo included
    std::vector<std::string> warnings;                      // both
    std::vector<std::filesystem::path> backupFiles;         // both: every copy put into the backup folder
    std::vector<std::filesystem::path> updatedAgents;       // reslot
    std::vector<std::filesystem::path> updatedCreatures;    // reslot
    std::vector<std::filesystem::path> updatedWorldGenomes; // reslot
    std::vector<std::filesystem::path> removedAgents;       // delete
    std::vector<std::filesystem::path> removedEggImages;    // delete
    std::vector<std::filesystem::path> restoredFiles; // delete: overwritten files put back from record copies
    std::vector<std::filesystem::path> removedExtras; // delete: the chosen extra files removed

    // Reslot: the install records were moved (false without a backup folder, when a fresh record
    // was written, or when the reslot stopped before that step). Delete: the breed's record loaded.
    bool installRecordHandled = false;
};

} // namespace quorbel
