#pragma once
// The working data of one BreedScanner::scan call and its phases. Each phase is one function
// that reads what the earlier ones built; all of them run on the scanning thread, and only the
// tasks that read files run elsewhere.

#include "game/config/GameConfig.h"
#include "game/formats/Progress.h"
#include "game/model/BreedNames.h"
#include "game/model/SlotGrid.h"
#include "scan/AgentAnalysis.h"
#include "scan/BreedScanner.h"
#include "scan/DirectoryIndex.h"
#include "scan/GenomeOwners.h"
#include "scan/GenomePhase.h"
#include "scan/TaskBatches.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

struct ScanContext {
    ScanContext(const GameDirectories& dsDirs, const GameDirectories* c3Dirs,
                const ProgressCallback& progressFn, const std::filesystem::path& backup,
                BreedNames& breedNames, BreedScanResult& scanResult)
        : ds(dsDirs), c3(c3Dirs), progress(progressFn), backupDir(backup), names(breedNames),
          result(scanResult) {}

    // Inputs of the scan.
    const GameDirectories& ds;
    const GameDirectories* c3; // null: no C3 installation
    const ProgressCallback& progress;
    const std::filesystem::path& backupDir; // empty: no install records
    BreedNames& names;                      // read for every new breed; egg names are stored
    BreedScanResult& result;

    // The workers of every parallel step of this scan.
    TaskPool pool;

    // Set-up.
    DirectoryIndex dsIndex;
    DirectoryIndex c3Index; // no entries without C3
    RecordGenomeOwners recordOwners;
    std::map<SlotKey, std::string> slotSources; // source of the first install record covering a slot
    std::vector<ScanFile> genomeFiles;
    std::vector<ScanFile> agentFiles;

    // Genome phase.
    std::vector<GenomeParseTask> genomeResults;
    std::vector<GenomeRecord> genomeRecords;
    std::vector<GenomeLink> genomeLinks;
    std::vector<LinkGroup> linkGroups;

    // Agent phase.
    std::vector<AgentParseTask> agentResults; // one per agent file, in `agentFiles` order
    std::set<SlotKey> allAgentArtSlots;       // slots of the art that agent files carry

    // Reports a step out of 100 when the caller gave a callback.
    void report(const std::string& message, int step) const {
        if (progress) {
            progress(message, step, 100);
        }
    }
    std::vector<std::string>& warnings() { return result.warnings; }
};

// A ThirdParty breed of the slot with its name from `names` and nothing else yet.
BreedInfo newThirdPartyBreed(const BreedNames& names, Genus genus, std::uint8_t slot, bool primary);

// The phases in the order the scan runs them, each with its own progress reports.
void runSetup(ScanContext& scan);           // "Scanning game folders..." 0
void runGenomePhase(ScanContext& scan);     // "Reading genomes..." 5, "Processing genomes..." 20
void runAgentPhase(ScanContext& scan);      // "Parsing agent files..." 50..75, "Processing agent files..." 75
void runSpriteOnlyPhase(ScanContext& scan); // "Finding sprite-only slots..." 90
void runInstallRecordPhase(ScanContext& scan); // "Reading install records..." 93
void finishScan(ScanContext& scan);            // "Finalizing..." 95

} // namespace quorbel
