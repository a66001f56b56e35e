// The install of a breed from a PRAY agent file.

#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "install/BlockPlacement.h"
#include "install/BreedInstaller.h"
#include "install/EggDependencies.h"
#include "install/InstallCommit.h"
#include "install/InstallWriter.h"
#include "install/SlotRefresh.h"
#include "plan/EggGenomeConflicts.h"
#include "plan/MappingChecks.h"
#include "plan/PackageIndex.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"

#include <exception>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

void report(const ProgressCallback& progress, const std::string& text, int step) {
    if (progress) {
        progress(text, step, 3);
    }
}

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

const PrayBlock* firstBlockOfType(const std::vector<PrayBlock>& blocks, std::string_view type) {
    for (const PrayBlock& block : blocks) {
        if (block.type == type) {
            return &block;
        }
    }
    return nullptr;
}

SlotFileSet slotFilesOf(const InstalledFiles& files, Genus genus, std::uint8_t slot) {
    SlotFileSet set;
    collectSlotFiles(set, files.sprites, files.overlays, files.attachments, static_cast<std::uint8_t>(genus),
                     slot);
    return set;
}

// Genomes that were written although no gene says what the creature looks like.
void warnGenomesWithoutAppearance(const std::vector<PrayBlock>& blocks, const InstalledFiles& files,
                                  const std::map<std::string, std::string>& renames,
                                  const std::string& packageName, std::vector<std::string>& warnings) {
    for (const PrayBlock& block : blocks) {
        if (!block.isFileWithExtension("gen")) {
            continue;
        }
        const std::string written = renamedName(renames, block.name());
        bool listed = false;
        for (const std::string& name : files.genomeNames) {
            listed = listed || equalsIgnoreAsciiCase(name, written);
        }
        const GenomeInfo genome = parseGenome(block.data);
        if (listed && genome.ok && genome.genes.empty()) {
            warnings.push_back(block.name() + " in " + packageName +
                               " has no appearance genes, so its creatures will not look like this breed.");
        }
    }
}

InstallResult refused(InstallResult result, std::string message) {
    result.message = std::move(message);
    return result;
}

} // namespace

// Writes the egg agent, rewritten for the new slots, into My Agents. False when it was not written
// (the failure is listed).
bool placeEggAgent(const std::vector<PrayBlock>& blocks, const std::vector<GenusSlotMapping>& mappings,
                   const GenomeConflictResult& conflicts, const fs::path& myAgents,
                   const std::string& fileName, InstallWriter& writer, std::vector<std::string>& warnings,
                   std::vector<PrayBlock>* rewrittenOut) {
    try {
        std::vector<PrayBlock> local;
        std::vector<PrayBlock>& rewritten = rewrittenOut ? *rewrittenOut : local;
        rewritten = blocks;
        const BlockRewriteReport rewrite = reslotPackageBlocks(rewritten, mappings, &conflicts);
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
        const FileWriter prayWriter = prayBlocksWriter(rewritten);
        const FileWriter quiet = [&prayWriter](const fs::path& target, std::string& error) {
            std::string ignored;
            const bool ok = prayWriter(target, ignored);
            error.clear(); // reported as "write failed"
            return ok;
        };
        return writer.place(myAgents, "My Agents", fileName, quiet, {});
    } catch (const std::exception& error) {
        writer.failures.push_back({fileName, "My Agents", error.what()});
    } catch (...) {
        writer.failures.push_back(
            {fileName, "My Agents", "the agent file could not be rewritten for its new slot"});
    }
    return false;
}

std::string eggAgentConflictMessage(const EggAgentOwner& owner) {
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

std::string replacedAgentWarning(const EggAgentOwner& owner) {
    if (!owner.inMyAgents || owner.owned || owner.allOwnersAreTargets) {
        return {};
    }
    return "An existing My Agents file named '" + owner.fileName + "' was replaced. A backup was kept.";
}

std::vector<fs::path> myAgentsFolders(const GameDirectories& dirs, const GameDirectories* secondDirs) {
    return setFolders(&GameDirectories::resourceFiles, dirs, secondDirs);
}

std::vector<fs::path> geneticsFolders(const GameDirectories& dirs, const GameDirectories* secondDirs) {
    return setFolders(&GameDirectories::genetics, dirs, secondDirs);
}

InstallResult BreedInstaller::installFromPray(const fs::path& path, const GameDirectories& dirs,
                                              const GameDirectories* secondDirs, const BackupPolicy& policy,
                                              SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                              const ProgressCallback& progress, bool includeCreatures,
                                              BreedNames* names) {
    InstallResult result;
    if (mappings.empty()) {
        return refused(std::move(result), "No slot mappings provided");
    }
    for (const GenusSlotMapping& mapping : mappings) {
        if (mapping.fromSlot == kReservedSlot || mapping.toSlot == kReservedSlot) {
            return refused(std::move(result), "This package uses reserved slot FF and cannot be installed.");
        }
    }
    if (std::string problem = validateMappings(mappings); !problem.empty()) {
        return refused(std::move(result), std::move(problem));
    }
    if (const platform::FsResult probe = installRecordFolderWritable(policy); !probe) {
        return refused(std::move(result),
                       "Cannot install because the install-record folder is not writable (" + probe.reason +
                           ").");
    }

    report(progress, "Parsing PRAY file...", 0);
    const PrayFile package = readPrayFile(path);
    if (!package.ok) {
        return refused(std::move(result), "Failed to parse PRAY file: " + package.error);
    }
    const std::string packageName = path.filename().string();
    if (package.truncated) {
        result.warnings.push_back(packageName + " is damaged (" + package.error +
                                  "). Only the readable portion was installed.");
    }
    if (!package.unreadable.empty()) {
        result.warnings.push_back(packageName + " contains " + describeUnreadableBlocks(package) +
                                  ". The install skipped the affected data.");
    }
    const BodyFileIndex index = bodyFileIndexOfBlocks(package.blocks);
    std::vector<GenusSlotMapping> regionMappings = mappings;
    limitMappingsToSpriteRegions(regionMappings, index);
    if (std::string problem = officialSlotError(mappings, index); !problem.empty()) {
        return refused(std::move(result), std::move(problem));
    }
    const EggAgentOwner owner = findEggAgentOwner(path, dirs, grid, mappings, policy);
    if (std::string conflict = eggAgentConflictMessage(owner); !conflict.empty()) {
        return refused(std::move(result), std::move(conflict));
    }
    if (std::string replaced = replacedAgentWarning(owner); !replaced.empty()) {
        result.warnings.push_back(std::move(replaced));
    }
    const std::vector<std::string> genomeNames = genomeNamesInBlocks(package.blocks);
    const GenomeConflictResult conflicts = findGenomeConflicts(
        genomeNames, geneticsFolders(dirs, secondDirs), mappings, policy, myAgentsFolders(dirs, secondDirs));
    for (const std::string& name : genomeNames) {
        if (const auto renamed = conflicts.newNames.find(toLowerAscii(name));
            renamed != conflicts.newNames.end()) {
            result.genomeRenames.emplace_back(name, renamed->second);
        }
    }
    result.warnings.insert(result.warnings.end(), conflicts.warnings.begin(), conflicts.warnings.end());

    report(progress, "Installing files...", 1);
    fs::path backupFolder;
    if (platform::FsResult made = createBackupFolder(policy, backupFolder); !made) {
        return refused(std::move(result), std::move(made.error));
    }
    const Genus genus = mappings.front().toGenus;
    const std::uint8_t slot = mappings.front().toSlot;
    result.genus = genus;
    result.slot = slot;

    InstallWriter writer(std::move(backupFolder), result.failures);
    InstalledFiles files;
    std::vector<std::string> unreadable;
    std::vector<std::string> reservedSlot;
    std::vector<std::string> skipped;
    result.filesInstalled = installPackageBlocks(package.blocks, regionMappings, dirs, files,
                                                 {result.unmappedFiles, unreadable, reservedSlot, skipped},
                                                 conflicts.newNames, writer, includeCreatures);
    for (const std::string& name : unreadable) {
        result.warnings.push_back(skippedFileMessage(name, packageName));
    }
    warnGenomesWithoutAppearance(package.blocks, files, conflicts.newNames, packageName, result.warnings);
    result.genomesInstalled = files.genomeNames.size();

    report(progress, "Updating slot grid...", 2);
    const PrayBlock* eggs = firstBlockOfType(package.blocks, "EGGS");
    BreedInfo info;
    info.genus = genus;
    info.slot = slot;
    info.kind = BreedKind::ThirdParty;
    info.name = eggs ? eggs->name() : std::string();
    if (!files.genomeNames.empty()) {
        info.dsGenome = files.genomeNames.front();
        info.dsGno = files.genomeNotes.front();
    }
    info.genes = files.appearanceGenes;
    info.hasGenusGene = files.genusSeen && !files.genusConflict;
    info.genusGene = genusFromIndex(files.genus);
    info.files = slotFilesOf(files, genus, slot);
    info.exports = files.creatures;
    result.creaturesInstalled = files.creatures.size();
    for (std::size_t i = 1; i < files.genomeNames.size(); ++i) {
        info.extraGenomes.push_back({files.genomePaths[i].filename().string(), files.genomeNotes[i], true});
    }
    for (std::size_t j = 1; j < mappings.size(); ++j) {
        const SlotLink link{mappings[j].toGenus, mappings[j].toSlot, true, false};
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

    if (!dirs.resourceFiles.empty()) {
        if (placeEggAgent(package.blocks, regionMappings, conflicts, dirs.resourceFiles, packageName, writer,
                          result.warnings)) {
            files.installed.emplace_back(packageName, "My Agents");
            if (eggs) {
                info.agents.push_back({packageName, eggs->name(), true, true});
            }
            if (package.truncated) {
                if (std::string missing = checkEggFiles(packageName, package.blocks, dirs, secondDirs);
                    !missing.empty()) {
                    result.warnings.push_back(std::move(missing));
                }
            }
        }
    } else {
        result.warnings.push_back(packageName +
                                  " could not be saved because My Agents is not configured. The breed was "
                                  "installed without an egg agent.");
    }

    if (!finishInstall(result, writer, packageName, policy, path, mappings)) {
        return result;
    }

    if (names && !info.name.empty()) {
        names->setBreedName(genus, slot, info.name);
    }
    const std::string displayName = info.displayName();
    refreshInstalledSlot(grid, genus, slot, info);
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
        linked.links.push_back({genus, slot, true, false});
        for (const SlotLink& other : info.links) {
            if (!(other == target)) {
                linked.links.push_back(other);
            }
        }
        linked.inDs = true;
        linked.primary = false;
        refreshInstalledSlot(grid, target.genus, target.slot, std::move(linked));
    }
    report(progress, "Complete", 3);
    result.installedFiles = files.installed;
    result.backups = writer.backupsMade;
    if (std::string text = reservedSlotSkipWarning(reservedSlot); !text.empty()) {
        result.warnings.push_back(std::move(text));
    }
    if (std::string text = skippedFilesWarning(skipped); !text.empty()) {
        result.warnings.push_back(std::move(text));
    }
    result.success = true;
    return result;
}

} // namespace quorbel
