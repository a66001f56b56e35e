/*
 * Turns a PRAY file or a folder into a PackageContents by reading alone. Both entry points list
 * each file with its label, gather genes and genera in a GenomeFacts and index the body files by
 * name. They then call conclude, which derives the slots from those results and so has to run
 * last. Until conclude sets ok it stays false, so an early return only has to fill in the error.
 * The folder path also lets the variant selection decide which loose files and agent blocks take
 * part.
 */
#include "install/PackageInspection.h"

#include "game/formats/FileRead.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "game/formats/SlotCode.h"
#include "install/NameHelpers.h"
#include "plan/InstallPlan.h"
#include "plan/MappingChecks.h"
#include "plan/PackageIndex.h"
#include "platform/AsciiCase.h"

#include <set>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Genes and genus genes of the readable genomes met, for the slot analysis at the end.
struct GenomeFacts {
    // Genes of all readable genomes in one list, in the order met, since the slots are worked out
    // for the package as a whole.
    std::vector<AppearanceGene> genes;
    // Distinct genus genes, so exactly one element means that the genomes carrying such a gene
    // agree.
    std::set<std::uint8_t> genera;

    // True when the bytes are a readable genome.
    bool add(const std::vector<std::uint8_t>& bytes) {
        // An unreadable genome returns before either collection changes, so it has no part in the
        // slots or the genus.
        const GenomeInfo genome = parseGenome(bytes);
        if (!genome.ok)
            return false;
        genes.insert(genes.end(), genome.genes.begin(), genome.genes.end());
        if (genome.hasGenusGene)
            genera.insert(genome.genusGene);
        return true;
    }
};

// Needs the final label, because the count is settled here. The entries for agent files themselves
// are pushed straight into files and so stay out of installCount.
void list(PackageContents& contents, std::string name, std::string label) {
    if (label != kNotInstalledLabel)
        ++contents.installCount;
    contents.files.push_back({std::move(name), std::move(label)});
}

// Labels one FILE block of a package, reading its genome; `inside` names the agent file of a
// folder (empty for the package itself), which changes the note's wording.
void listBlock(PackageContents& contents, GenomeFacts& facts, const PrayBlock& block,
               const std::string& inside) {
    const std::string name = block.name();
    std::string label = packageFileLabel(name);
    const std::string lower = toLowerAscii(name);
    if (isExportedCreatureName(lower))
        contents.exportedCreatures.push_back(name);
    if (lower.size() > 4 && std::string_view(lower).ends_with(".gen")) {
        // Recorded before the bytes are parsed, so conclude can tell a package without genomes
        // from one whose genomes gave no genes.
        contents.genomes.push_back(name);
        if (!facts.add(block.data)) {
            // Replaces the "Genetics" that the name alone earned, which also keeps the block out
            // of installCount.
            label = kNotInstalledLabel;
            contents.notes.push_back(inside.empty() ? name + " is not a readable genome and will be skipped."
                                                    : name + " inside " + inside +
                                                          " is not a readable genome and will be skipped.");
        }
    }
    list(contents, name, std::move(label));
}

// Genetic genus, source slots and verdict, once the files are listed and `bodyFiles` is known.
void conclude(PackageContents& contents, const GenomeFacts& facts) {
    // With no genus gene at all, or with two genomes naming different genera, hasGeneticGenus
    // stays false and geneticGenus keeps its default.
    if (facts.genera.size() == 1) {
        contents.hasGeneticGenus = true;
        contents.geneticGenus = genusFromIndex(*facts.genera.begin());
    }
    contents.sourceSlots = addFileOnlySlots(slotsInPackage(facts.genes), contents.bodyFiles);
    // A reserved slot refuses the whole package, not just the files of that slot. The file list
    // and notes gathered so far stay in the result.
    if (std::string reserved = reservedSlotError(contents.sourceSlots); !reserved.empty()) {
        contents.ok = false;
        contents.error = std::move(reserved);
        return;
    }
    if (contents.sourceSlots.empty()) {
        contents.ok = false;
        contents.error = contents.genomes.empty()
                             ? "No genome or breed sprite files were found in this package."
                             : "Genome files contain no appearance genes";
        return;
    }
    // The slot list is not empty here, so the pick is one of the package's own slots and never the
    // default one.
    contents.primaryGenus = pickPreviewSlot(contents.sourceSlots, contents.bodyFiles).genus;
    // The order of this list is the order of the notes, which follow the damage and skip notes
    // already there.
    for (auto* warnings : {&attachmentsWithoutSpritesWarnings, &missingSpritesWarnings,
                           &missingAttachmentsWarnings, &officialSlotWarnings}) {
        for (std::string& text : (*warnings)(contents.sourceSlots, contents.bodyFiles))
            contents.notes.push_back(std::move(text));
    }
    contents.ok = true;
}

} // namespace

// The endings are 9 and 4 characters long, so the minimum sizes ask for at least one character
// before the dot: "a.exp" passes and ".exp" does not. Callers holding a name in mixed case must
// lower it first.
bool isExportedCreatureName(std::string_view name) {
    return (name.size() >= 10 && std::string_view(name).ends_with(".creature")) ||
           (name.size() >= 5 && std::string_view(name).ends_with(".exp"));
}

std::string otherFileLabel(std::string_view name) {
    if (name.size() <= 4)
        return {};
    if (std::string_view(name).ends_with(".wav"))
        return "Sounds";
    // The ending alone is ten characters, so a bare ".catalogue" gets no label.
    if (name.size() > 10 && std::string_view(name).ends_with(".catalogue"))
        return "Catalogue";
    if (std::string_view(name).ends_with(".blk"))
        return "Backgrounds";
    return {};
}

std::string packageFileLabel(std::string_view name) {
    const std::string lower = toLowerAscii(name);
    // Guards the subtraction below against short names and keeps a bare ".gen" from counting as a
    // genome.
    if (lower.size() > 4) {
        const std::string_view ext = std::string_view(lower).substr(lower.size() - 4);
        // Genome notes go into Genetics beside their genome, as every install writes them.
        if (ext == ".gen" || ext == ".gno")
            return "Genetics";
        if (isSpriteExtension(ext)) {
            // The reserved slot is tested first, so such a sprite is "Not installed" whether or
            // not it has an overlay prefix.
            if (isReservedSlotFile(name))
                return std::string(kNotInstalledLabel);
            return overlayPrefix(name).empty() ? "Images" : "Overlay Data";
        }
        if (ext == ".att")
            return isReservedSlotFile(name) ? std::string(kNotInstalledLabel) : "Body Data";
    }
    // Reached by names that none of the four-character endings above settled; the lowered form is
    // needed because this test is case-sensitive.
    if (isExportedCreatureName(lower))
        return "My Creatures";
    if (std::string label = otherFileLabel(lower); !label.empty())
        return label;
    return std::string(kNotInstalledLabel);
}

SourceSlot pickPreviewSlot(const std::vector<SourceSlot>& slots, const BodyFileIndex& index) {
    // The order of the slots decides between several that have files.
    for (const SourceSlot& slot : slots) {
        if (slotHasFiles(slot, index))
            return slot;
    }
    return slots.empty() ? SourceSlot{} : slots.front();
}

std::string unreadableAgentNote(const std::string& name, const PrayFile& file, std::string_view outcome) {
    return name + " could not be read (" +
           (file.error.empty() ? std::string("not a readable PRAY archive") : file.error) + ") and " +
           std::string(outcome) + ".";
}

void addDamageNotes(std::vector<std::string>& notes, const PrayFile& file, const std::string& name,
                    std::string_view kept, std::string_view skipped) {
    // The two conditions are independent, so one file can get both notes, the damage note first.
    if (file.truncated)
        notes.push_back(name + " is damaged (" + file.error + "). " + std::string(kept));
    if (!file.unreadable.empty())
        notes.push_back(name + " contains " + describeUnreadableBlocks(file) + ". " + std::string(skipped));
}

PackageContents inspectPrayPackage(const fs::path& path) {
    PackageContents contents;
    const PrayFile package = readPrayFile(path);
    // Only the error is filled in; files and slots stay empty and ok stays false.
    if (!package.ok) {
        contents.error = "Failed to parse PRAY file: " + package.error;
        return contents;
    }
    const std::string fileName = path.filename().string();
    addDamageNotes(contents.notes, package, fileName, "Only readable files are shown.",
                   "The install will skip the affected data.");
    GenomeFacts facts;
    for (const PrayBlock& block : package.blocks) {
        if (block.type == "FILE")
            listBlock(contents, facts, block, {});
    }
    // The package itself goes to My Agents.
    contents.files.push_back({fileName, "My Agents"});
    // Covers the names of the whole package at once, and conclude needs it to add slots known only
    // from files and to choose the preview slot.
    contents.bodyFiles = bodyFileIndexOfBlocks(package.blocks);
    conclude(contents, facts);
    return contents;
}

PackageContents inspectFolderPackage(const fs::path& path, const std::vector<VariantGroup>* previousGroups) {
    PackageContents contents;
    PackageFolder folder(path);
    if (!folder.isFolder()) {
        contents.error = "Directory does not exist";
        return contents;
    }
    // Agent files are read whole once here; the variant analysis then takes their headers from
    // what was read, so no file of the package is read twice.
    for (const fs::path& file : folder.files()) {
        const std::string extension = lowerExtension(file.filename().string());
        if (extension == ".agent" || extension == ".agents")
            folder.agent(file);
    }
    // Given groups are copied with their choices, and the selection below is made from that copy.
    contents.variantGroups = previousGroups ? *previousGroups : findVariantGroups(folder);
    // Asked after the agents and the variant analysis have used the folder, and before any file is
    // listed. A refused folder therefore returns its variantGroups but no files.
    if (!folder.complete()) {
        contents.error =
            "Could not read the entire package (" + folder.error() + "). Installation would be incomplete.";
        return contents;
    }
    const VariantSelection selection = selectedVariantFiles(contents.variantGroups);
    GenomeFacts facts;
    // files() and relativeFiles() run in parallel, so one index serves both.
    for (std::size_t f = 0; f < folder.files().size(); ++f) {
        const fs::path& file = folder.files()[f];
        const fs::path& relative = folder.relativeFiles()[f];
        const std::string name = file.filename().string();
        const std::string lower = toLowerAscii(name);
        const std::string extension = lowerExtension(lower);
        if (extension == ".agent" || extension == ".agents") {
            const PrayFile& agent = folder.agent(file);
            if (!agent.ok) {
                // One unreadable agent costs only itself: it gets a note but no entry in files,
                // and the rest of the folder goes on.
                contents.notes.push_back(unreadableAgentNote(name, agent, "will be skipped"));
                continue;
            }
            addDamageNotes(contents.notes, agent, name, "Only readable contents will be installed.",
                           "The install will skip the affected data.");
            // For a block the location is the agent file's own path, while a loose file further
            // down uses its parent folder. In "Sub/a.agents" a block is looked up under that path,
            // but "Sub/x.gen" under "Sub".
            const fs::path location = normalizeLocation(relative);
            for (const PrayBlock& block : agent.blocks) {
                if (block.type == "FILE" && isVariantFileSelected(selection, block.name(), location))
                    listBlock(contents, facts, block, name);
            }
            // Must apply the same selection and location as the loop above, or the index would
            // hold body files of a variant that is not listed.
            for (const PrayBlockHeader& header : folder.agentHeaders(file)) {
                if (header.type == "FILE" && isVariantFileSelected(selection, header.name, location))
                    indexBodyFile(contents.bodyFiles, header.name);
            }
            contents.files.push_back({name, "My Agents"});
            continue;
        }
        // A loose file of an unselected variant is left out entirely: no entry, no note, no genome
        // and no body file that could add a slot.
        if (!isVariantFileSelected(selection, name, normalizeLocation(relative.parent_path())))
            continue;
        indexBodyFile(contents.bodyFiles, name);
        std::string label = packageFileLabel(name);
        if (isExportedCreatureName(lower))
            contents.exportedCreatures.push_back(name);
        if (lower.size() > 4 && extension == ".gen") {
            contents.genomes.push_back(name);
            const std::vector<std::uint8_t>* bytes = folder.keptBytes(file);
            // Missing bytes and bytes that do not parse get different notes but the same label,
            // and the name stays in genomes either way.
            if (!bytes) {
                label = kNotInstalledLabel;
                contents.notes.push_back(name + " could not be read and will be skipped.");
            } else if (!facts.add(*bytes)) {
                label = kNotInstalledLabel;
                contents.notes.push_back(name + " is not a readable genome and will be skipped.");
            }
        }
        list(contents, name, std::move(label));
    }
    // Only these two name lists are reduced. A loose "Norn.gen" and a "norn.gen" inside an agent
    // leave one genome name but two entries in files, each counted if it is to be installed.
    dropDuplicateNamesIgnoringCase(contents.genomes);
    dropDuplicateNamesIgnoringCase(contents.exportedCreatures);
    conclude(contents, facts);
    return contents;
}

} // namespace quorbel
