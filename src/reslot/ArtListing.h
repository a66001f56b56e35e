#pragma once
// One walk of each art folder serves every step of a reslot: the breed's files there, the names of
// the target slots that are already taken, and the body-file index of the Images and Body Data
// folders. The folders of an installation can hold a hundred thousand files, so walking each of
// them once instead of once per step keeps a reslot's cost near that of reading its genomes.

#include "game/formats/BodyFiles.h"
#include "game/formats/SlotKey.h"
#include "records/SlotFileQueries.h"

#include <set>
#include <string>
#include <vector>

namespace quorbel {

struct GameDirectories;

struct ArtListing {
    ArtFolder art;
    std::vector<std::string> breedFiles; // breedFilesAt's answer for the breed's slots
    std::set<std::string> takenNames;    // lower-cased names of files of the target slots
    std::string error;                   // walkFolder's text when the walk failed (then no names)
};

struct ArtListings {
    std::vector<ArtListing> folders; // in artFolders order
    BodyFileIndex index;             // the Images and Body Data folders; links inside are not indexed
    bool failed() const;
};

// `slots`: the breed's slots; `targets`: the slots files will move to; `overlays`: the installed
// overlay names of the breed's slots.
ArtListings listArtFolders(const GameDirectories& ds, const GameDirectories* c3, const SlotSet& slots,
                           const SlotSet& targets, const std::set<std::string>& overlays);

// The text that stops a reslot or delete of the breed while an interrupted operation's working
// files of its slots or its genome and agent files lie in the game folders; empty when none does.
std::string leftoversOfBreed(const BreedInfo& breed, const GameDirectories& ds, const GameDirectories* c3);

} // namespace quorbel
