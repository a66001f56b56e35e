/*
 * Translates Windows path texts into paths on this system and finds names on disk ignoring ASCII
 * case. A path with a drive letter goes through the dosdevices link of the Wine prefix around the
 * base folder, a relative one starts at the base folder itself. The remaining components are then
 * matched one by one against the disk. Components that are not found are kept as written, so a
 * resolved path may name something that does not exist yet.
 */
#include "platform/WindowsPaths.h"

#include "platform/AsciiCase.h"
#include "platform/FolderListing.h"

#include <string>
#include <system_error>
#include <vector>

namespace quorbel::platform {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The components of a Windows path text; doubled separators give no empty component.
std::vector<std::string> windowsComponents(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A text ending in a separator makes one more pass with start equal to the size. It finds an
    // empty component, adds nothing and ends the loop: "Games\\Mod\" gives "Games" and "Mod".
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) {
            ++end;
        }
        if (end > start) {
            parts.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// Each component is searched in the folder matched so far, so the real spelling of one level is
// needed before the next can be listed. An ambiguous name ends the matching just as a missing one
// does.
fs::path joinComponents(fs::path current, const std::vector<std::string>& parts) {
    bool matching = true;
    for (const std::string& part : parts) {
        if (matching) {
            fs::path found = findEntryIgnoringCase(current, part);
            if (!found.empty()) {
                current = std::move(found);
                continue;
            }
            // Nothing below a missing folder can exist; the rest stays as written.
            matching = false;
        }
        current /= part;
    }
    return current;
}

// Both folders are required; drive_c alone does not make a prefix.
bool isPrefix(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / "drive_c", ec) && fs::is_directory(folder / "dosdevices", ec);
}

// Walks upwards from the folder itself, so the innermost prefix wins.
fs::path enclosingPrefix(fs::path folder) {
    while (!folder.empty()) {
        if (isPrefix(folder)) {
            return folder;
        }
        fs::path parent = folder.parent_path();
        // The root is its own parent; without this test the walk would not end there.
        if (parent == folder) {
            break;
        }
        folder = std::move(parent);
    }
    return {};
}

} // namespace

bool isWindowsAbsolutePath(std::string_view value) {
    return value.size() >= 3 && isAsciiLetter(value[0]) && value[1] == ':' && isSeparator(value[2]);
}

// "Data\Maps" and "C:/Maps" count as Windows paths, "Data/Maps" does not. Neither does
// "/home/a\b", since a backslash is an ordinary file name character here.
bool isWindowsPath(std::string_view value) {
    if (isWindowsAbsolutePath(value)) {
        return true;
    }
    return !value.empty() && value[0] != '/' && value.find('\\') != std::string_view::npos;
}

fs::path findEntryIgnoringCase(const fs::path& folder, std::string_view name) {
    // A slash would lead out of the one folder searched, and a NUL would cut the name short in the
    // system call.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return {};
    }
    fs::path exact = folder / fs::path(std::string(name));
    std::error_code ec;
    if (fs::exists(exact, ec)) {
        return exact;
    }
    fs::path found;
    int matches = 0;
    // An empty folder is the current directory, as it is for the exact name above.
    countListing(folder.empty() ? fs::path(".") : folder);
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& entry = it->path();
        if (!equalsIgnoreAsciiCase(entry.filename().native(), name)) {
            continue;
        }
        std::error_code statusError;
        if (!fs::exists(entry, statusError)) {
            continue; // a dangling link names nothing
        }
        if (++matches > 1) {
            return {};
        }
        // Joined to the folder as given, so an empty folder yields "name" and not "./name".
        found = folder / entry.filename();
    }
    return matches == 1 ? found : fs::path();
}

// A leading root is dropped: "/Data/x" is looked up below base like "Data/x".
fs::path findPathIgnoringCase(const fs::path& base, const fs::path& relative) {
    std::vector<std::string> parts;
    for (const fs::path& part : relative.relative_path()) {
        if (!part.empty()) {
            parts.push_back(part.native());
        }
    }
    return joinComponents(base, parts);
}

fs::path winePrefixOf(const fs::path& path) {
    if (path.empty()) {
        return {};
    }
    std::error_code ec;
    // Made absolute so that the upward walk can reach folders above the current directory.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return {};
    }
    if (fs::path prefix = enclosingPrefix(absolute.lexically_normal()); !prefix.empty()) {
        return prefix;
    }
    // Reached through a link from outside the prefix: its real location may lie inside one.
    const fs::path real = fs::weakly_canonical(absolute, ec);
    if (ec) {
        return {};
    }
    return enclosingPrefix(real);
}

// No value means the text is not a Windows path or its drive cannot be resolved here; a missing
// file is no reason for that.
std::optional<fs::path> resolveWindowsPath(std::string_view value, const fs::path& baseFolder) {
    if (!isWindowsPath(value) || value.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const bool trailingSeparator = isSeparator(value.back());
    fs::path result;
    if (isWindowsAbsolutePath(value)) {
        // machine.cfg opened by a relative name lies in the current directory.
        const fs::path prefix = winePrefixOf(baseFolder.empty() ? fs::path(".") : baseFolder);
        if (prefix.empty()) {
            return std::nullopt;
        }
        // "C:\Games\Mod" looks for "c:" in dosdevices, takes the folder it links to as root, and
        // then matches "Games" and "Mod" below it.
        const std::string drive{toLowerAscii(value[0]), ':'};
        const fs::path link = findEntryIgnoringCase(prefix / "dosdevices", drive);
        if (link.empty()) {
            return std::nullopt;
        }
        std::error_code ec;
        fs::path root = fs::canonical(link, ec);
        if (ec || !fs::is_directory(root, ec)) {
            return std::nullopt;
        }
        result = joinComponents(std::move(root), windowsComponents(value.substr(3)));
    } else if (isSeparator(value.front())) {
        // "\Games" takes the drive of a current directory and "\\server\share" a network
        // share; neither has a counterpart here.
        return std::nullopt;
    } else {
        result = joinComponents(baseFolder, windowsComponents(value));
    }
    // Keeps the mark of a folder: "Data\" ends as "Data/". A path already ending in a slash, such
    // as the root "/", is left alone.
    if (trailingSeparator && result.has_filename()) {
        result /= "";
    }
    return result;
}

} // namespace quorbel::platform
