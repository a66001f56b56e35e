/*
 * Builds the warning texts of a scan: a heading with a shortened list of file names, and the
 * message for a folder that does not exist.
 */
#include "scan/ScanWarnings.h"

#include <algorithm>

namespace quorbel {

namespace {
constexpr std::size_t kListedNames = 5;
}

std::string fileListWarning(std::string_view heading, const std::vector<std::string>& names) {
    std::string text(heading);
    const std::size_t listed = std::min(names.size(), kListedNames);
    for (std::size_t i = 0; i < listed; ++i) {
        text += "\n  - " + names[i];
    }
    // With seven names, five are listed and this adds "... and 2 more"; with exactly five, nothing
    // is added.
    if (names.size() > kListedNames) {
        text += "\n  ... and " + std::to_string(names.size() - kListedNames) + " more";
    }
    return text;
}

std::string missingFolderWarning(std::string_view game, std::string_view folderKey, const std::string& path) {
    return "The " + std::string(game) + " " + std::string(folderKey) + " folder " + path +
           " does not exist. Breeds in it are missing from the scan.";
}

} // namespace quorbel
