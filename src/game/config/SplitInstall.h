#pragma once
// Whether a game keeps its per-user data (worlds, exported creatures) in its install folder or in
// Documents / "Creatures" / game name (a split install), and that folder's worlds and creatures.

#include "game/config/GameConfig.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct SplitInstall {
    bool split = false;
    std::filesystem::path userFolder;    // Documents / "Creatures" / game name, when split
    std::filesystem::path userWorlds;    // userFolder / "My Worlds", when split
    std::filesystem::path userCreatures; // userFolder / "My Creatures", when split

    // { userWorlds } when split, else empty.
    std::vector<std::filesystem::path> worldRoots() const;
    // { userCreatures } when split, else empty.
    std::vector<std::filesystem::path> creatureRoots() const;

    friend bool operator==(const SplitInstall&, const SplitInstall&) = default;
};

// Decides for one game. A user.cfg "SplitDirectory" setting in the install folder decides when
// present; otherwise worlds under Documents and none in the install, or an install folder that
// cannot be written, make it split. Never split without a Documents folder and a game name.
// `documents` is empty when the platform reports none. Reports nothing and never throws.
SplitInstall detectSplitInstall(const std::filesystem::path& installFolder, const std::string& gameName,
                                const GameDirectories& dirs, const std::filesystem::path& documents);

// Reads one user.cfg token of `line` at `pos` into `token` and advances `pos`: a bare token ends
// at white space, '#' or the line's end; a quoted one at its next unescaped double quote, with
// backslash escapes (\t, \r, \n, any other character stands for itself). False only for a quoted
// token without its closing quote. At or past the end of the line: an empty token and true.
bool readCfgToken(std::string_view line, std::size_t& pos, std::string& token);

// True when `folder` holds a sub-folder (links followed); with `anyFolder` false, one whose name
// is not "startup" in any letter case. False for an empty path or a folder that cannot be listed.
bool hasWorldFolders(const std::filesystem::path& folder, bool anyFolder);

} // namespace quorbel
