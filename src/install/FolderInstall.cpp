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
#include <map>
#include <set>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// One loose file of the folder, by its name.
void installLooseFile(const fs::path& path, InstallSession& session) {
    // Needs a session whose check() and startWriting() both succeeded: the first fills
    // regionMappings and conflicts, the second creates the writer. The branches below are tried in
    // order and each returns, so a file is handled by the first one that accepts its extension or
    // name.
    InstallResult& result = session.result;
    InstalledFiles& files = session.files;
    InstallWriter& writer = session.writer();
    const GameDirectories& dirs = session.request.dirs;
    const std::vector<GenusSlotMapping>& mappings = session.regionMappings;
    const std::string name = path.filename().string();
    const std::string lower = toLowerAscii(name);
    // A bare ".gen" (4 characters) gets no extension, while "a.gen" (5) does. This also keeps the
    // `target.size() - 4` of the note branch from cutting into an empty stem.
    const std::string ext = lower.size() > 4 ? lowerExtension(lower) : std::string();

    // A name the game folders cannot hold is refused, never written under another name.
    const auto nameRefused = [&](const std::string& label) {
        // The problem goes into the failure list that finishInstall() tests, so a single refused
        // name rolls the whole install back. Unreadable content further down only adds a warning,
        // and the other files can still be committed.
        std::string problem = packageFileNameProblem(name);
        if (problem.empty())
            return false;
        writer.failures.push_back({name, label, std::move(problem)});
        return true;
    };

    if (ext == ".gen" || ext == ".gno") {
        // Without a Genetics folder the file is set aside, not failed; finish() reports the
        // skipped names together.
        if (dirs.genetics.empty()) {
            session.skipped.push_back(name);
            return;
        }
        if (nameRefused("Genetics"))
            return;
        // Genomes and their notes both take their new name from conflicts.newNames, which check()
        // filled, so a name that another breed uses is replaced before the target is formed.
        const std::string target =
            writer.existingNameIn(dirs.genetics, renamedName(session.conflicts.newNames, name));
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
        // The parse result is used here only as a test. It comes before the slot rewrite, so bytes
        // that are no genome are neither changed nor written.
        if (!parseGenome(bytes).ok) {
            result.warnings.push_back(name + " is not a readable genome and was skipped.");
            return;
        }
        applySlotMappings(bytes, mappings);
        if (!writer.writeBytes(dirs.genetics, "Genetics", target, bytes))
            return;
        ++result.filesInstalled;
        files.installed.emplace_back(target, "Genetics");
        addGenome(files, dirs.genetics / target, target);
        // Parsed a second time on purpose: applySlotMappings() has changed the bytes, and the
        // genes kept for the grid must be those of the new slots. The order matters too, since
        // only a genome that was really written may count.
        noteGenomeGenes(files, parseGenome(bytes));
        return;
    }

    if (isSpriteExtension(ext) || ext == ".att") {
        // Tested before any renaming, on the name the package gives. These files are collected
        // apart from the unmapped ones because finish() words a separate warning for them.
        if (isReservedSlotFile(name)) {
            session.reservedSlot.push_back(name);
            return;
        }
        const SlotFileRename renamed = renameSlotFile(name, mappings);
        const fs::path folder = spriteFolderFor(renamed.name, dirs);
        // A slot file whose slot no mapping covers is reported as unmapped and not copied. A
        // sprite that is not a slot file passes this test with `matched` false, and is left out
        // only if no folder is configured for it.
        if ((renamed.isSlotFile && !renamed.matched) || folder.empty()) {
            result.unmappedFiles.push_back(name);
            return;
        }
        const std::string label = ext == ".att"                         ? "Body Data"
                                  : overlayPrefix(renamed.name).empty() ? "Images"
                                                                        : "Overlay Data";
        if (nameRefused(label))
            return;
        // The name returned here is used for the copy, the installed list and the sprite lists
        // alike, so the grid later shows what is on disk.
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
        // Leaving creatures out is the user's choice in the options, so it adds no warning.
        if (!session.request.options.includeCreatures)
            return;
        // A creature is installed only from a file that was read in full. Unreadable, cut short
        // and partly unreadable files each get their own warning and are skipped, without failing
        // the install.
        const PrayFile creature = readPrayFile(path);
        if (!creature.ok) {
            result.warnings.push_back(unreadableAgentNote(name, creature, "was skipped"));
        } else if (creature.truncated) {
            result.warnings.push_back(name + " is damaged (" + creature.error + ") and was skipped.");
        } else if (!creature.unreadable.empty()) {
            result.warnings.push_back(name + " contains " + describeUnreadableBlocks(creature) +
                                      ". The exported creature file was skipped.");
        } else {
            // One creature file can write several files, so the count it returns is added instead
            // of one.
            result.filesInstalled +=
                installCreatureFile(creature.blocks, name, mappings, dirs, files, writer);
        }
        return;
    }

    const std::string label = otherFileLabel(lower);
    const fs::path folder = label.empty() ? fs::path() : otherFolderFor(label, dirs);
    // Reached both for a kind of file without a label and for a known kind whose folder is not
    // configured; either way the name ends up in the skipped list.
    if (folder.empty()) {
        session.skipped.push_back(name);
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

// The files of the listing that another file of the same folder shadows: two names that differ
// only in letter case are one file to the games, so the first in path order is installed and each
// later one is dropped with a warning that names both.
std::set<std::size_t> caseShadowedFiles(const PackageFolder& package, std::vector<std::string>& warnings) {
    std::set<std::size_t> dropped;
    // Maps a lower-cased relative path to the index of the file that is kept. The folder is part
    // of the key, so "a/x.gen" and "b/x.gen" do not shadow each other.
    std::map<std::string, std::size_t> first;
    for (std::size_t f = 0; f < package.relativeFiles().size(); ++f) {
        const fs::path& relative = package.relativeFiles()[f];
        // emplace() leaves an existing entry alone, so the first file stays the kept one. With
        // "A/x.gen" at index 0 and "a/X.gen" at index 3, the second call returns `added` false and
        // `kept->second` 0, and index 3 is dropped.
        const auto [kept, added] = first.emplace(toLowerAscii(relative.generic_string()), f);
        if (added)
            continue;
        dropped.insert(f);
        const std::string keptName = package.relativeFiles()[kept->second].generic_string();
        warnings.push_back(relative.generic_string() + " was not installed: its name differs from " +
                           keptName + " only in letter case, and the games see one file. " + keptName +
                           " was installed.");
    }
    return dropped;
}

} // namespace

// Runs the session's steps in their required order: open, check, start writing, place the files,
// commit, show in the grid, finish. Each early return hands back the session's result with
// `success` still false. Up to startWriting() such a return is a refusal; after it, commit() has
// already rolled the files back.
InstallResult BreedInstaller::installFromDirectory(const InstallRequest& request) {
    const fs::path& root = request.source;
    // For an unpacked archive the source is the folder it was unpacked to, so messages use the
    // name of what the user picked.
    const fs::path picked = request.pickedSource.empty() ? root : request.pickedSource;
    InstallSession session(request, picked.filename().string());
    if (!session.open())
        return std::move(session.result);

    session.report("Scanning files...", 0);
    // The whole tree is listed once, before anything else: a folder that cannot be listed
    // completely installs nothing, and every later look at the package uses this listing.
    PackageFolder package(root);
    if (!package.isFolder() || !package.complete()) {
        const std::string reason = package.error().empty() ? std::string("not a folder") : package.error();
        session.refuse("Could not read the entire package (" + reason + "). Nothing was installed.");
        return std::move(session.result);
    }
    for (const fs::path& entry : package.skippedEntries())
        session.result.warnings.push_back(entry.generic_string() + " skipped: not a regular file.");
    const std::vector<VariantGroup>& chosen = request.options.variantGroups;
    // An empty choice falls back to the groups found in the package itself. The same selection
    // then filters the checks and the copying, so what is checked matches what is written.
    const VariantSelection selection =
        selectedVariantFiles(chosen.empty() ? findVariantGroups(package) : chosen);
    const EggAgentOwner owner = findFolderEggAgentOwner(package.files(), request.dirs, request.grid,
                                                        request.mappings, request.policy, &session.spellings);
    // Everything that can refuse the package on its contents is settled here, before the backup
    // folder, the journal or any target file exists.
    if (!session.check(bodyFileIndexOfFolder(package, selection), owner,
                       genomeNamesInFolder(package, selection)))
        return std::move(session.result);

    session.report("Installing files...", 1);
    if (!session.startWriting())
        return std::move(session.result);
    // Loose files first, then the agent files, each in path order.
    FolderInstallState state{session, root, selection};
    // The indexes come from relativeFiles() but are applied to files() below, so the two lists
    // must stay parallel.
    const std::set<std::size_t> shadowed = caseShadowedFiles(package, session.result.warnings);
    std::vector<fs::path> agents;
    for (std::size_t f = 0; f < package.files().size(); ++f) {
        if (shadowed.contains(f))
            continue;
        const fs::path& path = package.files()[f];
        const std::string ext = lowerExtension(path.filename().string());
        // Agent files are put aside before the variant test, so the selection does not filter them
        // in this loop.
        if (ext == ".agent" || ext == ".agents") {
            agents.push_back(path);
            continue;
        }
        if (isVariantFileSelected(selection, path.filename().string(),
                                  normalizeLocation(package.relativeFiles()[f].parent_path())))
            installLooseFile(path, session);
    }
    for (const fs::path& agent : agents)
        installFolderAgent(agent, state);

    session.report("Updating slot grid...", 2);
    const BreedInfo info = session.breedInfo(session.files.breedName);
    // The grid is touched only after a successful commit; a rolled-back install leaves it as it
    // was.
    if (!session.commit(info.name))
        return std::move(session.result);
    session.showInGrid(info);
    return session.finish();
}

} // namespace quorbel
