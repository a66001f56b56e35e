/*
 * Finds the on-disk spelling of a path's last component when the exact name is missing. Both
 * look-ups compare lower-cased names from a folder listing; the class keeps its listings between
 * calls, while the free function lists the folder anew.
 */
#include "records/FileLookup.h"

#include "platform/AsciiCase.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Asks about the entry itself, so a dangling link counts as present.
bool missing(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    // Only a definite "not found" sends the look-up on; any other failure keeps the name.
    return status.type() == fs::file_type::not_found;
}

// Maps the lower-cased name to its spelling on disk. A folder that cannot be listed gives an empty
// map, and the path is then returned unchanged.
std::map<std::string, std::string> listNames(const fs::path& folder) {
    std::map<std::string, std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        names.emplace(toLowerAscii(name), name); // the first spelling listed stays
    }
    return names;
}

} // namespace

fs::path existingPathIgnoringCase(const fs::path& path) {
    if (path.empty() || !missing(path)) {
        return path;
    }
    const auto names = listNames(path.parent_path());
    const auto found = names.find(toLowerAscii(path.filename().string()));
    return found == names.end() ? path : path.parent_path() / found->second;
}

// The exact name is tested on disk at each call, but a kept listing is not refreshed: entries
// added to the folder later are not found by a case-blind match.
fs::path CaseBlindLookup::resolve(const fs::path& path) {
    if (path.empty() || !missing(path)) {
        return path;
    }
    const fs::path folder = path.parent_path();
    auto known = folders_.find(folder);
    if (known == folders_.end()) {
        known = folders_.emplace(folder, listNames(folder)).first;
    }
    const auto found = known->second.find(toLowerAscii(path.filename().string()));
    return found == known->second.end() ? path : folder / found->second;
}

} // namespace quorbel
