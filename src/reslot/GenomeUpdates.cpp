/*
 * Rewrites genome files for a set of slot mappings and carries the same moves into the in-memory
 * breed data. The updater works in two passes over the same genomes: with staging on, updateGenome
 * only stages undo copies, makeCopiesDurable then secures them together, and with staging off each
 * genome is kept and rewritten. Both passes share the undo store and the result, and a failure
 * sets the message there and stops the pass. rollbackGenomeChanges works from the same undo store.
 * The free functions below it need no updater.
 */
#include "reslot/GenomeUpdates.h"

#include "game/config/GameConfig.h"
#include "game/formats/Genome.h"
#include "game/model/FileLookup.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "records/RestoreStore.h"
#include "records/SlotBackup.h"
#include "reslot/ReslotUndo.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

bool GenomeSlotUpdater::updateGenome(const fs::path& given, const std::string& label) {
    if (given.empty()) {
        return true;
    }
    // The games find a genome whatever the case of its name; so do we, and one file is one file
    // however many records spell it.
    const fs::path path = existingPathIgnoringCase(given).lexically_normal();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before ec, because status may set ec for a missing file too, and a missing genome
    // counts as done.
    if (status.type() == fs::file_type::not_found) {
        return true;
    }
    if (ec) {
        result_.success = false;
        result_.message = "Could not update " + label + " genome " + path.filename().string() + ": " +
                          platform::systemErrorText(ec.value()) + ".";
        return false;
    }
    if (staging_) {
        // The emplace comes first, so a path is staged once however many records name it. The
        // label of the first one stays: a file listed as DS genome and again as additional is
        // reported as "DS".
        if (std::string error; stagedLabels_.emplace(path, label).second && !undo_.stageCopy(path, error)) {
            result_.success = false;
            result_.message = "Could not update " + label + " genome " + path.filename().string() +
                              ": backup failed (" + error + ").";
            return false;
        }
        return true;
    }
    // A second rewrite with the same mappings could carry a gene on along a chain: with 1 to 2 and
    // 2 to 3, from 1 to 2 and then to 3. The staging pass returns above, so it does not use up
    // this mark.
    if (!handled_.insert(path).second) {
        return true;
    }
    // The copy has to exist before the rewrite below touches the file; when it cannot be kept, the
    // genome stays as it is.
    if (std::string error; !undo_.keepCopy(path, "Genetics", error)) {
        result_.success = false;
        result_.message = "Could not update " + label + " genome " + path.filename().string() +
                          ": backup failed (" + error + ").";
        return false;
    }
    const GenomeRewriteResult rewritten = rewriteGenomeFile(path, mappings_);
    // Covers both a failed rewrite and one in which no gene matched, so it has to run before the
    // failure return below.
    if (!rewritten.ok || rewritten.changedGenes == 0) {
        undo_.unchanged();
    }
    if (!rewritten.ok) {
        result_.success = false;
        result_.message = "Failed to modify " + label + " genome: " + rewritten.error;
        return false;
    }
    if (rewritten.changedGenes > 0) {
        // Both containers use the resolved path as key, so a caller looking up a genome must
        // resolve its name the same way.
        changed_.insert(path);
        digests_[path] = rewritten.writtenSha1;
        ++result_.genomesChanged;
    }
    return true;
}

bool GenomeSlotUpdater::makeCopiesDurable() {
    std::string error;
    fs::path file;
    if (undo_.makeStagedDurable(error, file)) {
        return true;
    }
    result_.success = false;
    // The undo store reports only the path that failed; the label for the message comes from the
    // staging pass. A path that was not staged there gets the general message.
    const auto found = stagedLabels_.find(file);
    result_.message = found == stagedLabels_.end()
                          ? "Could not update the genomes: backup failed (" + error + ")."
                          : "Could not update " + found->second + " genome " + file.filename().string() +
                                ": backup failed (" + error + ").";
    return false;
}

bool GenomeSlotUpdater::updateBreedGenomes(const BreedInfo& breed) {
    // A missing C3 installation and one without a genetics folder are treated alike: C3 genomes
    // are then passed over without a failure.
    const fs::path* c3Genetics = c3_ && !c3_->genetics.empty() ? &c3_->genetics : nullptr;
    if (!breed.dsGenome.empty() && !ds_.genetics.empty() &&
        !updateGenome(ds_.genetics / breed.dsGenome, "DS")) {
        return false;
    }
    if (!breed.c3Genome.empty() && c3Genetics && !updateGenome(*c3Genetics / breed.c3Genome, "C3")) {
        return false;
    }
    for (const ExtraGenome& extra : breed.extraGenomes) {
        fs::path path;
        if (extra.isDs && !ds_.genetics.empty()) {
            path = ds_.genetics / extra.fileName;
        } else if (!extra.isDs && c3Genetics) {
            path = *c3Genetics / extra.fileName;
        }
        // The path is still empty when the genome's game has no genetics folder, and updateGenome
        // accepts that. An empty file name needs its own test, since joining it to the folder
        // would give the folder itself.
        if (!extra.fileName.empty() && !updateGenome(path, "additional")) {
            return false;
        }
    }
    return true;
}

void rollbackGenomeChanges(ReslotUndo& undo, ReslotResult& result) {
    const std::vector<FileFailure> undone = undo.log().rollback();
    result.failures.insert(result.failures.end(), undone.begin(), undone.end());
    // The count drops to 0 even when some genome could not be put back; those are told by the
    // failures and the added sentence.
    result.genomesChanged = 0;
    const std::size_t lost = undone.size();
    if (lost > 0) {
        // Appended, so the message that tells why the change failed must be set before this is
        // called.
        result.message += " Could not restore " + std::to_string(lost) +
                          (lost == 1 ? " genome" : " genomes") + " during the undo.";
    }
}

platform::FsResult backupGenomes(const std::vector<fs::path>& genomes, const fs::path& backupFolder,
                                 const std::string& subFolder, std::vector<fs::path>& backups) {
    platform::DurableBatch batch;
    RestoreStore store("reslot", backupFolder, batch);
    BackupCopies copies(store);
    platform::FsResult first = backupGenomes(genomes, backupFolder, subFolder, backups, copies);
    // Runs even when staging one genome failed, so that the others still get their backups. An
    // earlier failure is kept over one from placing.
    if (platform::FsResult placed = copies.placeAll(); !placed && first) {
        first = std::move(placed);
    }
    return first;
}

// Only stages: the caller that owns `copies` has to place them. A default result counts as
// success, which is what an empty genome list or backup folder gives.
platform::FsResult backupGenomes(const std::vector<fs::path>& genomes, const fs::path& backupFolder,
                                 const std::string& subFolder, std::vector<fs::path>& backups,
                                 BackupCopies& copies) {
    platform::FsResult first;
    if (backupFolder.empty() || genomes.empty()) {
        return first;
    }
    for (const fs::path& genome : genomes) {
        if (platform::FsResult saved = backupFileWithNotes(backups, genome, backupFolder / subFolder,
                                                           genome.filename().string(), copies);
            !saved && first) {
            first = std::move(saved);
        }
    }
    return first;
}

// The sets are added to, not cleared, so one pair can gather the names of several breeds.
void collectBreedFileNames(std::set<std::string>& dsNames, std::set<std::string>& c3Names,
                           const BreedInfo& breed) {
    if (!breed.dsGenome.empty()) {
        dsNames.insert(toLowerAscii(breed.dsGenome));
    }
    if (!breed.c3Genome.empty()) {
        c3Names.insert(toLowerAscii(breed.c3Genome));
    }
    for (const ExtraGenome& extra : breed.extraGenomes) {
        if (!extra.fileName.empty()) {
            (extra.isDs ? dsNames : c3Names).insert(toLowerAscii(extra.fileName));
        }
    }
}

void applyMappingsToGenes(const std::vector<GenusSlotMapping>& mappings, std::vector<AppearanceGene>& genes) {
    for (AppearanceGene& gene : genes) {
        for (const GenusSlotMapping& m : mappings) {
            if (m.fromGenus != gene.genus || m.fromSlot != gene.slot) {
                continue;
            }
            if (!m.regions || m.regions->count(gene.region)) {
                gene.genus = m.toGenus;
                gene.slot = m.toSlot;
            }
            // Leaves after the first match, moved or held back by its regions. Without this, a
            // gene moved by 1 to 2 would then match 2 to 3 in the same pass.
            break;
        }
    }
}

// Changes names in memory only; the files on disk are renamed separately.
void renameBreedFileLists(SlotFileSet& files, const std::vector<GenusSlotMapping>& mappings) {
    for (std::vector<std::string>* list : {&files.overlays, &files.extraSprites, &files.extraAttachments}) {
        for (std::string& name : *list) {
            name = renameSlotFile(name, mappings).name;
        }
    }
}

// The folder names double as the category keys that folderForRecordKey resolves when a fresh
// install record is written from such a list.
void genomeFilesByFolder(std::vector<std::pair<std::string, std::string>>& list, const BreedInfo& breed) {
    if (!breed.dsGenome.empty()) {
        list.emplace_back("Genetics", breed.dsGenome);
    }
    if (!breed.c3Genome.empty()) {
        list.emplace_back("C3_Genetics", breed.c3Genome);
    }
    for (const ExtraGenome& extra : breed.extraGenomes) {
        list.emplace_back(extra.isDs ? "Genetics" : "C3_Genetics", extra.fileName);
    }
}

} // namespace quorbel
