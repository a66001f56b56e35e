/*
 * Holds the state and the steps shared by one install. open() and check() can refuse before
 * anything is written, startWriting() creates the backup folder, the writer and the journal, and
 * placeAgent() writes an egg agent with its blocks moved to the new slots. What was written
 * gathers in `files`, from which breedInfo() builds the grid entry and finish() the list of
 * installed files. commit() must succeed before showInGrid() and finish() are called. The writer
 * reports into the failure list of `result`, and one entry there is enough to make commit() roll
 * back.
 */
#include "install/InstallSession.h"

#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "install/BlockPlacement.h"
#include "install/EggDependencies.h"
#include "install/InstallCommit.h"
#include "install/PackageInspection.h"
#include "install/SlotRefresh.h"
#include "plan/EggGenomeConflicts.h"
#include "plan/MappingChecks.h"
#include "plan/PackageIndex.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Takes a pointer to member, so one function serves each kind of folder. An unset folder is left
// out instead of returned as an empty path, and the main game's folder comes before the second
// one's.
std::vector<fs::path> setFolders(const fs::path GameDirectories::*member, const GameDirectories& dirs,
                                 const GameDirectories* secondDirs) {
    std::vector<fs::path> folders;
    if (!(dirs.*member).empty()) {
        folders.push_back(dirs.*member);
    }
    if (secondDirs && !(secondDirs->*member).empty()) {
        folders.push_back(secondDirs->*member);
    }
    return folders;
}

SlotFileSet slotFilesOf(const InstalledFiles& files, Genus genus, std::uint8_t slot) {
    SlotFileSet set;
    collectSlotFiles(set, files.sprites, files.overlays, files.attachments, static_cast<std::uint8_t>(genus),
                     slot);
    return set;
}

} // namespace

// The first genome with a genus gene sets the genus; a later one that differs only raises the
// conflict flag, which is not cleared again. Genus genes 0, 0 and 2 leave `genus` at 0 and
// `genusConflict` true, and breedInfo() then reports no genus gene.
void noteGenomeGenes(InstalledFiles& files, const GenomeInfo& genome) {
    if (!genome.ok) {
        return;
    }
    files.appearanceGenes.insert(files.appearanceGenes.end(), genome.genes.begin(), genome.genes.end());
    if (!genome.hasGenusGene) {
        return;
    }
    if (!files.genusSeen || genome.genusGene == files.genus) {
        files.genusSeen = true;
        files.genus = genome.genusGene;
    } else {
        files.genusConflict = true;
    }
}

InstallSession::InstallSession(const InstallRequest& requestIn, std::string packageNameIn)
    : request(requestIn), packageName(std::move(packageNameIn)) {}

// Always returns false, so a step can refuse and leave in one statement. It adds no failure, which
// is how the caller tells a refusal from a rollback.
bool InstallSession::refuse(std::string message) {
    result.message = std::move(message);
    return false;
}

// The total is fixed at 3: installs report steps 0 to 3, with 3 sent by finish(). The callback may
// be unset.
void InstallSession::report(const std::string& text, int step) const {
    if (request.progress) {
        request.progress(text, step, 3);
    }
}

bool InstallSession::open() {
    if (std::string refusal = openingRefusal(request.mappings, request.policy, "install", result.warnings);
        !refusal.empty()) {
        return refuse(std::move(refusal));
    }
    // The first mapping decides the target slot that the record, the journal and the grid entry
    // are filed under. front() needs at least one mapping, so the refusal check has to come before
    // it.
    genus = request.mappings.front().toGenus;
    slot = request.mappings.front().toSlot;
    return true;
}

bool InstallSession::check(const BodyFileIndex& index, const EggAgentOwner& owner,
                           const std::vector<std::string>& genomeNames) {
    // Two lists exist from here on. The placement uses this copy, limited to the sprite regions of
    // the package, while the official-slot check, the conflict search, the journal and the record
    // use the full request.mappings.
    regionMappings = request.mappings;
    limitMappingsToSpriteRegions(regionMappings, index);
    if (std::string problem = officialSlotError(request.mappings, index); !problem.empty()) {
        return refuse(std::move(problem));
    }
    if (!owner.listingError.empty()) {
        // Whether the egg agent would overwrite another breed's is not known.
        return refuse("Could not list " + owner.listingError + ". Nothing was installed.");
    }
    if (std::string conflict = eggAgentConflictMessage(owner); !conflict.empty()) {
        return refuse(std::move(conflict));
    }
    // Kept for finish(), which needs it to word the warning about a replaced agent.
    eggAgentOwner = owner;
    // Looks for names in use in both games' Genetics and My Agents folders. placeEggAgent()
    // receives the same result, so the agent's references follow the renamed genomes.
    conflicts =
        findGenomeConflicts(genomeNames, geneticsFolders(request.dirs, request.secondDirs), request.mappings,
                            request.policy, myAgentsFolders(request.dirs, request.secondDirs), &spellings);
    if (!conflicts.listingError.empty()) {
        // Which names other breeds use is not known: no name is safe to write.
        return refuse("Could not list " + conflicts.listingError + ". Nothing was installed.");
    }
    for (const std::string& name : genomeNames) {
        // The keys of newNames are lower-case, so the lookup must be as well. The report keeps the
        // spelling of the package.
        if (const auto renamed = conflicts.newNames.find(toLowerAscii(name));
            renamed != conflicts.newNames.end()) {
            result.genomeRenames.emplace_back(name, renamed->second);
        }
    }
    result.warnings.insert(result.warnings.end(), conflicts.warnings.begin(), conflicts.warnings.end());
    return true;
}

bool InstallSession::startWriting() {
    fs::path backupFolder;
    // A backup folder that cannot be made is a refusal: files would otherwise be replaced without
    // a copy to restore.
    if (platform::FsResult made = createBackupFolder(request.policy, backupFolder); !made) {
        return refuse(std::move(made.error));
    }
    // finishInstall() reads the slot from the result, so both values must be set before commit().
    result.genus = genus;
    result.slot = slot;
    // The writer gets the result's own failure list, not a separate one, so its failures need no
    // copying before the commit test.
    writer_.emplace(std::move(backupFolder), result.failures, &spellings);
    // Nothing of the install is written before its journal is on disk.
    if (platform::FsResult begun =
            writer_->beginJournal(installJournalPlan(genus, slot, request.policy, request.mappings));
        !begun) {
        writer_->rollBack(); // nothing to undo: only the store's folder goes
        // Must come before reset(), which destroys the writer together with its warnings.
        result.warnings.insert(result.warnings.end(), writer_->warnings.begin(), writer_->warnings.end());
        writer_.reset();
        return refuse(
            withReason("The install's journal could not be written, so nothing was installed", begun) + ".");
    }
    return true;
}

void InstallSession::warnDamage(const PrayFile& package, const std::string& fileName,
                                const std::string& kept) {
    addDamageNotes(result.warnings, package, fileName, kept, "The install skipped the affected data.");
}

bool InstallSession::placeAgent(const PrayFile& package, const std::string& fileName,
                                std::vector<PrayBlock>* rewrittenOut) {
    // A missing My Agents folder is a warning and not a failure: the breed itself can still be
    // committed. When placeEggAgent() returns false, a failure has been listed and the install
    // will be rolled back.
    if (request.dirs.resourceFiles.empty()) {
        result.warnings.push_back(fileName +
                                  " could not be saved because My Agents is not configured. The breed was "
                                  "installed without an egg agent.");
        return false;
    }
    if (!placeEggAgent(package.blocks, regionMappings, conflicts, request.dirs.resourceFiles, fileName,
                       writer(), result.warnings, rewrittenOut)) {
        return false;
    }
    files.installed.emplace_back(fileName, "My Agents");
    for (const PrayBlock& block : package.blocks) {
        // Only the first EGGS block names the agent. The breed name is taken once, so with several
        // agents the first one placed gives the breed its name.
        if (block.type == "EGGS") {
            files.agents.push_back({fileName, block.name(), true, true});
            if (files.breedName.empty()) {
                files.breedName = block.name();
            }
            break;
        }
    }
    // A package cut short may lack files that its eggs refer to, so the game folders are searched
    // for them, and what is missing becomes a warning.
    if (package.truncated) {
        if (std::string missing = checkEggFiles(fileName, package.blocks, request.dirs, request.secondDirs);
            !missing.empty()) {
            result.warnings.push_back(std::move(missing));
        }
    }
    return true;
}

BreedInfo InstallSession::breedInfo(const std::string& name) const {
    BreedInfo info;
    info.genus = genus;
    info.slot = slot;
    info.kind = BreedKind::ThirdParty;
    info.name = name;
    // The first genome becomes the main one and the rest are extras. Both loops index genomeNotes
    // by the genome's position, so the two lists must keep equal length, with an empty string
    // where there is no note.
    if (!files.genomeNames.empty()) {
        info.dsGenome = files.genomeNames.front();
        info.dsGno = files.genomeNotes.front();
    }
    for (std::size_t i = 1; i < files.genomeNames.size(); ++i) {
        info.extraGenomes.push_back({files.genomeNames[i], files.genomeNotes[i], true});
    }
    info.genes = files.appearanceGenes;
    info.hasGenusGene = files.genusSeen && !files.genusConflict;
    info.genusGene = genusFromIndex(files.genus);
    info.files = slotFilesOf(files, genus, slot);
    info.exports = files.creatures;
    info.agents = files.agents;
    // Starts at 1 because mapping 0 is the breed's own slot. Mappings to Norn 5, Norn 5, Norn 9
    // and Norn 9 give a single link, Norn 9.
    for (std::size_t j = 1; j < request.mappings.size(); ++j) {
        const SlotLink link{request.mappings[j].toGenus, request.mappings[j].toSlot, true, false};
        const bool listed = (link.genus == genus && link.slot == slot) ||
                            std::any_of(info.links.begin(), info.links.end(), [&](const SlotLink& l) {
                                return l.genus == link.genus && l.slot == link.slot;
                            });
        if (!listed) {
            info.links.push_back(link);
        }
    }
    info.inDs = true;
    info.inC3 = false;
    info.primary = true;
    return info;
}

bool InstallSession::commit(const std::string& breedName) {
    // The counts are set before finishInstall(), because a rollback resets them to zero; set
    // afterwards they would survive it.
    result.genomesInstalled = files.genomeNames.size();
    result.creaturesInstalled = files.creatures.size();
    const fs::path source = request.pickedSource.empty() ? request.source : request.pickedSource;
    // Gets request.mappings, the same list as startWriting() used, so the plan at the commit
    // equals the one in the journal.
    if (!finishInstall(result, writer(), source.filename().string(), request.policy, source,
                       request.mappings)) {
        return false;
    }
    // The files and the record are already final here. A name that cannot be saved is therefore
    // only a warning, and the function still returns true.
    if (request.names && !breedName.empty()) {
        request.names->setBreedName(genus, slot, breedName);
        if (const platform::FsResult saved = request.names->save(); !saved) {
            result.warnings.push_back("The breed name \"" + breedName + "\" could not be saved (" +
                                      (saved.error.empty() ? saved.reason : saved.error) +
                                      "). It will be lost when Quorbel closes unless a later save succeeds.");
        }
    }
    return true;
}

void InstallSession::showInGrid(const BreedInfo& info) {
    const std::string displayName = info.displayName();
    // The target slot is refreshed first, then each linked slot gets an entry of its own under the
    // same display name, holding only the genes and files of that slot.
    refreshInstalledSlot(request.grid, genus, slot, info);
    for (const SlotLink& target : info.links) {
        BreedInfo linked;
        linked.genus = target.genus;
        linked.slot = target.slot;
        linked.kind = BreedKind::ThirdParty;
        linked.name = displayName;
        for (const AppearanceGene& gene : files.appearanceGenes) {
            if (gene.genus == target.genus && gene.slot == target.slot) {
                linked.genes.push_back(gene);
            }
        }
        linked.files = slotFilesOf(files, target.genus, target.slot);
        // Links are mutual. With the breed at Norn 5 linked to Norn 9 and Norn 12, the entry for 9
        // links to 5 and 12, and the entry for 12 to 5 and 9.
        linked.links.push_back({genus, slot, true, false});
        for (const SlotLink& other : info.links) {
            if (!(other == target)) {
                linked.links.push_back(other);
            }
        }
        linked.inDs = true;
        linked.primary = false;
        refreshInstalledSlot(request.grid, target.genus, target.slot, std::move(linked));
    }
}

// To be called once, after a successful commit(): it needs the writer, and it moves the result out
// of the session.
InstallResult InstallSession::finish() {
    report("Complete", 3);
    result.installedFiles = files.installed;
    result.backups = writer().backupsMade;
    // Said of the file the egg agent really replaced, and of a backup only when its copy is kept.
    if (const InstallRecordEntry* written = writer().entryOf("My Agents", eggAgentOwner.fileName);
        written != nullptr && written->replaced) {
        // A path in the entry is not enough: it must also be among the backups still kept, or the
        // warning would promise a copy that is gone.
        const bool backupKept =
            !written->backupPath.empty() &&
            std::ranges::find(result.backups, fs::path(written->backupPath)) != result.backups.end();
        if (std::string text = replacedAgentWarning(eggAgentOwner, backupKept); !text.empty()) {
            result.warnings.push_back(std::move(text));
        }
    }
    if (std::string text = reservedSlotSkipWarning(reservedSlot); !text.empty()) {
        result.warnings.push_back(std::move(text));
    }
    if (std::string text = skippedFilesWarning(skipped); !text.empty()) {
        result.warnings.push_back(std::move(text));
    }
    result.success = true;
    return std::move(result);
}

// Writes the egg agent, rewritten for the new slots, into My Agents. False when it was not written
// (the failure is listed).
bool placeEggAgent(const std::vector<PrayBlock>& blocks, const std::vector<GenusSlotMapping>& mappings,
                   const GenomeConflictResult& conflicts, const fs::path& myAgents,
                   const std::string& fileName, InstallWriter& writer, std::vector<std::string>& warnings,
                   std::vector<PrayBlock>* rewrittenOut) {
    // Exceptions raised while the blocks are copied, rewritten or written become failures here, so
    // they lead to the normal rollback instead of leaving the install half done.
    try {
        for (const PrayBlock& block : blocks) {
            // The names are checked for the whole agent before anything is rewritten, so one bad
            // name stops it with no file written.
            if (std::string problem = blockNameProblem(block); !problem.empty()) {
                // Named once: the placement of the blocks may have refused it already.
                const FileFailure failure{block.name(), "FILE block", std::move(problem)};
                // Compares the whole failure, so a different reason for the same block is still
                // listed.
                if (std::find(writer.failures.begin(), writer.failures.end(), failure) ==
                    writer.failures.end()) {
                    writer.failures.push_back(failure);
                }
                return false;
            }
        }
        std::vector<PrayBlock> local;
        // With `rewrittenOut` the work is done in the caller's vector, which is overwritten even
        // if a later check returns false. The `blocks` passed in stay unchanged.
        std::vector<PrayBlock>& rewritten = rewrittenOut ? *rewrittenOut : local;
        rewritten = blocks;
        const BlockRewriteReport rewrite = reslotPackageBlocks(rewritten, mappings, &conflicts);
        // A new name can be longer than the old one, so the length can only be judged after the
        // rewrite. Nothing has been written yet at this point.
        if (!rewrite.tooLongNames.empty()) {
            writer.failures.push_back({fileName, "My Agents", agentNameTooLongMessage(rewrite.tooLongNames)});
            return false;
        }
        if (!rewrite.nameConflicts.empty()) {
            // Two of its files would end up under one name: the egg would use the wrong one.
            writer.failures.push_back(
                {fileName, "My Agents",
                 "'" + rewrite.nameConflicts.front().oldName +
                     "' would take the name of another file of the agent after changing "
                     "slots"});
            return false;
        }
        // Genomes that do not parse were reported by the placement; tag blocks are told here.
        std::string names;
        for (const UnreadableBlock& block : rewrite.unrewritable) {
            if (block.type != "FILE") {
                names += (names.empty() ? "" : ", ") + block.name;
            }
        }
        if (!names.empty()) {
            warnings.push_back(fileName +
                               " has blocks that could not be rewritten for the new slots and were kept "
                               "as they were: " +
                               names + ".");
        }
        // Failures of the write itself are left to the writer, and its return value is passed on
        // unchanged.
        return writer.writePray(myAgents, "My Agents", fileName, rewritten);
    } catch (const std::exception& error) {
        writer.failures.push_back({fileName, "My Agents", error.what()});
    } catch (...) {
        writer.failures.push_back(
            {fileName, "My Agents", "the agent file could not be rewritten for its new slot"});
    }
    return false;
}

std::string eggAgentConflictMessage(const EggAgentOwner& owner) {
    // Refuses only if the file exists in My Agents and belongs to a breed outside the target
    // slots. Updating a breed in its own slot passes, as does a file that no breed owns.
    if (!owner.inMyAgents || !owner.owned || owner.allOwnersAreTargets) {
        return {};
    }
    const std::string breed =
        owner.breedName.empty() ? std::string("another breed") : "\"" + owner.breedName + "\"";
    const std::string slot = genusName(owner.genus) + " " + slotCodeLabel(owner.slot);
    return "'" + owner.fileName + "' is the egg agent for " + breed + " at " + slot +
           ". Installing would overwrite it. If you're updating that breed, choose " + slot +
           " as the destination.";
}

std::string replacedAgentWarning(const EggAgentOwner& owner, bool backupKept) {
    // Covers the case the conflict check lets through: a file in My Agents that no known breed
    // owns. An agent replaced by an update of its own breed gives no warning.
    if (!owner.inMyAgents || owner.owned || owner.allOwnersAreTargets) {
        return {};
    }
    return "An existing My Agents file named '" + owner.fileName + "' was replaced." +
           (backupKept ? " A backup was kept." : "");
}

std::vector<fs::path> myAgentsFolders(const GameDirectories& dirs, const GameDirectories* secondDirs) {
    return setFolders(&GameDirectories::resourceFiles, dirs, secondDirs);
}

std::vector<fs::path> geneticsFolders(const GameDirectories& dirs, const GameDirectories* secondDirs) {
    return setFolders(&GameDirectories::genetics, dirs, secondDirs);
}

} // namespace quorbel
