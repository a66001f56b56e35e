/*
 * Finds the user's home, documents and state folders, asking the environment first, then the
 * account database or the desktop's user-dirs.dirs, and last a fixed default below the home
 * folder. For a game inside a Wine prefix the documents folder comes from that prefix instead, and
 * the desktop's settings are not consulted. An empty result means that no home folder is known.
 * Nothing is created here, and a default is returned whether or not it exists, so callers must
 * expect a path to a missing folder.
 */
#include "platform/UserFolders.h"

#include "platform/AsciiCase.h"
#include "platform/WindowsPaths.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorbel::platform {

namespace {

// An unset variable and one set to nothing both give an empty string, so callers need only one
// test.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The account entry goes before USER. Its name is copied into the returned string at once, because
// getpwuid hands out static storage that a later call may overwrite.
std::string userName() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name) {
        return entry->pw_name;
    }
    return environment("USER");
}

// user-dirs.dirs is shell syntax limited to lines XDG_..._DIR="$HOME/..." or XDG_..._DIR="/...",
// with backslash escapes inside the quotes. A file larger than this is not one.
constexpr std::size_t kMaxUserDirsBytes = std::size_t{64} * 1024;

// An empty result stands for "no usable setting": file absent, too large, or without a well-formed
// line. documentsFolder then takes its default.
fs::path documentsFromUserDirs(const fs::path& home) {
    fs::path configHome = environment("XDG_CONFIG_HOME");
    if (configHome.empty() || !configHome.is_absolute()) {
        configHome = home / ".config";
    }
    std::ifstream in(configHome / "user-dirs.dirs", std::ios::binary);
    if (!in) {
        return {};
    }
    // One byte more than the limit is asked for, so an oversized file shows itself: 65536 bytes
    // read are accepted, 65537 are refused.
    std::vector<char> buffer(kMaxUserDirsBytes + 1);
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto size = static_cast<std::size_t>(in.gcount());
    if (size > kMaxUserDirsBytes) {
        return {};
    }
    const std::string text(buffer.data(), size);
    fs::path found;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        // Moved on before the checks below, since each of their continue statements would
        // otherwise read the same line again without end.
        lineStart = lineEnd + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR";
        if (!line.starts_with(key)) {
            continue;
        }
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        // This also turns away longer names that merely begin with the key, such as
        // XDG_DOCUMENTS_DIR_OLD="...".
        if (!line.starts_with("=\"")) {
            continue;
        }
        line.remove_prefix(2);
        bool relativeToHome = false;
        // For $HOME/Docs" the text left is Docs", and for $HOME" it is the closing quote alone,
        // which gives the home folder itself. $HOMES/Docs" is skipped. The slash is taken off
        // because joining an absolute path to home would discard home.
        if (line.starts_with("$HOME")) {
            line.remove_prefix(5);
            if (!line.empty() && line.front() == '/') {
                line.remove_prefix(1);
            } else if (line.empty() || line.front() != '"') {
                continue;
            }
            relativeToHome = true;
        } else if (line.empty() || line.front() != '/') {
            continue;
        }
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            // The character after a backslash is taken literally, so \" adds a quote to the value
            // and does not end it.
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
            }
            value += line[i];
        }
        // A line without its closing quote is ignored, and a value found earlier stays.
        if (!closed) {
            continue;
        }
        found =
            relativeToHome ? (value.empty() ? home : home / value) : fs::path(value); // the last line wins
    }
    return found;
}

} // namespace

// HOME wins over the account entry and is returned as it stands, even when relative.
fs::path homeFolder() {
    fs::path home = environment("HOME");
    if (!home.empty()) {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return entry->pw_dir;
    }
    return {};
}

fs::path documentsFolder() {
    if (fs::path fromEnvironment = environment("XDG_DOCUMENTS_DIR");
        !fromEnvironment.empty() && fromEnvironment.is_absolute()) {
        return fromEnvironment;
    }
    const fs::path home = homeFolder();
    if (home.empty()) {
        return {};
    }
    if (fs::path configured = documentsFromUserDirs(home); !configured.empty()) {
        return configured;
    }
    return home / "Documents";
}

fs::path documentsFolderFor(const fs::path& installFolder) {
    const fs::path prefix = winePrefixOf(installFolder);
    if (prefix.empty()) {
        return documentsFolder();
    }
    // Under Wine the game's "My Documents" is the prefix user's folder, which Wine may or may not
    // have linked to the desktop's Documents folder; only the prefix's own answer is right.
    const fs::path users = prefix / "drive_c" / "users";
    // The prefix's user folder is looked up by account name first, ignoring case.
    const std::string name = userName();
    fs::path user = name.empty() ? fs::path() : findEntryIgnoringCase(users, name);
    if (user.empty()) {
        // A prefix made for another account (a copied prefix, a launcher's fixed user name): its
        // one user folder besides "Public" is the one the game runs as.
        std::error_code ec;
        int candidates = 0;
        fs::path only;
        for (fs::directory_iterator it(users, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code statusError;
            if (!equalsIgnoreAsciiCase(it->path().filename().native(), "Public") &&
                fs::is_directory(it->path(), statusError)) {
                ++candidates;
                only = it->path();
            }
        }
        // With no candidate or several there is nothing to choose by, so the path is built from
        // the account name, or "user" without one, and may not exist.
        user = candidates == 1 ? only : users / (name.empty() ? std::string("user") : name);
    }
    for (const char* folderName : {"Documents", "My Documents"}) {
        if (fs::path documents = findEntryIgnoringCase(user, folderName); !documents.empty()) {
            return documents;
        }
    }
    return user / "Documents";
}

// XDG_STATE_HOME=/s gives /s/quorbel; a relative value is ignored, and the folder then lies under
// .local/state in the home folder.
fs::path stateFolder() {
    fs::path stateHome = environment("XDG_STATE_HOME");
    if (stateHome.empty() || !stateHome.is_absolute()) {
        const fs::path home = homeFolder();
        if (home.empty()) {
            return {};
        }
        stateHome = home / ".local" / "state";
    }
    return stateHome / "quorbel";
}

} // namespace quorbel::platform
