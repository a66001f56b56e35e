/*
 * Turns the text of a machine.cfg into a MachineConfig holding the main game folders, the numbered
 * auxiliary folders and their names. readMachineCfg loads the bytes and passes each line through
 * splitLine to applyLine, which picks the target from the key and sends folder values through
 * resolveConfigPath. Relative folders are resolved against the folder of the file itself. Failures
 * come back as text in the error field, and ok is set only when the main folder set is complete.
 * The remaining functions find the file in a folder or answer questions about a configuration
 * already read.
 */
#include "game/config/GameConfig.h"

#include "game/formats/FileRead.h"
#include "game/formats/TextLines.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/WindowsPaths.h"

#include <exception>
#include <limits>
#include <vector>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The member pointer lets one table serve both the main folders and each auxiliary set, since
// applyLine applies it to either object.
struct FolderKey {
    std::string_view key;
    fs::path GameDirectories::*field;
};

// Keys are compared exactly, letter case included. A key added here is accepted in its plain form
// and after an "Auxiliary" number alike.
constexpr FolderKey kFolderKeys[] = {
    {"Genetics Directory", &GameDirectories::genetics},
    {"Images Directory", &GameDirectories::images},
    {"Body Data Directory", &GameDirectories::bodyData},
    {"Resource Files Directory", &GameDirectories::resourceFiles},
    {"Worlds Directory", &GameDirectories::worlds},
    {"Exported Creatures Directory", &GameDirectories::exportedCreatures},
    {"Overlay Data Directory", &GameDirectories::overlayData},
    {"Sounds Directory", &GameDirectories::sounds},
    {"Catalogue Directory", &GameDirectories::catalogue},
    {"Backgrounds Directory", &GameDirectories::backgrounds},
};

// The closing blank belongs to both prefixes, so what is left after cutting them begins at the
// number.
constexpr std::string_view kAuxiliaryNamePrefix = "Win32 Auxiliary Game Name ";
constexpr std::string_view kAuxiliaryPrefix = "Auxiliary ";

// The C locale's white space.
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Null means the key names no known folder, and applyLine then sets nothing.
fs::path GameDirectories::*folderField(std::string_view key) {
    for (const FolderKey& folder : kFolderKeys) {
        if (folder.key == key) {
            return folder.field;
        }
    }
    return nullptr;
}

// A decimal number as strtol reads it (leading white space and a sign, trailing text ignored);
// none when no digit follows or the number does not fit 32 bits.
std::optional<std::int32_t> leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    std::int64_t value = 0;
    // One more than the largest positive value, so that the digits of -2147483648 get through the
    // loop. The same digits without a minus sign are refused by the range check after it.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after every digit, so the 64-bit value cannot overflow however long the run of
        // digits is.
        if (value > kLimit) {
            return std::nullopt;
        }
    }
    if (i == digitsStart) {
        return std::nullopt;
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Splits one line into key and value; false for a line that sets nothing.
bool splitLine(std::string_view line, std::string_view& key, std::string_view& value) {
    // Text before the first quote is ignored. Both results are views into the line, so they last
    // only as long as its buffer.
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos || open + 1 >= line.size()) {
        return false;
    }
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    key = line.substr(open + 1, close - open - 1);
    std::size_t pos = close + 1;
    while (pos < line.size() && isCSpace(line[pos])) {
        ++pos;
    }
    if (pos >= line.size()) {
        return false;
    }
    // A quoted value keeps its inner blanks and drops whatever follows its closing quote. An
    // unquoted one runs to the end of the line without trailing white space, so "Game Name" My
    // Game gives My Game.
    if (line[pos] == '"') {
        const std::size_t valueEnd = line.find('"', pos + 1);
        if (pos + 1 >= line.size() || valueEnd == std::string_view::npos) {
            return false;
        }
        value = line.substr(pos + 1, valueEnd - pos - 1);
    } else {
        std::size_t end = line.size();
        while (end > pos && isCSpace(line[end - 1])) {
            --end;
        }
        value = line.substr(pos, end - pos);
    }
    return !value.empty();
}

// Lines apply in file order, and a later line for the same key replaces the earlier value.
void applyLine(MachineConfig& cfg, const fs::path& base, std::string_view key, std::string_view value) {
    if (key.starts_with(kAuxiliaryNamePrefix)) {
        if (const auto n = leadingNumber(key.substr(kAuxiliaryNamePrefix.size()))) {
            cfg.auxiliaryNames[*n] = std::string(value);
        }
        return;
    }
    if (key.starts_with(kAuxiliaryPrefix)) {
        const std::string_view rest = key.substr(kAuxiliaryPrefix.size());
        // For "Auxiliary 1 Genetics Directory" the rest is "1 Genetics Directory": the first blank
        // separates the number 1 from the folder key, whose own blank stays in it.
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) {
            return;
        }
        const auto n = leadingNumber(rest.substr(0, blank));
        const auto field = folderField(rest.substr(blank + 1));
        // Both parts are checked before the index operator runs, because indexing would create an
        // empty set for that number.
        if (n && field) {
            cfg.auxiliaryDirs[*n].*field = resolveConfigPath(base, value);
        }
        return;
    }
    if (key == "Game Name") {
        cfg.gameName = std::string(value);
        return;
    }
    if (const auto field = folderField(key)) {
        cfg.dirs.*field = resolveConfigPath(base, value);
    }
}

bool existsIgnoringCase(const fs::path& folder, fs::path& found) {
    const fs::path exact = folder / "machine.cfg";
    if (fs::exists(exact)) {
        found = exact;
        return true;
    }
    // Under Wine the game finds "Machine.cfg" as well.
    found = platform::findEntryIgnoringCase(folder, "machine.cfg");
    return !found.empty();
}

} // namespace

std::optional<GameDirectories> MachineConfig::dockedCreatures3() const {
    for (const auto& [n, folders] : auxiliaryDirs) {
        const auto name = auxiliaryNames.find(n);
        if (folders.complete() && name != auxiliaryNames.end() &&
            equalsIgnoreAsciiCase(name->second, "Creatures 3")) {
            return folders;
        }
    }
    // No complete set carries the expected name, so the first complete one is taken, even if it is
    // unnamed or named differently.
    for (const auto& [n, folders] : auxiliaryDirs) {
        if (folders.complete()) {
            return folders;
        }
    }
    return std::nullopt;
}

fs::path resolveConfigPath(const fs::path& base, std::string_view value) {
    const std::string text(value);
    if (platform::isWindowsPath(value)) {
        const auto mapped = platform::resolveWindowsPath(value, base);
        if (!mapped) {
            // A Windows path that cannot be mapped is kept as written, so callers may meet
            // backslashes in a folder path.
            return fs::path(text);
        }
        return platform::isWindowsAbsolutePath(value) ? *mapped : fs::weakly_canonical(*mapped);
    }
    fs::path path(text);
    if (path.is_absolute()) {
        return path;
    }
    // The game sees names ignoring letter case: "Genetics" finds a folder "genetics" (usual in Wine
    // prefixes), as the Windows forms above do. An exact spelling that exists is kept.
    fs::path found = platform::findPathIgnoringCase(base, path);
    if (!path.has_filename()) {
        found /= ""; // the trailing separator as written
    }
    // This can throw filesystem_error, which readMachineCfg catches. The weak form accepts a path
    // whose last parts do not exist yet.
    return fs::weakly_canonical(found);
}

MachineConfig readMachineCfg(const fs::path& cfgPath) {
    MachineConfig cfg;
    std::vector<std::uint8_t> bytes;
    if (const platform::FsResult read = tryReadFile(cfgPath, bytes); !read) {
        cfg.error = "Failed to open machine.cfg: " + cfgPath.string();
        if (read.kind == platform::FailureKind::notRegular) {
            cfg.error += " (" + read.reason + ")";
        }
        return cfg;
    }
    // The view borrows from bytes, which must stay unchanged during the loop; applyLine copies
    // what it keeps.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const fs::path base = cfgPath.parent_path();
    try {
        for (const std::string_view line : configLines(text)) {
            std::string_view key;
            std::string_view value;
            if (splitLine(line, key, value)) {
                applyLine(cfg, base, key, value);
            }
        }
    } catch (const fs::filesystem_error& e) {
        // A folder whose real path cannot be found (no permission, a link loop) is as unusable as
        // an unreadable file; the caller reports it instead of ending the program.
        cfg.error = "Failed to resolve a folder named in machine.cfg: " + cfgPath.string() + " (" +
                    e.path1().string() + ": " + e.code().message() + ")";
        // Folders set by earlier lines remain in the returned configuration, so callers must look
        // at ok before using them.
        return cfg;
    } catch (const std::exception& e) {
        cfg.error = "Failed to read machine.cfg: " + cfgPath.string() + " (" + e.what() + ")";
        return cfg;
    }
    if (cfg.dirs.complete()) {
        cfg.ok = true;
    } else {
        cfg.error =
            "machine.cfg does not name the Genetics, Images and Body Data directories: " + cfgPath.string();
    }
    return cfg;
}

bool hasMachineCfg(const fs::path& folder) {
    fs::path found;
    return existsIgnoringCase(folder, found);
}

// Gives the path with the spelling found on disk, or an empty path when there is no such file.
fs::path machineCfgPath(const fs::path& folder) {
    fs::path found;
    return existsIgnoringCase(folder, found) ? found : fs::path();
}

// Takes the last path component by hand: "C:\Games\Genetics\" gives "Genetics". An empty path, or
// one made only of separators, gives an empty string.
std::string geneticsFolderName(const GameDirectories& dirs) {
    std::string_view text = dirs.genetics.native();
    // A Windows path that could not be mapped stays as written, backslashes included.
    auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    while (!text.empty() && isSeparator(text.back())) {
        text.remove_suffix(1);
    }
    std::size_t start = text.size();
    while (start > 0 && !isSeparator(text[start - 1])) {
        --start;
    }
    return std::string(text.substr(start));
}

} // namespace quorbel
