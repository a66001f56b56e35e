#pragma once
// What an interrupted reslot, delete or install leaves behind: files under working names in the
// game folders and the install records' folder, undo folders in the temporary folder, and the
// journals of operations that did not finish (see records/OperationJournal.h). Nothing here
// recovers them; the scan names each one with what to do, and an operation on a slot that has some
// refuses to start.

#include "game/formats/SlotKey.h"
#include "records/OperationJournal.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

struct GameDirectories;

struct LeftoverFile {
    std::filesystem::path path;
    std::string folderLabel; // "DS/Images", "C3/Genetics", ...
    std::string original;    // the name it had before (for a shortened name: the prefix kept)
    bool shortened = false;
    bool staged = false;   // moved aside (rename it back) rather than a copy that was being written
    bool undoCopy = false; // a complete copy of the original kept for an undo

    // "a011a.c16.qrl-moving: rename it back to a011a.c16"
    std::string advice() const;
};

// The leftover an entry of a game folder is, for a walk of the folder made for more than this; false
// when its name is no leftover working name.
bool leftoverOf(const std::filesystem::path& entry, const std::string& folderLabel, LeftoverFile& out);

// Every leftover working file in the game folders the games read breeds from.
std::vector<LeftoverFile> findLeftoverFiles(const GameDirectories& ds, const GameDirectories* c3);

// Undo folders of reslots that never finished: the folders in `temporaryFolder` (where reslots used
// to put them, platform::temporaryDirectory()) whose names begin with platform::kUndoFolderPrefix.
std::vector<std::filesystem::path> findLeftoverUndoFolders(const std::filesystem::path& temporaryFolder);

// Where the scan looks for leftovers besides the game folders; an empty folder is not looked in.
struct LeftoverPlaces {
    std::filesystem::path temporaryFolder; // undo folders: platform::temporaryDirectory()
    std::filesystem::path stateFolder;     // journals: platform::stateFolder()
    std::filesystem::path backupFolder;    // working files beside the install records, and the
                                           // journals of operations that kept their copies there
};

// The operations whose journals remained (records/OperationJournal.h), in the state folder and in
// the backup root's "<backup folder>/.quorbel-state", where an operation keeps its copies when the
// state folder is held in memory; the state folder's first.
std::vector<InterruptedOperation> interruptedOperations(const LeftoverPlaces& places);

// The warnings for every kind, one per file or folder and one per interrupted operation.
std::vector<std::string> leftoverWarnings(const GameDirectories& ds, const GameDirectories* c3,
                                          const LeftoverPlaces& places);

// What the scan says of an operation whose journal remained: what it was doing, each file not where
// it belongs with the name to give it back, the install records that may not match, and where the
// copies are.
std::string interruptedOperationText(const InterruptedOperation& operation);

// The text that stops a reslot or delete of `slots` when leftovers name one of them (a slot file
// of those slots, or one of `ownNames`, lower-cased), or an interrupted operation changed one of
// them or one of those files; empty when none does.
std::string leftoversBlocking(const std::vector<LeftoverFile>& leftovers, const SlotSet& slots,
                              const std::vector<std::string>& ownNames,
                              const std::vector<InterruptedOperation>& interrupted = {});

} // namespace quorbel
