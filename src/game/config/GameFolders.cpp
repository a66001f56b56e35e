/*
 * Turns the user's chosen folders into one result: Docking Station's machine.cfg is read first,
 * then Creatures 3's, then default folders are filled in and split installs worked out. Docking
 * Station leads because a failure there returns early with nothing else filled, and its
 * configuration also supplies the docked Creatures 3 used as a fallback. The helpers pass failures
 * on as an error string or a warning, so filesystem exceptions from the machine.cfg lookup end
 * here.
 */
#include "game/config/GameFolders.h"

#include "platform/UserFolders.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Whether a folder exists; a failure other than "not found" is reported through `error`.
bool folderExists(const fs::path& folder, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // A missing path can set ec as well, so the type is tested too: a missing folder gives false
    // with an empty error, a refused access gives false with a text.
    if (ec && status.type() != fs::file_type::not_found) {
        error = ec.message();
        return false;
    }
    return fs::exists(status);
}

// machine.cfg of a folder (empty when there is none), or the reason it could not be looked up.
fs::path findMachineCfg(const fs::path& folder, std::string& error) {
    // An empty path alone is ambiguous: callers must test error first, then the path, to tell a
    // failed lookup from a folder without the file.
    try {
        return machineCfgPath(folder);
    } catch (const fs::filesystem_error& failure) {
        error = failure.code().message();
        return {};
    }
}

// Fills in worlds only when machine.cfg named none and the game folder really holds "My Worlds";
// otherwise the path stays as it was.
void defaultWorldsFolder(GameDirectories& dirs, const fs::path& gameFolder) {
    if (!dirs.worlds.empty() || gameFolder.empty()) {
        return;
    }
    std::error_code ec;
    const fs::path worlds = gameFolder / "My Worlds";
    if (fs::is_directory(worlds, ec)) {
        dirs.worlds = worlds;
    }
}

const std::string kC3Unreadable =
    "Creatures 3 machine.cfg could not be read. Creatures 3 will be unavailable: ";

// Creatures 3 from its own chosen folder: true with its folders, or false (with a warning when
// there is something to tell; a chosen folder that is missing is passed over in silence).
bool loadOwnCreatures3(const fs::path& c3Folder, GameFolders& result) {
    if (c3Folder.empty()) {
        return false;
    }
    std::string error;
    if (!folderExists(c3Folder, error)) {
        if (!error.empty()) {
            result.warnings.push_back(kC3Unreadable + error);
        }
        return false;
    }
    const fs::path cfg = findMachineCfg(c3Folder, error);
    if (!error.empty()) {
        result.warnings.push_back(kC3Unreadable + error);
        return false;
    }
    if (cfg.empty()) {
        result.warnings.push_back(
            "Creatures 3 machine.cfg was not found. Creatures 3 will be unavailable.\n\n" +
            c3Folder.native());
        return false;
    }
    const MachineConfig config = readMachineCfg(cfg);
    if (!config.ok) {
        result.warnings.push_back(kC3Unreadable + config.error);
        return false;
    }
    // c3Dirs is written on success alone, so after a false return the caller can put the docked
    // set there.
    result.c3Dirs = config.dirs;
    return true;
}

} // namespace

GameFolders loadGameFolders(const GameFolderChoice& choice) {
    GameFolders result;
    const fs::path& dsFolder = choice.dsDirectory;
    if (dsFolder.empty()) {
        return result;
    }
    std::string error;
    if (!folderExists(dsFolder, error)) {
        if (!error.empty()) {
            result.error = "The Docking Station directory could not be read: " + error;
        }
        return result;
    }
    const fs::path cfgPath = findMachineCfg(dsFolder, error);
    if (!error.empty()) {
        result.error = "machine.cfg could not be looked up in the Docking Station directory: " + error;
        return result;
    }
    if (cfgPath.empty()) {
        result.error = "machine.cfg not found in the Docking Station directory.";
        return result;
    }
    const MachineConfig dsConfig = readMachineCfg(cfgPath);
    if (!dsConfig.ok) {
        result.error = "Failed to parse machine.cfg: " + dsConfig.error;
        return result;
    }
    result.loaded = true;
    result.dsDirs = dsConfig.dirs;

    const fs::path& c3Folder = choice.c3Directory;
    if (!loadOwnCreatures3(c3Folder, result)) {
        if (const auto docked = dsConfig.dockedCreatures3()) {
            result.c3Dirs = *docked;
        }
    }

    // With no Creatures 3 folder chosen the second call returns at once, so a docked set keeps the
    // worlds path it had.
    defaultWorldsFolder(result.dsDirs, dsFolder);
    defaultWorldsFolder(result.c3Dirs, c3Folder);
    result.backupDirectory =
        choice.backupDirectory.empty() ? defaultBackupDirectory(dsFolder) : choice.backupDirectory;

    const auto documentsFor = [&choice](const fs::path& installFolder) {
        return choice.documentsFolderFor ? choice.documentsFolderFor(installFolder)
                                         : platform::documentsFolderFor(installFolder);
    };
    result.dsSplit = detectSplitInstall(dsFolder, dsConfig.gameName, result.dsDirs, documentsFor(dsFolder));
    if (result.dsSplit.split) {
        // c3Folder may be empty here, as for a docked game: then no user.cfg is read and no write
        // test made, so only worlds under Documents, with none in c3Dirs.worlds, make it split.
        result.c3Split = detectSplitInstall(c3Folder, "Creatures 3", result.c3Dirs, documentsFor(c3Folder));
    }
    return result;
}

fs::path defaultBackupDirectory(const fs::path& dsFolder) {
    return dsFolder.empty() ? fs::path() : dsFolder / "Backups";
}

} // namespace quorbel
