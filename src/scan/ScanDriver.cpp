/*
 * Runs a whole breed scan by passing one ScanContext through the phases in a fixed order. The
 * set-up here fills what later phases read: the two directory indexes, the official breeds in the
 * grid, the genome owners and slot sources from install records, and the lists of genome and agent
 * files. The indexes are built early in the set-up because the official breeds take their files
 * from them. Folder problems become warnings in the result and do not stop the set-up.
 */
#include "game/model/OfficialBreeds.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"
#include "scan/BreedScanner.h"
#include "scan/Leftovers.h"
#include "scan/ScanContext.h"
#include "scan/ScanWarnings.h"

#include <algorithm>

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Needs both indexes built and the official breeds already placed in the grid, since a cell that
// is empty or of another kind is passed over.
void addOfficialBreedFiles(ScanContext& scan) {
    for (int genusValue = 0; genusValue < kGenusCount; ++genusValue) {
        const Genus genus = genusFromIndex(genusValue);
        for (const std::uint8_t slot : OfficialBreeds::slots(genus)) {
            SlotGrid::Cell& cell = scan.result.grid.cell(genus, slot);
            if (!cell || cell->kind != BreedKind::Official) {
                continue;
            }
            const SlotFileSet* dsFiles = scan.dsIndex.find(genus, slot);
            const SlotFileSet* c3Files = scan.c3Index.find(genus, slot);
            if (dsFiles) {
                cell->files.merge(*dsFiles);
            }
            if (c3Files) {
                cell->files.merge(*c3Files);
            }
            // A game counts as having the breed only when its folders hold body-part files for the
            // slot. Other indexed files are merged above but leave the flag false.
            cell->inDs = dsFiles && dsFiles->hasBodyPartFiles();
            cell->inC3 = c3Files && c3Files->hasBodyPartFiles();
        }
    }
}

void readInstallRecords(ScanContext& scan) {
    if (scan.backupDir.empty()) {
        return;
    }
    for (const SlotKey& key : listInstallRecords(scan.backupDir)) {
        const InstallRecord record = readInstallRecord(scan.backupDir, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        // Comes before the source check because a record without a source still tells which
        // genomes it installed.
        collectRecordGenomes(record, scan.recordOwners);
        if (record.source.empty()) {
            continue;
        }
        // The first record in list order that covers a slot gives it its source.
        scan.slotSources.try_emplace({key.genus, key.slot}, record.source);
        // The record's own slot is entered above, whether or not recordSlots lists it. If the
        // record of slot 5 also covers slot 6 and is read before the record of slot 6, slot 6
        // keeps the source of the first.
        for (const SlotKey& covered : recordSlots(record)) {
            scan.slotSources.try_emplace({covered.genus, covered.slot}, record.source);
        }
    }
}

// Each folder the scan reads that the configuration names but that is not there: otherwise the grid
// would show only the official slots and nothing would say why. An unset folder, or an unset C3,
// is no warning.
void warnMissingFolders(ScanContext& scan) {
    // Folders already reported, so a path that both games share is warned about once, under DS,
    // which is checked first. Paths are compared as written, not by what they lead to.
    std::vector<fs::path> warned;
    auto check = [&](const char* game, const GameDirectories& dirs) {
        const std::pair<const char*, const fs::path*> folders[] = {{"Genetics", &dirs.genetics},
                                                                   {"Images", &dirs.images},
                                                                   {"Body Data", &dirs.bodyData},
                                                                   {"Resource Files", &dirs.resourceFiles}};
        for (const auto& [key, path] : folders) {
            if (path->empty() || std::find(warned.begin(), warned.end(), *path) != warned.end()) {
                continue;
            }
            std::error_code ec;
            // Only a definite "not found" gives a warning. A folder whose status cannot be read,
            // for example for lack of permission, has another type and passes in silence here.
            if (fs::status(*path, ec).type() == fs::file_type::not_found) {
                scan.warnings().push_back(missingFolderWarning(game, key, path->string()));
                warned.push_back(*path);
            }
        }
    };
    check("DS", scan.ds);
    if (scan.c3) {
        check("C3", *scan.c3);
    }
}

// Asks the file system, so links and different spellings of one folder count as the same. An
// error, such as a path that does not exist, gives false, and the caller then searches both
// folders.
bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

void appendFiles(std::vector<ScanFile>& list, const std::vector<fs::path>& paths, bool isDs) {
    for (const fs::path& path : paths) {
        list.push_back({path, isDs});
    }
}

} // namespace

void runSetup(ScanContext& scan) {
    scan.report("Scanning game folders...", 0);
    warnMissingFolders(scan);
    const LeftoverPlaces places{platform::temporaryDirectory(), platform::stateFolder(), scan.backupDir};
    for (std::string& warning : leftoverWarnings(scan.ds, scan.c3, places)) {
        scan.warnings().push_back(std::move(warning));
    }
    buildDirectoryIndexes(scan.ds, scan.c3, scan.dsIndex, scan.c3Index, &scan.warnings(), scan.pool);
    scan.result.grid.addOfficialBreeds();
    addOfficialBreedFiles(scan);
    readInstallRecords(scan);

    if (!scan.ds.genetics.empty()) {
        appendFiles(scan.genomeFiles,
                    BreedScanner::findGenomeFiles(scan.ds.genetics, &scan.warnings(), scan.pool), true);
    }
    if (scan.c3 && !scan.c3->genetics.empty()) {
        // Read as given even when it is the DS folder: each file is then listed for both games.
        appendFiles(scan.genomeFiles,
                    BreedScanner::findGenomeFiles(scan.c3->genetics, &scan.warnings(), scan.pool), false);
    }

    if (!scan.ds.resourceFiles.empty()) {
        appendFiles(scan.agentFiles,
                    BreedScanner::findAgentFiles(scan.ds.resourceFiles, &scan.warnings(), scan.pool), true);
    }
    // A Resource Files folder shared by both games is searched once, as DS, so its agent files are
    // not listed twice. With no DS folder set, the C3 one is searched without the comparison.
    if (scan.c3 && !scan.c3->resourceFiles.empty() &&
        !(!scan.ds.resourceFiles.empty() && sameFolder(scan.ds.resourceFiles, scan.c3->resourceFiles))) {
        appendFiles(scan.agentFiles,
                    BreedScanner::findAgentFiles(scan.c3->resourceFiles, &scan.warnings(), scan.pool), false);
    }
}

BreedScanResult BreedScanner::scan(const GameDirectories& ds, const GameDirectories* c3,
                                   const ProgressCallback& progress, const fs::path& backupDir,
                                   BreedNames& names) {
    BreedScanResult result;
    result.success = true;
    // The context holds references to the arguments and to `result`, so the phases write straight
    // into the object returned below.
    ScanContext context(ds, c3, progress, backupDir, names, result);
    runSetup(context);
    runGenomePhase(context);
    runAgentPhase(context);
    runSpriteOnlyPhase(context);
    runInstallRecordPhase(context);
    finishScan(context);
    context.report("Complete", 100);
    return result;
}

} // namespace quorbel
