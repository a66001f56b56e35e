#pragma once
// What an install reports to its caller, and what its block placement wrote.

#include "game/formats/Genome.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "platform/FileFailure.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {

using NamedFile = std::pair<std::string, std::string>; // (file name, destination label)

// The outcome of one install. All or nothing: `success` means every file was written and, with a
// backup folder, the install record saved. `success` false with no failures is a refusal before
// anything was written; with failures it is an install that was rolled back.
struct InstallResult {
    bool success = false;
    std::string message; // why it was refused, or how the rollback went; empty after a commit
    std::uint64_t filesInstalled = 0;
    std::uint64_t genomesInstalled = 0;
    std::uint64_t creaturesInstalled = 0;
    std::uint8_t slot = 0;                 // target slot of the first mapping
    Genus genus = Genus::Norn;             // target genus of the first mapping
    std::vector<NamedFile> installedFiles; // in writing order; filled only by a commit
    std::vector<std::string> unmappedFiles;
    std::vector<std::pair<std::string, std::string>> genomeRenames; // (package name, installed name)
    std::vector<std::filesystem::path> backups;                     // copies of replaced files that were kept
    std::vector<std::string> warnings;
    std::vector<FileFailure> failures; // the install writer appends to this list
};

// What the block placement of an install wrote.
struct InstalledFiles {
    std::vector<std::filesystem::path> genomePaths; // parallel to genomeNames
    std::vector<std::string> genomeNames;           // without duplicates
    std::vector<std::string> genomeNotes;           // ".gno" written with the genome of that index, or empty
    std::vector<AppearanceGene> appearanceGenes;    // after the slot rewrite
    bool genusSeen = false;
    bool genusConflict = false;
    std::uint8_t genus = 0;
    std::vector<std::string> sprites;
    std::vector<std::string> overlays; // sprites written with an "over<digits>_" prefix
    std::vector<std::string> attachments;
    std::vector<BreedAgent> agents;
    std::vector<std::string> creatures;
    std::string breedName;
    std::vector<NamedFile> installed; // becomes InstallResult::installedFiles on a commit
};

} // namespace quorbel
