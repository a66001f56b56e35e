// The install that writes only a package's egg agent, rewritten for the chosen slots.

#include "game/formats/Genome.h"
#include "install/BlockPlacement.h"
#include "install/BreedInstaller.h"
#include "install/EggDependencies.h"
#include "install/InstallCommit.h"
#include "install/SlotRefresh.h"
#include "plan/EggGenomeConflicts.h"
#include "plan/MappingChecks.h"
#include "plan/PackageIndex.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"

#include <algorithm>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

InstallResult refused(InstallResult result, std::string message) {
    result.message = std::move(message);
    return result;
}

bool isFilled(const SlotGrid::Cell& cell) {
    return cell && cell->kind != BreedKind::Available;
}

void addMissingGenes(std::vector<AppearanceGene>& genes, const std::vector<AppearanceGene>& more) {
    for (const AppearanceGene& gene : more) {
        const bool listed = std::any_of(genes.begin(), genes.end(), [&](const AppearanceGene& known) {
            return known.region == gene.region && known.slot == gene.slot && known.genus == gene.genus;
        });
        if (!listed)
            genes.push_back(gene);
    }
}

} // namespace

InstallResult BreedInstaller::installAgentOnly(const fs::path& path, const GameDirectories& dirs,
                                               const GameDirectories* secondDirs, const BackupPolicy& policy,
                                               SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                               BreedNames* names) {
    InstallResult result;
    if (mappings.empty())
        return refused(std::move(result), "No slot mappings provided");
    for (const GenusSlotMapping& mapping : mappings) {
        if (mapping.fromSlot == kReservedSlot || mapping.toSlot == kReservedSlot)
            return refused(std::move(result), "This package uses reserved slot FF and cannot be installed.");
    }
    if (std::string problem = validateMappings(mappings); !problem.empty())
        return refused(std::move(result), std::move(problem));
    if (dirs.resourceFiles.empty())
        return refused(std::move(result), "My Agents directory not found");
    if (const platform::FsResult probe = installRecordFolderWritable(policy); !probe)
        return refused(std::move(result),
                       "Cannot install because the install-record folder is not writable (" + probe.reason +
                           ").");

    const PrayFile package = readPrayFile(path);
    if (!package.ok)
        return refused(std::move(result), "Failed to parse agent file: " + package.error);
    const std::string fileName = path.filename().string();
    if (package.truncated)
        result.warnings.push_back(fileName + " is damaged (" + package.error +
                                  "). Only the readable portion was kept.");
    if (!package.unreadable.empty())
        result.warnings.push_back(fileName + " contains " + describeUnreadableBlocks(package) +
                                  ". The install skipped the affected data.");
    const BodyFileIndex index = bodyFileIndexOfBlocks(package.blocks);
    std::vector<GenusSlotMapping> regionMappings = mappings;
    limitMappingsToSpriteRegions(regionMappings, index);
    if (std::string problem = officialSlotError(mappings, index); !problem.empty())
        return refused(std::move(result), std::move(problem));
    const EggAgentOwner owner = findEggAgentOwner(path, dirs, grid, mappings, policy);
    if (std::string conflict = eggAgentConflictMessage(owner); !conflict.empty())
        return refused(std::move(result), std::move(conflict));
    if (std::string replaced = replacedAgentWarning(owner); !replaced.empty())
        result.warnings.push_back(std::move(replaced));
    const std::vector<std::string> genomeNames = genomeNamesInBlocks(package.blocks);
    const GenomeConflictResult conflicts = findGenomeConflicts(
        genomeNames, geneticsFolders(dirs, secondDirs), mappings, policy, myAgentsFolders(dirs, secondDirs));
    for (const std::string& name : genomeNames) {
        if (const auto renamed = conflicts.newNames.find(toLowerAscii(name));
            renamed != conflicts.newNames.end())
            result.genomeRenames.emplace_back(name, renamed->second);
    }
    result.warnings.insert(result.warnings.end(), conflicts.warnings.begin(), conflicts.warnings.end());

    fs::path backupFolder;
    if (const platform::FsResult made = createBackupFolder(policy, backupFolder); !made)
        return refused(std::move(result), made.error);
    const Genus genus = mappings.front().toGenus;
    const std::uint8_t slot = mappings.front().toSlot;
    result.genus = genus;
    result.slot = slot;
    InstallWriter writer(std::move(backupFolder), result.failures);
    InstalledFiles files;

    // The only write: the agent, its names, genomes and tags rewritten for the target slots.
    std::vector<PrayBlock> blocks;
    const bool placed = placeEggAgent(package.blocks, regionMappings, conflicts, dirs.resourceFiles, fileName,
                                      writer, result.warnings, &blocks);
    if (placed) {
        result.filesInstalled = 1;
        files.installed.emplace_back(fileName, "My Agents");
        if (package.truncated) {
            if (std::string missing = checkEggFiles(fileName, package.blocks, dirs, secondDirs);
                !missing.empty())
                result.warnings.push_back(std::move(missing));
        }
    } else {
        blocks = package.blocks;
    }

    // What the game will unpack from the egg, as the grid should show it.
    std::vector<AppearanceGene> genes;
    bool genusSeen = false;
    bool genusConflict = false;
    std::uint8_t genusValue = 0;
    for (const PrayBlock& block : blocks) {
        if (!block.isFileWithExtension("gen"))
            continue;
        const GenomeInfo genome = parseGenome(block.data);
        if (!genome.ok) {
            result.warnings.push_back(skippedFileMessage(block.name(), fileName));
            continue;
        }
        genes.insert(genes.end(), genome.genes.begin(), genome.genes.end());
        if (genome.hasGenusGene) {
            if (!genusSeen || genome.genusGene == genusValue) {
                genusSeen = true;
                genusValue = genome.genusGene;
            } else {
                genusConflict = true;
            }
        }
    }
    std::string eggName;
    for (const PrayBlock& block : package.blocks) {
        if (block.type == "EGGS") {
            eggName = block.name();
            break;
        }
    }

    if (!finishInstall(result, writer, fileName, policy, path, mappings))
        return result;

    const BreedAgent agent{fileName, eggName, true, true};
    if (SlotGrid::Cell& cell = grid.cell(genus, slot); isFilled(cell)) {
        // The agent joins the breed already there; nothing else of it changes.
        if (std::none_of(cell->agents.begin(), cell->agents.end(),
                         [&](const BreedAgent& known) { return known.fileName == fileName; }))
            cell->agents.push_back(agent);
        addMissingGenes(cell->genes, genes);
    } else {
        BreedInfo info;
        info.slot = slot;
        info.genus = genus;
        info.kind = BreedKind::ThirdParty;
        info.name = eggName;
        info.genes = genes;
        info.hasGenusGene = genusSeen && !genusConflict;
        info.genusGene = genusFromIndex(genusValue);
        info.agents.push_back(agent);
        for (std::size_t j = 1; j < mappings.size(); ++j)
            info.links.push_back({mappings[j].toGenus, mappings[j].toSlot, true, false});
        info.primary = true;
        refreshInstalledSlot(grid, genus, slot, std::move(info));
    }
    for (std::size_t j = 1; j < mappings.size(); ++j) {
        const GenusSlotMapping& target = mappings[j];
        if (isFilled(grid.cell(target.toGenus, target.toSlot)))
            continue;
        BreedInfo linked;
        linked.slot = target.toSlot;
        linked.genus = target.toGenus;
        linked.kind = BreedKind::ThirdParty;
        linked.name = eggName;
        for (const AppearanceGene& gene : genes) {
            if (gene.genus == target.toGenus && gene.slot == target.toSlot)
                linked.genes.push_back(gene);
        }
        linked.links.push_back({genus, slot, true, false});
        for (std::size_t k = 1; k < mappings.size(); ++k) {
            if (k != j)
                linked.links.push_back({mappings[k].toGenus, mappings[k].toSlot, true, false});
        }
        refreshInstalledSlot(grid, target.toGenus, target.toSlot, std::move(linked));
    }
    if (names && !eggName.empty())
        names->setBreedName(genus, slot, eggName);
    result.installedFiles = files.installed;
    result.backups = writer.backupsMade;
    result.success = true;
    return result;
}

} // namespace quorbel
