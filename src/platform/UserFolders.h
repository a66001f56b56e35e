#pragma once
// The user's own folders as this platform reports them.

#include <filesystem>

namespace quorbel::platform {

namespace fs = std::filesystem;

// The user's home folder ($HOME, else the password database); empty when neither gives one.
fs::path homeFolder();

// The user's Documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
// user-dirs.dirs in the XDG configuration folder, else ~/Documents. The folder need not exist.
// Empty when no home folder is known.
fs::path documentsFolder();

// The Documents folder that a game installed in `installFolder` sees. For a game inside a Wine
// prefix that is its prefix user's Documents folder (drive_c/users/<user>/Documents, or the older
// "My Documents"), which need not be the desktop's; otherwise documentsFolder().
fs::path documentsFolderFor(const fs::path& installFolder);

// The program's own state folder, for what must outlive a crash or a power loss but is not a
// setting: $XDG_STATE_HOME/quorbel when that is an absolute path, else ~/.local/state/quorbel.
// The folder need not exist. Empty when no home folder is known.
fs::path stateFolder();

} // namespace quorbel::platform
