// The install of a breed from a PRAY agent file.

#include "game/formats/Genome.h"
#include "install/BlockPlacement.h"
#include "install/BreedInstaller.h"
#include "install/InstallSession.h"
#include "plan/PackageIndex.h"
#include "platform/AsciiCase.h"

#include <algorithm>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Genomes that were written although no gene says what the creature looks like.
void warnGenomesWithoutAppearance(const std::vector<PrayBlock>& blocks, InstallSession& session) {
    // The check runs after the blocks were written, because it needs session.files to know which
    // genomes were really installed.
    for (const PrayBlock& block : blocks) {
        if (!block.isFileWithExtension("gen")) {
            continue;
        }
        // The installed list holds names as written, so the block's name goes through the renames
        // first. The comparison ignores case because the recorded name may follow the spelling of
        // a file already in the folder.
        const std::string written = renamedName(session.conflicts.newNames, block.name());
        const bool listed =
            std::any_of(session.files.genomeNames.begin(), session.files.genomeNames.end(),
                        [&](const std::string& name) { return equalsIgnoreAsciiCase(name, written); });
        const GenomeInfo genome = parseGenome(block.data);
        // A genome that was skipped or could not be written is not listed, so it gets no
        // appearance warning on top of its other message.
        if (listed && genome.ok && genome.genes.empty()) {
            session.result.warnings.push_back(block.name() + " in " + session.packageName +
                                              " has no appearance genes, so its creatures will not look "
                                              "like this breed.");
        }
    }
}

// One indexed body file or one .gen block is enough; a package with neither has nothing to make a
// breed from.
bool carriesBreedFile(const std::vector<PrayBlock>& blocks, const BodyFileIndex& index) {
    return !index.empty() || std::any_of(blocks.begin(), blocks.end(), [](const PrayBlock& block) {
        return block.isFileWithExtension("gen");
    });
}

} // namespace

// Runs in a fixed order: open, parse, check, write the files, place the agent, commit, then show
// the breed. A step that stops the install returns session.result as it stands, so the caller gets
// the reason collected so far.
InstallResult BreedInstaller::installFromPray(const InstallRequest& request) {
    InstallSession session(request, request.source.filename().string());
    if (!session.open()) {
        return std::move(session.result);
    }
    session.report("Parsing PRAY file...", 0);
    const PrayFile package = readPrayFile(request.source);
    if (!package.ok) {
        session.refuse("Failed to parse PRAY file: " + package.error);
        return std::move(session.result);
    }
    // Damage is only a warning here: the blocks that could be read are still installed.
    session.warnDamage(package, session.packageName, "Only the readable portion was installed.");
    const BodyFileIndex index = bodyFileIndexOfBlocks(package.blocks);
    if (!carriesBreedFile(package.blocks, index)) {
        session.refuse("No genome or breed sprite files were found in this package.");
        return std::move(session.result);
    }
    // The owner is looked up before anything is written, since the check below needs it along with
    // the body files and genome names to decide whether the install may go on.
    const EggAgentOwner owner = findEggAgentOwner(request.source, request.dirs, request.grid,
                                                  request.mappings, request.policy, &session.spellings);
    if (!session.check(index, owner, genomeNamesInBlocks(package.blocks))) {
        return std::move(session.result);
    }
    session.report("Installing files...", 1);
    if (!session.startWriting()) {
        return std::move(session.result);
    }
    // Unmapped files go straight into the result, but unreadable names are gathered here because
    // each one still has to be worded as a warning.
    std::vector<std::string> unreadable;
    session.result.filesInstalled = installPackageBlocks(
        package.blocks, session.regionMappings, request.dirs, session.files,
        {session.result.unmappedFiles, unreadable, session.reservedSlot, session.skipped},
        session.conflicts.newNames, session.writer(), request.options.includeCreatures);
    for (const std::string& name : unreadable) {
        session.result.warnings.push_back(skippedFileMessage(name, session.packageName));
    }
    warnGenomesWithoutAppearance(package.blocks, session);

    session.report("Updating slot grid...", 2);
    session.placeAgent(package, session.packageName);
    const auto eggs = std::find_if(package.blocks.begin(), package.blocks.end(),
                                   [](const PrayBlock& block) { return block.type == "EGGS"; });
    // The first EGGS block names the breed. Without one the name stays empty, and the record's
    // displayName falls back to an egg or genome name.
    const std::string breedName = eggs == package.blocks.end() ? std::string() : eggs->name();
    const BreedInfo info = session.breedInfo(breedName);
    if (!session.commit(breedName)) {
        return std::move(session.result);
    }
    // The grid is told only after commit succeeds; a failed commit returns above and never reaches
    // this call.
    session.showInGrid(info);
    return session.finish();
}

} // namespace quorbel
