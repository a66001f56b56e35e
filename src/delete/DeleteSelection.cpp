/*
 * Works out what a delete takes away and hands those files to the staging, with one DeleteState
 * carrying everything between the steps. openDeleteState must run first: it fixes the list of
 * deleted slots, reads the install records and builds the claims of other installs, and the later
 * functions read all of these. Genomes go through a GenomeStager, while art files and agents go
 * straight to stageForRemoval, which either renames a file at once or plans the rename. A folder
 * that cannot be read or a file that cannot be staged is added to the failures of the result, and
 * the loop goes on, so one run reports as many problems as it can.
 */
#include "delete/DeleteSelection.h"

#include "game/config/GameConfig.h"
#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "game/model/StockOverlays.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"

#include <algorithm>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

// Fills the state in dependent order: the breed, the deleted and kept slots, the records, and then
// the claims, which need both the deleted slots and the slot the breed's record was found under. A
// record that cannot be read does not stop it; the caller has to look at recordFailure.
void openDeleteState(DeleteState& state, Genus genus, std::uint8_t slot,
                     const std::vector<UninstallLinkedSlot>& linkedSlots) {
    // The cell is dereferenced unchecked, so the caller must pass a slot that holds a breed.
    state.breed = *state.grid.cell(genus, slot);
    const BreedInfo& breed = state.breed;
    auto links = [&](SlotKey key) {
        return std::any_of(breed.links.begin(), breed.links.end(), [&](const SlotLink& link) {
            return SlotKey{link.genus, link.slot} == key;
        });
    };
    auto isDeleted = [&](SlotKey key) {
        return std::find(state.deletedSlots.begin(), state.deletedSlots.end(), key) !=
               state.deletedSlots.end();
    };
    // The chosen slot comes first, and a linked slot joins only if the breed really links to it
    // and it is not in the list yet. With links A, B and C and the choice B, B, X, the deleted
    // slots are the chosen one and B, and the loop after this one keeps A and C.
    state.deletedSlots = {{genus, slot}};
    for (const UninstallLinkedSlot& chosen : linkedSlots) {
        const SlotKey key{chosen.genus, chosen.slot};
        if (links(key) && !isDeleted(key)) {
            state.deletedSlots.push_back(key);
        }
    }
    for (const SlotLink& link : breed.links) {
        if (!isDeleted({link.genus, link.slot})) {
            state.keptLinkedSlots.push_back({link.genus, link.slot});
        }
    }
    const SlotSet deleted(state.deletedSlots.begin(), state.deletedSlots.end());
    state.artUsers = breedsUsingSlotArt(state.grid, deleted);
    state.records = InstallRecordSet::read(state.policy);
    // A record that is there but cannot be read may list files the install overwrote: deleting as
    // if there were none would leave them lost and the record behind.
    std::vector<SlotKey> ownSlots{{genus, slot}};
    // Kept links are checked as well as deleted ones, so an unreadable record under any slot of
    // the breed is noticed.
    for (const SlotLink& link : breed.links) {
        ownSlots.push_back({link.genus, link.slot});
    }
    for (const SlotKey& key : ownSlots) {
        if (state.records.records().contains(key)) {
            continue;
        }
        // Read again: the listing passes over entries that are no regular file.
        if (InstallRecord unreadable = readInstallRecord(state.policy, key.genus, key.slot);
            !unreadable.readFailure) {
            // The first unreadable record is enough, so the search ends here.
            state.recordFailure = std::move(unreadable.readFailure);
            break;
        }
    }
    state.record = loadInstallRecordFor(breed, genus, slot, state.records, state.recordSlot);
    // The breed's own records must not count as another install's claims, or its files would look
    // claimed and stay behind. The record may sit under a slot that is not being deleted, so its
    // slot is added too.
    SlotSet notClaiming = deleted;
    notClaiming.insert(state.recordSlot);
    state.claims = state.records.claimsExcept(notClaiming);
}

// Stages first the genomes the breed names and then those the sweep finds in each folder. A genome
// met both ways counts once: the second time it is already planned or no longer under its name,
// and the stager returns false.
std::uint64_t stageDeletedGenomes(DeleteState& state) {
    const BreedInfo& breed = state.breed;
    const fs::path& dsGenetics = state.ds.genetics;
    const fs::path c3Genetics = state.c3 ? state.c3->genetics : fs::path{};
    // One stager serves the named genomes and the sweeps, so both follow the same rules about
    // claims and about files that were there before the install. The last two arguments keep the
    // games apart, because the same file name can exist in both Genetics folders.
    GenomeStager stager(state.result, state.staged, state.claims, state.c3,
                        installedNamesIn(state.record.files, "Genetics"),
                        installedNamesIn(state.record.files, "C3_Genetics"));
    std::uint64_t count = 0;
    auto stageNamed = [&](const fs::path& folder, const std::string& name) {
        // The stager returns true only for a genome staged now; one that is claimed, kept, missing
        // or failed adds nothing to the count.
        if (!folder.empty() && !name.empty() && stager(existingPathIgnoringCase(folder / name))) {
            ++count;
        }
    };
    stageNamed(dsGenetics, breed.dsGenome);
    stageNamed(c3Genetics, breed.c3Genome);
    for (const ExtraGenome& extra : breed.extraGenomes) {
        stageNamed(extra.isDs ? dsGenetics : c3Genetics, extra.fileName);
    }
    auto sweep = [&](const fs::path& genetics, const FolderFiles& listed, const char* key,
                     const char* label) {
        // Without a C3 setup its path is empty, and the sweep has nothing to do.
        if (genetics.empty()) {
            return;
        }
        // The operation's listing of the folder when it has one; otherwise the sweep lists it.
        const bool fromListing = listed.folder == genetics;
        // A listing that failed earlier counts as a failure of this sweep, instead of being taken
        // for an empty folder.
        std::string error = fromListing ? listed.error : std::string();
        if (error.empty()) {
            count += deleteGenomesForSlots(genetics, state.deletedSlots, state.grid, state.backupFolder, key,
                                           state.result.backupFiles, state.result.warnings, stager, error,
                                           fromListing ? &listed.files : nullptr);
        }
        if (!error.empty()) {
            state.result.failures.push_back({genetics.filename().string(), label, error});
        }
    };
    sweep(dsGenetics, state.gameFolders.dsGenetics, "Genetics", "DS/Genetics");
    if (c3Genetics != dsGenetics) { // a folder both games share is swept once
        sweep(c3Genetics, state.gameFolders.c3Genetics, "C3_Genetics", "C3/Genetics");
    }
    state.result.genomesChanged = count;
    return count;
}

// Fills one listing per art folder, at the same index as in the artFolders table. A folder ends up
// missing, with a status error, with a failed walk, or listed; later steps check for these in that
// order.
void listDeletedArt(DeleteState& state) {
    const std::vector<ArtFolder> table = artFolders(state.ds, state.c3);
    const std::vector<SlotKey>& slots = state.deletedSlots;
    // Names whose stem does not end in a deleted slot's code are passed over before any parsing:
    // the art folders hold every breed's files.
    std::vector<std::string> codes;
    codes.reserve(slots.size());
    for (const SlotKey& q : slots) {
        codes.push_back(slotCode(q.slot, false));
    }
    // A cheap test on the end of the name that may let wrong names through, since parsing decides
    // afterwards. The length is compared first because a stem shorter than the code would make the
    // subtraction wrap around and substr throw.
    auto mayBeOfTheSlots = [&](std::string_view name) {
        const std::size_t dot = name.rfind('.');
        const std::string_view stem = name.substr(0, dot == std::string_view::npos ? name.size() : dot);
        return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
            return stem.size() >= code.size() &&
                   equalsIgnoreAsciiCase(stem.substr(stem.size() - code.size()), code);
        });
    };
    state.artListing.assign(table.size(), {});
    for (std::size_t f = 0; f < table.size(); ++f) {
        const ArtFolder& art = table[f];
        DeletedArtListing& listing = state.artListing[f];
        std::error_code ec;
        const fs::file_status status = fs::status(art.folder, ec);
        // Tested before the error code, because a missing folder can set that too, and a missing
        // folder is no failure.
        if (status.type() == fs::file_type::not_found) {
            listing.missing = true;
            continue;
        }
        if (ec) {
            listing.statusError = ec.value();
            listing.backupError = "Could not access the folder: " + platform::systemErrorText(ec.value());
            continue;
        }
        platform::countListing(art.folder);
        std::string error;
        std::vector<std::string> all;
        const bool listed = listFileNamesIn(art.folder, all, error);
        // Remembers whether any names arrived, even when the walk failed; the staging words its
        // failure message by it.
        listing.visited = !all.empty();
        if (!listed) {
            listing.walkFailed = true;
            listing.walkFailure = error;
            listing.backupError = "Could not read the entire folder: " + error;
            continue;
        }
        for (std::string& name : all) {
            // Leftovers are tested before the slot filter, so they are collected whichever slot
            // their names point to.
            if (LeftoverFile left; leftoverOf(art.folder / name, art.label, left)) {
                listing.leftovers.push_back(std::move(left));
                continue;
            }
            if (!mayBeOfTheSlots(name)) {
                continue;
            }
            // The ending alone does not prove the slot, so both genus and slot of the parsed name
            // must match a deleted one.
            const std::optional<SlotFileName> parsed = parseSlotFileName(name);
            if (!parsed || std::find(slots.begin(), slots.end(), SlotKey{parsed->genus(), parsed->slot}) ==
                               slots.end()) {
                continue;
            }
            // The folder's list is searched for an exact match with the dot included, so the
            // extension is lower-cased and given its dot first.
            const std::string ext = toLowerAscii("." + parsed->extension);
            if (std::find(art.extensions.begin(), art.extensions.end(), ext) != art.extensions.end()) {
                listing.names.push_back(std::move(name));
            }
        }
    }
}

// Sorts the listed names into candidates per folder and slot, then stages them. Nothing is staged
// until every folder has been looked at.
std::uint64_t stageDeletedBreedFiles(DeleteState& state) {
    const std::vector<ArtFolder> table = artFolders(state.ds, state.c3);
    // Reuses the listing made for an earlier step; only when there is none of the right size are
    // the folders read here.
    if (state.artListing.size() != table.size()) {
        listDeletedArt(state);
    }
    const std::vector<SlotKey>& slots = state.deletedSlots;
    std::vector<std::set<std::string>> overlays;
    overlays.reserve(slots.size());
    for (const SlotKey& q : slots) {
        // One set per slot, at the slot's index, so an overlay recorded for one deleted slot does
        // not release a stock overlay of another.
        overlays.push_back(state.records.overlayFilesOf({q}));
    }
    // The listing's candidates, kept per slot.
    std::vector<std::vector<std::vector<fs::path>>> candidates(
        table.size(), std::vector<std::vector<fs::path>>(slots.size()));
    std::vector<bool> readable(table.size(), false);
    for (std::size_t f = 0; f < table.size(); ++f) {
        const ArtFolder& art = table[f];
        const DeletedArtListing& listing = state.artListing[f];
        const std::string folderName = art.folder.filename().string();
        if (listing.missing) {
            continue;
        }
        if (listing.statusError != 0) {
            // A folder whose state is unknown may hold the slots' files: rather than leave them
            // silently, the delete rolls back.
            state.result.failures.push_back(
                {folderName, art.label,
                 "the folder could not be read: " + platform::systemErrorText(listing.statusError)});
            continue;
        }
        if (listing.walkFailed) {
            state.result.failures.push_back(
                {folderName, art.label,
                 (listing.visited ? "Could not read the entire folder: " : "the folder could not be read: ") +
                     listing.walkFailure});
            continue;
        }
        const std::set<std::string> keep = installedNamesIn(state.record.files, art.recordKey);
        for (const std::string& name : listing.names) {
            // Relies on listDeletedArt having stored only names that parse and belong to a deleted
            // slot. The deleted slots must therefore not change between listing and staging, or
            // the lookup could yield an index past the end.
            const std::optional<SlotFileName> parsed = parseSlotFileName(name);
            const auto q = std::find(slots.begin(), slots.end(), SlotKey{parsed->genus(), parsed->slot});
            const std::string lower = toLowerAscii(name);
            const std::size_t index = static_cast<std::size_t>(q - slots.begin());
            // A stock overlay stays unless this slot's records list it; a listed one goes on to
            // the next test like any other file.
            if (art.isOverlay && StockOverlays::isStockOverlay(name, art.game) &&
                !overlays[index].contains(lower)) {
                continue; // the game's own overlay, not brought by an install
            }
            if (keep.contains(lower)) {
                continue; // there before the install, with this content
            }
            candidates[f][index].push_back(art.folder / name);
        }
        readable[f] = true;
    }
    std::uint64_t total = 0;
    // Slots are the outer loop, so all files of the chosen slot are staged across the folders
    // before those of a linked slot.
    for (std::size_t index = 0; index < slots.size(); ++index) {
        for (std::size_t f = 0; f < table.size(); ++f) {
            if (!readable[f]) {
                continue;
            }
            for (const fs::path& file : candidates[f][index]) {
                std::string stageError;
                if (stageForRemoval(state.staged, file, stageError, table[f].label) == StageOutcome::Failed) {
                    state.result.failures.push_back({file.filename().string(), table[f].label, stageError});
                } else {
                    // With five candidates, one failing and one already gone, the total is four.
                    ++total; // staged, or gone since the listing
                }
            }
        }
    }
    // Added rather than assigned, so changes already counted in the result are kept.
    state.result.filesChanged += total;
    return total;
}

namespace {

// Agents are deliberately left out of the test: a cell with agents but no art or genome does not
// count as a breed still using them.
bool hasAnyFile(const BreedInfo& breed) {
    const SlotFileSet& files = breed.files;
    return files.sprites.any() || files.attachments.any() || !files.overlays.empty() ||
           !files.extraSprites.empty() || !files.extraAttachments.empty() || !breed.dsGenome.empty() ||
           !breed.c3Genome.empty() || !breed.extraGenomes.empty();
}

bool statusReadable(const fs::path& path) {
    std::error_code ec;
    static_cast<void>(fs::status(path, ec));
    return !ec;
}

} // namespace

// Gathers the candidate agents from the grid and the records, then drops those that are not egg
// agents, are claimed, are used by another breed or were there before the install. The first two
// reasons to keep a shared agent give a warning; the others pass silently.
void stageDeletedAgents(DeleteState& state) {
    const BreedInfo& breed = state.breed;
    std::set<AgentKey> eggAgents;
    flaggedAgentNames(eggAgents, breed.agents);
    for (const SlotKey& key : state.deletedSlots) {
        if (const SlotGrid::Cell& cell = state.grid.cell(key.genus, key.slot)) {
            flaggedAgentNames(eggAgents, cell->agents);
        }
    }
    for (int g = 0; g < kGenusCount; ++g) {
        for (int s = 0; s < 255; ++s) {
            const SlotKey key{genusFromIndex(g), static_cast<std::uint8_t>(s)};
            const SlotGrid::Cell& cell = state.grid.cell(key.genus, key.slot);
            if (!cell || !hasAnyFile(*cell) ||
                std::find(state.deletedSlots.begin(), state.deletedSlots.end(), key) !=
                    state.deletedSlots.end()) {
                continue;
            }
            for (const BreedAgent& agent : cell->agents) {
                if (agent.primary) {
                    // try_emplace keeps the first owner in genus and slot order, so when two other
                    // breeds share an agent, the warning names only the earlier one.
                    state.otherAgentOwners.try_emplace({agent.isDs, toLowerAscii(agent.fileName)},
                                                       cell->displayName());
                }
            }
        }
    }
    const std::set<std::string> beforeDs = installedNamesIn(state.record.files, "My Agents");
    const std::set<std::string> beforeC3 = installedNamesIn(state.record.files, "C3_My Agents");

    // The grid's agents of the deleted slots, then those their records list (from the records
    // already read, not once more per slot).
    std::vector<BreedAgentFile> agents =
        breedAgentFiles(breed, state.deletedSlots, state.grid, BackupPolicy{});
    // Keys combine the game with the lower-cased name: the same name in DS and C3 stays two
    // agents, while a different spelling within one game does not add a second.
    std::set<AgentKey> seen;
    for (const BreedAgentFile& agent : agents) {
        seen.insert({agent.isDs, toLowerAscii(agent.fileName)});
    }
    for (const SlotKey& key : state.deletedSlots) {
        const auto found = state.records.records().find(key);
        if (found == state.records.records().end()) {
            continue;
        }
        for (const InstallRecordEntry& entry : found->second.files) {
            const bool isDs = entry.category == "My Agents";
            const std::string lower = toLowerAscii(entry.name);
            // The insert stands last, so only entries that are agents of a known folder are marked
            // as seen, and an agent the grid already gave is not added again.
            if ((isDs || entry.category == "C3_My Agents") &&
                (lower.ends_with(".agent") || lower.ends_with(".agents")) &&
                seen.insert({isDs, lower}).second) {
                agents.push_back({entry.name, "", isDs, true});
            }
        }
    }

    for (const BreedAgentFile& agent : agents) {
        const AgentKey key{agent.isDs, toLowerAscii(agent.fileName)};
        if (!eggAgents.contains(key)) {
            continue;
        }
        const fs::path folder =
            agent.isDs ? state.ds.resourceFiles : (state.c3 ? state.c3->resourceFiles : fs::path{});
        const fs::path path = folder.empty() ? fs::path{} : existingPathIgnoringCase(folder / agent.fileName);
        // The claim goes by content as well as name, so a file that no longer matches the other
        // install's digest is not held back by it.
        if (!folder.empty() &&
            isClaimedByOtherInstall(state.claims, agent.isDs ? "My Agents" : "C3_My Agents", path)) {
            state.result.warnings.push_back(
                agent.fileName + " was left in place because another installed package still uses it. "
                                 "The removed breed's egg may no longer hatch correctly.");
            continue;
        }
        if (const auto owner = state.otherAgentOwners.find(key); owner != state.otherAgentOwners.end()) {
            state.result.warnings.push_back(
                agent.fileName + " was left in place because " + owner->second +
                " also uses it. The removed breed's egg may no longer hatch correctly; "
                "remove " +
                owner->second + " to remove the shared agent.");
            continue;
        }
        if ((agent.isDs ? beforeDs : beforeC3).contains(key.second)) {
            continue;
        }
        if (folder.empty() || !statusReadable(path)) {
            continue;
        }
        try {
            // Read before the staging, which may rename the file at once and leave nothing to read
            // under this path.
            const std::vector<EggArtwork> art = agentEggImages(path);
            state.eggArt.insert(state.eggArt.end(), art.begin(), art.end());
        } catch (...) {
            // An agent whose egg artwork cannot be read is still removed; it names no images.
        }
        std::string error;
        if (stageForRemoval(state.staged, path, error, "My Agents") == StageOutcome::Failed) {
            state.result.failures.push_back({agent.fileName, "My Agents", error});
        } else {
            // The original path is kept, not the working name the file may have by now.
            state.result.removedAgents.push_back(path);
            ++state.result.agentsRemoved;
        }
    }
}

} // namespace quorbel
