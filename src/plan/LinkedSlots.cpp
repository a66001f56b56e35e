/*
 * Gathers the slots that move together with a breed, starting from its own slot and filtering its
 * list of links. Each link passes the tests in turn, cheap ones first: a grid cell must exist, art
 * must show in the cell or in an agent file, an inferred link must not be held by another record,
 * and the slot must not be official. The record lookup runs once before the loop, while agent
 * files are opened only when a link's cell shows no art.
 */
#include "plan/LinkedSlots.h"

#include "game/formats/Pray.h"
#include "game/model/FileLookup.h"
#include "game/model/OfficialBreeds.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"

#include <algorithm>
#include <optional>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

bool hasEntry(const BodyFileIndex& index, SlotKey key) {
    return index.contains(key);
}

// A single file of any kind counts as art, so a cell with only an overlay or an attachment passes
// without a look into agent files.
bool hasArt(const BreedInfo& breed) {
    const SlotFileSet& files = breed.files;
    return files.sprites.any() || files.attachments.any() || !files.overlays.empty() ||
           !files.extraSprites.empty() || !files.extraAttachments.empty();
}

} // namespace

void indexAgentFileBlocks(const GameDirectories* ds, const GameDirectories* c3,
                          std::set<AgentKey>& alreadyRead, BodyFileIndex& index,
                          std::span<const BreedAgent> agents) {
    for (const BreedAgent& agent : agents) {
        // An agent whose game has no folder is skipped before it joins the read set, so only files
        // that were really asked for are remembered there.
        const GameDirectories* dirs = agent.isDs ? ds : c3;
        if (!dirs || dirs->resourceFiles.empty()) {
            continue;
        }
        // The games see one file under any spelling of its name, so it is read once.
        if (!alreadyRead.insert({agent.isDs, toLowerAscii(agent.fileName)}).second) {
            continue;
        }
        const fs::path path = existingPathIgnoringCase(dirs->resourceFiles / agent.fileName);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            continue;
        }
        for (const PrayBlockHeader& header : listPrayBlocks(path)) {
            if (header.type == "FILE") {
                indexBodyFile(index, header.name);
            }
        }
    }
}

std::vector<SlotKey> linkedSlotsOfBreed(const BreedInfo& breed, const SlotGrid& grid,
                                        const GameDirectories* ds, const GameDirectories* c3,
                                        const fs::path& backupFolder, const InstallRecordIndex* recordIndex) {
    std::vector<SlotKey> result;
    const auto add = [&result](SlotKey key) {
        // A linear search keeps the result in insertion order; a sorted set would lose the rule
        // that the breed's own slot comes first.
        if (std::find(result.begin(), result.end(), key) == result.end()) {
            result.push_back(key);
        }
    };
    if (!OfficialBreeds::isOfficial(breed.genus, breed.slot)) {
        add({breed.genus, breed.slot});
    }

    SlotSet held;
    // Without Docking Station folders or a backup folder this set stays empty, and inferred links
    // are then not tested against other records.
    if (ds && !backupFolder.empty()) {
        const BackupPolicy policy{backupFolder, false};
        if (recordIndex) {
            held = recordIndex->slotsHeldByOthers(recordIndex->ownerOf(breed.genus, breed.slot));
        } else {
            // Both values start as the breed's own slot, so that slot counts as the owner unless
            // the call sets another one.
            Genus ownerGenus = breed.genus;
            std::uint8_t ownerSlot = breed.slot;
            findCoveringInstallRecord(policy, breed.genus, breed.slot, &ownerGenus, &ownerSlot);
            held = slotsHeldByOtherRecords(policy, ownerGenus, ownerSlot, *ds, c3);
        }
    }

    std::optional<BodyFileIndex> agentArt;
    for (const SlotLink& link : breed.links) {
        const SlotKey key{link.genus, link.slot};
        if (link.slot == kReservedSlot) {
            continue;
        }
        const SlotGrid::Cell& cell = grid.cell(link.genus, link.slot);
        if (!cell) {
            continue;
        }
        if (!hasArt(*cell)) {
            if (!ds && !c3) {
                continue;
            }
            if (!agentArt) {
                agentArt.emplace();
                // One set is shared by all calls below, so an agent file listed by several linked
                // breeds is opened once.
                std::set<AgentKey> read;
                indexAgentFileBlocks(ds, c3, read, *agentArt, breed.agents);
                for (const SlotLink& other : breed.links) {
                    if (const SlotGrid::Cell& linked = grid.cell(other.genus, other.slot); linked) {
                        indexAgentFileBlocks(ds, c3, read, *agentArt, linked->agents);
                    }
                }
            }
            if (!hasEntry(*agentArt, key)) {
                continue;
            }
        }
        // A link that comes from a record is kept even when the slot is held elsewhere; only
        // inferred links give way.
        if (!link.fromRecord && held.contains(key)) {
            continue;
        }
        if (OfficialBreeds::isOfficial(link.genus, link.slot)) {
            continue;
        }
        add(key);
    }
    return result;
}

} // namespace quorbel
