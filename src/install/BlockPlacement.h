#pragma once
// Writing the FILE blocks of a breed package into the game folders: genomes rewritten for their
// target slots (and renamed where the conflict check said so), sprites and body data under their
// new slot names, sounds, catalogue files, backgrounds and, when asked, exported creatures. Every
// write goes through the install's writer; every block that is not written lands in one of the
// lists the install turns into warnings.

#include "game/config/GameConfig.h"
#include "game/formats/Pray.h"
#include "game/formats/Types.h"
#include "install/InstallResult.h"
#include "install/InstallWriter.h"
#include "plan/VariantSelection.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// The lists a placement fills for its caller: block names in block order.
struct BlockPlacementLists {
    std::vector<std::string>& unmapped;     // sprites and body data no mapping moves, or without a folder
    std::vector<std::string>& unreadable;   // genomes and exported creatures that do not parse
    std::vector<std::string>& reservedSlot; // sprites and body data of slot FF
    std::vector<std::string>& skipped;      // everything else that was not written
};

// Writes every admitted FILE block that belongs to the breed; returns the number of files written.
// `mappings` carry the body regions the package has sprites for; `renames` maps lower-cased genome
// names to the names to install them under. A block whose name a game folder cannot hold is a
// failure of the writer's list, never written under another name.
std::uint64_t installPackageBlocks(const std::vector<PrayBlock>& blocks,
                                   const std::vector<GenusSlotMapping>& mappings, const GameDirectories& dirs,
                                   InstalledFiles& files, const BlockPlacementLists& lists,
                                   const std::map<std::string, std::string>& renames, InstallWriter& writer,
                                   bool includeCreatures, const VariantSelection& selection = {},
                                   const std::filesystem::path& selectionRoot = {});

// Writes the exported creature `name` (its blocks rewritten for the mappings) into My Creatures;
// 1 when written, else 0.
std::uint64_t installCreatureFile(const std::vector<PrayBlock>& blocks, const std::string& name,
                                  const std::vector<GenusSlotMapping>& mappings, const GameDirectories& dirs,
                                  InstalledFiles& files, InstallWriter& writer);

// Body Data for ".att", Overlay Data for an "over<digits>_" name, else Images; empty when unset.
std::filesystem::path spriteFolderFor(std::string_view name, const GameDirectories& dirs);
// The folder of "Sounds", "Catalogue" or "Backgrounds"; empty for another label or an unset folder.
std::filesystem::path otherFolderFor(std::string_view label, const GameDirectories& dirs);

// Appends a written genome unless its name is already listed (exact comparison).
void addGenome(InstalledFiles& files, const std::filesystem::path& path, const std::string& name);
// Sets the ".gno" of the first genome listed as `genomeName`; nothing when none is.
void attachNotes(InstalledFiles& files, const std::string& genomeName, const std::string& notesName);

// Why a package's file name cannot be written into a game folder, or empty when it can: the same
// answer on every platform, since the games read the folders on Windows.
std::string packageFileNameProblem(std::string_view name);
// The same answer for a block whose stored name holds a NUL before its last other byte (a name the
// reader cuts at the NUL); empty for every other block, whose name is checked where it is written.
std::string blockNameProblem(const PrayBlock& block);

std::string skippedFileMessage(std::string_view name, std::string_view packageName);
std::string agentNameTooLongMessage(const std::vector<std::string>& names);
std::string reservedSlotSkipWarning(const std::vector<std::string>& names);
std::string skippedFilesWarning(const std::vector<std::string>& names);

} // namespace quorbel
