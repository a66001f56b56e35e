// The install of a breed from a folder of loose files (or an unpacked archive).

#include "game/formats/BodyFiles.h"
#include "game/formats/FileRead.h"
#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "install/BlockPlacement.h"
#include "install/BreedInstaller.h"
#include "install/FolderAgents.h"
#include "install/InstallCommit.h"
#include "install/PackageInspection.h"
#include "install/SlotRefresh.h"
#include "plan/EggGenomeConflicts.h"
#include "plan/MappingChecks.h"
#include "plan/PackageIndex.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"

#include <algorithm>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

void report(const ProgressCallback& progress, const std::string& text, int step) {
    if (progress)
        progress(text, step, 3);
}

InstallResult refused(InstallResult result, std::string message) {
    result.message = std::move(message);
    return result;
}

void noteGenes(InstalledFiles& files, const std::vector<std::uint8_t>& bytes) {
    const GenomeInfo genome = parseGenome(bytes);
    if (!genome.ok)
        return;
    files.appearanceGenes.insert(files.appearanceGenes.end(), genome.genes.begin(), genome.genes.end());
    if (!genome.hasGenusGene)
        return;
    if (!files.genusSeen || genome.genusGene == files.genus) {
        files.genusSeen = true;
        files.genus = genome.genusGene;
    } else {
        files.genusConflict = true;
    }
}

SlotFileSet slotFilesOf(const InstalledFiles& files, Genus genus, std::uint8_t slot) {
    SlotFileSet set;
    collectSlotFiles(set, files.sprites, files.overlays, files.attachments, static_cast<std::uint8_t>(genus),
                     slot);
    return set;
}

// One loose file of the folder, by its name.
void installLooseFile(const fs::path& path, FolderInstallState& state) {
    InstallResult& result = state.result;
    InstalledFiles& files = state.files;
    InstallWriter& writer = state.writer;
    const GameDirectories& dirs = state.dirs;
    const std::string name = path.filename().string();
    const std::string lower = toLowerAscii(name);
    const std::string ext = lower.size() > 4 ? lower.substr(lower.size() - 4) : std::string();

    // A name the game folders cannot hold is refused, never written under another name.
    const auto nameRefused = [&](const std::string& label) {
        std::string problem = packageFileNameProblem(name);
        if (problem.empty())
            return false;
        writer.failures.push_back({name, label, std::move(problem)});
        return true;
    };

    if (ext == ".gen" || ext == ".gno") {
        if (dirs.genetics.empty()) {
            state.skipped.push_back(name);
            return;
        }
        if (nameRefused("Genetics"))
            return;
        const std::string target =
            writer.existingNameIn(dirs.genetics, renamedName(state.conflicts.newNames, name));
        if (ext == ".gno") {
            if (!writer.copyIn(path, dirs.genetics, "Genetics", target))
                return;
            ++result.filesInstalled;
            files.installed.emplace_back(target, "Genetics");
            // Attaches only to a genome written before it.
            attachNotes(files, target.substr(0, target.size() - 4) + ".gen", target);
            return;
        }
        std::vector<std::uint8_t> bytes;
        if (!tryReadFile(path, bytes)) {
            result.warnings.push_back(name + " could not be read and was skipped.");
            return;
        }
        if (!parseGenome(bytes).ok) {
            result.warnings.push_back(name + " is not a readable genome and was skipped.");
            return;
        }
        applySlotMappings(bytes, state.mappings);
        if (!writer.writeBytes(dirs.genetics, "Genetics", target, bytes))
            return;
        ++result.filesInstalled;
        files.installed.emplace_back(target, "Genetics");
        addGenome(files, dirs.genetics / target, target);
        noteGenes(files, bytes);
        return;
    }

    if (isSpriteExtension(ext) || ext == ".att") {
        if (isReservedSlotFile(name)) {
            state.reservedSlot.push_back(name);
            return;
        }
        const SlotFileRename renamed = renameSlotFile(name, state.mappings);
        const fs::path folder = spriteFolderFor(renamed.name, dirs);
        if ((renamed.isSlotFile && !renamed.matched) || folder.empty()) {
            result.unmappedFiles.push_back(name);
            return;
        }
        const std::string label = ext == ".att"                         ? "Body Data"
                                  : overlayPrefix(renamed.name).empty() ? "Images"
                                                                        : "Overlay Data";
        if (nameRefused(label))
            return;
        const std::string target = writer.existingNameIn(folder, renamed.name);
        if (!writer.copyIn(path, folder, label, target))
            return;
        ++result.filesInstalled;
        files.installed.emplace_back(target, label);
        (ext == ".att"                   ? files.attachments
         : overlayPrefix(target).empty() ? files.sprites
                                         : files.overlays)
            .push_back(target);
        return;
    }

    if (isExportedCreatureName(lower)) {
        if (!state.includeCreatures)
            return;
        const PrayFile creature = readPrayFile(path);
        if (!creature.ok) {
            result.warnings.push_back(
                name + " could not be read (" +
                (creature.error.empty() ? std::string("not a readable PRAY archive") : creature.error) +
                ") and was skipped.");
        } else if (creature.truncated) {
            result.warnings.push_back(name + " is damaged (" + creature.error + ") and was skipped.");
        } else if (!creature.unreadable.empty()) {
            result.warnings.push_back(name + " contains " + describeUnreadableBlocks(creature) +
                                      ". The exported creature file was skipped.");
        } else {
            result.filesInstalled +=
                installCreatureFile(creature.blocks, name, state.mappings, dirs, files, writer);
        }
        return;
    }

    const std::string label = otherFileLabel(lower);
    const fs::path folder = label.empty() ? fs::path() : otherFolderFor(label, dirs);
    if (folder.empty()) {
        state.skipped.push_back(name);
        return;
    }
    if (nameRefused(label))
        return;
    const std::string target = writer.existingNameIn(folder, name);
    if (!writer.copyIn(path, folder, label, target))
        return;
    ++result.filesInstalled;
    files.installed.emplace_back(target, label);
}

} // namespace

InstallResult BreedInstaller::installFromDirectory(
    const fs::path& folder, const GameDirectories& dirs, const GameDirectories* secondDirs,
    const BackupPolicy& policy, SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
    const ProgressCallback& progress, const std::vector<VariantGroup>& variantGroups,
    const fs::path& sourcePath, bool includeCreatures, BreedNames* names) {
    InstallResult result;
    if (mappings.empty())
        return refused(std::move(result), "No slot mappings provided");
    for (const GenusSlotMapping& mapping : mappings) {
        if (mapping.fromSlot == kReservedSlot || mapping.toSlot == kReservedSlot)
            return refused(std::move(result), "This package uses reserved slot FF and cannot be installed.");
    }
    if (std::string problem = validateMappings(mappings); !problem.empty())
        return refused(std::move(result), std::move(problem));
    if (const platform::FsResult probe = installRecordFolderWritable(policy); !probe)
        return refused(std::move(result),
                       "Cannot install because the install-record folder is not writable (" + probe.reason +
                           ").");

    report(progress, "Scanning files...", 0);
    // The whole tree is listed before anything else: a folder that cannot be read completely
    // installs nothing.
    PackageFolder package(folder);
    if (!package.isFolder() || !package.complete()) {
        const std::string reason = package.error().empty() ? std::string("not a folder") : package.error();
        return refused(std::move(result),
                       "Could not read the entire package (" + reason + "). Nothing was installed.");
    }
    const std::vector<VariantGroup> groups =
        variantGroups.empty() ? findVariantGroups(package) : variantGroups;
    const VariantSelection selection = selectedVariantFiles(groups);

    const BodyFileIndex index = bodyFileIndexOfFolder(folder, selection);
    std::vector<GenusSlotMapping> regionMappings = mappings;
    limitMappingsToSpriteRegions(regionMappings, index);
    if (std::string problem = officialSlotError(mappings, index); !problem.empty())
        return refused(std::move(result), std::move(problem));
    const EggAgentOwner owner = findFolderEggAgentOwner(folder, dirs, grid, mappings, policy);
    if (std::string conflict = eggAgentConflictMessage(owner); !conflict.empty())
        return refused(std::move(result), std::move(conflict));
    if (std::string replaced = replacedAgentWarning(owner); !replaced.empty())
        result.warnings.push_back(std::move(replaced));
    const std::vector<std::string> genomeNames = genomeNamesInFolder(folder, selection);
    const GenomeConflictResult conflicts = findGenomeConflicts(
        genomeNames, geneticsFolders(dirs, secondDirs), mappings, policy, myAgentsFolders(dirs, secondDirs));
    for (const std::string& name : genomeNames) {
        if (const auto renamed = conflicts.newNames.find(toLowerAscii(name));
            renamed != conflicts.newNames.end())
            result.genomeRenames.emplace_back(name, renamed->second);
    }
    result.warnings.insert(result.warnings.end(), conflicts.warnings.begin(), conflicts.warnings.end());

    report(progress, "Installing files...", 1);
    fs::path backupFolder;
    if (const platform::FsResult made = createBackupFolder(policy, backupFolder); !made)
        return refused(std::move(result), made.error);
    const Genus genus = mappings.front().toGenus;
    const std::uint8_t slot = mappings.front().toSlot;
    result.genus = genus;
    result.slot = slot;

    InstallWriter writer(std::move(backupFolder), result.failures);
    InstalledFiles files;
    std::vector<std::string> reservedSlot;
    std::vector<std::string> skipped;
    FolderInstallState state{folder,           dirs,   secondDirs, regionMappings, conflicts, selection,
                             includeCreatures, result, files,      reservedSlot,   skipped,   writer};

    // Loose files first, then the agent files, each in path order.
    std::vector<fs::path> agents;
    for (std::size_t f = 0; f < package.files().size(); ++f) {
        const fs::path& path = package.files()[f];
        const std::string ext = lowerExtension(path.filename().string());
        if (ext == ".agent" || ext == ".agents") {
            agents.push_back(path);
            continue;
        }
        if (!isVariantFileSelected(selection, path.filename().string(),
                                   normalizeLocation(package.relativeFiles()[f].parent_path())))
            continue;
        installLooseFile(path, state);
    }
    for (const fs::path& agent : agents)
        installFolderAgent(agent, state);
    result.genomesInstalled = files.genomeNames.size();

    report(progress, "Updating slot grid...", 2);
    BreedInfo info;
    info.genus = genus;
    info.slot = slot;
    info.kind = BreedKind::ThirdParty;
    info.name = files.breedName;
    if (!files.genomeNames.empty()) {
        info.dsGenome = files.genomeNames.front();
        info.dsGno = files.genomeNotes.front();
    }
    for (std::size_t i = 1; i < files.genomeNames.size(); ++i)
        info.extraGenomes.push_back({files.genomeNames[i], files.genomeNotes[i], true});
    info.genes = files.appearanceGenes;
    info.hasGenusGene = files.genusSeen && !files.genusConflict;
    info.genusGene = genusFromIndex(files.genus);
    info.files = slotFilesOf(files, genus, slot);
    info.exports = files.creatures;
    result.creaturesInstalled = files.creatures.size();
    info.agents = files.agents;
    for (std::size_t j = 1; j < mappings.size(); ++j) {
        const SlotLink link{mappings[j].toGenus, mappings[j].toSlot, true, false};
        const bool listed = (link.genus == genus && link.slot == slot) ||
                            std::any_of(info.links.begin(), info.links.end(), [&](const SlotLink& l) {
                                return l.genus == link.genus && l.slot == link.slot;
                            });
        if (!listed)
            info.links.push_back(link);
    }
    info.inDs = true;
    info.inC3 = false;
    info.primary = true;

    const fs::path source = sourcePath.empty() ? folder : sourcePath;
    if (!finishInstall(result, writer, source.filename().string(), policy, source, mappings))
        return result;

    if (names && !info.name.empty())
        names->setBreedName(genus, slot, info.name);
    const std::string displayName = info.displayName();
    refreshInstalledSlot(grid, genus, slot, info);
    for (const SlotLink& target : info.links) {
        BreedInfo linked;
        linked.genus = target.genus;
        linked.slot = target.slot;
        linked.kind = BreedKind::ThirdParty;
        linked.name = displayName;
        for (const AppearanceGene& gene : files.appearanceGenes) {
            if (gene.genus == target.genus && gene.slot == target.slot)
                linked.genes.push_back(gene);
        }
        linked.files = slotFilesOf(files, target.genus, target.slot);
        linked.links.push_back({genus, slot, true, false});
        for (const SlotLink& other : info.links) {
            if (!(other == target))
                linked.links.push_back(other);
        }
        linked.inDs = true;
        linked.primary = false;
        refreshInstalledSlot(grid, target.genus, target.slot, std::move(linked));
    }
    report(progress, "Complete", 3);
    result.installedFiles = files.installed;
    result.backups = writer.backupsMade;
    if (std::string text = reservedSlotSkipWarning(reservedSlot); !text.empty())
        result.warnings.push_back(std::move(text));
    if (std::string text = skippedFilesWarning(skipped); !text.empty())
        result.warnings.push_back(std::move(text));
    result.success = true;
    return result;
}

} // namespace quorbel
