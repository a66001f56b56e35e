#include "game/config/SplitInstall.h"

#include "game/formats/FileRead.h"
#include "game/formats/TextLines.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/WindowsPaths.h"

#include <optional>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void skipSpace(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && isCSpace(line[pos])) {
        ++pos;
    }
}

// atoi's reading reduced to what the setting needs: whether the number is zero. Digits beyond
// the range of int can then not turn a non-zero value into 0.
bool atoiIsNonZero(std::string_view text) {
    std::size_t i = 0;
    skipSpace(text, i);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0') {
            return true;
        }
    }
    return false;
}

// The SplitDirectory setting of user.cfg; none when the file or the key is missing.
std::optional<bool> readSplitSetting(const fs::path& installFolder) {
    const fs::path cfgPath = platform::findEntryIgnoringCase(installFolder, "user.cfg");
    std::vector<std::uint8_t> bytes;
    if (cfgPath.empty() || !tryReadFile(cfgPath, bytes)) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::optional<bool> setting;
    for (const std::string_view line : configLines(text)) {
        std::size_t pos = 0;
        skipSpace(line, pos);
        std::string key;
        if (!readCfgToken(line, pos, key) || key.empty() || key.front() == '#') {
            continue;
        }
        skipSpace(line, pos);
        std::string value;
        if (!readCfgToken(line, pos, value)) {
            continue;
        }
        if (key == "SplitDirectory") {
            setting = atoiIsNonZero(value);
        }
    }
    return setting;
}

std::string probeName(int attempt) {
    return attempt == 1 ? std::string("split_install_test.tmp")
                        : "split_install_test-" + std::to_string(attempt) + ".tmp";
}

// Whether a file can be created in the folder. The probe takes a name nobody uses and is created
// exclusively, so a file that happens to carry the name is never truncated or deleted.
bool folderIsWritable(const fs::path& folder) {
    constexpr int kAttempts = 100;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const fs::path probe = folder / probeName(attempt);
        std::error_code ec;
        const fs::file_type type = fs::symlink_status(probe, ec).type();
        if (type != fs::file_type::not_found) {
            if (type == fs::file_type::none || type == fs::file_type::unknown) {
                return false; // the name's status cannot be read: nor could a file be made
            }
            continue;
        }
        if (platform::createFileExclusive(probe)) {
            platform::removeFile(probe); // a probe that cannot be deleted is left behind
            return true;
        }
        if (fs::symlink_status(probe, ec).type() == fs::file_type::not_found) {
            return false;
        }
        // Someone took the name between the test and the create: try the next one.
    }
    return false;
}

} // namespace

std::vector<fs::path> SplitInstall::worldRoots() const {
    return split ? std::vector<fs::path>{userWorlds} : std::vector<fs::path>{};
}

std::vector<fs::path> SplitInstall::creatureRoots() const {
    return split ? std::vector<fs::path>{userCreatures} : std::vector<fs::path>{};
}

bool readCfgToken(std::string_view line, std::size_t& pos, std::string& token) {
    token.clear();
    if (pos >= line.size()) {
        pos = line.size();
        return true;
    }
    if (line[pos] != '"') {
        const std::size_t start = pos;
        while (pos < line.size() && !isCSpace(line[pos]) && line[pos] != '#') {
            ++pos;
        }
        token.assign(line.substr(start, pos - start));
        return true;
    }
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            c = c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        }
        token += c;
    }
    token.clear();
    return false;
}

bool hasWorldFolders(const fs::path& folder, bool anyFolder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        if (!fs::is_directory(it->path(), statusError)) {
            continue;
        }
        if (anyFolder || !equalsIgnoreAsciiCase(it->path().filename().native(), "startup")) {
            return true;
        }
    }
    return false;
}

SplitInstall detectSplitInstall(const fs::path& installFolder, const std::string& gameName,
                                const GameDirectories& dirs, const fs::path& documents) {
    const bool documentsLocated = !documents.empty() && !gameName.empty();
    // The game creates these folders under the names it knows; a case variant is the same folder.
    const fs::path candidate =
        documentsLocated ? platform::findPathIgnoringCase(documents, fs::path("Creatures") / gameName)
                         : fs::path();

    const std::optional<bool> setting =
        installFolder.empty() ? std::nullopt : readSplitSetting(installFolder);

    const bool worldsUnderDocuments =
        documentsLocated && hasWorldFolders(platform::findPathIgnoringCase(candidate, "My Worlds"), true);

    fs::path installWorlds = dirs.worlds;
    if (installWorlds.empty() && !installFolder.empty()) {
        installWorlds = platform::findPathIgnoringCase(installFolder, "My Worlds");
    }
    const bool installHasWorlds = hasWorldFolders(installWorlds, false);

    const bool writable = installFolder.empty() || folderIsWritable(installFolder);

    bool split;
    if (setting) {
        split = *setting;
    } else if (!worldsUnderDocuments || installHasWorlds) {
        split = !writable;
    } else {
        split = true;
    }

    SplitInstall result;
    if (split && documentsLocated) {
        result.split = true;
        result.userFolder = candidate;
        result.userWorlds = platform::findPathIgnoringCase(candidate, "My Worlds");
        result.userCreatures = platform::findPathIgnoringCase(candidate, "My Creatures");
    }
    return result;
}

} // namespace quorbel
