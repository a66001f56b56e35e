#pragma once
// The art of one game installation by genus and slot: every breed sprite of its Images folder and
// every body-data file of its Body Data folder, as one SlotFileSet per slot.

#include "game/config/GameConfig.h"
#include "game/formats/Progress.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/SlotFileSet.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorbel {

struct DirectoryIndex {
    // An entry for every slot of which a breed file name was met, whatever its extension; the
    // set of a name that did not fit its folder stays empty.
    std::unordered_map<SlotKey, SlotFileSet> slotFiles;
    // Files whose one-letter slot code is upper case and could not be changed, in the order met.
    std::vector<std::string> upperCaseSlotNames;

    // The slot's set, or null when no file of the slot was met.
    const SlotFileSet* find(Genus genus, std::uint8_t slot) const;
    // True when the slot has any indexed file at all (an entry with an empty set does not count).
    bool contains(Genus genus, std::uint8_t slot) const;
};

// Indexes the Images and Body Data folders of one installation (either may be empty). Breed files
// whose one-letter slot code is upper case are renamed to the lower-case name the games look
// for, or removed when a distinct file of that name has the same content. Folders that cannot be
// read to the end add a warning when `warnings` is given.
DirectoryIndex buildDirectoryIndex(const GameDirectories& dirs, const ProgressCallback& progress,
                                   std::vector<std::string>* warnings);

class TaskPool;

// The indexes of the DS and (when `c3` is given) C3 folders, as buildDirectoryIndex makes them one
// after the other, with the four folders listed side by side on the pool.
void buildDirectoryIndexes(const GameDirectories& ds, const GameDirectories* c3, DirectoryIndex& dsIndex,
                           DirectoryIndex& c3Index, std::vector<std::string>* warnings, TaskPool& pool);

} // namespace quorbel
