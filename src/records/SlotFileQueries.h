#pragma once
// Which files on disk belong to a set of breed slots: the art folders searched, the breed files
// in them, the genomes that belong to or draw on the slots, and a breed's agent files. Nothing
// here changes a file; a missing folder always counts as an empty one.

#include "game/formats/SlotKey.h"
#include "game/model/SlotGrid.h"
#include "game/model/StockOverlays.h"

#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// One sprite or body-data folder of an installation.
struct ArtFolder {
    std::filesystem::path folder;
    std::vector<std::string> extensions; // lower case, with the dot
    std::string recordKey;               // record category and backup sub-folder: "Images", "C3_Images", ...
    std::string label;                   // shown to the user: "DS/Images", ...
    bool isOverlay = false;
    StockOverlays::Game game = StockOverlays::Game::Ds;
};

// DS Images, Body Data, Overlay Data, then the same of C3 when given; unset folders are left out.
std::vector<ArtFolder> artFolders(const GameDirectories& ds, const GameDirectories* c3);

// Calls `fn` for every regular file of the folder. True when the walk finished or the folder is
// not there; otherwise false with "Could not access the folder: ..." or "Could not read the
// entire folder: ..." in `error` (when given).
bool walkFolder(const std::filesystem::path& folder,
                const std::function<void(const std::filesystem::directory_entry&)>& fn,
                std::string* error = nullptr);

// Whether one file name of a folder is a breed file of the slots, by breedFilesAt's rules (for
// callers that walk the folder for more than one purpose).
bool isBreedFileOf(const std::string& name, const SlotSet& slots, const std::vector<std::string>& extensions,
                   const std::set<std::string>* installedOverlays, StockOverlays::Game game);

// Names (as spelled on disk) of the folder's breed files of the slots whose lower-cased extension
// is listed. With `installedOverlays`, a stock overlay name is kept only when it is among them.
// A walk that fails gives an empty list and its text in `error`.
std::vector<std::string> breedFilesAt(const std::filesystem::path& folder, const SlotSet& slots,
                                      const std::vector<std::string>& extensions,
                                      const std::set<std::string>* installedOverlays,
                                      StockOverlays::Game game, std::string* error = nullptr);

// What one listing of an art folder, made once for a whole operation, found there: the names of
// the files that may be breed files of the operation's slots (more is fine: each user keeps those
// of its own slots by isBreedFileOf), or the walk's text (as walkFolder gives it) when it failed.
// The pointers are the listing's own and must outlive the use.
struct ArtFolderNames {
    const std::vector<std::string>* names = nullptr;
    const std::string* error = nullptr; // empty or null: the walk worked
};

// (file name, folder label) of every art folder's breed files of the slots; failures add nothing.
std::vector<std::pair<std::string, std::string>> listBreedFiles(const GameDirectories& ds,
                                                                const GameDirectories* c3,
                                                                const SlotSet& slots,
                                                                const BackupPolicy& policy);

// Genomes of the folder whose every appearance gene lies in the slots and that no breed of
// another slot names (compared ignoring ASCII case). Nothing when a slot is official.
std::vector<std::filesystem::path> genomesForSlots(const std::filesystem::path& genetics,
                                                   const std::vector<SlotKey>& slots, const SlotGrid& grid,
                                                   std::string* error = nullptr);
// The same over the files of one listing of the Genetics folder made for the whole operation.
std::vector<std::filesystem::path> genomesForSlots(const std::vector<std::filesystem::path>& listed,
                                                   const std::vector<SlotKey>& slots, const SlotGrid& grid);

// Genomes of the folder with any appearance gene in the slots, but for the lower-cased names in
// `skip`. Nothing when a slot is official.
std::vector<std::filesystem::path> genomesReferencingSlots(const std::filesystem::path& genetics,
                                                           const std::vector<SlotKey>& slots,
                                                           const std::set<std::string>& skip,
                                                           std::string* error = nullptr);

// A breed's agent files are the grid's agent entries: `isDs` says the file lies in the DS My
// Agents folder, `primary` that it is the breed's own (its egg agent or one its record lists).
using BreedAgentFile = BreedAgent;
// (in the DS installation, lower-cased file name): two entries with equal keys name one file.
using AgentKey = std::pair<bool, std::string>;

// The breed's agents, then those of the other slots' breeds, then the agent files their install
// records list; one entry per agent key, the first seen winning.
std::vector<BreedAgentFile> breedAgentFiles(const BreedInfo& breed, const std::vector<SlotKey>& slots,
                                            const SlotGrid& grid, const BackupPolicy& policy);

// Appends each entry whose agent key is not yet in `seen`, and adds its key.
void uniqueByLowerName(std::vector<BreedAgentFile>& result, std::set<AgentKey>& seen,
                       std::span<const BreedAgentFile> entries);
// Adds the agent key of every entry that is the breed's own.
void flaggedAgentNames(std::set<AgentKey>& keys, std::span<const BreedAgentFile> entries);

} // namespace quorbel
