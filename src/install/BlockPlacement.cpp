/*
 * Sorts the FILE blocks of a package into the game's folders, rewriting genomes, sprite names and
 * exported creatures for the chosen slots on the way. installPackageBlocks drives it: a block's
 * name is checked, its extension picks the branch, and Placement::write or installCreatureFile
 * does the writing. Written files are entered in InstalledFiles, refused names go to the writer's
 * failures, and blocks left out for other reasons mostly land in one of the caller's lists. The
 * remaining functions are the name rules and folder choices behind this, and the wording of the
 * resulting messages.
 */
#include "install/BlockPlacement.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "install/NameHelpers.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"

#include <array>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The names Windows gives to devices in every folder, with or without an extension.
bool isReservedDeviceName(std::string_view name) {
    // Cut at the first dot, not the last, because Windows ignores everything after it:
    // "NUL.tar.gen" gives the stem "nul".
    std::string stem = toLowerAscii(name.substr(0, name.find('.')));
    // Spaces before the dot do not hide a device either, so "con .gen" is reduced to "con".
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    static constexpr std::array<std::string_view, 4> plain{"con", "prn", "aux", "nul"};
    for (std::string_view device : plain) {
        if (stem == device) {
            return true;
        }
    }
    // Matches com1 to com9 and lpt1 to lpt9. "com10" has five characters and "com0" fails the
    // digit test, so both pass.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

// The label of a destination folder, as the install record files it.
std::string labelFor(std::string label, const fs::path& folder, const GameDirectories& dirs) {
    // A known folder overrides the label passed in, and the first match wins if two entries share
    // a path. Empty paths are passed over so that a folder that is not set up cannot lend its
    // label.
    const std::pair<const fs::path*, const char*> named[] = {{&dirs.genetics, "Genetics"},
                                                             {&dirs.images, "Images"},
                                                             {&dirs.bodyData, "Body Data"},
                                                             {&dirs.overlayData, "Overlay Data"}};
    for (const auto& [path, text] : named) {
        if (!path->empty() && *path == folder) {
            return text;
        }
    }
    return label;
}

enum class Kind { Genome, Notes, Sprite, BodyData, Other };

// Bundles the references that each write needs for the length of one installPackageBlocks call; it
// owns nothing, so the referenced objects must outlive it.
struct Placement {
    const GameDirectories& dirs;
    InstalledFiles& files;
    InstallWriter& writer;

    bool write(const std::string& blockName, Kind kind, std::string label, const fs::path& folder,
               const std::string& name, const std::vector<std::uint8_t>& data) {
        // Settled first, so that a failure and a success are filed under the same label.
        label = labelFor(std::move(label), folder, dirs);
        // This is the check on the final name, after any renaming, and it comes before the name is
        // joined to a folder.
        if (std::string problem = packageFileNameProblem(name); !problem.empty()) {
            writer.failures.push_back({blockName, label, std::move(problem)});
            return false;
        }
        // From here on the name given by the writer is used, so the records match the file on disk
        // even where its spelling differs from the package's.
        const std::string actual = writer.existingNameIn(folder, name);
        if (!writer.writeBytes(folder, label, actual, data)) {
            return false;
        }
        // Recorded only once the bytes are written; a false return leaves the file lists as they
        // were.
        files.installed.emplace_back(actual, label);
        switch (kind) {
        case Kind::Notes: {
            // Swaps the four-character extension to find the genome: "norn.gno" gives "norn.gen".
            // The size test keeps the subtraction from wrapping below zero.
            const std::string stem = actual.size() < 4 ? actual : actual.substr(0, actual.size() - 4);
            attachNotes(files, stem + ".gen", actual);
            break;
        }
        case Kind::Genome:
            addGenome(files, folder / actual, actual);
            break;
        case Kind::Sprite:
            (overlayPrefix(actual).empty() ? files.sprites : files.overlays).push_back(actual);
            break;
        case Kind::BodyData:
            files.attachments.push_back(actual);
            break;
        case Kind::Other:
            break;
        }
        return true;
    }
};

} // namespace

// Returns the reason a name cannot be used, or an empty string when it can. The Windows rules
// apply on every platform, so a package is accepted or refused alike everywhere.
std::string packageFileNameProblem(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return "the file name is not a file's name";
    }
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20. The cast
        // keeps accented and other non-ASCII letters from being refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return "the file name contains a control character";
        }
        if (c == '/' || c == '\\') {
            return "the file name contains a folder separator";
        }
        if (c == ':') {
            return "the file name contains ':', which names a drive or stream on Windows";
        }
        if (std::string_view("*?\"<>|").find(c) != std::string_view::npos) {
            return std::string("the file name contains '") + c + "', which Windows file names cannot hold";
        }
    }
    // back() needs a non-empty name, which the first test of the function has ensured.
    if (name.back() == '.' || name.back() == ' ') {
        return "the file name ends in a dot or a space, which Windows drops";
    }
    if (isReservedDeviceName(name)) {
        return "the file name is a device name on Windows";
    }
    return {};
}

std::string blockNameProblem(const PrayBlock& block) {
    std::string_view stored = block.storedName;
    // Trailing NULs are taken as padding: "norn.gen" followed by two NULs is an ordinary name.
    while (!stored.empty() && stored.back() == '\0') {
        stored.remove_suffix(1);
    }
    if (stored.find('\0') == std::string_view::npos) {
        return {};
    }
    // A NUL is still inside the name here, so this yields at least the control-character message.
    // Names without one return empty above and get their full check at the time of writing.
    return packageFileNameProblem(stored);
}

fs::path spriteFolderFor(std::string_view name, const GameDirectories& dirs) {
    const std::string lower = toLowerAscii(name);
    // Tested before the overlay prefix, so an .att file goes to body data whatever its name starts
    // with. The size test asks for at least one character before the extension.
    if (lower.size() > 4 && std::string_view(lower).ends_with(".att")) {
        return dirs.bodyData;
    }
    if (!overlayPrefix(name).empty()) {
        return dirs.overlayData;
    }
    return dirs.images;
}

fs::path otherFolderFor(std::string_view label, const GameDirectories& dirs) {
    if (label == "Catalogue") {
        return dirs.catalogue;
    }
    if (label == "Sounds") {
        return dirs.sounds;
    }
    if (label == "Backgrounds") {
        return dirs.backgrounds;
    }
    // An empty path means no folder for this label; the caller treats it like a folder that is not
    // set up.
    return {};
}

// The path, name and notes lists run in parallel, one index per genome. A name already listed is
// ignored, which keeps its earlier notes.
void addGenome(InstalledFiles& files, const fs::path& path, const std::string& name) {
    for (const std::string& known : files.genomeNames) {
        if (known == name) {
            return;
        }
    }
    files.genomePaths.push_back(path);
    files.genomeNames.push_back(name);
    // An empty entry holds the genome's place, so that attachNotes can fill it by index later.
    files.genomeNotes.emplace_back();
}

void attachNotes(InstalledFiles& files, const std::string& genomeName, const std::string& notesName) {
    for (std::size_t i = 0; i < files.genomeNames.size(); ++i) {
        if (files.genomeNames[i] == genomeName) {
            files.genomeNotes[i] = notesName;
            return;
        }
    }
}

// Returns the number of files written, 0 or 1, so the caller can add it to its total.
std::uint64_t installCreatureFile(const std::vector<PrayBlock>& blocks, const std::string& name,
                                  const std::vector<GenusSlotMapping>& mappings, const GameDirectories& dirs,
                                  InstalledFiles& files, InstallWriter& writer) {
    if (dirs.exportedCreatures.empty()) {
        return 0;
    }
    if (std::string problem = packageFileNameProblem(name); !problem.empty()) {
        writer.failures.push_back({name, "My Creatures", std::move(problem)});
        return 0;
    }
    // The slots are changed in a copy, because the caller's blocks are const and must keep their
    // original contents.
    std::vector<PrayBlock> rewritten = blocks;
    reslotCreatureBlocks(rewritten, mappings);
    if (!writer.writePray(dirs.exportedCreatures, "My Creatures", name, rewritten)) {
        return 0;
    }
    files.installed.emplace_back(name, "My Creatures");
    files.creatures.push_back(name);
    return 1;
}

std::uint64_t installPackageBlocks(const std::vector<PrayBlock>& blocks,
                                   const std::vector<GenusSlotMapping>& mappings, const GameDirectories& dirs,
                                   InstalledFiles& files, const BlockPlacementLists& lists,
                                   const std::map<std::string, std::string>& renames, InstallWriter& writer,
                                   bool includeCreatures, const VariantSelection& selection,
                                   const fs::path& selectionRoot) {
    Placement placement{dirs, files, writer};
    std::uint64_t count = 0;
    for (const PrayBlock& block : blocks) {
        if (block.type != "FILE") {
            continue;
        }
        const std::string name = block.name();
        if (std::string problem = blockNameProblem(block); !problem.empty()) {
            // Written under the name cut at its NUL, it would be another file than the package's.
            writer.failures.push_back({name, "FILE block", std::move(problem)});
            continue;
        }
        if (!isVariantFileSelected(selection, name, selectionRoot)) {
            continue;
        }
        const std::string lower = toLowerAscii(name);
        // A four-character extension needs at least one character before it, so "a.gen" is the
        // shortest name handled. This also keeps the substr below in range.
        if (lower.size() < 5) {
            lists.skipped.push_back(name);
            continue;
        }
        const std::string_view ext = std::string_view(lower).substr(lower.size() - 4);

        if (ext == ".gno" || ext == ".gen") {
            if (dirs.genetics.empty()) {
                lists.skipped.push_back(name); // listed, so the player learns it was left out
                continue;
            }
            // The renames apply to genomes and their notes only; sprite and body files get their
            // new names from the slot mappings.
            const std::string target = renamedName(renames, name);
            if (ext == ".gno") {
                count += placement.write(name, Kind::Notes, {}, dirs.genetics, target, block.data);
                continue;
            }
            // Tested before the slots are rewritten, so an unreadable genome is reported and never
            // written.
            if (!parseGenome(block.data).ok) {
                lists.unreadable.push_back(name);
                continue;
            }
            std::vector<std::uint8_t> data = block.data;
            applySlotMappings(data, mappings);
            // Parsed again after the mapping, so that the recorded genes name the target slots and
            // not the package's.
            const GenomeInfo rewritten = parseGenome(data);
            if (rewritten.ok) {
                files.appearanceGenes.insert(files.appearanceGenes.end(), rewritten.genes.begin(),
                                             rewritten.genes.end());
                if (rewritten.hasGenusGene) {
                    // The first genus gene seen sets the genus and later ones must agree. Norn,
                    // Norn, Ettin leaves genus at Norn and sets genusConflict.
                    if (!files.genusSeen || rewritten.genusGene == files.genus) {
                        files.genusSeen = true;
                        files.genus = rewritten.genusGene;
                    } else {
                        files.genusConflict = true;
                    }
                }
            }
            count += placement.write(name, Kind::Genome, {}, dirs.genetics, target, data);
            continue;
        }

        if (isSpriteExtension(ext) || isAttachmentFile(ext)) {
            // Checked on the package's own name before any renaming, so a file of the reserved
            // slot is listed as such and not as unmapped.
            if (isReservedSlotFile(name)) {
                lists.reservedSlot.push_back(name);
                continue;
            }
            const SlotFileRename renamed = renameSlotFile(name, mappings);
            // Only a slot file without a mapping is held back. A sprite whose name follows no slot
            // pattern goes on to be written.
            if (renamed.isSlotFile && !renamed.matched) {
                lists.unmapped.push_back(name);
                continue;
            }
            const fs::path folder = spriteFolderFor(renamed.name, dirs);
            if (folder.empty()) {
                lists.unmapped.push_back(name);
                continue;
            }
            const Kind kind = isAttachmentFile(ext) ? Kind::BodyData : Kind::Sprite;
            count += placement.write(name, kind, {}, folder, renamed.name, block.data);
            continue;
        }

        // ".creature" has nine characters, so ten leaves room for a name before it; ".exp" is
        // covered by the minimum of five above.
        if ((lower.size() >= 10 && std::string_view(lower).ends_with(".creature")) || ext == ".exp") {
            if (!includeCreatures) {
                continue;
            }
            const PrayFile creature = parsePray(block.data);
            // Stricter than for the outer package: the creature is written anew from its parsed
            // blocks, so any block that could not be read would be missing from the copy.
            if (!creature.ok || creature.truncated || !creature.unreadable.empty()) {
                lists.unreadable.push_back(name);
                continue;
            }
            count += installCreatureFile(creature.blocks, name, mappings, dirs, files, writer);
            continue;
        }

        std::string label;
        if (ext == ".wav") {
            label = "Sounds";
        } else if (lower.size() >= 11 && std::string_view(lower).ends_with(".catalogue")) {
            label = "Catalogue";
        } else if (ext == ".blk") {
            label = "Backgrounds";
        } else {
            lists.skipped.push_back(name);
            continue;
        }
        // These files are copied under their own names with their data unchanged, since no slot
        // mapping applies to them.
        const fs::path folder = otherFolderFor(label, dirs);
        if (folder.empty()) {
            lists.skipped.push_back(name);
            continue;
        }
        count += placement.write(name, Kind::Other, label, folder, name, block.data);
    }
    return count;
}

std::string skippedFileMessage(std::string_view name, std::string_view packageName) {
    // The size test guards the subtraction, which on an unsigned size would wrap for names shorter
    // than four characters.
    const bool genome = name.size() > 3 && equalsIgnoreAsciiCase(name.substr(name.size() - 4), ".gen");
    std::string text = std::string(name) + " in " + std::string(packageName);
    return text + (genome ? " is not a readable genome and was skipped. The egg may not hatch correctly."
                          : " is not a readable exported creature and was skipped.");
}

// Only the first name is quoted, however many are too long; an empty list gives an empty message.
std::string agentNameTooLongMessage(const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    return "'" + names.front() + "' would have a filename that's too long for the agent after changing slots";
}

std::string reservedSlotSkipWarning(const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    // Singular and plural are worded apart: one name gives "1 file uses", three give "3 files
    // use". The names themselves are appended afterwards.
    std::string text = names.size() == 1
                           ? std::string("1 file uses reserved slot FF and was skipped:")
                           : std::to_string(names.size()) + " files use reserved slot FF and were skipped:";
    appendListSummary(text, names);
    return text;
}

std::string skippedFilesWarning(const std::vector<std::string>& names) {
    // An empty string tells the caller there is nothing to warn about.
    if (names.empty()) {
        return {};
    }
    std::string text = names.size() == 1 ? std::string("1 package file was skipped.")
                                         : std::to_string(names.size()) + " package files were skipped.";
    text += " Check the package instructions for manual setup.";
    appendListSummary(text, names);
    return text;
}

} // namespace quorbel
