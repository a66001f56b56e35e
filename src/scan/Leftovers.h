#pragma once
// What an interrupted reslot, delete or install leaves behind: files under working names in the
// game folders, and undo folders in the temporary folder. Nothing here recovers them; the scan
// names each one with what to do, and an operation on a slot that has some refuses to start.

#include "game/formats/SlotKey.h"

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
    bool staged = false; // moved aside (rename it back) rather than a copy that was being written

    // "a011a.c16.qrl-moving: rename it back to a011a.c16"
    std::string advice() const;
};

// The leftover an entry of a game folder is, for a walk of the folder made for more than this; false
// when its name is no leftover working name.
bool leftoverOf(const std::filesystem::path& entry, const std::string& folderLabel, LeftoverFile& out);

// Every leftover working file in the game folders the games read breeds from.
std::vector<LeftoverFile> findLeftoverFiles(const GameDirectories& ds, const GameDirectories* c3);

// Undo folders of reslots that never finished: the folders in `temporaryFolder` (where the reslot
// puts them, platform::temporaryDirectory()) whose names begin with platform::kUndoFolderPrefix.
std::vector<std::filesystem::path> findLeftoverUndoFolders(const std::filesystem::path& temporaryFolder);

// The warnings for both kinds, one per file or folder; an empty `temporaryFolder` looks for no
// undo folders.
std::vector<std::string> leftoverWarnings(const GameDirectories& ds, const GameDirectories* c3,
                                          const std::filesystem::path& temporaryFolder);

// The text that stops a reslot or delete of `slots` when leftovers name one of them (a slot file
// of those slots, or one of `ownNames`, lower-cased); empty when none does.
std::string leftoversBlocking(const std::vector<LeftoverFile>& leftovers, const SlotSet& slots,
                              const std::vector<std::string>& ownNames);

} // namespace quorbel
