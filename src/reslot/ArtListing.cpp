/*
 * Walks the game folders and keeps what it finds in records, so that later steps ask those instead
 * of the disk. listArtFolders runs one walkArtFolder task per art folder and merges their
 * body-file indexes; listGameFolders walks the remaining folders one after another. Both results
 * feed listedLeftovers, and leftoversOfBreed matches such a list against the slots and file names
 * of one breed. A folder that cannot be read is reported as error text in its record, so a caller
 * has to look at that text before it takes an empty list for an empty folder.
 */
#include "reslot/ArtListing.h"

#include "reslot/ArtPreview.h"
#include "scan/Leftovers.h"

#include "game/config/GameConfig.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/UserFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <future>
#include <optional>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

// Judges by the error texts alone, which is why walkArtFolder never leaves a failed walk without
// one. While this is true, `index` may hold just part of the files.
bool ArtListings::failed() const {
    for (const ArtListing& listing : folders) {
        if (!listing.error.empty()) {
            return true;
        }
    }
    return false;
}

namespace {

// What one task hands back. Having its own index lets the walks run without a lock; listArtFolders
// merges them afterwards.
struct FolderWalk {
    ArtListing listing;
    BodyFileIndex index;
};

// Calls `fn` with the name of every entry of the folder as walkFolder finds them, `regular` set
// for a regular file (a link to one included, `link` set), with walkFolder's texts for a failure.
// The names come straight from the listing: the large art folders cost a path and a status query
// per name otherwise.
bool walkFileNames(const fs::path& folder,
                   const std::function<void(std::string_view name, bool link, bool regular)>& fn,
                   std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // Tested before `ec`, because a status query can set `ec` for a missing path too, and that
    // case is no failure here.
    if (status.type() == fs::file_type::not_found) {
        return true; // a missing folder is an empty one
    }
    if (ec) {
        error = "Could not access the folder: " + platform::systemErrorText(ec.value());
        return false;
    }
    platform::countListing(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = "Could not read the entire folder: " + std::system_category().message(errno);
        return false;
    }
    bool complete = true;
    for (;;) {
        // readdir returns null both at the end and on an error; errno tells them apart only if it
        // was zero before the call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                error = "Could not read the entire folder: " + std::system_category().message(errno);
                complete = false;
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool regular = entry->d_type == DT_REG;
        bool link = entry->d_type == DT_LNK;
        // Some file systems do not fill in the entry type, so it is queried here without following
        // a link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat own {};
            link = ::fstatat(::dirfd(dir), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISLNK(own.st_mode);
            regular = S_ISREG(own.st_mode);
        }
        // This second query follows the link: a link to a regular file counts as regular, while a
        // dangling one or a link to a folder does not.
        if (link) {
            struct stat target {};
            regular = ::fstatat(::dirfd(dir), entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode);
        }
        // `name` points into the directory entry, which the next readdir may overwrite, so `fn`
        // has to copy what it keeps.
        fn(name, link, regular);
    }
    ::closedir(dir);
    return complete;
}

// Sorts one folder's entries in a single pass. An entry can land in several lists: when slots 1
// and 2 swap, a regular file of slot 2 is a taken name, because 2 is a target, and may also be a
// breed file, because 2 is a source.
FolderWalk walkArtFolder(const ArtFolder& art, const SlotSet& slots, const SlotSet& targets,
                         const std::set<std::string>& overlays) {
    FolderWalk walk{{art, {}, {}, {}, {}}, {}};
    ArtListing& listing = walk.listing;
    BodyFileTally tally;
    const bool indexed = !art.isOverlay; // Images and Body Data
    const bool walked = walkFileNames(
        art.folder,
        [&](std::string_view name, bool link, bool regular) {
            if (!regular) {
                // A folder or other entry under a name of the target slots takes that name too.
                if (const std::optional<SlotFileName> parsed = parseSlotFileName(name);
                    parsed && targets.contains({parsed->genus(), parsed->slot})) {
                    listing.takenNames.insert(toLowerAscii(name));
                }
                return;
            }
            // The name is tested first, so a path is built and examined just for names of the
            // working-file form.
            if (platform::WorkingNameParts parts; platform::parseWorkingName(name, parts)) {
                if (LeftoverFile left; leftoverOf(art.folder / std::string(name), art.label, left)) {
                    listing.leftovers.push_back(std::move(left));
                }
            }
            const std::optional<SlotFileName> parsed = parseSlotFileName(name);
            if (!parsed) {
                return; // no breed file name: nothing to index, rename or collide with
            }
            // Links are left out of the index but still go through the two tests below, so a link
            // can take a name or be a breed file.
            if (indexed && !link) {
                tally.add(name, *parsed);
            }
            const SlotKey key{parsed->genus(), parsed->slot};
            // Lower-cased so that a later check finds a clash in any letter case.
            if (targets.contains(key)) {
                listing.takenNames.insert(toLowerAscii(name));
            }
            if (slots.contains(key)) {
                std::string own(name);
                if (isBreedFileOf(own, slots, art.extensions, art.isOverlay ? &overlays : nullptr,
                                  art.game)) {
                    listing.breedFiles.push_back(std::move(own));
                }
            }
        },
        listing.error);
    tally.addTo(walk.index);
    if (!walked) {
        // A partial list looks just like a complete one, and renames planned from it would leave
        // the unseen files at the old slot. The names are therefore dropped as a whole.
        listing.breedFiles.clear();
        listing.takenNames.clear();
        listing.leftovers.clear();
        // ArtListings::failed and the reslot recognise a failure by a non-empty text, so there has
        // to be one.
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
        // The folder record is copied into the task, but the three sets are passed by reference.
        // That holds because the tasks end before this function returns, even on an exception: the
        // destructor of a std::async future waits for its task.
        walks.push_back(std::async(std::launch::async, walkArtFolder, art, std::cref(slots),
                                   std::cref(targets), std::cref(overlays)));
    }
    ArtListings out;
    // Futures are taken in the order they were started, so `folders` keeps the artFolders order
    // whichever walk ends first. get() also rethrows what a walk threw.
    for (std::future<FolderWalk>& future : walks) {
        FolderWalk walk = future.get();
        for (const auto& [key, entry] : walk.index) {
            // One slot can have files in several folders. Regions and letters are united, while
            // counts add up: 3 files in one folder and 2 in another give 5, even under equal
            // names.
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

namespace {

// Leftovers are collected whatever `genomesOnly` says, and with it false they stand in `files` as
// well. Unlike walkArtFolder, this keeps what was gathered before a failure, so `error` has to be
// checked before `files` is used.
FolderFiles walkGameFolder(const fs::path& folder, const std::string& label, bool genomesOnly) {
    FolderFiles out;
    out.folder = folder;
    // An unset folder is no failure: the record stays empty and without an error.
    if (folder.empty()) {
        return out;
    }
    const bool walked = walkFolder(
        folder,
        [&](const fs::directory_entry& entry) {
            if (LeftoverFile left; leftoverOf(entry.path(), label, left)) {
                out.leftovers.push_back(std::move(left));
            }
            if (!genomesOnly || lowerExtension(entry.path().filename().string()) == ".gen") {
                out.files.push_back(entry.path());
            }
        },
        &out.error);
    if (!walked && out.error.empty()) {
        out.error = "Could not read the entire folder";
    }
    return out;
}

} // namespace

GameFolderListings listGameFolders(const GameDirectories& ds, const GameDirectories* c3) {
    GameFolderListings out;
    out.dsGenetics = walkGameFolder(ds.genetics, "DS/Genetics", true);
    out.dsAgents = walkGameFolder(ds.resourceFiles, "DS/My Agents", false);
    out.dsCreatures = walkGameFolder(ds.exportedCreatures, "DS/My Creatures", false);
    if (c3) {
        // A folder both games share is walked once, under the DS label as the scan gives it.
        const auto walkUnlessShared = [&](const fs::path& folder, const char* label, bool genomes) {
            // Paths are compared as spelled, so one folder reached under two spellings is walked
            // twice. The DS art folders are in the list too.
            for (const fs::path& seen : {ds.genetics, ds.images, ds.bodyData, ds.overlayData,
                                         ds.resourceFiles, ds.exportedCreatures}) {
                if (!folder.empty() && folder == seen) {
                    // The `folder` of this record stays empty, which tells a caller such as
                    // genomesReferencing that the path was not walked under this name.
                    return FolderFiles{};
                }
            }
            return walkGameFolder(folder, label, genomes);
        };
        out.c3Genetics = walkUnlessShared(c3->genetics, "C3/Genetics", true);
        out.c3Agents = walkUnlessShared(c3->resourceFiles, "C3/My Agents", false);
        out.c3Creatures = walkUnlessShared(c3->exportedCreatures, "C3/My Creatures", false);
    }
    return out;
}

std::vector<LeftoverFile> listedLeftovers(const ArtListings& art, const GameFolderListings& other,
                                          const GameDirectories& ds, const GameDirectories* c3) {
    // The lambda returns a reference, so the empty answer has to outlive the call.
    static const std::vector<LeftoverFile> none;
    return listedLeftovers(
        [&](const fs::path& folder) -> const std::vector<LeftoverFile>& {
            for (const ArtListing& listing : art.folders) {
                if (listing.art.folder == folder) {
                    return listing.leftovers;
                }
            }
            return none;
        },
        other, ds, c3);
}

// Goes through the folders of DS, then those of C3, and takes each path once under the first label
// it gets. When both games use one Images folder, its leftovers appear once, as "DS/Images".
std::vector<LeftoverFile> listedLeftovers(const ArtLeftovers& artLeftovers, const GameFolderListings& other,
                                          const GameDirectories& ds, const GameDirectories* c3) {
    std::vector<LeftoverFile> out;
    std::vector<fs::path> seen;
    const auto add = [&](const fs::path& folder, const std::string& label,
                         const std::vector<LeftoverFile>& found) {
        if (folder.empty() || std::find(seen.begin(), seen.end(), folder) != seen.end()) {
            return;
        }
        seen.push_back(folder);
        for (LeftoverFile file : found) {
            // The label of the walk is replaced, since the list may come from a walk that named
            // the folder differently.
            file.folderLabel = label;
            out.push_back(std::move(file));
        }
    };
    const auto game = [&](const char* name, const GameDirectories& dirs, const FolderFiles& genetics,
                          const FolderFiles& agents, const FolderFiles& creatures) {
        const std::string prefix = std::string(name) + "/";
        add(dirs.genetics, prefix + "Genetics", genetics.leftovers);
        // artLeftovers is called before `add` can turn the folder down, so it must also have an
        // answer for an unset or repeated path.
        add(dirs.images, prefix + "Images", artLeftovers(dirs.images));
        add(dirs.bodyData, prefix + "Body Data", artLeftovers(dirs.bodyData));
        add(dirs.overlayData, prefix + "Overlay Data", artLeftovers(dirs.overlayData));
        add(dirs.resourceFiles, prefix + "My Agents", agents.leftovers);
        add(dirs.exportedCreatures, prefix + "My Creatures", creatures.leftovers);
    };
    game("DS", ds, other.dsGenetics, other.dsAgents, other.dsCreatures);
    if (c3) {
        game("C3", *c3, other.c3Genetics, other.c3Agents, other.c3Creatures);
    }
    // Sorting by path makes the result independent of the order in which the folders listed their
    // entries.
    std::sort(out.begin(), out.end(),
              [](const LeftoverFile& a, const LeftoverFile& b) { return a.path < b.path; });
    return out;
}

// Scans the folders anew and passes no backup root; a caller that has already walked them uses the
// other overload.
std::string leftoversOfBreed(const BreedInfo& breed, const GameDirectories& ds, const GameDirectories* c3) {
    return leftoversOfBreed(breed, findLeftoverFiles(ds, c3));
}

std::string leftoversOfBreed(const BreedInfo& breed, const std::vector<LeftoverFile>& leftovers,
                             const fs::path& backupRoot) {
    // Linked slots count as well, so a leftover of a linked slot can block the breed.
    const std::vector<SlotKey> slots = breedSlotList(breed);
    std::vector<std::string> names;
    // Genome and agent names go in lower-cased, and unset genome names are left out so that no
    // empty name takes part in the match.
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
    LeftoverPlaces places;
    places.stateFolder = platform::stateFolder();
    places.backupFolder = backupRoot;
    return leftoversBlocking(leftovers, SlotSet(slots.begin(), slots.end()), names,
                             interruptedOperations(places));
}

} // namespace quorbel
