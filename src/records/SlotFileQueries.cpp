/*
 * Finds the files of a set of slots by filtering names and contents: art files by their parsed
 * name, genomes by the genes read from them, agents from the grid and then the install records.
 * Folder scans go through walkFolder, which passes files to a callback that collects the matches.
 * When a scan fails, the partial matches are dropped, so a caller sees an empty list and not one
 * that looks complete. Names are compared in ASCII lower case, while results keep the spelling
 * they were found with.
 */
#include "records/SlotFileQueries.h"

#include "game/config/GameConfig.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "game/model/OfficialBreeds.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"

#include <algorithm>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Lower case with its dot, the form isBreedFileOf builds before it compares.
const std::vector<std::string>& bodyDataExtensions() {
    static const std::vector<std::string> list{".att"};
    return list;
}

SlotSet slotSetOf(const std::vector<SlotKey>& slots) {
    return SlotSet(slots.begin(), slots.end());
}

// One official slot is enough: the genome queries then return nothing for the other slots of the
// list too.
bool anyOfficial(const SlotSet& slots) {
    for (const SlotKey& key : slots) {
        if (OfficialBreeds::isOfficial(key.genus, key.slot)) {
            return true;
        }
    }
    return false;
}

bool isGenomeName(const std::string& name) {
    return lowerExtension(name) == ".gen";
}

} // namespace

// Row order matters to callers that pair a listing with this table by position, as backupSlotFiles
// does with `listed`.
std::vector<ArtFolder> artFolders(const GameDirectories& ds, const GameDirectories* c3) {
    std::vector<ArtFolder> table;
    auto add = [&](const fs::path& folder, const std::vector<std::string>& extensions, const char* key,
                   const char* label, bool overlay, StockOverlays::Game game) {
        // An unset folder leaves no gap: without a DS Body Data folder, DS Overlay Data is row 1
        // instead of row 2.
        if (!folder.empty()) {
            table.push_back({folder, extensions, key, label, overlay, game});
        }
    };
    constexpr auto kDs = StockOverlays::Game::Ds;
    constexpr auto kC3 = StockOverlays::Game::C3;
    // The "C3_" prefix of the later keys keeps the two games' folders of the same name apart in
    // records and backups. The overlay flag decides whether listBreedFiles applies the stock
    // overlay test to a row.
    add(ds.images, spriteExtensions(), "Images", "DS/Images", false, kDs);
    add(ds.bodyData, bodyDataExtensions(), "Body Data", "DS/Body Data", false, kDs);
    add(ds.overlayData, spriteExtensions(), "Overlay Data", "DS/Overlay Data", true, kDs);
    if (c3) {
        add(c3->images, spriteExtensions(), "C3_Images", "C3/Images", false, kC3);
        add(c3->bodyData, bodyDataExtensions(), "C3_Body Data", "C3/Body Data", false, kC3);
        add(c3->overlayData, spriteExtensions(), "C3_Overlay Data", "C3/Overlay Data", true, kC3);
    }
    return table;
}

bool walkFolder(const fs::path& folder, const std::function<void(const fs::directory_entry&)>& fn,
                std::string* error) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // Tested before `ec`, because status can report a missing path through `ec` as well; the other
    // order would turn a missing folder into an error.
    if (status.type() == fs::file_type::not_found) {
        return true; // a missing folder is an empty one
    }
    if (ec) {
        if (error) {
            *error = "Could not access the folder: " + platform::systemErrorText(ec.value());
        }
        return false;
    }
    platform::countListing(folder);
    std::string why;
    // `fn` may already have run for some files when this fails, so callers that collect must
    // discard what they gathered. `error` is written only on failure and otherwise keeps its old
    // text.
    if (!forEachFileIn(folder, fn, why)) {
        if (error) {
            *error = "Could not read the entire folder: " + why;
        }
        return false;
    }
    return true;
}

// A null `installedOverlays` turns the stock overlay test off, while an empty set refuses every
// stock overlay name. The set must hold lower-cased names, since the lookup lower-cases only
// `name`.
bool isBreedFileOf(const std::string& name, const SlotSet& slots, const std::vector<std::string>& extensions,
                   const std::set<std::string>* installedOverlays, StockOverlays::Game game) {
    const std::optional<SlotFileName> parsed = parseSlotFileName(name);
    if (!parsed) {
        return false;
    }
    // The parsed extension has no dot, so "ATT" becomes ".att" before the lookup.
    const std::string dotted = toLowerAscii("." + parsed->extension);
    if (std::find(extensions.begin(), extensions.end(), dotted) == extensions.end()) {
        return false;
    }
    if (!slots.contains({parsed->genus(), parsed->slot})) {
        return false;
    }
    // Stock overlays belong to the game unless an install record brought them.
    return !(installedOverlays && StockOverlays::isStockOverlay(name, game) &&
             !installedOverlays->contains(toLowerAscii(name)));
}

std::vector<std::string> breedFilesAt(const fs::path& folder, const SlotSet& slots,
                                      const std::vector<std::string>& extensions,
                                      const std::set<std::string>* installedOverlays,
                                      StockOverlays::Game game, std::string* error) {
    std::vector<std::string> names;
    // Returns before any walk, leaving `error` as it was.
    if (folder.empty() || slots.empty()) {
        return names;
    }
    const bool walked = walkFolder(
        folder,
        [&](const fs::directory_entry& entry) {
            std::string name = entry.path().filename().string();
            if (isBreedFileOf(name, slots, extensions, installedOverlays, game)) {
                names.push_back(std::move(name));
            }
        },
        error);
    if (!walked) {
        names.clear();
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> listBreedFiles(const GameDirectories& ds,
                                                                const GameDirectories* c3,
                                                                const SlotSet& slots,
                                                                const BackupPolicy& policy) {
    // Gathered once for all the slots and used for the overlay rows of both games.
    const std::set<std::string> overlays = installedOverlayFiles(policy, slots);
    std::vector<std::pair<std::string, std::string>> files;
    // No error string is passed on, so a folder that could not be read looks the same here as one
    // without matches.
    for (const ArtFolder& art : artFolders(ds, c3)) {
        for (std::string& name :
             breedFilesAt(art.folder, slots, art.extensions, art.isOverlay ? &overlays : nullptr, art.game)) {
            files.emplace_back(std::move(name), art.label);
        }
    }
    return files;
}

namespace {

// Whether the genome of `path` belongs to the slots alone (see genomesForSlots).
bool isGenomeOfSlotsOnly(const fs::path& path, const SlotSet& slots,
                         const std::set<std::string>& inUseElsewhere) {
    const std::string name = path.filename().string();
    // The name tests come first, so that only genomes still in question are read.
    if (!isGenomeName(name) || inUseElsewhere.contains(toLowerAscii(name))) {
        return false;
    }
    const GenomeInfo genome = readGenomeFile(path);
    // A genome without genes must be refused here: all_of is true for an empty range and would
    // hand it to any slots.
    if (!genome.ok || genome.genes.empty()) {
        return false;
    }
    return std::all_of(genome.genes.begin(), genome.genes.end(), [&](const AppearanceGene& gene) {
        return slots.contains({gene.genus, gene.slot});
    });
}

// Lower-cased: the games see "Foo.gen" and "foo.gen" as one file, so another breed's genome is
// never taken because the disk spells it differently.
std::set<std::string> genomesNamedElsewhere(const SlotSet& slots, const SlotGrid& grid) {
    std::set<std::string> inUseElsewhere;
    for (int genus = 0; genus < kGenusCount; ++genus) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const SlotKey key{genusFromIndex(genus), static_cast<std::uint8_t>(slot)};
            const SlotGrid::Cell& cell = grid.cell(key.genus, key.slot);
            // The slots asked for are skipped, or their own genomes would count as used elsewhere.
            // A genome named both by one of them and by an outside slot still goes into the set.
            if (slots.contains(key) || !cell) {
                continue;
            }
            for (const std::string* name : {&cell->dsGenome, &cell->c3Genome}) {
                if (!name->empty()) {
                    inUseElsewhere.insert(toLowerAscii(*name));
                }
            }
            for (const ExtraGenome& extra : cell->extraGenomes) {
                if (!extra.fileName.empty()) {
                    inUseElsewhere.insert(toLowerAscii(extra.fileName));
                }
            }
        }
    }
    return inUseElsewhere;
}

} // namespace

std::vector<fs::path> genomesForSlots(const fs::path& genetics, const std::vector<SlotKey>& slotList,
                                      const SlotGrid& grid, std::string* error) {
    const SlotSet slots = slotSetOf(slotList);
    // An empty result with `error` untouched therefore also means no slots or an official one, not
    // just no matches.
    if (slots.empty() || anyOfficial(slots)) {
        return {};
    }
    const std::set<std::string> inUseElsewhere = genomesNamedElsewhere(slots, grid);
    std::vector<fs::path> found;
    const bool walked = walkFolder(
        genetics,
        [&](const fs::directory_entry& entry) {
            if (isGenomeOfSlotsOnly(entry.path(), slots, inUseElsewhere)) {
                found.push_back(entry.path());
            }
        },
        error);
    if (!walked) {
        found.clear();
    }
    return found;
}

// Makes no walk, so there is no error to report. `listed` may hold other files too, as the name
// and gene tests run on each path; the result keeps its order.
std::vector<fs::path> genomesForSlots(const std::vector<fs::path>& listed,
                                      const std::vector<SlotKey>& slotList, const SlotGrid& grid) {
    const SlotSet slots = slotSetOf(slotList);
    if (slots.empty() || anyOfficial(slots)) {
        return {};
    }
    const std::set<std::string> inUseElsewhere = genomesNamedElsewhere(slots, grid);
    std::vector<fs::path> found;
    for (const fs::path& path : listed) {
        if (isGenomeOfSlotsOnly(path, slots, inUseElsewhere)) {
            found.push_back(path);
        }
    }
    return found;
}

// One matching gene is enough here: with only slot 3 of a genus asked for, a genome with genes in
// slots 3 and 4 is found, while genomesForSlots refuses it. The grid is not consulted, so names to
// leave out must come in `skip`.
std::vector<fs::path> genomesReferencingSlots(const fs::path& genetics, const std::vector<SlotKey>& slotList,
                                              const std::set<std::string>& skip, std::string* error) {
    const SlotSet slots = slotSetOf(slotList);
    if (slots.empty() || anyOfficial(slots)) {
        return {};
    }
    std::vector<fs::path> found;
    const bool walked = walkFolder(
        genetics,
        [&](const fs::directory_entry& entry) {
            const std::string name = entry.path().filename().string();
            if (!isGenomeName(name) || skip.contains(toLowerAscii(name))) {
                return;
            }
            const GenomeInfo genome = readGenomeFile(entry.path());
            if (!genome.ok) {
                return;
            }
            for (const AppearanceGene& gene : genome.genes) {
                if (slots.contains({gene.genus, gene.slot})) {
                    found.push_back(entry.path());
                    // Ends the callback for this file only: the genome is listed once, however
                    // many genes match, and the walk goes on.
                    return;
                }
            }
        },
        error);
    if (!walked) {
        found.clear();
    }
    return found;
}

void uniqueByLowerName(std::vector<BreedAgentFile>& result, std::set<AgentKey>& seen,
                       std::span<const BreedAgentFile> entries) {
    for (const BreedAgentFile& entry : entries) {
        // `seen` carries over between calls, so an earlier list wins over a later one. "Egg.agent"
        // and "egg.agent" of one game are one file; the same name in the other game has a
        // different key and is kept.
        if (seen.insert({entry.isDs, toLowerAscii(entry.fileName)}).second) {
            result.push_back(entry);
        }
    }
}

// Builds keys the same way as uniqueByLowerName, so the two sets can be compared directly.
void flaggedAgentNames(std::set<AgentKey>& keys, std::span<const BreedAgentFile> entries) {
    for (const BreedAgentFile& entry : entries) {
        if (entry.primary) {
            keys.insert({entry.isDs, toLowerAscii(entry.fileName)});
        }
    }
}

std::vector<BreedAgentFile> breedAgentFiles(const BreedInfo& breed, const std::vector<SlotKey>& slots,
                                            const SlotGrid& grid, const BackupPolicy& policy) {
    std::vector<BreedAgentFile> result;
    std::set<AgentKey> seen;
    // The order of the three sources decides which duplicate survives. If the breed's own slot is
    // also in `slots`, its agents come up again below and are dropped.
    uniqueByLowerName(result, seen, breed.agents);
    for (const SlotKey& key : slots) {
        if (const SlotGrid::Cell& cell = grid.cell(key.genus, key.slot)) {
            uniqueByLowerName(result, seen, cell->agents);
        }
    }
    // Without a policy folder the install records are not consulted, and the grid's entries are
    // the whole answer.
    if (policy.folder.empty()) {
        return result;
    }
    for (const SlotKey& key : slots) {
        const InstallRecord record = readInstallRecord(policy, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        for (const InstallRecordEntry& entry : record.files) {
            // The record category decides the game half of the key; files of other categories are
            // skipped.
            const bool ds = entry.category == "My Agents";
            if (!ds && entry.category != "C3_My Agents") {
                continue;
            }
            const std::string lower = toLowerAscii(entry.name);
            if (!lower.ends_with(".agent") && !lower.ends_with(".agents")) {
                continue;
            }
            // A file already listed from the grid keeps that entry and its `primary` value. Only a
            // new one is added, as the breed's own and spelled as in the record; whether it is
            // still on disk is not checked here.
            if (seen.insert({ds, lower}).second) {
                result.push_back({entry.name, "", ds, true});
            }
        }
    }
    return result;
}

} // namespace quorbel
