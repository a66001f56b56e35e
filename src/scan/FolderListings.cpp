#include "platform/AsciiCase.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "game/formats/SlotCode.h"
#include "scan/BreedScanner.h"

#include <algorithm>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The shared frame of the listings: nothing for a folder that cannot be reached, the entries
// accepted so far when the walk breaks off (the walk's error then goes to `error`).
template <class Accept>
bool listFolder(const fs::path& folder, Accept accept, std::string& error) {
    std::error_code ec;
    if (!fs::exists(fs::status(folder, ec))) {
        return true;
    }
    return forEachFileIn(folder, accept, error);
}

std::string lowerExtensionOf(const fs::path& path) { return toLowerAscii(path.extension().string()); }

} // namespace

std::vector<fs::path> BreedScanner::findGenomeFiles(const fs::path& folder, std::vector<std::string>* warnings) {
    std::vector<fs::path> files;
    std::string error;
    const bool complete = listFolder(
        folder,
        [&](const fs::directory_entry& entry) {
            if (lowerExtensionOf(entry.path()) != ".gen") {
                return;
            }
            if (isGenomeFile(entry.path())) {
                files.push_back(entry.path());
            } else if (warnings) {
                warnings->push_back(entry.path().string() +
                                    " could not be read as a genome. Its slot was not included in the scan.");
            }
        },
        error);
    if (!complete && warnings) {
        warnings->push_back(folder.string() + " could not be fully read (" + error +
                            "). Some breeds may be missing from the scan.");
    }
    return files;
}

std::vector<fs::path> BreedScanner::findAgentFiles(const fs::path& folder, std::vector<std::string>* warnings) {
    std::vector<fs::path> files;
    std::string error;
    const bool complete = listFolder(
        folder,
        [&](const fs::directory_entry& entry) {
            const std::string ext = lowerExtensionOf(entry.path());
            if (ext != ".agent" && ext != ".agents") {
                return;
            }
            int problem = 0;
            if (hasEggsBlock(entry.path(), &problem)) {
                files.push_back(entry.path());
                return;
            }
            if (problem == 0 || !warnings) {
                return; // read fine, but carries no eggs
            }
            std::string text = "Could not read agent " + entry.path().string();
            if (problem == 2) {
                text += " (invalid agent file)";
            } else if (problem == 3) {
                text += " (incomplete agent file)";
            }
            text += ". Breeds from this agent may be missing from the scan.";
            warnings->push_back(std::move(text));
        },
        error);
    if (!complete && warnings) {
        warnings->push_back(folder.string() + " could not be fully read (" + error +
                            "). Some egg agents may be missing from the scan.");
    }
    return files;
}

std::vector<std::string> BreedScanner::findFilesForSlot(const fs::path& folder, Genus genus, std::uint8_t slot,
                                                        const std::vector<std::string>& extensions, bool prefixed) {
    std::vector<std::string> names;
    std::string error;
    listFolder(
        folder,
        [&](const fs::directory_entry& entry) {
            std::string name = entry.path().filename().string();
            const std::optional<SlotFileName> parsed = parseSlotFileName(name);
            if (!parsed) {
                return;
            }
            const std::string lowerExt = lowerExtension(name); // "." + extension, lower-cased
            const auto genusValue = static_cast<std::uint8_t>(genus);
            if (parsed->prefix.empty() == prefixed || parsed->slot != slot ||
                (parsed->genusSex != genusValue && parsed->genusSex != genusValue + 4) ||
                std::find(extensions.begin(), extensions.end(), lowerExt) == extensions.end()) {
                return;
            }
            names.push_back(std::move(name));
        },
        error);
    return names;
}

} // namespace quorbel
