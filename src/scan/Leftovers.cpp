#include "scan/Leftovers.h"

#include "game/config/GameConfig.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"

#include <dirent.h>

#include <algorithm>
#include <string_view>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

void scanFolder(const fs::path& folder, const std::string& label, std::vector<LeftoverFile>& out) {
    if (folder.empty()) {
        return;
    }
    platform::countListing(folder);
    // The bare names straight from the system's listing: the folders hold every breed's files, and
    // only the rare working name needs a path.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (platform::WorkingNameParts parts; !platform::parseWorkingName(name, parts)) {
            continue;
        }
        if (LeftoverFile file; leftoverOf(folder / name, label, file)) {
            out.push_back(std::move(file));
        }
    }
    ::closedir(dir);
}

void scanGame(const char* game, const GameDirectories& dirs, std::vector<LeftoverFile>& out,
              std::vector<fs::path>& seen) {
    const std::pair<const char*, const fs::path*> folders[] = {
        {"Genetics", &dirs.genetics},       {"Images", &dirs.images},
        {"Body Data", &dirs.bodyData},      {"Overlay Data", &dirs.overlayData},
        {"My Agents", &dirs.resourceFiles}, {"My Creatures", &dirs.exportedCreatures},
    };
    for (const auto& [name, folder] : folders) {
        if (folder->empty() || std::find(seen.begin(), seen.end(), *folder) != seen.end()) {
            continue;
        }
        seen.push_back(*folder);
        scanFolder(*folder, std::string(game) + "/" + name, out);
    }
}

} // namespace

bool leftoverOf(const fs::path& entry, const std::string& folderLabel, LeftoverFile& out) {
    platform::WorkingNameParts parts;
    // ".new" is left out: a player's own file may carry that ending.
    if (!platform::parseWorkingName(entry.filename().string(), parts) ||
        parts.suffix == platform::kNewSuffix) {
        return false;
    }
    out.path = entry;
    out.folderLabel = folderLabel;
    out.original = parts.original;
    out.shortened = parts.shortened;
    out.staged = parts.suffix == platform::kMovingSuffix || parts.suffix == platform::kRemovingSuffix;
    return true;
}

std::string LeftoverFile::advice() const {
    const std::string name = path.filename().string();
    const std::string was = shortened ? "the file whose name begins with " + original : original;
    if (staged) {
        return name + ": rename it back to " + was;
    }
    return name + ": an unfinished copy of " + was + "; it can be deleted";
}

std::vector<LeftoverFile> findLeftoverFiles(const GameDirectories& ds, const GameDirectories* c3) {
    std::vector<LeftoverFile> out;
    std::vector<fs::path> seen;
    scanGame("DS", ds, out, seen);
    if (c3) {
        scanGame("C3", *c3, out, seen);
    }
    std::sort(out.begin(), out.end(),
              [](const LeftoverFile& a, const LeftoverFile& b) { return a.path < b.path; });
    return out;
}

std::vector<fs::path> findLeftoverUndoFolders(const fs::path& temporaryFolder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(temporaryFolder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code typeError;
        if (it->path().filename().string().starts_with(platform::kUndoFolderPrefix) &&
            it->is_directory(typeError)) {
            out.push_back(it->path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> leftoverWarnings(const GameDirectories& ds, const GameDirectories* c3,
                                          const fs::path& temporaryFolder) {
    std::vector<std::string> warnings;
    for (const LeftoverFile& file : findLeftoverFiles(ds, c3)) {
        warnings.push_back("An interrupted operation left a file in " + file.folderLabel + ". " +
                           file.advice() + ".");
    }
    for (const fs::path& folder :
         temporaryFolder.empty() ? std::vector<fs::path>() : findLeftoverUndoFolders(temporaryFolder)) {
        warnings.push_back("An interrupted reslot left its undo folder " + folder.string() +
                           ". It holds the original copies of the files it changed; put back any that "
                           "the game folders miss, then delete it.");
    }
    return warnings;
}

std::string leftoversBlocking(const std::vector<LeftoverFile>& leftovers, const SlotSet& slots,
                              const std::vector<std::string>& ownNames) {
    std::string list;
    for (const LeftoverFile& file : leftovers) {
        const std::string lower = toLowerAscii(file.original);
        const std::optional<SlotFileName> parsed = parseSlotFileName(file.original);
        const bool ofSlot = parsed && slots.contains(SlotKey{parsed->genus(), parsed->slot});
        const bool named = std::find(ownNames.begin(), ownNames.end(), lower) != ownNames.end();
        if (ofSlot || named) {
            list += (list.empty() ? "" : "; ") + file.advice() + " (" + file.folderLabel + ")";
        }
    }
    if (list.empty()) {
        return {};
    }
    return "An earlier operation on this breed was interrupted and left files under working names. "
           "Put them right first, then try again: " +
           list + ".";
}

} // namespace quorbel
