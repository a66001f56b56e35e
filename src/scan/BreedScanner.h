#pragma once
// The breed scan: reads the Docking Station folders and, when given, the Creatures 3 folders, and
// builds the slot grid of every genus from the genomes, agents and art found there.

#include "game/config/GameConfig.h"
#include "game/formats/Progress.h"
#include "game/formats/Types.h"
#include "game/model/BreedNames.h"
#include "game/model/SlotGrid.h"
#include "scan/DirectoryIndex.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

struct BreedScanResult {
    bool success = false; // the scan ran to its end; every scan does
    std::string error;    // left empty by the scan
    SlotGrid grid;
    std::vector<std::string> warnings; // in the order the problems were met
};

class TaskPool;

// One file found for the scan.
struct ScanFile {
    std::filesystem::path path;
    bool isDs = true; // in a DS folder; false: the C3 one
};

class BreedScanner {
public:
    enum class DirectoryKind { Images = 0, BodyData = 1 };

    // Scans both installations (`c3` null: none) into a fresh grid. Never fails: every problem
    // met on disk becomes a warning. `backupDir` holds the install records; empty means none.
    // Every progress report has total 100. Breed names come from `names`, and the name of an egg
    // agent is stored there for a slot that has none.
    static BreedScanResult scan(const GameDirectories& ds, const GameDirectories* c3,
                                const ProgressCallback& progress, const std::filesystem::path& backupDir,
                                BreedNames& names);

    // The ".gen" files of a Genetics folder that begin like a genome, in folder order. A missing
    // folder gives none and no warning.
    static std::vector<std::filesystem::path> findGenomeFiles(const std::filesystem::path& folder,
                                                              std::vector<std::string>* warnings);
    // The ".agent" and ".agents" files of an agent folder that hold an EGGS block.
    static std::vector<std::filesystem::path> findAgentFiles(const std::filesystem::path& folder,
                                                             std::vector<std::string>* warnings);
    // The same, with the files' checks run side by side on `pool`; same files, same warnings.
    static std::vector<std::filesystem::path>
    findGenomeFiles(const std::filesystem::path& folder, std::vector<std::string>* warnings, TaskPool& pool);
    static std::vector<std::filesystem::path>
    findAgentFiles(const std::filesystem::path& folder, std::vector<std::string>* warnings, TaskPool& pool);

    // Reads the folders again for one slot and adds to `out` what is new: the genomes whose own
    // slot it is, its sprite, overlay and body-data files, and the DS genome's genes for the slot.
    // Changes nothing else (apart from the indexing's lower-casing of slot letters), reads no
    // agent and reports nothing. True when anything was added.
    static bool rescanSlotFiles(Genus genus, std::uint8_t slot, const GameDirectories& ds,
                                const GameDirectories* c3, BreedInfo& out,
                                const std::filesystem::path& backupDir);

private:
    friend DirectoryIndex buildDirectoryIndex(const GameDirectories&, const ProgressCallback&,
                                              std::vector<std::string>*);
    friend struct BreedScannerTestAccess;

    static void indexDirectory(const std::filesystem::path& folder, DirectoryIndex& index, DirectoryKind kind,
                               std::vector<std::string>* warnings);
    // Bare names of the folder's breed files of either sex of `genus` and of `slot` whose
    // lower-cased extension (with its '.') is one of `extensions`, with an overlay prefix exactly
    // when `prefixed`. Folder problems give fewer names and no message.
    static std::vector<std::string> findFilesForSlot(const std::filesystem::path& folder, Genus genus,
                                                     std::uint8_t slot,
                                                     const std::vector<std::string>& extensions,
                                                     bool prefixed);

    // The rescan's file collectors; each sets `added` when `out` gained something.
    static void collectSlotSprites(Genus genus, std::uint8_t slot, BreedInfo& out, bool& added,
                                   const std::filesystem::path& images, bool prefixed);
    static void collectSlotOverlays(Genus genus, std::uint8_t slot, BreedInfo& out,
                                    const std::set<std::string>& installed, bool& added,
                                    const std::filesystem::path& overlayData);
    static void collectSlotAttachments(Genus genus, std::uint8_t slot, BreedInfo& out, bool& added,
                                       const std::filesystem::path& bodyData);
};

} // namespace quorbel
