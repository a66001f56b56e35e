#pragma once
// Creatures that live in saved worlds or in exported-creature files, and the genus and slot each
// of their body regions takes its appearance from. Nothing here changes a file or throws.

#include "game/config/GameConfig.h"
#include "game/formats/Genome.h"
#include "game/formats/Types.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorbel {

// One appearance gene of a creature, as the genome parser reads it.
struct SavedAppearance {
    std::uint8_t region = 0; // BodyRegion value 0-5
    std::uint8_t genus = 0;  // Genus value 0-3
    std::uint8_t slot = 0;

    friend bool operator==(const SavedAppearance&, const SavedAppearance&) = default;
};

struct SavedCreature {
    std::string name;   // genome file stem, or the "GENE" block name cut before its first '.'
    std::string source; // genome file name, or the exported file's name
    std::vector<SavedAppearance> appearance; // in genome order; never empty
};

// One saved world or one exported-creature file.
struct CreatureSource {
    std::filesystem::path path;
    std::string name; // last component of path
    bool ok = false;  // read completely
    std::string problem;
    std::vector<SavedCreature> creatures; // also those found before a failure
    std::uint64_t skipped = 0;            // genomes or "GENE" blocks that could not be used
};

struct SavedCreatureScan {
    std::vector<CreatureSource> sources; // in the order scanned
    std::uint64_t creatureCount = 0;     // creatures of the sources that were read completely
    std::uint64_t sourceCount = 0;
    std::uint64_t failedCount = 0;
    std::vector<std::string> problems; // "<path> (<system message>)" for folders that failed
};

// Called with (message, step, total) before each source and once with "Complete" at the end.
using CreatureScanProgress =
    std::function<void(const std::string& message, std::uint64_t step, std::uint64_t total)>;

SavedCreature makeSavedCreature(const std::vector<AppearanceGene>& genes, std::string name,
                                std::string source);

// The game's worlds folder: the configured one, else "My Worlds" in the game folder (found
// ignoring case when that spelling is not there), else empty.
std::filesystem::path worldsDirectory(const GameDirectories* dirs, const std::filesystem::path& gameFolder);

// Reads the ".gen" files of every world (a sub-folder with a Genetics folder, found ignoring
// case) under `worldsRoot`, in path order. An empty `geneticsName` means "Genetics".
SavedCreatureScan scanWorldGenetics(const std::filesystem::path& worldsRoot,
                                    const CreatureScanProgress& progress = {},
                                    const std::string& geneticsName = {});

// Reads the "GENE" blocks of every ".exp" and ".creature" file in `folder`, in path order.
SavedCreatureScan scanExportedCreatures(const std::filesystem::path& folder,
                                        const CreatureScanProgress& progress = {});

// The world scan over the worlds folders of both games and then `furtherRoots` (the per-user
// data's worlds), each folder once.
SavedCreatureScan scanSavedCreatures(const GameDirectories& dsDirs, const GameDirectories* c3Dirs,
                                     const std::filesystem::path& dsFolder,
                                     const std::filesystem::path& c3Folder,
                                     const std::vector<std::filesystem::path>& furtherRoots);

// Appends the other scan's sources and problems and adds its counters.
void mergeCreatureScan(SavedCreatureScan& into, SavedCreatureScan&& other);

} // namespace quorbel
