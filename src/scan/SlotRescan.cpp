/*
 * Reads the game folders again for one slot and adds what they hold to a breed the caller passes
 * in. Fresh directory indexes and the genome owners from install records come first, because
 * deciding which genomes belong to the slot uses both. Genomes, sprites, overlays and attachments
 * follow, each kind from DS before C3. The breed is not cleared at the start, so each step
 * compares with what it already holds, and the result is true when at least one step added
 * something.
 */
#include "game/formats/BodyFiles.h"
#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "game/model/StockOverlays.h"
#include "platform/AsciiCase.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"
#include "scan/ArtStanding.h"
#include "scan/BreedScanner.h"
#include "scan/GenomeOwners.h"

#include <algorithm>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Compares region, slot and genus only, so a gene repeated in a genome, or already in the breed
// before the rescan, is not listed twice.
bool hasGene(const std::vector<AppearanceGene>& genes, const AppearanceGene& gene) {
    return std::any_of(genes.begin(), genes.end(), [&](const AppearanceGene& other) {
        return other.region == gene.region && other.slot == gene.slot && other.genus == gene.genus;
    });
}

// Ignores ASCII case, so two spellings that differ only in case are one overlay and the first
// spelling stays. Returns true only when the name was added.
bool appendUniqueOverlay(std::vector<std::string>& overlays, const std::string& name) {
    if (std::any_of(overlays.begin(), overlays.end(),
                    [&](const std::string& known) { return equalsIgnoreAsciiCase(known, name); })) {
        return false;
    }
    overlays.push_back(name);
    return true;
}

// The genomes of one Genetics folder whose own slot is this one.
bool addOwnedGenomes(Genus genus, std::uint8_t slot, BreedInfo& out, const std::vector<fs::path>& genomes,
                     bool isDs, const RecordGenomeOwners& owners, const SlotArtStanding& art) {
    bool added = false;
    const SlotKey wanted{genus, slot};
    for (const fs::path& path : genomes) {
        const GenomeInfo genome = readGenomeFile(path);
        // A file that cannot be read as a genome, or that has no appearance genes, is skipped
        // without a warning.
        if (!genome.ok || genome.genes.empty()) {
            continue;
        }
        GenomeSlotGroups groups = groupGenesBySlot(genome.genes, art);
        findGenomeOwner(groups, owners, path, isDs);
        // The owner is read only after findGenomeOwner has been given the install record owners. A
        // genome that has genes for this slot but belongs to another one is left out.
        if (groups.owner != wanted) {
            continue;
        }
        const std::string name = path.filename().string();
        // Each game has one main genome. The first owned file fills it if it is still empty; later
        // files with other names become extra genomes.
        std::string& own = isDs ? out.dsGenome : out.c3Genome;
        if (own.empty()) {
            own = name;
            (isDs ? out.dsGno : out.c3Gno) = companionGnoName(path);
            (isDs ? out.inDs : out.inC3) = true;
            // Only a DS main genome gives its genes to the breed, and only those of this slot and
            // genus. If a genome owned by slot 5 has genes for slots 5 and 7, those for 7 are not
            // copied.
            if (isDs) {
                for (const AppearanceGene& gene : genome.genes) {
                    if (gene.slot == slot && gene.genus == genus && !hasGene(out.genes, gene)) {
                        out.genes.push_back(gene);
                    }
                }
            }
            added = true;
        } else if (own != name && std::none_of(out.extraGenomes.begin(), out.extraGenomes.end(),
                                               [&](const ExtraGenome& extra) {
                                                   return extra.fileName == name && extra.isDs == isDs;
                                               })) {
            // Reached only for a name that is neither the main genome nor already an extra of the
            // same game, so a second rescan does not repeat it. The same name can still stand once
            // for DS and once for C3.
            out.extraGenomes.push_back({name, companionGnoName(path), isDs});
            added = true;
        }
    }
    return added;
}

} // namespace

// The caller runs this twice for each Images folder: once for plain names, which become body-part
// sprites, and once for prefixed names, which become overlays.
void BreedScanner::collectSlotSprites(Genus genus, std::uint8_t slot, BreedInfo& out, bool& added,
                                      const fs::path& images, bool prefixed) {
    if (images.empty()) {
        return;
    }
    SlotFileSet& files = out.files;
    // New files are noticed by comparing totals before and after. A change that leaves the totals
    // equal does not set `added`.
    const std::size_t before = files.sprites.count() + files.extraSprites.size() + files.overlays.size();
    for (const std::string& name : findFilesForSlot(images, genus, slot, spriteExtensions(), prefixed)) {
        if (prefixed) {
            appendUniqueOverlay(files.overlays, name);
            continue;
        }
        if (const std::optional<SlotFileName> split = parseSlotFileName(name)) {
            files.addSprite(split->part, split->age, split->genusSex >= 4,
                            spriteFormatIndex(split->extension), name);
        }
    }
    if (files.sprites.count() + files.extraSprites.size() + files.overlays.size() != before) {
        added = true;
    }
}

void BreedScanner::collectSlotOverlays(Genus genus, std::uint8_t slot, BreedInfo& out,
                                       const std::set<std::string>& installed, bool& added,
                                       const fs::path& overlayData) {
    if (overlayData.empty()) {
        return;
    }
    for (const std::string& name : findFilesForSlot(overlayData, genus, slot, spriteExtensions(), true)) {
        // A stock overlay counts only when the install records list it for this slot; other
        // overlays need no record. The lookup uses the lower-case name, so `installed` must hold
        // lower-case names. The append stands last because it changes the list, which must not
        // happen for a refused name.
        if ((!StockOverlays::isStockOverlay(name) || installed.count(toLowerAscii(name))) &&
            appendUniqueOverlay(out.files.overlays, name)) {
            added = true;
        }
    }
}

void BreedScanner::collectSlotAttachments(Genus genus, std::uint8_t slot, BreedInfo& out, bool& added,
                                          const fs::path& bodyData) {
    if (bodyData.empty()) {
        return;
    }
    SlotFileSet& files = out.files;
    const std::size_t before = files.attachments.count() + files.extraAttachments.size();
    for (const std::string& name : findFilesForSlot(bodyData, genus, slot, {".att"}, false)) {
        if (const std::optional<SlotFileName> split = parseSlotFileName(name)) {
            files.addAttachment(split->part, split->age, split->genusSex >= 4, name);
        }
    }
    if (files.attachments.count() + files.extraAttachments.size() != before) {
        added = true;
    }
}

bool BreedScanner::rescanSlotFiles(Genus genus, std::uint8_t slot, const GameDirectories& ds,
                                   const GameDirectories* c3, BreedInfo& out, const fs::path& backupDir) {
    bool added = false;
    // Null is passed for the warning list here and in the genome searches below, so a rescan
    // collects no warnings from them.
    const DirectoryIndex dsIndex = buildDirectoryIndex(ds, {}, nullptr);
    const DirectoryIndex c3Index = c3 ? buildDirectoryIndex(*c3, {}, nullptr) : DirectoryIndex{};

    RecordGenomeOwners owners;
    if (!backupDir.empty()) {
        // Records of all slots are read, not just this one's, so that a genome installed for
        // another slot can be told apart.
        for (const SlotKey& key : listInstallRecords(backupDir)) {
            const InstallRecord record = readInstallRecord(backupDir, key.genus, key.slot);
            if (record.loaded) {
                collectRecordGenomes(record, owners);
            }
        }
    }

    const SlotArtStanding art(dsIndex, c3Index);
    // A folder that adds nothing leaves `added` as it was, so a find in one game is not lost when
    // the other has none.
    if (!ds.genetics.empty() &&
        addOwnedGenomes(genus, slot, out, findGenomeFiles(ds.genetics, nullptr), true, owners, art)) {
        added = true;
    }
    if (c3 && !c3->genetics.empty() &&
        addOwnedGenomes(genus, slot, out, findGenomeFiles(c3->genetics, nullptr), false, owners, art)) {
        added = true;
    }

    collectSlotSprites(genus, slot, out, added, ds.images, false);
    collectSlotSprites(genus, slot, out, added, ds.images, true);
    if (c3) {
        collectSlotSprites(genus, slot, out, added, c3->images, false);
        collectSlotSprites(genus, slot, out, added, c3->images, true);
    }

    // With no backup folder the set is empty, so no stock overlay is taken from the Overlay Data
    // folders.
    const std::set<std::string> installed = backupDir.empty()
                                                ? std::set<std::string>{}
                                                : installedOverlayFiles(backupDir, SlotSet{{genus, slot}});
    collectSlotOverlays(genus, slot, out, installed, added, ds.overlayData);
    if (c3) {
        collectSlotOverlays(genus, slot, out, installed, added, c3->overlayData);
    }

    collectSlotAttachments(genus, slot, out, added, ds.bodyData);
    if (c3) {
        collectSlotAttachments(genus, slot, out, added, c3->bodyData);
    }
    return added;
}

} // namespace quorbel
