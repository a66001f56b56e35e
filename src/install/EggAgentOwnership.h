#pragma once
// Whether the egg agent an install would write into My Agents is already there, and which
// installed breeds own the file of that name: the breeds of the slot grid with the agents the scan
// gave them, then the "My Agents" entries of the install records whose file still has the content
// the install wrote.

#include "game/config/GameConfig.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "platform/FolderSpellings.h"
#include "records/BackupFolders.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

struct EggAgentOwner {
    bool inMyAgents = false;   // a file of the name (any case) is in My Agents
    std::string fileName;      // its name as spelled on disk; empty unless inMyAgents
    Genus genus = Genus::Norn; // the chosen owner
    std::uint8_t slot = 0;
    std::string breedName;
    bool allOwnersAreTargets = false; // every owner is a target of the install's mappings
    bool owned = false;               // some owner was found
    std::string listingError;         // "<folder>: <reason>" when My Agents could not be listed

    friend bool operator==(const EggAgentOwner&, const EggAgentOwner&) = default;
};

// What the install records say of one My Agents file and one owner slot.
struct AgentOwnerEntry {
    std::string sourceName;        // last component of the record's source text
    std::set<std::string> digests; // SHA-1s the records give for the file
};

// Lower-cased My Agents file name -> owner slot -> what the records say.
using AgentOwnerIndex = std::map<std::string, std::map<SlotKey, AgentOwnerEntry>>;

AgentOwnerIndex indexMyAgentsOwners(const BackupPolicy& policy);

// The index of one question, built from the records only when a file of the name is in My Agents.
class LazyAgentOwnerIndex {
public:
    explicit LazyAgentOwnerIndex(const BackupPolicy& policy) : policy_(policy) {}
    const AgentOwnerIndex& get();

private:
    const BackupPolicy& policy_;
    std::optional<AgentOwnerIndex> index_;
};

EggAgentOwner findEggAgentOwnerIn(const std::string& agentFileName, const GameDirectories& dirs,
                                  const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                  const AgentOwnerIndex& index);
// My Agents is asked through `spellings`, which an install shares with its writer.
EggAgentOwner findEggAgentOwnerIn(const std::string& agentFileName, const GameDirectories& dirs,
                                  const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                  LazyAgentOwnerIndex& index, platform::FolderSpellings& spellings);

// For an agent file as install source: its own file name is the one asked about. Without
// `spellings`, the question keeps its own.
EggAgentOwner findEggAgentOwner(const std::filesystem::path& agentPath, const GameDirectories& dirs,
                                const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                const BackupPolicy& policy, platform::FolderSpellings* spellings = nullptr);

// For a source folder: the first clash among its agent files (sub-folders included, links not
// followed), else the first that only the install's own targets own, else a fresh answer.
EggAgentOwner findFolderEggAgentOwner(const std::filesystem::path& folder, const GameDirectories& dirs,
                                      const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                      const BackupPolicy& policy);
// The same for the files of a folder tree already listed, in their order.
EggAgentOwner findFolderEggAgentOwner(const std::vector<std::filesystem::path>& files,
                                      const GameDirectories& dirs, const SlotGrid& grid,
                                      const std::vector<GenusSlotMapping>& mappings,
                                      const BackupPolicy& policy,
                                      platform::FolderSpellings* spellings = nullptr);

} // namespace quorbel
