/*
 * Answers which installed breeds own the My Agents file that an install would write, matching
 * names without regard to case. Two sources feed one map of owners: the slot grid, matched by file
 * name alone, and the install records, which count only when the file's present SHA-1 is one they
 * hold. One owner is then picked for the answer, with a slot outside the install's mappings taking
 * precedence over its targets. The folder questions put the same query for each agent file and
 * stop at the first clash or listing error, sharing one record index and one set of folder
 * listings.
 */
#include "install/EggAgentOwnership.h"

#include "game/formats/BodyFiles.h"
#include "plan/VariantSelection.h"

#include "game/formats/Digest.h"
#include "install/NameHelpers.h"
#include "platform/AsciiCase.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"

#include <functional>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Cuts at either separator, so a path recorded with backslashes is split on every platform:
// "C:\Eggs\a.agents" gives "a.agents". A source that ends in a separator gives an empty string.
std::string lastComponent(const std::string& source) {
    const std::size_t cut = source.find_last_of("\\/");
    return cut == std::string::npos ? source : source.substr(cut + 1);
}

// Only the destination side of a mapping counts. With no mappings no slot is a target, so every
// owner found is then a clash.
bool isTarget(SlotKey key, const std::vector<GenusSlotMapping>& mappings) {
    for (const GenusSlotMapping& mapping : mappings) {
        if (mapping.toGenus == key.genus && mapping.toSlot == key.slot) {
            return true;
        }
    }
    return false;
}

} // namespace

// Several records can name the same file, and even the same owner slot; their digests gather in
// one set, so content written by any of those installs is recognised.
AgentOwnerIndex indexMyAgentsOwners(const BackupPolicy& policy) {
    AgentOwnerIndex index;
    if (policy.folder.empty()) {
        return index;
    }
    for (const SlotKey key : listInstallRecords(policy.folder)) {
        const InstallRecord record = readInstallRecord(policy.folder, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        // A record that names a primary slot is credited to that slot instead of its own, so the
        // records of an install over several slots count as one owner.
        const SlotKey owner = record.hasPrimary ? SlotKey{record.primaryGenus, record.primarySlot} : key;
        for (const InstallRecordEntry& entry : record.files) {
            // Ownership is proved by content later on, so an entry without a SHA-1 could never
            // match and is left out.
            if (entry.category != "My Agents" || entry.replaced || entry.sha1.empty()) {
                continue;
            }
            AgentOwnerEntry& known = index[toLowerAscii(entry.name)][owner];
            // The first record with a non-empty source name supplies it; later records for the
            // same owner add only digests.
            if (known.sourceName.empty()) {
                known.sourceName = lastComponent(record.source);
            }
            known.digests.insert(entry.sha1);
        }
    }
    return index;
}

// Reads the records on the first call and keeps the result, so later calls cost nothing. The
// policy is held by reference and must outlive this object, as must any use of the returned index.
const AgentOwnerIndex& LazyAgentOwnerIndex::get() {
    if (!index_) {
        index_ = indexMyAgentsOwners(policy_);
    }
    return *index_;
}

namespace {

// The answer for a file of the name in My Agents; `index` gives what the records say of it.
EggAgentOwner ownerOf(const std::string& agentFileName, const GameDirectories& dirs, const SlotGrid& grid,
                      const std::vector<GenusSlotMapping>& mappings,
                      const std::function<const AgentOwnerIndex&()>& index,
                      platform::FolderSpellings& spellings) {
    EggAgentOwner answer;
    if (dirs.resourceFiles.empty()) {
        return answer;
    }
    const std::string onDisk = spellings.spellingOf(dirs.resourceFiles, agentFileName);
    // Asked before an empty spelling is taken to mean "not there": a folder that could not be
    // listed must be reported, not mistaken for one without the file.
    if (const std::string* error = spellings.listingError(dirs.resourceFiles)) {
        answer.listingError = dirs.resourceFiles.string() + ": " + *error;
        return answer;
    }
    if (onDisk.empty()) {
        return answer;
    }
    answer.inMyAgents = true;
    answer.fileName = onDisk;
    const std::string key = toLowerAscii(onDisk);

    std::map<SlotKey, std::string> owners; // the first source to name a slot gives its name
    for (int g = 0; g < kGenusCount; ++g) {
        const Genus genus = genusFromIndex(g);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const SlotGrid::Cell& cell = grid.cell(genus, static_cast<std::uint8_t>(slot));
            if (!cell) {
                continue;
            }
            for (const BreedAgent& agent : cell->agents) {
                // One matching agent is enough to make the cell's breed an owner, hence the break
                // after it.
                if (agent.isDs && agent.primary && toLowerAscii(agent.fileName) == key) {
                    owners.try_emplace(SlotKey{genus, static_cast<std::uint8_t>(slot)}, cell->displayName());
                    break;
                }
            }
        }
    }
    // The index is fetched only here, once the file is known to exist; a lazy index therefore
    // reads no records for a name that My Agents lacks.
    const AgentOwnerIndex& records = index();
    if (const auto recorded = records.find(key); recorded != records.end()) {
        // Only a regular file is read: a pipe or device of that name would block or never end.
        const fs::path file = dirs.resourceFiles / onDisk;
        // symlink_status does not follow links, so a link is not a regular file here and yields an
        // empty digest, as does a file whose status cannot be read.
        std::error_code statusError;
        const std::string digest =
            fs::is_regular_file(fs::symlink_status(file, statusError)) ? fileSha1(file) : std::string();
        for (const auto& [slotKey, entry] : recorded->second) {
            // A file changed since its install matches no recorded digest, so the records give it
            // no owner, though the grid still may.
            if (digest.empty() || !entry.digests.contains(digest)) {
                continue;
            }
            const SlotGrid::Cell& cell = grid.cell(slotKey.genus, slotKey.slot);
            std::string name = cell ? cell->displayName() : std::string();
            // An owner already found through the grid keeps its name. The record's source name
            // stands in when the cell is empty or its breed has no display name.
            owners.try_emplace(slotKey, name.empty() ? entry.sourceName : name);
        }
    }
    // The file exists but nobody is known to own it: inMyAgents is true while owned and
    // allOwnersAreTargets stay false, which the folder question treats as a clash.
    if (owners.empty()) {
        return answer;
    }
    answer.owned = true;
    answer.allOwnersAreTargets = true;
    // Points into the owners map, which stays unchanged from here on. With owners in slots 3 and 5
    // of one genus and a mapping only to slot 3, the loop picks slot 5 and clears
    // allOwnersAreTargets.
    const std::pair<const SlotKey, std::string>* chosen = nullptr;
    for (const auto& owner : owners) {
        if (!isTarget(owner.first, mappings)) {
            answer.allOwnersAreTargets = false;
            chosen = &owner;
            break;
        }
    }
    if (!chosen) {
        chosen = &*owners.begin();
    }
    answer.genus = chosen->first.genus;
    answer.slot = chosen->first.slot;
    answer.breedName = chosen->second;
    return answer;
}

} // namespace

EggAgentOwner findEggAgentOwnerIn(const std::string& agentFileName, const GameDirectories& dirs,
                                  const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                  const AgentOwnerIndex& index) {
    platform::FolderSpellings spellings;
    // The explicit reference return type matters: a lambda returning the index by value would
    // leave the std::function's reference pointing at a destroyed copy.
    return ownerOf(
        agentFileName, dirs, grid, mappings, [&index]() -> const AgentOwnerIndex& { return index; },
        spellings);
}

EggAgentOwner findEggAgentOwnerIn(const std::string& agentFileName, const GameDirectories& dirs,
                                  const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                  LazyAgentOwnerIndex& index, platform::FolderSpellings& spellings) {
    return ownerOf(
        agentFileName, dirs, grid, mappings, [&index]() -> const AgentOwnerIndex& { return index.get(); },
        spellings);
}

EggAgentOwner findEggAgentOwner(const fs::path& agentPath, const GameDirectories& dirs, const SlotGrid& grid,
                                const std::vector<GenusSlotMapping>& mappings, const BackupPolicy& policy,
                                platform::FolderSpellings* spellings) {
    // Serves only when the caller passes no listings of its own; it lives until the answer has
    // been built.
    platform::FolderSpellings own;
    LazyAgentOwnerIndex index(policy);
    return findEggAgentOwnerIn(agentPath.filename().string(), dirs, grid, mappings, index,
                               spellings != nullptr ? *spellings : own);
}

EggAgentOwner findFolderEggAgentOwner(const std::vector<fs::path>& files, const GameDirectories& dirs,
                                      const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                      const BackupPolicy& policy, platform::FolderSpellings* spellings) {
    platform::FolderSpellings own;
    LazyAgentOwnerIndex index(policy);
    platform::FolderSpellings& asked = spellings != nullptr ? *spellings : own;
    std::optional<EggAgentOwner> kept;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const std::string ext = lowerExtension(name);
        if (ext != ".agent" && ext != ".agents") {
            continue;
        }
        EggAgentOwner answer = findEggAgentOwnerIn(name, dirs, grid, mappings, index, asked);
        // The first clash ends the search, so the order of the files decides which one is
        // reported. A listing error ends it too, since the other names would be sought in the same
        // folder.
        if (!answer.listingError.empty() || (answer.inMyAgents && !answer.allOwnersAreTargets)) {
            return answer;
        }
        // A file owned only by targets is remembered, but the search goes on because a later file
        // may still clash.
        if (answer.inMyAgents && !kept) {
            kept = std::move(answer);
        }
    }
    return kept.value_or(EggAgentOwner{});
}

// Lists the folder's files first, then asks with folder listings that last for this one question.
EggAgentOwner findFolderEggAgentOwner(const fs::path& folder, const GameDirectories& dirs,
                                      const SlotGrid& grid, const std::vector<GenusSlotMapping>& mappings,
                                      const BackupPolicy& policy) {
    const PackageFolder package(folder);
    return findFolderEggAgentOwner(package.files(), dirs, grid, mappings, policy);
}

} // namespace quorbel
