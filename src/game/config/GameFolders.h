#pragma once
// The game folders the program works on, resolved from the folders the user chose: Docking
// Station's machine.cfg, Creatures 3 from its own folder or else the one docked into Docking
// Station, default worlds and backup folders, and whether the games keep their data per user.
// Nothing here shows anything; the caller tells the user what the result says.

#include "game/config/GameConfig.h"
#include "game/config/SplitInstall.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorbel {

// The folders as the user chose them (the settings' values); an empty path is not chosen.
struct GameFolderChoice {
    std::filesystem::path dsDirectory;
    std::filesystem::path c3Directory;
    std::filesystem::path backupDirectory;
    // The Documents folder that a game installed in a folder sees; empty: the platform's answer.
    std::function<std::filesystem::path(const std::filesystem::path& installFolder)> documentsFolderFor;
};

struct GameFolders {
    // Docking Station's configuration was read; only then do the fields below hold anything.
    bool loaded = false;
    // Why it was not, as the user is told it (a "Configuration Error"); empty when there is
    // nothing to tell: no Docking Station folder chosen, or the chosen one missing.
    std::string error;
    // Creatures 3 problems that leave it out (each a "Configuration Warning"), in the order met;
    // they never stop the load.
    std::vector<std::string> warnings;
    GameDirectories dsDirs;
    GameDirectories c3Dirs; // all empty: Creatures 3 unavailable
    // The chosen backup folder, or Docking Station's folder / "Backups" when none was chosen.
    std::filesystem::path backupDirectory;
    SplitInstall dsSplit;
    SplitInstall c3Split; // worked out only when dsSplit.split; else not split
};

// Resolves the folders. Reads machine.cfg and user.cfg files and looks at folders; changes
// nothing on disk and never throws.
GameFolders loadGameFolders(const GameFolderChoice& choice);

// The backup folder when none was chosen: the Docking Station folder's "Backups"; empty without a
// Docking Station folder.
std::filesystem::path defaultBackupDirectory(const std::filesystem::path& dsFolder);

} // namespace quorbel
