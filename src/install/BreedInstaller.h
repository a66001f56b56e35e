#pragma once
// Installing a breed package into chosen slots, all or nothing: every file goes through one
// install writer, and the install either commits into its install record or is rolled back file
// by file. The slot grid and the breed names change only after a commit.

#include "game/config/GameConfig.h"
#include "game/formats/Progress.h"
#include "game/formats/Types.h"
#include "game/model/BreedNames.h"
#include "game/model/SlotGrid.h"
#include "install/EggAgentOwnership.h"
#include "install/InstallResult.h"
#include "install/InstallWriter.h"
#include "plan/GenomeConflictResult.h"
#include "plan/VariantSelection.h"
#include "records/BackupFolders.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

class BreedInstaller {
public:
    // Installs the PRAY agent file at `path` into `dirs` (the main game; `secondDirs`, when not
    // null, is the linked second game, whose Genetics and My Agents folders the checks also ask).
    // The first mapping names the breed's own slot. Progress reports have total 3. After a commit
    // the grid cells of every target are filled and, with `names`, the breed's name is stored
    // there (the caller saves the store). Never throws.
    static InstallResult installFromPray(const std::filesystem::path& path, const GameDirectories& dirs,
                                         const GameDirectories* secondDirs, const BackupPolicy& policy,
                                         SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                         const ProgressCallback& progress, bool includeCreatures,
                                         BreedNames* names = nullptr);

    // Installs from a folder of loose breed files (or an unpacked archive), taking only the chosen
    // copies of `variantGroups` (found anew when empty); its agent files are written with their
    // FILE blocks and, rewritten, into My Agents. `sourcePath` is what the user picked (empty:
    // `folder`). Progress reports have total 3. Never throws.
    static InstallResult installFromDirectory(
        const std::filesystem::path& folder, const GameDirectories& dirs, const GameDirectories* secondDirs,
        const BackupPolicy& policy, SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
        const ProgressCallback& progress, const std::vector<VariantGroup>& variantGroups,
        const std::filesystem::path& sourcePath, bool includeCreatures, BreedNames* names = nullptr);

    // Writes only the agent file, rewritten for the mappings, into My Agents; the game unpacks the
    // breed's files from the egg. Into an occupied first target the agent is added to that breed.
    // Never throws.
    static InstallResult installAgentOnly(const std::filesystem::path& path, const GameDirectories& dirs,
                                          const GameDirectories* secondDirs, const BackupPolicy& policy,
                                          SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                          BreedNames* names = nullptr);
};

// The refusal of an install that would overwrite another breed's egg agent, or empty.
std::string eggAgentConflictMessage(const EggAgentOwner& owner);
// The warning for an unowned My Agents file that the install replaces, or empty.
std::string replacedAgentWarning(const EggAgentOwner& owner);
// The folders of `dirs`, then of `secondDirs` (when given), that are set.
std::vector<std::filesystem::path> myAgentsFolders(const GameDirectories& dirs,
                                                   const GameDirectories* secondDirs);
// Writes the egg agent, its blocks rewritten for the mappings (and the genome renames), into
// My Agents as `fileName`; false when it was not written (the failure is listed). With
// `rewrittenOut`, the rewritten blocks are left there.
bool placeEggAgent(const std::vector<PrayBlock>& blocks, const std::vector<GenusSlotMapping>& mappings,
                   const GenomeConflictResult& conflicts, const std::filesystem::path& myAgents,
                   const std::string& fileName, InstallWriter& writer, std::vector<std::string>& warnings,
                   std::vector<PrayBlock>* rewrittenOut = nullptr);
std::vector<std::filesystem::path> geneticsFolders(const GameDirectories& dirs,
                                                   const GameDirectories* secondDirs);

} // namespace quorbel
