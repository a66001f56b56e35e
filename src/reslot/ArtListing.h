#pragma once
// One walk of each art folder serves every step of a reslot: the breed's files there, the names of
// the target slots that are already taken, and the body-file index of the Images and Body Data
// folders. The folders of an installation can hold a hundred thousand files, so walking each of
// them once instead of once per step keeps a reslot's cost near that of reading its genomes.

#include "game/formats/BodyFiles.h"
#include "game/formats/SlotKey.h"
#include "records/SlotFileQueries.h"
#include "scan/Leftovers.h"

#include <filesystem>
#include <functional>

#include <set>
#include <string>
#include <vector>

namespace quorbel {

struct GameDirectories;

struct ArtListing {
    ArtFolder art;
    std::vector<std::string> breedFiles; // breedFilesAt's answer for the breed's slots
    std::set<std::string> takenNames;    // lower-cased names of entries of the target slots
    std::string error;                   // walkFolder's text when the walk failed (then no names)
    std::vector<LeftoverFile> leftovers; // working files an interrupted operation left there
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

// One walk of a game folder that is no art folder: its files (all regular files, or only the
// genomes for a Genetics folder) and the working files left there.
struct FolderFiles {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> files;
    std::vector<LeftoverFile> leftovers;
    std::string error; // walkFolder's text when the walk failed
};

// Each game's Genetics, My Agents and My Creatures folders, walked once for a whole reslot.
struct GameFolderListings {
    FolderFiles dsGenetics;
    FolderFiles dsAgents;
    FolderFiles dsCreatures;
    FolderFiles c3Genetics;
    FolderFiles c3Agents;
    FolderFiles c3Creatures;
};
GameFolderListings listGameFolders(const GameDirectories& ds, const GameDirectories* c3);

// The leftovers the walks saw, as findLeftoverFiles gives them for the same folders.
std::vector<LeftoverFile> listedLeftovers(const ArtListings& art, const GameFolderListings& other,
                                          const GameDirectories& ds, const GameDirectories* c3);
// The same with the art folders' leftovers from another walk: `artLeftovers` gives those of one
// art folder (none when it was not walked).
using ArtLeftovers = std::function<const std::vector<LeftoverFile>&(const std::filesystem::path& folder)>;
std::vector<LeftoverFile> listedLeftovers(const ArtLeftovers& artLeftovers, const GameFolderListings& other,
                                          const GameDirectories& ds, const GameDirectories* c3);

// The text that stops a reslot or delete of the breed while an interrupted operation's working
// files of its slots or its genome and agent files lie in the game folders, or while the journal of
// an interrupted operation on those slots or files remains in platform::stateFolder(); empty when
// none does.
std::string leftoversOfBreed(const BreedInfo& breed, const GameDirectories& ds, const GameDirectories* c3);
// The same from leftovers already found; with a `backupRoot` (the policy's folder) the journals in
// its ".quorbel-state" count too, where an operation keeps them while the state folder is held in
// memory.
std::string leftoversOfBreed(const BreedInfo& breed, const std::vector<LeftoverFile>& leftovers,
                             const std::filesystem::path& backupRoot = {});

} // namespace quorbel
