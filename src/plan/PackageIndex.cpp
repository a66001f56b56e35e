/*
 * Lists the body files and genome names that a package or the game's art folders bring, and adapts
 * mappings and genetics tags to what was found. Folder trees go through one shared walk, which is
 * given a test for the wanted extensions and a callback for each accepted name. Body file names
 * end up in an index, genome names in a list without duplicates. Art folders and blocks already in
 * memory take simpler loops of their own, with no variant selection.
 */
#include "plan/PackageIndex.h"

#include <set>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// A real folder: its own status reads and it is neither a link nor anything but a directory.
bool isPlainDirectory(const fs::path& path) {
    // symlink_status describes the link itself; plain status would follow it and report a linked
    // folder as a directory.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && status.type() == fs::file_type::directory;
}

// This test and the two below compare with lower-case text including the dot, so callers pass the
// result of lowerExtension.
bool isBodyFileExtension(const std::string& extension) {
    return isSpriteExtension(extension) || isAttachmentFile(extension);
}

bool isGenomeExtension(const std::string& extension) {
    return extension == ".gen" || extension == ".gno";
}

bool isAgentExtension(const std::string& extension) {
    return extension == ".agents" || extension == ".agent";
}

// Calls `onName(name)` for every copy in a listed package folder tree that the selection takes:
// loose files, and the FILE blocks of its agent files. Links are neither followed nor looked at.
template <typename Accept, typename OnName>
void walkPackage(PackageFolder& package, const VariantSelection& selection, Accept accept, OnName onName) {
    // files() and relativeFiles() are read with the same index: the first gives the path to open,
    // the second the place inside the package by which variants are chosen.
    for (std::size_t f = 0; f < package.files().size(); ++f) {
        const fs::path& path = package.files()[f];
        const std::string name = path.filename().string();
        const std::string extension = lowerExtension(name);
        const fs::path location = normalizeLocation(package.relativeFiles()[f].parent_path());
        // Wanted files are taken as they are, and only files of other kinds are considered as
        // agent files to look into.
        if (accept(extension)) {
            if (isVariantFileSelected(selection, name, location))
                onName(name);
        } else if (isAgentExtension(extension)) {
            // For a block the location is the agent file itself, not its folder, so a selection
            // can tell apart blocks of two agent files lying side by side.
            const fs::path agentLocation = normalizeLocation(package.relativeFiles()[f]);
            for (const PrayBlockHeader& header : package.agentHeaders(path)) {
                if (header.type != "FILE" || !accept(lowerExtension(header.name)))
                    continue;
                if (isVariantFileSelected(selection, header.name, agentLocation))
                    onName(header.name);
            }
        }
    }
}

// The walk over a folder given by its path: none for a link or anything but a folder; a listing
// that fails gives what was found, and its "<folder>: <reason>" in `error` when asked.
template <typename Accept, typename OnName>
void walkPackage(const fs::path& root, const VariantSelection& selection, std::string* error, Accept accept,
                 OnName onName) {
    // The caller's error text is left untouched here and after a complete listing, so it should be
    // empty before the call.
    if (!isPlainDirectory(root))
        return;
    PackageFolder package(root);
    if (!package.complete() && error)
        *error = package.error();
    walkPackage(package, selection, accept, onName);
}

} // namespace

BodyFileIndex bodyFileIndexOfFolder(const fs::path& folder, const VariantSelection& selection,
                                    std::string* error) {
    BodyFileIndex index;
    walkPackage(folder, selection, error, isBodyFileExtension,
                [&](const std::string& name) { indexBodyFile(index, name); });
    return index;
}

BodyFileIndex bodyFileIndexOfFolder(PackageFolder& folder, const VariantSelection& selection) {
    BodyFileIndex index;
    walkPackage(folder, selection, isBodyFileExtension,
                [&](const std::string& name) { indexBodyFile(index, name); });
    return index;
}

// Reads just the top level of each folder; empty paths, links and missing folders are passed over
// without a report.
BodyFileIndex bodyFileIndexOfFolders(const std::vector<fs::path>& folders) {
    BodyFileIndex index;
    for (const fs::path& folder : folders) {
        if (folder.empty() || !isPlainDirectory(folder))
            continue;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // A failed step sets ec and ends this folder's listing; names indexed before it stay, and
        // the next folder starts with a fresh code.
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            // A separate code, so one entry whose status cannot be read is skipped without ending
            // the listing.
            std::error_code statusError;
            const fs::file_status status = it->symlink_status(statusError);
            if (statusError || status.type() == fs::file_type::symlink ||
                status.type() == fs::file_type::directory) {
                continue;
            }
            indexBodyFile(index, it->path().filename().string());
        }
    }
    return index;
}

// Takes the name of every FILE block; unlike the folder walk it tests neither extension nor
// variant before passing it to indexBodyFile.
BodyFileIndex bodyFileIndexOfBlocks(const std::vector<PrayBlock>& blocks) {
    BodyFileIndex index;
    for (const PrayBlock& block : blocks) {
        if (block.type == "FILE")
            indexBodyFile(index, block.name());
    }
    return index;
}

std::vector<std::string> genomeNamesInFolder(const fs::path& folder, const VariantSelection& selection,
                                             std::string* error) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    walkPackage(folder, selection, error, isGenomeExtension,
                [&](const std::string& name) { appendUniqueName(names, seen, name); });
    return names;
}

std::vector<std::string> genomeNamesInFolder(PackageFolder& folder, const VariantSelection& selection) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    walkPackage(folder, selection, isGenomeExtension,
                [&](const std::string& name) { appendUniqueName(names, seen, name); });
    return names;
}

std::vector<std::string> genomeNamesInBlocks(const std::vector<PrayBlock>& blocks) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const PrayBlock& block : blocks) {
        if (block.type != "FILE")
            continue;
        const std::string name = block.name();
        if (isGenomeExtension(lowerExtension(name)))
            appendUniqueName(names, seen, name);
    }
    return names;
}

// The region set is replaced, not intersected with what the mapping held before. A source slot
// missing from the index gets an empty set.
void limitMappingsToSpriteRegions(std::vector<GenusSlotMapping>& mappings, const BodyFileIndex& index) {
    for (GenusSlotMapping& mapping : mappings) {
        const auto entry = index.find(SlotKey{mapping.fromGenus, mapping.fromSlot});
        mapping.regions = entry == index.end() ? RegionSet{} : entry->second.spriteRegions;
    }
}

// Matches the tag as a pattern against the old names of the renamed .gen files. If "a*" matches
// only ab.gen, renamed to xy.gen, the result is "xy". If it matches ab.gen and ac.gen, renamed to
// x.ab.gen and x.ac.gen with the prefix "x", no single stem fits and the result is "x.a*".
std::string renamedGeneticsTag(const GenomeConflictResult& plan, std::string_view value) {
    if (value.empty())
        return {};
    const std::string pattern = std::string(value) + ".gen";
    // Points into plan.newNames, which does not change during the loop.
    const std::string* remembered = nullptr;
    bool ambiguous = false;
    for (const auto& [oldName, newName] : plan.newNames) {
        if (lowerExtension(oldName) != ".gen" || !wildcardMatch(pattern, oldName))
            continue;
        // Stems are compared because the tag holds no extension; several matches that lead to the
        // same stem are not ambiguous.
        if (remembered && stemOf(newName) != stemOf(*remembered)) {
            ambiguous = true;
        } else {
            remembered = &newName;
        }
    }
    // The tag selects genomes renamed to different names: only the shared prefix keeps them all.
    if (ambiguous)
        return plan.renamedGenomePrefix.empty() ? std::string()
                                                : plan.renamedGenomePrefix + "." + std::string(value);
    // No match gives an empty string, which rewriteTagBlock takes as a sign to leave the tag
    // alone.
    return remembered ? stemOf(*remembered) : std::string();
}

} // namespace quorbel
