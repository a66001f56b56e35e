#include "reslot/ArtListing.h"

#include "reslot/ArtPreview.h"
#include "scan/Leftovers.h"

#include "game/config/GameConfig.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"

#include <functional>
#include <future>
#include <optional>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

bool ArtListings::failed() const {
    for (const ArtListing& listing : folders) {
        if (!listing.error.empty()) {
            return true;
        }
    }
    return false;
}

namespace {

struct FolderWalk {
    ArtListing listing;
    BodyFileIndex index;
};

FolderWalk walkArtFolder(const ArtFolder& art, const SlotSet& slots, const SlotSet& targets,
                         const std::set<std::string>& overlays) {
    FolderWalk walk{{art, {}, {}, {}}, {}};
    ArtListing& listing = walk.listing;
    const bool indexed = !art.isOverlay; // Images and Body Data
    const bool walked = walkFolder(
        art.folder,
        [&](const fs::directory_entry& entry) {
            std::string name = entry.path().filename().string();
            const std::optional<SlotFileName> parsed = parseSlotFileName(name);
            if (!parsed) {
                return; // no breed file name: nothing to index, rename or collide with
            }
            std::error_code ec;
            if (indexed && !entry.is_symlink(ec) && !ec) {
                indexBodyFile(walk.index, name);
            }
            const SlotKey key{parsed->genus(), parsed->slot};
            if (targets.contains(key)) {
                listing.takenNames.insert(toLowerAscii(name));
            }
            if (slots.contains(key) &&
                isBreedFileOf(name, slots, art.extensions, art.isOverlay ? &overlays : nullptr, art.game)) {
                listing.breedFiles.push_back(std::move(name));
            }
        },
        &listing.error);
    if (!walked) {
        listing.breedFiles.clear();
        listing.takenNames.clear();
        if (listing.error.empty()) {
            listing.error = "Could not read the entire folder";
        }
    }
    return walk;
}

} // namespace

ArtListings listArtFolders(const GameDirectories& ds, const GameDirectories* c3, const SlotSet& slots,
                           const SlotSet& targets, const std::set<std::string>& overlays) {
    // The folders are independent and reading a large one is mostly waiting on the file system,
    // so they are walked side by side; each walk fills its own record.
    std::vector<std::future<FolderWalk>> walks;
    for (const ArtFolder& art : artFolders(ds, c3)) {
        walks.push_back(std::async(std::launch::async, walkArtFolder, art, std::cref(slots),
                                   std::cref(targets), std::cref(overlays)));
    }
    ArtListings out;
    for (std::future<FolderWalk>& future : walks) {
        FolderWalk walk = future.get();
        for (const auto& [key, entry] : walk.index) {
            BodyFileEntry& into = out.index[key];
            into.spriteRegions.insert(entry.spriteRegions.begin(), entry.spriteRegions.end());
            into.attachmentRegions.insert(entry.attachmentRegions.begin(), entry.attachmentRegions.end());
            into.spriteLetters.insert(entry.spriteLetters.begin(), entry.spriteLetters.end());
            into.attachmentLetters.insert(entry.attachmentLetters.begin(), entry.attachmentLetters.end());
            into.fileCount += entry.fileCount;
        }
        out.folders.push_back(std::move(walk.listing));
    }
    return out;
}

std::string leftoversOfBreed(const BreedInfo& breed, const GameDirectories& ds, const GameDirectories* c3) {
    const std::vector<LeftoverFile> leftovers = findLeftoverFiles(ds, c3);
    if (leftovers.empty()) {
        return {};
    }
    const std::vector<SlotKey> slots = breedSlotList(breed);
    std::vector<std::string> names;
    for (const std::string& name : {breed.dsGenome, breed.c3Genome}) {
        if (!name.empty()) {
            names.push_back(toLowerAscii(name));
        }
    }
    for (const ExtraGenome& extra : breed.extraGenomes) {
        names.push_back(toLowerAscii(extra.fileName));
    }
    for (const BreedAgent& agent : breed.agents) {
        names.push_back(toLowerAscii(agent.fileName));
    }
    return leftoversBlocking(leftovers, SlotSet(slots.begin(), slots.end()), names);
}

} // namespace quorbel
