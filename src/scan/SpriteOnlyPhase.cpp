/*
 * Fills free slots with breeds known only from files on disk, then drops third-party breeds that
 * have no support left. Both directory indexes are walked first, then the Overlay Data folders,
 * and the removal comes last. A slot filled from its body-part files is thus already a third-party
 * breed when its overlays turn up, and they join it. The removal also relies on the agent phase
 * having filled the set of slots with carried art. Official slots are never given a new breed
 * here.
 */
#include "game/formats/BodyFiles.h"
#include "game/formats/SlotCode.h"
#include "game/model/OfficialBreeds.h"
#include "platform/AsciiCase.h"
#include "scan/ScanContext.h"

#include <algorithm>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

BreedInfo newThirdPartyBreed(const BreedNames& names, Genus genus, std::uint8_t slot, bool primary) {
    BreedInfo breed;
    breed.slot = slot;
    breed.genus = genus;
    breed.kind = BreedKind::ThirdParty;
    breed.primary = primary;
    breed.name = names.breedName(genus, slot);
    return breed;
}

namespace {

// An overlay's file name and the game whose folder held it, which decides whether a new breed is
// marked for DS or C3.
struct OverlayFile {
    std::string name;
    bool isDs = true;
};

// Ignores ASCII case, so an overlay found in both games' folders is listed once, in the spelling
// met first.
bool appendOverlayName(std::vector<std::string>& overlays, const std::string& name) {
    if (std::any_of(overlays.begin(), overlays.end(),
                    [&](const std::string& known) { return equalsIgnoreAsciiCase(known, name); })) {
        return false;
    }
    overlays.push_back(name);
    return true;
}

// Slots with sprites or body data of a body part but no breed yet.
void addSpriteOnlySlots(ScanContext& scan, const DirectoryIndex& index) {
    SlotGrid& grid = scan.result.grid;
    for (const auto& [key, files] : index.slotFiles) {
        const Genus genus = key.genus;
        const std::uint8_t slot = key.slot;
        if (!files.hasBodyPartFiles() || OfficialBreeds::isOfficial(genus, slot)) {
            continue;
        }
        const SlotGrid::Cell& cell = grid.cell(genus, slot);
        // An empty cell and one marked Available both count as free. In the second pass, over the
        // C3 index, slots filled by the first are ThirdParty by now and are skipped.
        if (cell && cell->kind != BreedKind::Available) {
            continue;
        }
        BreedInfo breed = newThirdPartyBreed(scan.names, genus, slot, true);
        // Both indexes are asked whichever one is being walked. As the second pass skips this
        // slot, its C3 files would otherwise be missed.
        const SlotFileSet* dsFiles = scan.dsIndex.find(genus, slot);
        const SlotFileSet* c3Files = scan.c3Index.find(genus, slot);
        if (dsFiles) {
            breed.files.merge(*dsFiles);
        }
        if (c3Files) {
            breed.files.merge(*c3Files);
        }
        // Unlike for official breeds, an index entry alone sets the flag. A slot with body-part
        // files in DS and only other indexed files in C3 is marked for both games.
        breed.inDs = dsFiles != nullptr;
        breed.inC3 = c3Files != nullptr;
        grid.put(genus, slot, breed);
    }
}

// The overlay sprites of one Overlay Data folder, by slot; links, folders and entries whose
// status cannot be read are passed over, and a folder that fails ends its walk in silence.
void collectOverlayFiles(const fs::path& folder, bool isDs,
                         std::map<SlotKey, std::vector<OverlayFile>>& found) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The error code is tested first, and increment reports into the same variable, so a failure
    // on opening or midway ends the loop. Overlays found up to then are kept.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || !fs::is_regular_file(status)) {
            continue;
        }
        std::string name = it->path().filename().string();
        const std::optional<SlotFileName> parsed = parseSlotFileName(name);
        // The prefix marks an overlay; a sprite named without one is passed over even though it
        // lies in this folder.
        if (!parsed || parsed->prefix.empty() || !isSpriteExtension(parsed->extension)) {
            continue;
        }
        if (!OfficialBreeds::isOfficial(parsed->genus(), parsed->slot)) {
            found[{parsed->genus(), parsed->slot}].push_back({std::move(name), isDs});
        }
    }
}

void addOverlayOnlySlots(ScanContext& scan) {
    std::map<SlotKey, std::vector<OverlayFile>> found;
    if (!scan.ds.overlayData.empty()) {
        collectOverlayFiles(scan.ds.overlayData, true, found);
    }
    if (scan.c3 && !scan.c3->overlayData.empty()) {
        collectOverlayFiles(scan.c3->overlayData, false, found);
    }
    SlotGrid& grid = scan.result.grid;
    for (const auto& [pair, files] : found) {
        SlotGrid::Cell& cell = grid.cell(pair.genus, pair.slot);
        if (!cell || cell->kind == BreedKind::Available) {
            BreedInfo breed = newThirdPartyBreed(scan.names, pair.genus, pair.slot, true);
            for (const OverlayFile& file : files) {
                appendOverlayName(breed.files.overlays, file.name);
                (file.isDs ? breed.inDs : breed.inC3) = true;
            }
            grid.put(pair.genus, pair.slot, breed);
        } else if (cell->kind == BreedKind::ThirdParty) {
            // An existing third-party breed gains the names but keeps its flags: an overlay in the
            // C3 folder does not mark a DS-only breed as being in C3.
            for (const OverlayFile& file : files) {
                appendOverlayName(cell->files.overlays, file.name);
            }
        }
    }
}

bool hasNoFiles(const SlotFileSet& files) {
    return files.sprites.none() && files.attachments.none() && files.overlays.empty() &&
           files.extraSprites.empty() && files.extraAttachments.empty();
}

// Third-party breeds that nothing supports any more: no files, no genome, no carried art, no
// primary egg. Links to them go with them.
void removeEmptyBreeds(ScanContext& scan) {
    SlotGrid& grid = scan.result.grid;
    std::set<SlotKey> removed;
    for (int genusValue = 0; genusValue < kGenusCount; ++genusValue) {
        const Genus genus = genusFromIndex(genusValue);
        for (int slotValue = 0; slotValue < kSlotCount; ++slotValue) {
            const auto slot = static_cast<std::uint8_t>(slotValue);
            const SlotGrid::Cell& cell = grid.cell(genus, slot);
            if (!cell || cell->kind != BreedKind::ThirdParty) {
                continue;
            }
            const BreedInfo& breed = *cell;
            const bool primaryAgent = std::any_of(breed.agents.begin(), breed.agents.end(),
                                                  [](const BreedAgent& agent) { return agent.primary; });
            // Every condition must hold, so a single extra genome is enough to keep a breed. The
            // indexes are asked besides the breed's own file set, so an entry in either one keeps
            // it even if those files were never merged into the breed.
            if (hasNoFiles(breed.files) && !scan.dsIndex.contains(genus, slot) &&
                !scan.c3Index.contains(genus, slot) && breed.dsGenome.empty() && breed.c3Genome.empty() &&
                breed.extraGenomes.empty() && !scan.allAgentArtSlots.count({genus, slot}) && !primaryAgent) {
                // Slots are only noted during the walk and erased afterwards, so `cell` and
                // `breed` stay valid and the links can be checked against the complete set.
                removed.insert({genus, slot});
            }
        }
    }
    if (removed.empty()) {
        return;
    }
    for (const SlotKey& pair : removed) {
        grid.erase(pair.genus, pair.slot);
    }
    // Official breeds are visited too, since their links may also point to a removed slot. If
    // slots 3 and 9 of one genus are removed, a breed linked to 3, 4 and 9 of that genus keeps
    // only the link to 4.
    for (int genusValue = 0; genusValue < kGenusCount; ++genusValue) {
        for (int slotValue = 0; slotValue < kSlotCount; ++slotValue) {
            SlotGrid::Cell& cell =
                grid.cell(genusFromIndex(genusValue), static_cast<std::uint8_t>(slotValue));
            if (cell) {
                std::erase_if(cell->links, [&](const SlotLink& link) {
                    return removed.count({link.genus, link.slot}) > 0;
                });
            }
        }
    }
}

} // namespace

void runSpriteOnlyPhase(ScanContext& scan) {
    scan.report("Finding sprite-only slots...", 90);
    addSpriteOnlySlots(scan, scan.dsIndex);
    addSpriteOnlySlots(scan, scan.c3Index);
    addOverlayOnlySlots(scan);
    removeEmptyBreeds(scan);
}

} // namespace quorbel
