#include "scan/DirectoryIndex.h"

#include "platform/AsciiCase.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "scan/BreedScanner.h"

#include <algorithm>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

bool isUpperLetterCode(const std::string& slotText) {
    return slotText.size() == 1 && slotText[0] >= 'A' && slotText[0] <= 'Z';
}

void appendUniqueIgnoringCase(std::vector<std::string>& list, const std::string& name) {
    const bool present =
        std::any_of(list.begin(), list.end(), [&](const std::string& other) { return equalsIgnoreAsciiCase(other, name); });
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

// The folder's name that the games take for `lowerName`: that name itself, else the first other
// name of the listing that differs from it only in ASCII case; `lowerName` when there is none.
std::string twinName(const std::vector<std::string>& listing, std::size_t self, const std::string& lowerName) {
    const std::string* similar = nullptr;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (i == self || !equalsIgnoreAsciiCase(listing[i], lowerName)) {
            continue;
        }
        if (listing[i] == lowerName) {
            return lowerName;
        }
        if (!similar) {
            similar = &listing[i];
        }
    }
    return similar ? *similar : lowerName;
}

// `listing` holds the folder's file names as they now stand: a renamed entry is updated and a
// removed one cleared, so later entries find their twins as the folder has them.
void indexDirectoryEntry(const fs::path& folder, std::vector<std::string>& listing, std::size_t at,
                         DirectoryIndex& index, BreedScanner::DirectoryKind kind) {
    std::string name = listing[at];
    const std::optional<SlotFileName> parsed = parseSlotFileName(name);
    if (!parsed) {
        return;
    }
    const auto& [part, genusSex, age, slot, ext, prefix, slotText] = *parsed;
    const std::string lowerExt = lowerExtension(name); // "." + ext, lower-cased
    const bool isSprite = kind == BreedScanner::DirectoryKind::Images && isSpriteExtension(lowerExt);
    const bool isBodyData = kind == BreedScanner::DirectoryKind::BodyData && lowerExt == ".att";

    if ((isSprite || isBodyData) && isUpperLetterCode(slotText)) {
        const std::string lowerName = formatSlotFileName(part, genusSex, age, slot, ext, prefix, false);
        switch (fixSlotLetterCase(folder / name, folder / lowerName, folder / twinName(listing, at, lowerName))) {
        case CaseFix::Removed:
            listing[at].clear();
            return; // its identical twin is indexed under the lower-case name
        case CaseFix::Renamed:
            name = lowerName;
            listing[at] = lowerName;
            break;
        case CaseFix::Kept:
            index.upperCaseSlotNames.push_back(name);
            break;
        }
    }

    SlotFileSet& files = index.slotFiles[SlotKey{genusFromIndex(genusSex), slot}];
    const bool female = genusSex > 3;
    if (isBodyData) {
        files.addAttachment(part, age, female, name);
    } else if (isSprite) {
        if (!prefix.empty()) {
            appendUniqueIgnoringCase(files.overlays, name);
        } else {
            files.addSprite(part, age, female, spriteFormatIndex(lowerExt), name);
        }
    }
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
    std::error_code ec;
    if (!fs::exists(fs::status(folder, ec))) {
        return; // missing or unreachable: nothing to index, nothing to warn about
    }
    // The names are taken first and handled after the walk, so that a file renamed to its
    // lower-case name is not met a second time by the same walk.
    std::vector<std::string> names;
    std::string error;
    const bool complete = forEachFileIn(
        folder, [&](const fs::directory_entry& entry) { names.push_back(entry.path().filename().string()); }, error);
    for (std::size_t i = 0; i < names.size(); ++i) {
        indexDirectoryEntry(folder, names, i, index, kind);
    }
    if (!complete && warnings) {
        warnings->push_back(folder.string() + " could not be fully read (" + error +
                            "). Some breed files may be missing from the scan.");
    }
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

} // namespace quorbel
