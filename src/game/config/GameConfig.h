#pragma once
// The games' machine.cfg: the folders of one installation, and those of the auxiliary games (a
// Creatures 3 docked into Docking Station) that the same file lists.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorbel {

// The ten folders of one game installation; an empty path means machine.cfg does not name it.
struct GameDirectories {
    std::filesystem::path genetics;          // "Genetics Directory": .gen and .gno files
    std::filesystem::path images;            // "Images Directory": sprites
    std::filesystem::path bodyData;          // "Body Data Directory": .att files
    std::filesystem::path resourceFiles;     // "Resource Files Directory": agent files (My Agents)
    std::filesystem::path worlds;            // "Worlds Directory": one sub-folder per saved world
    std::filesystem::path exportedCreatures; // "Exported Creatures Directory" (My Creatures)
    std::filesystem::path overlayData;       // "Overlay Data Directory"
    std::filesystem::path sounds;            // "Sounds Directory"
    std::filesystem::path catalogue;         // "Catalogue Directory"
    std::filesystem::path backgrounds;       // "Backgrounds Directory"

    // Only a set that names the Genetics, Images and Body Data folders is a usable installation.
    bool complete() const { return !genetics.empty() && !images.empty() && !bodyData.empty(); }

    friend bool operator==(const GameDirectories&, const GameDirectories&) = default;
};

// One machine.cfg as read.
struct MachineConfig {
    bool ok = false;      // read, and names the Genetics, Images and Body Data folders
    std::string error;    // why not, when !ok
    std::string gameName; // "Game Name", the bytes as read
    GameDirectories dirs; // the main game's folders; those read so far also when !ok
    std::map<std::int32_t, GameDirectories> auxiliaryDirs; // "Auxiliary N <folder key>"
    std::map<std::int32_t, std::string> auxiliaryNames;    // "Win32 Auxiliary Game Name N"

    // The docked Creatures 3: the first complete auxiliary set named "Creatures 3" (any letter
    // case), else the first complete one by number; none when no auxiliary set is complete.
    std::optional<GameDirectories> dockedCreatures3() const;
};

// Reads machine.cfg. Never throws: a file that cannot be read gives "Failed to open machine.cfg: "
// and the path; one without the three main folders gives "machine.cfg does not name the Genetics,
// Images and Body Data directories: " and the path; a folder that cannot be resolved (a permission
// error, a link loop) stops the reading with a text naming both machine.cfg and that folder.
MachineConfig readMachineCfg(const std::filesystem::path& cfgPath);

// The folder that one machine.cfg value names. An absolute value is returned as written (a
// trailing separator stays); a relative one is joined to `base` (the folder of machine.cfg) and
// made weakly canonical; each component of a relative value is matched ignoring ASCII case when its
// exact spelling is missing, as the game sees it. Windows paths, as written under Wine, are mapped first
// (drive letters through the Wine prefix that holds `base`); one that cannot be mapped is returned as
// written, so that the folder counts as missing. Throws std::filesystem::filesystem_error when the weakly
// canonical form cannot be had.
std::filesystem::path resolveConfigPath(const std::filesystem::path& base, std::string_view value);

// True when `folder` holds an entry named machine.cfg (following links; any kind of entry), the
// name matched ignoring ASCII case when the exact one is missing. A status error other than
// "not found" throws std::filesystem::filesystem_error.
bool hasMachineCfg(const std::filesystem::path& folder);

// folder / "machine.cfg" (or the entry whose name differs only in case) when it exists, else an
// empty path. Throws as hasMachineCfg does.
std::filesystem::path machineCfgPath(const std::filesystem::path& folder);

// The name of the game's Genetics folder (its path's last named component, ignoring a trailing
// separator), as looked up inside each saved world; empty when the path is empty.
std::string geneticsFolderName(const GameDirectories& dirs);

} // namespace quorbel
