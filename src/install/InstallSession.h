#pragma once
// What every install shares, whatever its source: the request, the refusals before anything is
// written, the checks against the other breeds (official slots, egg agent owner, genome names),
// the backup folder and the writer, the genus evidence of the written genomes, and the commit
// with the grid and name update after it. An entry point only finds and writes its files.

#include "game/config/GameConfig.h"
#include "game/formats/Pray.h"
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
#include "records/RecordReadScope.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

struct InstallOptions {
    bool includeCreatures = false;                // exported creatures go into My Creatures
    std::vector<VariantGroup> variantGroups = {}; // folder installs: the chosen copies; empty: found anew
};

// One install as the caller asks for it.
struct InstallRequest {
    std::filesystem::path source = {};           // the agent file, or the folder of loose files
    std::filesystem::path pickedSource = {};     // what the user picked (an archive); empty: `source`
    const GameDirectories& dirs;                 // the main game
    const GameDirectories* secondDirs = nullptr; // the linked second game, whose folders the checks ask
    const BackupPolicy& policy;
    SlotGrid& grid;
    std::vector<GenusSlotMapping> mappings = {}; // the first names the breed's own slot
    ProgressCallback progress = {};              // reports have total 3; may be empty
    InstallOptions options = {};
    BreedNames* names = nullptr; // takes the breed's name after a commit, and is saved
};

class InstallSession {
public:
    // `packageName` is how messages name the source.
    InstallSession(const InstallRequest& request, std::string packageName);

    // The refusals that need no package. False when refused (the message is set).
    bool open();
    // Refuses a mapping into an official slot, an egg agent of another breed, and plans the
    // genome renames; `index` limits the mappings to the regions the package has sprites for.
    bool check(const BodyFileIndex& index, const EggAgentOwner& owner,
               const std::vector<std::string>& genomeNames);
    // Makes the backup folder and the writer. False when refused.
    bool startWriting();
    void report(const std::string& text, int step) const;
    // Sets the message of a refusal.
    bool refuse(std::string message);

    InstallWriter& writer() { return *writer_; }
    // The breed as the grid should show it: files, genomes, genus evidence and the linked slots.
    BreedInfo breedInfo(const std::string& name) const;
    // Commits (or rolls back) under the source's name; after a commit stores and saves the name.
    bool commit(const std::string& breedName);
    // After a commit: the grid cells of the breed and its linked slots take `info`.
    void showInGrid(const BreedInfo& info);
    // The result of a committed install, with the warning for a My Agents file the egg agent
    // replaced.
    InstallResult finish();

    // Writes the package's egg agent, rewritten, into My Agents as `fileName` and lists it with
    // the breed's agents; a damaged package's egg is checked for its files. Warns instead when My
    // Agents is not set. With `rewrittenOut`, the rewritten blocks are left there.
    bool placeAgent(const PrayFile& package, const std::string& fileName,
                    std::vector<PrayBlock>* rewrittenOut = nullptr);
    // Warns of a damaged or partly unreadable agent file; `kept` ends the damage text.
    void warnDamage(const PrayFile& package, const std::string& fileName, const std::string& kept);

    const InstallRequest& request;
    const std::string packageName;
    // Every question the install asks of the records reads each record file at most once.
    RecordReadScope recordReads;
    InstallResult result;
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;
    std::vector<GenusSlotMapping> regionMappings; // limited to the regions with sprites
    GenomeConflictResult conflicts;
    EggAgentOwner eggAgentOwner; // of the My Agents file under the egg agent's name, from check()
    InstalledFiles files;
    std::vector<std::string> reservedSlot; // names skipped for slot FF
    std::vector<std::string> skipped;      // names with no place in the game folders
    // The names the game folders hold, as the checks and the writer ask for them: each folder is
    // listed at most once per install, and only for a name that needs it.
    platform::FolderSpellings spellings;

private:
    std::optional<InstallWriter> writer_;
};

// Adds the genes and the genus gene of a written genome to the evidence of `files`.
void noteGenomeGenes(InstalledFiles& files, const GenomeInfo& genome);

// The refusal of an install that would overwrite another breed's egg agent, or empty.
std::string eggAgentConflictMessage(const EggAgentOwner& owner);
// The warning for an unowned My Agents file that the install replaced, or empty; it says that a
// backup was kept only with `backupKept`.
std::string replacedAgentWarning(const EggAgentOwner& owner, bool backupKept);
// The folders of `dirs`, then of `secondDirs` (when given), that are set.
std::vector<std::filesystem::path> myAgentsFolders(const GameDirectories& dirs,
                                                   const GameDirectories* secondDirs);
std::vector<std::filesystem::path> geneticsFolders(const GameDirectories& dirs,
                                                   const GameDirectories* secondDirs);
// Writes the egg agent, its blocks rewritten for the mappings (and the genome renames), into
// My Agents as `fileName`; false when it was not written (the failure is listed). With
// `rewrittenOut`, the rewritten blocks are left there.
bool placeEggAgent(const std::vector<PrayBlock>& blocks, const std::vector<GenusSlotMapping>& mappings,
                   const GenomeConflictResult& conflicts, const std::filesystem::path& myAgents,
                   const std::string& fileName, InstallWriter& writer, std::vector<std::string>& warnings,
                   std::vector<PrayBlock>* rewrittenOut = nullptr);

} // namespace quorbel
