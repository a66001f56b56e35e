#include "scan/DirectoryIndex.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "scan/BreedScanner.h"
#include "scan/TaskBatches.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <unordered_map>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

bool isUpperLetterCode(const std::string& slotText) {
    return slotText.size() == 1 && slotText[0] >= 'A' && slotText[0] <= 'Z';
}

void appendUniqueIgnoringCase(std::vector<std::string>& list, const std::string& name) {
    const bool present = std::any_of(list.begin(), list.end(), [&](const std::string& other) {
        return equalsIgnoreAsciiCase(other, name);
    });
    if (!present) {
        list.push_back(name);
    }
}

enum class CaseFix { Renamed, Removed, Kept };

// Gives a breed file with an upper-case slot letter the lower-case name the games look for. No
// step may lose a file: the two names are compared as listed (a link is not followed), the rename
// never replaces an entry, and the upper-case copy is removed only when both names are distinct
// regular files of equal content. Any doubt or error leaves the file as it is.
// `twinPath` is the entry that holds the lower-case name for the games (the name itself, or one
// that differs from it only in letter case).
CaseFix fixSlotLetterCase(const fs::path& entryPath, const fs::path& lowerPath, const fs::path& twinPath) {
    const platform::EntryIdentity entry = platform::entryIdentity(entryPath);
    if (!entry.exists) {
        return CaseFix::Kept;
    }
    const platform::EntryIdentity lower = platform::entryIdentity(twinPath);
    if (lower.missing() || platform::sameEntry(entry, lower)) {
        // Free name, or this very file under another letter case (a folder that ignores case).
        return platform::renameNoReplace(entryPath, lowerPath) ? CaseFix::Renamed : CaseFix::Kept;
    }
    if (!lower.exists || !entry.regular || !lower.regular) {
        return CaseFix::Kept;
    }
    const std::string entryDigest = fileSha1(entryPath);
    if (entryDigest.empty() || entryDigest != fileSha1(twinPath)) {
        return CaseFix::Kept;
    }
    // Checked once more just before the removal, so a name swapped meanwhile is not taken for its twin.
    const platform::EntryIdentity entryAgain = platform::entryIdentity(entryPath);
    if (!platform::sameEntry(entry, entryAgain) || !entryAgain.regular) {
        return CaseFix::Kept;
    }
    return platform::removeFile(entryPath) ? CaseFix::Removed : CaseFix::Kept;
}

struct ListedBreedFile;

// The positions of the names that may be the twin of a file with an upper-case slot letter, by
// lower-cased name; made at the first such file of a listing (most listings have none), so that
// finding a file's twins does not search the whole listing for each.
class TwinIndex {
public:
    TwinIndex(const std::vector<std::string>& listing, const std::vector<ListedBreedFile>& files)
        : listing_(listing), files_(files) {}

    // The folder's name that the games take for `lowerName`: that name itself, else the first
    // other name of the listing that differs from it only in ASCII case; `lowerName` when there is
    // none. Entries are read as they now stand (renamed or cleared).
    std::string twinName(std::size_t self, const std::string& lowerName) {
        if (!made_) {
            make();
        }
        const auto found = byLowerName_.find(toLowerAscii(lowerName));
        if (found == byLowerName_.end()) {
            return lowerName;
        }
        // A renamed entry keeps its lower-cased name and a cleared one matches nothing, so the
        // positions of the map, in ascending order, are the candidates of a search of the listing.
        const std::string* similar = nullptr;
        for (const std::size_t i : found->second) {
            if (i == self || !equalsIgnoreAsciiCase(listing_[i], lowerName)) {
                continue;
            }
            if (listing_[i] == lowerName) {
                return lowerName;
            }
            if (!similar) {
                similar = &listing_[i];
            }
        }
        return similar ? *similar : lowerName;
    }

private:
    void make();

    const std::vector<std::string>& listing_;
    const std::vector<ListedBreedFile>& files_;
    bool made_ = false;
    std::unordered_map<std::string, std::vector<std::size_t>> byLowerName_;
};

// One breed file name of a listing, taken apart.
struct ListedBreedFile {
    std::uint32_t at = 0; // position in the listing
    char part = 0;
    std::uint8_t genusSex = 0;
    std::uint8_t age = 0;
    std::uint8_t slot = 0;
    std::uint8_t spriteFormat = 0;
    bool sprite = false;      // fits an Images folder
    bool bodyData = false;    // fits a Body Data folder
    bool overlay = false;     // has an overlay prefix
    bool upperLetter = false; // one-letter slot code in upper case
};

void TwinIndex::make() {
    made_ = true;
    // Only the names of files with an upper-case slot letter are looked up; renaming changes no
    // name's lower-cased form, so the keys stay right while the listing changes.
    for (const ListedBreedFile& file : files_) {
        if (file.upperLetter) {
            byLowerName_.try_emplace(toLowerAscii(listing_[file.at]));
        }
    }
    std::string lower;
    for (std::size_t i = 0; i < listing_.size(); ++i) {
        lower.assign(listing_[i]);
        for (char& c : lower) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const auto found = byLowerName_.find(lower);
        if (found != byLowerName_.end()) {
            found->second.push_back(i);
        }
    }
}

// Every breed file name of the listing, in listing order. Reads nothing but the names.
std::vector<ListedBreedFile> parseListing(const std::vector<std::string>& names,
                                          BreedScanner::DirectoryKind kind) {
    std::vector<ListedBreedFile> files;
    files.reserve(names.size());
    char part = 0;
    std::uint8_t genusSex = 0;
    std::uint8_t age = 0;
    std::uint8_t slot = 0;
    std::string ext;
    std::string prefix;
    std::string slotText;
    std::string lowerExt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!parseSlotFileName(names[i], part, genusSex, age, slot, ext, prefix, &slotText)) {
            continue;
        }
        ListedBreedFile file;
        file.at = static_cast<std::uint32_t>(i);
        file.part = part;
        file.genusSex = genusSex;
        file.age = age;
        file.slot = slot;
        lowerExt.assign(1, '.');
        for (const char c : ext) {
            lowerExt.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        file.sprite = kind == BreedScanner::DirectoryKind::Images && isSpriteExtension(lowerExt);
        file.bodyData = kind == BreedScanner::DirectoryKind::BodyData && lowerExt == ".att";
        file.spriteFormat = file.sprite ? spriteFormatIndex(lowerExt) : 0;
        file.overlay = !prefix.empty();
        file.upperLetter = isUpperLetterCode(slotText);
        files.push_back(file);
    }
    return files;
}

// `listing` holds the folder's file names as they now stand: a renamed entry is updated and a
// removed one cleared, so later entries find their twins as the folder has them. True when the
// folder was changed.
bool indexBreedFile(const fs::path& folder, std::vector<std::string>& listing, TwinIndex& twins,
                    const ListedBreedFile& file, DirectoryIndex& index) {
    bool changed = false;
    const std::size_t at = file.at;
    if ((file.sprite || file.bodyData) && file.upperLetter) {
        const std::string name = listing[at];
        const std::optional<SlotFileName> parsed = parseSlotFileName(name);
        const std::string lowerName = formatSlotFileName(file.part, file.genusSex, file.age, file.slot,
                                                         parsed->extension, parsed->prefix, false);
        switch (
            fixSlotLetterCase(folder / name, folder / lowerName, folder / twins.twinName(at, lowerName))) {
        case CaseFix::Removed:
            listing[at].clear();
            return true; // its identical twin is indexed under the lower-case name
        case CaseFix::Renamed:
            listing[at] = lowerName;
            changed = true;
            break;
        case CaseFix::Kept:
            index.upperCaseSlotNames.push_back(name);
            break;
        }
    }
    const std::string& name = listing[at];
    SlotFileSet& files = index.slotFiles[SlotKey{genusFromIndex(file.genusSex), file.slot}];
    const bool female = file.genusSex > 3;
    if (file.bodyData) {
        files.addAttachment(file.part, file.age, female, name);
    } else if (file.sprite) {
        if (file.overlay) {
            appendUniqueIgnoringCase(files.overlays, name);
        } else {
            files.addSprite(file.part, file.age, female, file.spriteFormat, name);
        }
    }
    return changed;
}

// One art folder as listed: its names and their breed files, taken apart.
struct ArtListing {
    bool reachable = false;
    bool complete = true;
    std::string error;
    std::vector<std::string> names;
    std::vector<ListedBreedFile> files;
};

// The names are taken first and handled after the walk, so that a file renamed to its lower-case
// name is not met a second time by the same walk.
ArtListing listArtFolder(const fs::path& folder, BreedScanner::DirectoryKind kind) {
    ArtListing listing;
    std::error_code ec;
    if (folder.empty() || !fs::exists(fs::status(folder, ec))) {
        return listing; // missing or unreachable: nothing to index, nothing to warn about
    }
    listing.reachable = true;
    listing.complete = listFileNamesIn(folder, listing.names, listing.error);
    listing.files = parseListing(listing.names, kind);
    return listing;
}

// True when the folder was changed (a file renamed or removed).
bool indexListing(const fs::path& folder, ArtListing& listing, DirectoryIndex& index,
                  std::vector<std::string>* warnings) {
    if (!listing.reachable) {
        return false;
    }
    bool changed = false;
    TwinIndex twins(listing.names, listing.files);
    for (const ListedBreedFile& file : listing.files) {
        changed = indexBreedFile(folder, listing.names, twins, file, index) || changed;
    }
    if (!listing.complete && warnings) {
        warnings->push_back(folder.string() + " could not be fully read (" + listing.error +
                            "). Some breed files may be missing from the scan.");
    }
    return changed;
}

} // namespace

const SlotFileSet* DirectoryIndex::find(Genus genus, std::uint8_t slot) const {
    const auto it = slotFiles.find(SlotKey{genus, slot});
    return it == slotFiles.end() ? nullptr : &it->second;
}

bool DirectoryIndex::contains(Genus genus, std::uint8_t slot) const {
    const SlotFileSet* files = find(genus, slot);
    return files && (files->sprites.any() || files->attachments.any() || !files->overlays.empty() ||
                     !files->extraSprites.empty() || !files->extraAttachments.empty());
}

void BreedScanner::indexDirectory(const fs::path& folder, DirectoryIndex& index, DirectoryKind kind,
                                  std::vector<std::string>* warnings) {
    ArtListing listing = listArtFolder(folder, kind);
    indexListing(folder, listing, index, warnings);
}

DirectoryIndex buildDirectoryIndex(const GameDirectories& dirs, const ProgressCallback& progress,
                                   std::vector<std::string>* warnings) {
    DirectoryIndex index;
    if (progress) {
        progress("Scanning game folders...", 0, 1);
    }
    if (!dirs.images.empty()) {
        BreedScanner::indexDirectory(dirs.images, index, BreedScanner::DirectoryKind::Images, warnings);
    }
    if (!dirs.bodyData.empty()) {
        BreedScanner::indexDirectory(dirs.bodyData, index, BreedScanner::DirectoryKind::BodyData, warnings);
    }
    return index;
}

void buildDirectoryIndexes(const GameDirectories& ds, const GameDirectories* c3, DirectoryIndex& dsIndex,
                           DirectoryIndex& c3Index, std::vector<std::string>* warnings, TaskPool& pool) {
    using Kind = BreedScanner::DirectoryKind;
    const fs::path none;
    struct Folder {
        const fs::path& path;
        Kind kind;
        DirectoryIndex& index;
    };
    const std::array<Folder, 4> folders{{{ds.images, Kind::Images, dsIndex},
                                         {ds.bodyData, Kind::BodyData, dsIndex},
                                         {c3 ? c3->images : none, Kind::Images, c3Index},
                                         {c3 ? c3->bodyData : none, Kind::BodyData, c3Index}}};
    // Listing and taking names apart reads nothing shared, so the four folders go side by side;
    // indexing, which may rename files, runs in folder order.
    std::array<ArtListing, 4> listings;
    pool.run(
        folders.size(), folders.size(),
        [&](std::size_t i) {
            try {
                listings[i] = listArtFolder(folders[i].path, folders[i].kind);
            } catch (...) {
                listings[i] = ArtListing();
                listings[i].reachable = false;
                listings[i].complete = false; // listed again below
            }
        },
        [](std::size_t) {});
    bool changed = false;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].path.empty()) {
            continue;
        }
        // After a rename or removal, a later folder may be the same one under another name: it is
        // listed again so that it shows the change, as a walk after the earlier folder would.
        if (changed || (!listings[i].reachable && !listings[i].complete)) {
            listings[i] = listArtFolder(folders[i].path, folders[i].kind);
        }
        changed = indexListing(folders[i].path, listings[i], folders[i].index, warnings) || changed;
    }
}

} // namespace quorbel
