#pragma once
// The genome step of a reslot: each genome that draws on a moved slot is kept in the undo store and
// rewritten at most once, the other affected genomes are backed up first, and a failure puts the
// changed genomes back. The in-memory helpers carry the same moves into the slot grid's records.

#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "platform/FileSystem.h"
#include "reslot/ReslotResult.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {

struct GameDirectories;
class BackupCopies;
class ReslotUndo;

class GenomeSlotUpdater {
public:
    GenomeSlotUpdater(const GameDirectories& ds, const GameDirectories* c3, ReslotUndo& undo,
                      ReslotResult& result, const std::vector<GenusSlotMapping>& mappings)
        : ds_(ds), c3_(c3), undo_(undo), result_(result), mappings_(mappings) {}

    // Rewrites one genome for the mappings; `label` ("DS", "C3", "additional") is part of the
    // messages. A missing file is no error. False (with success false and the message set) when
    // the file could not be kept or rewritten.
    bool updateGenome(const std::filesystem::path& path, const std::string& label);
    // updateGenome for the breed's DS, C3 and additional genomes, in that order.
    bool updateBreedGenomes(const BreedInfo& breed);
    // While staging, updateGenome and updateBreedGenomes change nothing: they only stage the undo
    // copies of the genomes they would rewrite, so that makeCopiesDurable makes all of them
    // durable in one pass before the first genome changes.
    void setStaging(bool staging) { staging_ = staging; }
    // False (with success false and the message set) when a staged copy could not be made durable.
    bool makeCopiesDurable();

    // Genomes whose content changed, by the path they were found under.
    const std::set<std::filesystem::path>& changedPaths() const { return changed_; }
    // The digest of the bytes written to each changed genome, by the same path.
    const std::map<std::filesystem::path, std::string>& writtenDigests() const { return digests_; }

private:
    const GameDirectories& ds_;
    const GameDirectories* c3_;
    ReslotUndo& undo_;
    ReslotResult& result_;
    const std::vector<GenusSlotMapping>& mappings_;
    std::set<std::filesystem::path> handled_; // resolved, lexically normal
    bool staging_ = false;
    std::map<std::filesystem::path, std::string> stagedLabels_; // staged copies, by the same path
    std::set<std::filesystem::path> changed_;
    std::map<std::filesystem::path, std::string> digests_;
};

// Rolls the undo log back, which puts the changed genomes back from the undo store (failures go to
// result.failures), and sets genomesChanged to 0. The message gains a sentence when some genome
// could not be put back.
void rollbackGenomeChanges(ReslotUndo& undo, ReslotResult& result);

// Copies the genomes that exist, each with its ".gno", into backupFolder / subFolder; tries every
// one and gives the first failure. Nothing to do without a backup folder.
platform::FsResult backupGenomes(const std::vector<std::filesystem::path>& genomes,
                                 const std::filesystem::path& backupFolder, const std::string& subFolder,
                                 std::vector<std::filesystem::path>& backups);
// The same, staging the copies in `copies` (listed in `backups` once they are placed).
platform::FsResult backupGenomes(const std::vector<std::filesystem::path>& genomes,
                                 const std::filesystem::path& backupFolder, const std::string& subFolder,
                                 std::vector<std::filesystem::path>& backups, BackupCopies& copies);

// Adds the breed's lower-cased genome names to the set of its game.
void collectBreedFileNames(std::set<std::string>& dsNames, std::set<std::string>& c3Names,
                           const BreedInfo& breed);

// For each gene the first mapping of its genus and slot decides; a region limit that leaves the
// gene's region out keeps the gene where it is. A chain therefore moves each gene one step.
void applyMappingsToGenes(const std::vector<GenusSlotMapping>& mappings, std::vector<AppearanceGene>& genes);

// Renames the listed names (overlays, extra sprites, extra body data) of the set.
void renameBreedFileLists(SlotFileSet& files, const std::vector<GenusSlotMapping>& mappings);

// Appends ("Genetics" or "C3_Genetics", genome file name) for each genome of the breed.
void genomeFilesByFolder(std::vector<std::pair<std::string, std::string>>& list, const BreedInfo& breed);

} // namespace quorbel
