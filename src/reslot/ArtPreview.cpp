/*
 * Predicts how a reslot changes the look of breeds. agentCarriedFiles indexes the art folders and
 * has addAgentCarriedFiles merge in the files packed in the breed's agents; reslotArtWarnings
 * narrows the mappings by that index and turns the predicted changes into warnings. The small
 * helpers for slots, folders and paths also serve the reslot itself.
 */
#include "reslot/ArtPreview.h"

#include "game/config/GameConfig.h"
#include "game/formats/Pray.h"
#include "game/model/FileLookup.h"
#include "plan/AppearanceChanges.h"
#include "plan/PackageIndex.h"
#include "platform/FileSystem.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"
#include "records/SlotFileQueries.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// A game folder that is itself a link is read where it points; links inside it stay unfollowed.
fs::path resolvedFolder(const fs::path& folder) {
    // When the path cannot be resolved, for instance because it is missing, the folder is used as
    // given.
    std::error_code ec;
    fs::path real = fs::canonical(folder, ec);
    return ec ? folder : real;
}

} // namespace

// Nothing is sorted or dropped here, so a caller that needs distinct slots builds a SlotSet from
// the list.
std::vector<SlotKey> breedSlotList(const BreedInfo& breed) {
    std::vector<SlotKey> slots{{breed.genus, breed.slot}};
    for (const SlotLink& link : breed.links) {
        slots.push_back({link.genus, link.slot});
    }
    return slots;
}

fs::path agentFolderFor(bool inMainGame, const GameDirectories& ds, const GameDirectories* c3) {
    if (inMainGame) {
        return ds.resourceFiles;
    }
    return c3 ? c3->resourceFiles : fs::path();
}

// A missing path leaves `error` untouched. Callers pass an empty string and read a text in it as
// "could not be checked" rather than "not there".
bool fileExists(const fs::path& path, std::string* error) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Comes before the `ec` test because a missing path may set `ec` as well.
    if (status.type() == fs::file_type::not_found) {
        return false;
    }
    if (ec) {
        if (error) {
            *error = platform::systemErrorText(ec.value());
        }
        return false;
    }
    return true;
}

fs::path pathFromText(std::string_view text) {
    return fs::path(std::string(text));
}

BodyFileIndex agentCarriedFiles(const BreedInfo& breed, const std::vector<SlotKey>& slots,
                                const SlotGrid& grid, const GameDirectories& ds, const GameDirectories* c3,
                                const BackupPolicy& backup) {
    std::vector<fs::path> folders;
    for (const fs::path* folder : {&ds.images, &ds.bodyData}) {
        if (!folder->empty()) {
            folders.push_back(resolvedFolder(*folder));
        }
    }
    if (c3) {
        for (const fs::path* folder : {&c3->images, &c3->bodyData}) {
            if (!folder->empty()) {
                folders.push_back(resolvedFolder(*folder));
            }
        }
    }
    BodyFileIndex index = bodyFileIndexOfFolders(folders);
    addAgentCarriedFiles(index, breed, slots, grid, ds, c3, backup);
    return index;
}

void addAgentCarriedFiles(BodyFileIndex& index, const BreedInfo& breed, const std::vector<SlotKey>& slots,
                          const SlotGrid& grid, const GameDirectories& ds, const GameDirectories* c3,
                          const BackupPolicy& backup) {
    // Collects the agents' files apart from the folders' index, then merges them by slot.
    BodyFileIndex carried;
    for (const BreedAgentFile& agent : breedAgentFiles(breed, slots, grid, backup)) {
        const fs::path folder = agentFolderFor(agent.isDs, ds, c3);
        // An empty folder means that the agent's game or its agent folder is not set up, so there
        // is nothing to read.
        if (folder.empty() || agent.fileName.empty()) {
            continue;
        }
        // The name is about to be joined to the agent folder, so one that fails this check is
        // skipped before a path is made of it.
        if (!isSafeRecordFileName(agent.fileName)) {
            continue;
        }
        const fs::path path = existingPathIgnoringCase(folder / pathFromText(agent.fileName));
        if (!fileExists(path)) {
            continue;
        }
        for (const PrayBlockHeader& header : listPrayBlocks(path)) {
            if (header.type == "FILE") {
                indexBodyFile(carried, header.name);
            }
        }
    }
    for (const auto& [key, entry] : carried) {
        BodyFileEntry& into = index[key];
        into.spriteRegions.insert(entry.spriteRegions.begin(), entry.spriteRegions.end());
        into.attachmentRegions.insert(entry.attachmentRegions.begin(), entry.attachmentRegions.end());
        into.spriteLetters.insert(entry.spriteLetters.begin(), entry.spriteLetters.end());
        into.attachmentLetters.insert(entry.attachmentLetters.begin(), entry.attachmentLetters.end());
        // Counts are summed without comparing names: 4 files in the folders and 4 in the agents
        // give 8, even if they are the same files.
        into.fileCount += entry.fileCount;
    }
}

std::vector<std::string> reslotArtWarnings(std::uint8_t slot, Genus genus,
                                           const std::vector<GenusSlotMapping>& mappings,
                                           const GameDirectories& ds, const GameDirectories* c3,
                                           const BackupPolicy& backup, const SlotGrid& grid) {
    const SlotGrid::Cell& cell = grid.cell(genus, slot);
    if (!cell || mappings.empty()) {
        return {};
    }
    const std::vector<SlotKey> slots = breedSlotList(*cell);
    const BodyFileIndex index = agentCarriedFiles(*cell, slots, grid, ds, c3, backup);
    // limitMappingsToSpriteRegions changes the list in place, so it works on a copy. It has to run
    // before the prediction, which would otherwise use the mappings without those limits.
    std::vector<GenusSlotMapping> limited = mappings;
    limitMappingsToSpriteRegions(limited, index);
    return appearanceWarnings(predictAppearanceChanges(grid, index, limited), grid, 5);
}

} // namespace quorbel
