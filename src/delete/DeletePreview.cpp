/*
 * Works out what deleting a breed would touch, and reads the disk without changing it.
 * previewBreedDelete finds the install record that covers the slot, describes the linked slots,
 * lists breeds elsewhere that borrow the slots' art, and then sorts the record's files into those
 * that go by themselves and extras to offer. That last step compares the breed's own files with
 * those of the other breeds in the grid, the other install records and the contents of the agent
 * files. File names are lower-cased before they go into a set or are looked up in one. Anything
 * that could not be read clears a completeness flag, so a missing answer is not taken for
 * "unused".
 */
#include "delete/DeletePreview.h"

#include "game/config/GameConfig.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "game/model/InstallServices.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"
#include "records/SlotFileQueries.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Gives nullopt for a name that does not parse as a slot file, which callers use as the test for
// "not a breed file".
std::optional<SlotKey> slotOfFileName(std::string_view name) {
    const std::optional<SlotFileName> parsed = parseSlotFileName(name);
    if (!parsed) {
        return std::nullopt;
    }
    return SlotKey{parsed->genus(), parsed->slot};
}

// An empty path counts as absent. The error_code overload keeps a filesystem error from being
// thrown out of the preview.
bool fileThere(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::status(path, ec));
}

bool isAgentCategory(std::string_view category) {
    return category == "My Agents" || category == "C3_My Agents";
}

bool isArtCategory(std::string_view category) {
    for (std::string_view art : {"Images", "Body Data", "Overlay Data"}) {
        // The prefix test runs first, so substr(3) is reached with at least three characters:
        // "C3_Images" is compared as "Images".
        if (category == art || (category.starts_with("C3_") && category.substr(3) == art)) {
            return true;
        }
    }
    return false;
}

// Returns an empty path when the C3 folder is wanted but there is no C3 installation, so the
// caller has to test for that before appending a file name.
fs::path agentFolder(bool inDs, const GameDirectories& ds, const GameDirectories* c3) {
    return inDs ? ds.resourceFiles : (c3 ? c3->resourceFiles : fs::path{});
}

// The genome a ".gno" entry stands for: the ".gen" sibling, else the ".GEN" one.
fs::path genomeOfEntry(const fs::path& file) {
    if (lowerExtension(file.filename().string()) != ".gno") {
        return file;
    }
    fs::path genome = file;
    genome.replace_extension(".gen");
    if (!fileThere(genome)) {
        genome.replace_extension(".GEN");
    }
    // When neither spelling is there this is the ".GEN" path, so the result need not exist.
    return genome;
}

} // namespace

InstallRecordSet InstallRecordSet::read(const BackupPolicy& policy) {
    InstallRecordSet set;
    // Without a backup folder there are no records to list, and the set stays empty.
    if (policy.folder.empty()) {
        return set;
    }
    for (const SlotKey& key : listInstallRecords(policy)) {
        InstallRecord record = readInstallRecord(policy, key.genus, key.slot);
        // Records that failed to load are left out, so a record that find returns has loaded set.
        if (record.loaded) {
            set.records_.emplace(key, std::move(record));
        }
    }
    return set;
}

// Looks for a record filed under the slot itself before searching for one that merely covers it,
// so a slot's own record wins over another install that lists the slot as well. foundUnder may be
// null, and is left untouched when nothing is found.
const InstallRecord* InstallRecordSet::find(SlotKey key, SlotKey* foundUnder) const {
    if (const auto own = records_.find(key); own != records_.end()) {
        if (foundUnder) {
            *foundUnder = key;
        }
        return &own->second;
    }
    for (const auto& [recordKey, record] : records_) {
        if (recordSlots(record).contains(key)) {
            if (foundUnder) {
                *foundUnder = recordKey;
            }
            return &record;
        }
    }
    return nullptr;
}

// Maps each category and name to the set of hashes that the remaining records hold for it. Two
// installs that put different versions under one name therefore both keep their claim.
ClaimedFiles InstallRecordSet::claimsExcept(const SlotSet& skip) const {
    ClaimedFiles claims;
    for (const auto& [key, record] : records_) {
        if (skip.contains(key)) {
            continue;
        }
        for (const InstallRecordEntry& entry : record.files) {
            // An entry without a hash cannot say which content it claims, so it adds nothing.
            if (!entry.sha1.empty()) {
                claims[installRecordKey(entry.category, entry.name)].insert(entry.sha1);
            }
        }
    }
    return claims;
}

// Goes by the slot in the file name, not by the record's key, so an overlay for one of these slots
// is found even when another breed's install brought it.
std::set<std::string> InstallRecordSet::overlayFilesOf(const SlotSet& slots) const {
    std::set<std::string> names;
    for (const auto& [key, record] : records_) {
        for (const InstallRecordEntry& entry : record.files) {
            const std::optional<SlotKey> named = slotOfFileName(entry.name);
            if (entry.category == "Overlay Data" && named && slots.contains(*named)) {
                names.insert(toLowerAscii(entry.name));
            }
        }
    }
    return names;
}

// Tries the breed's own slot, then its links in their order, and returns a copy of the first
// record found. foundUnder gets the key that record is filed under, which can be a third slot
// covering the one asked for. With no record it is the requested slot and the result is a default
// InstallRecord.
InstallRecord loadInstallRecordFor(const BreedInfo& breed, Genus genus, std::uint8_t slot,
                                   const InstallRecordSet& records, SlotKey& foundUnder) {
    foundUnder = {genus, slot};
    if (const InstallRecord* own = records.find({genus, slot}, &foundUnder)) {
        return *own;
    }
    for (const SlotLink& link : breed.links) {
        if (const InstallRecord* linked = records.find({link.genus, link.slot}, &foundUnder)) {
            return *linked;
        }
    }
    foundUnder = {genus, slot};
    return {};
}

// Reads the records anew on each call. A caller that already has an InstallRecordSet can pass it
// to the other overload instead.
InstallRecord loadInstallRecordFor(const BreedInfo& breed, Genus genus, std::uint8_t slot,
                                   const BackupPolicy& policy, Genus& outGenus, std::uint8_t& outSlot) {
    SlotKey found;
    InstallRecord record = loadInstallRecordFor(breed, genus, slot, InstallRecordSet::read(policy), found);
    outGenus = found.genus;
    outSlot = found.slot;
    return record;
}

// Adds the genome and its ".gno" companion in lower case: "Norn.gen" gives "norn.gen" and
// "norn.gno". A name without a dot, such as "norn", gives "norn" and "norn.gno".
void addGenomeNames(std::set<std::string>& names, const std::string& genomeName) {
    // An empty name would otherwise put an empty string and a bare ".gno" into the set.
    if (genomeName.empty()) {
        return;
    }
    const std::string lower = toLowerAscii(genomeName);
    names.insert(lower);
    const std::size_t dot = lower.rfind('.');
    names.insert((dot == std::string::npos ? lower : lower.substr(0, dot)) + ".gno");
}

std::vector<EggArtwork> agentEggImages(const fs::path& agentFile) {
    std::vector<EggArtwork> found;
    for (const PrayBlock& block : readPrayBlocksOfType(agentFile, "EGGS")) {
        EggArtwork art = eggArtwork(block);
        // Blocks that name no images are dropped, so each returned item has at least one file
        // name.
        if (!art.glyphFiles.empty() || !art.galleryFiles.empty()) {
            found.push_back(std::move(art));
        }
    }
    return found;
}

void addEggImageNames(const EggArtwork& art, std::set<std::string>& names) {
    for (const std::string& glyph : art.glyphFiles) {
        names.insert(toLowerAscii(glyph));
    }
    for (const std::string& gallery : art.galleryFiles) {
        const std::string lower = toLowerAscii(gallery);
        names.insert(lower);
        // A gallery may be named without its extension, so each sprite extension is added too:
        // "egg" also matches "egg.c16", "egg.s16" and "egg.s32".
        for (const char* ext : {".c16", ".s16", ".s32"}) {
            names.insert(lower + ext);
        }
    }
}

// Collects the file names that the agents in these folders carry or use as egg images. The
// complete flag is cleared as soon as something could not be read; a name missing from the index
// proves "unused" just while that flag holds.
MyAgentsIndex indexMyAgents(const std::vector<fs::path>& folders, const std::set<std::string>& skip) {
    MyAgentsIndex index;
    for (const fs::path& folder : folders) {
        if (folder.empty()) {
            continue;
        }
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        // Tested before ec, because a missing folder can set the error code as well, and that case
        // must not make the index incomplete.
        if (status.type() == fs::file_type::not_found) {
            continue; // nothing to read there
        }
        if (ec) {
            index.complete = false;
            continue;
        }
        std::string error;
        const bool listed = forEachFileIn(
            folder,
            [&](const fs::directory_entry& entry) {
                const std::string lower = toLowerAscii(entry.path().filename().string());
                const std::string ext = lowerExtension(lower);
                // Agents in skip are about to go themselves, so what they name must not count as a
                // use.
                if ((ext != ".agent" && ext != ".agents") || skip.contains(lower)) {
                    return;
                }
                // Starts false, so a listing that does not report success leaves the index marked
                // incomplete.
                bool whole = false;
                std::size_t eggBlocks = 0;
                for (const PrayBlockHeader& header : listPrayBlocks(entry.path(), &whole)) {
                    if (header.type == "FILE") {
                        index.names.insert(toLowerAscii(header.name));
                    } else if (header.type == "EGGS") {
                        ++eggBlocks;
                    }
                }
                // The names found before the listing broke off are kept; the index merely stops
                // being proof that other names are unused.
                if (!whole) {
                    index.complete = false;
                }
                // Spares a second read of the file when the headers show no egg blocks.
                if (eggBlocks == 0) {
                    return;
                }
                const std::vector<PrayBlock> eggs = readPrayBlocksOfType(entry.path(), "EGGS");
                // Fewer blocks read than headers counted means some egg images are unknown. With
                // three headers and two blocks read, the index becomes incomplete.
                if (eggs.size() < eggBlocks) {
                    index.complete = false;
                }
                for (const PrayBlock& block : eggs) {
                    addEggImageNames(eggArtwork(block), index.names);
                }
            },
            error);
        if (!listed) {
            index.complete = false;
        }
    }
    return index;
}

// Finds breeds outside the given slots whose appearance genes point into them, and which would
// lose that art. The result is ordered by genus and then slot.
std::vector<ArtUser> breedsUsingSlotArt(const SlotGrid& grid, const SlotSet& slots) {
    std::vector<ArtUser> users;
    if (slots.empty()) {
        return users;
    }
    for (int genus = 0; genus < kGenusCount; ++genus) {
        for (int slot = 0; slot < 255; ++slot) {
            const SlotKey key{genusFromIndex(genus), static_cast<std::uint8_t>(slot)};
            const SlotGrid::Cell& cell = grid.cell(key.genus, key.slot);
            if (!cell || slots.contains(key)) {
                continue;
            }
            // A set, because several genes often point at the same slot: a head and a body gene
            // both naming slot 5 give one entry.
            SlotSet used;
            for (const AppearanceGene& gene : cell->genes) {
                // Genes with slot 255 are passed over; the grid loop likewise stops at 254.
                if (gene.slot != 255 && slots.contains({gene.genus, gene.slot})) {
                    used.insert({gene.genus, gene.slot});
                }
            }
            if (!used.empty()) {
                users.push_back({key.genus, key.slot, cell->displayName(), {used.begin(), used.end()}});
            }
        }
    }
    return users;
}

namespace {

// The linked slots of the breed as the dialog offers them.
std::vector<UninstallLinkedSlot> linkedSlotsOf(const BreedInfo& breed, const InstallRecord& record,
                                               SlotKey recordKey, const BackupPolicy& backupPolicy,
                                               const GameDirectories& ds, const GameDirectories* c3,
                                               const SlotGrid& grid) {
    std::vector<UninstallLinkedSlot> linked;
    if (breed.links.empty()) {
        return linked;
    }
    // Claims are taken from records other than the one this breed was found under. Otherwise the
    // breed's own install would mark its linked slots as claimed.
    const SlotSet claimed = slotsHeldByOtherRecords(backupPolicy, recordKey.genus, recordKey.slot, ds, c3);
    for (const SlotLink& link : breed.links) {
        UninstallLinkedSlot item;
        item.genus = link.genus;
        item.slot = link.slot;
        item.claimedByOtherInstall = claimed.contains({link.genus, link.slot});
        item.inferred = !link.fromRecord;
        item.inferredFromAgent = link.fromDependency;
        // An empty cell leaves the name and file count at their defaults; the link itself is still
        // listed.
        if (const SlotGrid::Cell& cell = grid.cell(link.genus, link.slot)) {
            item.breedName = cell->displayName();
            item.fileCount = cell->fileCount();
        }
        for (const InstallRecordEntry& entry : record.files) {
            // A name that does not parse compares unequal to any SlotKey, so such entries are
            // skipped here too.
            if (slotOfFileName(entry.name) != SlotKey{link.genus, link.slot}) {
                continue;
            }
            const fs::path file = existingPathIgnoringCase(recordEntryTarget(entry, ds, c3));
            // A missing file does not count as changed. One differing file is enough, so hashing
            // stops at the first.
            if (fileThere(file) && fileSha1(file) != entry.sha1) {
                item.changedSinceInstall = true;
                break;
            }
        }
        linked.push_back(std::move(item));
    }
    return linked;
}

// The breed's own genomes, agents and the egg images its agents name.
struct OwnFiles {
    std::set<std::string> genomeNames;
    // The key pairs the game (true for DS) with the lower-case name, so agents of the same name in
    // the two games stay distinct.
    std::set<AgentKey> agentKeys;
    std::set<std::string> eggImageNames;
};

OwnFiles ownFilesOf(const BreedInfo& breed, const SlotSet& breedSlots, const SlotGrid& grid,
                    const GameDirectories& ds, const GameDirectories* c3) {
    OwnFiles own;
    // Genome names come from the breed alone, while agents are gathered from the linked slots as
    // well. A linked slot's genomes are recognised later, in extrasOf, by the slots their genes
    // point to.
    addGenomeNames(own.genomeNames, breed.dsGenome);
    addGenomeNames(own.genomeNames, breed.c3Genome);
    for (const ExtraGenome& extra : breed.extraGenomes) {
        addGenomeNames(own.genomeNames, extra.fileName);
    }
    std::vector<EggArtwork> eggArt;
    auto collectOwnAgents = [&](const BreedInfo& info) {
        for (const BreedAgent& agent : info.agents) {
            // Inserting the key doubles as the check for repeats, since the breed's own slot is in
            // breedSlots and linked breeds can share agents. It happens before the file is looked
            // up, so an agent missing from disk still counts as the breed's own.
            if (!agent.primary || !own.agentKeys.insert({agent.isDs, toLowerAscii(agent.fileName)}).second) {
                continue;
            }
            const fs::path folder = agentFolder(agent.isDs, ds, c3);
            if (folder.empty()) {
                continue;
            }
            const fs::path file = existingPathIgnoringCase(folder / agent.fileName);
            if (fileThere(file)) {
                const std::vector<EggArtwork> art = agentEggImages(file);
                eggArt.insert(eggArt.end(), art.begin(), art.end());
            }
        }
    };
    collectOwnAgents(breed);
    for (const SlotKey& key : breedSlots) {
        if (const SlotGrid::Cell& cell = grid.cell(key.genus, key.slot)) {
            collectOwnAgents(*cell);
        }
    }
    for (const EggArtwork& art : eggArt) {
        addEggImageNames(art, own.eggImageNames);
    }
    return own;
}

// The agents and (non-official) genomes of every breed outside the deleted slots.
struct OtherBreedsFiles {
    std::set<AgentKey> agentKeys;
    std::set<std::string> genomeNames;
};

OtherBreedsFiles otherBreedsFilesOf(const SlotGrid& grid, const SlotSet& breedSlots) {
    OtherBreedsFiles other;
    for (int g = 0; g < kGenusCount; ++g) {
        for (int s = 0; s < 255; ++s) {
            const SlotKey key{genusFromIndex(g), static_cast<std::uint8_t>(s)};
            const SlotGrid::Cell& cell = grid.cell(key.genus, key.slot);
            if (!cell || breedSlots.contains(key)) {
                continue;
            }
            for (const BreedAgent& agent : cell->agents) {
                if (agent.primary) {
                    other.agentKeys.insert({agent.isDs, toLowerAscii(agent.fileName)});
                }
            }
            // This test covers the genomes alone: an agent of an official breed has already been
            // counted as in use above.
            if (cell->kind != BreedKind::Official) {
                addGenomeNames(other.genomeNames, cell->dsGenome);
                addGenomeNames(other.genomeNames, cell->c3Genome);
                for (const ExtraGenome& extra : cell->extraGenomes) {
                    addGenomeNames(other.genomeNames, extra.fileName);
                }
            }
        }
    }
    return other;
}

// The files of the record that the delete does not take by itself, each with whether something
// else may still use it.
std::vector<UninstallExtra> extrasOf(const InstallRecord& record, SlotKey recordKey,
                                     const InstallRecordSet& records, const SlotSet& breedSlots,
                                     const OwnFiles& own, const OtherBreedsFiles& other,
                                     const GameDirectories& ds, const GameDirectories* c3) {
    // Names of agents expected to go with this delete. indexMyAgents skips them, so an image named
    // just by such an agent is not reported as used elsewhere.
    std::set<std::string> agentsToRemove;
    for (const AgentKey& key : own.agentKeys) {
        // An agent that another breed also has stays, and so do its claims on files.
        if (!other.agentKeys.contains(key)) {
            agentsToRemove.insert(key.second);
        }
    }
    // The record's remaining agents are treated the same way, even when no slot in the grid lists
    // them as its agents.
    for (const InstallRecordEntry& entry : record.files) {
        const AgentKey key{entry.category == "My Agents", toLowerAscii(entry.name)};
        if (isAgentCategory(entry.category) && !other.agentKeys.contains(key)) {
            agentsToRemove.insert(key.second);
        }
    }
    std::vector<fs::path> agentFolders;
    if (!ds.resourceFiles.empty()) {
        agentFolders.push_back(ds.resourceFiles);
    }
    if (c3 && !c3->resourceFiles.empty()) {
        agentFolders.push_back(c3->resourceFiles);
    }
    const MyAgentsIndex index = indexMyAgents(agentFolders, agentsToRemove);
    std::set<std::string> otherInstallKeys;
    for (const auto& [key, otherRecord] : records.records()) {
        // The breed's own record must be left out, or each of its files would appear to belong to
        // another install.
        if (key == recordKey) {
            continue;
        }
        for (const InstallRecordEntry& entry : otherRecord.files) {
            otherInstallKeys.insert(installRecordKey(entry.category, entry.name));
        }
    }

    std::vector<UninstallExtra> extras;
    for (const InstallRecordEntry& entry : record.files) {
        if (entry.replaced) {
            continue; // the delete puts overwritten files back instead
        }
        // Entries whose file is no longer on disk are not offered.
        const fs::path file = existingPathIgnoringCase(recordEntryTarget(entry, ds, c3));
        if (file.empty() || !fileThere(file)) {
            continue;
        }
        const bool isAgent = isAgentCategory(entry.category);
        const std::string lname = toLowerAscii(entry.name);
        // Both conditions matter: an image whose name does not parse as a slot file, such as an
        // egg picture, goes on to the checks below.
        if (isArtCategory(entry.category) && slotOfFileName(entry.name)) {
            continue; // a breed file: deleted with its slot
        }
        bool foreignGenome = false;
        if (entry.category == "Genetics" || entry.category == "C3_Genetics") {
            if (own.genomeNames.contains(lname)) {
                continue;
            }
            const GenomeInfo genome = readGenomeFile(genomeOfEntry(file));
            // Starting from "readable and has genes" is needed because the loop alone would leave
            // an empty gene list as true, and an unreadable genome would silently drop out of the
            // list.
            bool allOwn = genome.ok && !genome.genes.empty();
            for (const AppearanceGene& gene : genome.genes) {
                // One gene outside the deleted slots makes the genome foreign. With slots 3 and 4
                // deleted, genes for 3 and 4 of the same genus pass, while one for slot 7 gets the
                // file offered as an extra.
                allOwn = allOwn && breedSlots.contains({gene.genus, gene.slot});
            }
            if (allOwn) {
                continue; // removed with the deleted slots' genomes
            }
            foreignGenome = true;
        }
        const AgentKey agentKey{entry.category == "My Agents", lname};
        if (isAgent && own.agentKeys.contains(agentKey)) {
            continue;
        }
        // Left out just when the index is complete and no remaining agent names the image. If
        // either is in doubt, the file is listed with its flags so that the user can decide.
        if (entry.category == "Images" && own.eggImageNames.contains(lname) && index.complete &&
            !index.names.contains(lname)) {
            continue; // an egg image that goes with the breed's agents
        }
        UninstallExtra extra;
        extra.category = entry.category;
        extra.name = entry.name;
        // Any one reason suffices: a remaining agent names the file, another install record lists
        // it, another breed has the agent, or another non-official breed has the genome name.
        extra.usedElsewhere = index.names.contains(lname) ||
                              otherInstallKeys.contains(installRecordKey(entry.category, entry.name)) ||
                              (isAgent && other.agentKeys.contains(agentKey)) ||
                              (foreignGenome && other.genomeNames.contains(lname));
        // Set when no use was found but some agent could not be read. With both flags false, the
        // agent files were read in full and no use turned up.
        extra.usesUnchecked = !extra.usedElsewhere && !index.complete;
        extra.changedSinceInstall = fileSha1(file) != entry.sha1;
        extras.push_back(std::move(extra));
    }
    return extras;
}

} // namespace

DeletePreview previewBreedDelete(Genus genus, std::uint8_t slot, const GameDirectories& ds,
                                 const GameDirectories* c3, const BackupPolicy& backupPolicy,
                                 const SlotGrid& grid) {
    DeletePreview preview;
    const SlotGrid::Cell& own = grid.cell(genus, slot);
    // An empty cell gives a default preview.
    if (!own) {
        return preview;
    }
    const BreedInfo& breed = *own;
    const InstallRecordSet records = InstallRecordSet::read(backupPolicy);
    SlotKey recordKey;
    // recordKey can differ from the requested slot when the install is filed under a linked one.
    // The later steps need that key to tell this install from the others.
    const InstallRecord record = loadInstallRecordFor(breed, genus, slot, records, recordKey);
    preview.recordFound = record.loaded;
    preview.recordIncomplete = record.incomplete;
    preview.linkedSlots = linkedSlotsOf(breed, record, recordKey, backupPolicy, ds, c3, grid);

    // All linked slots count as deleted here, because the user has not yet chosen among them.
    SlotSet breedSlots{{genus, slot}};
    for (const SlotLink& link : breed.links) {
        breedSlots.insert({link.genus, link.slot});
    }
    // Comes before the early return because it needs the grid alone, so breeds that borrow art are
    // reported even without an install record.
    preview.artUsers = breedsUsingSlotArt(grid, breedSlots);
    // The extras are drawn from the record's file list, so without a record there are none to work
    // out.
    if (!record.loaded) {
        return preview;
    }
    const OwnFiles ownFiles = ownFilesOf(breed, breedSlots, grid, ds, c3);
    const OtherBreedsFiles others = otherBreedsFilesOf(grid, breedSlots);
    preview.extras = extrasOf(record, recordKey, records, breedSlots, ownFiles, others, ds, c3);
    return preview;
}

} // namespace quorbel
