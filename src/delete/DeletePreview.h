#pragma once
// What deleting a breed would touch beyond its own genome, sprite, body-data and agent files: the
// linked slots it takes along, the further files of its install record, the breeds elsewhere that
// draw on its artwork, and whether its install record was found whole. Nothing here changes a
// file. The helpers are shared with the delete itself, which must judge the same files alike.

#include "game/formats/PrayTags.h"
#include "game/formats/SlotKey.h"
#include "game/model/SlotGrid.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// A further file of the breed's install record that may go with it.
struct UninstallExtra {
    std::string category;             // as recorded: "Sounds", "My Agents", "C3_Genetics", ...
    std::string name;                 // as recorded
    bool usedElsewhere = false;       // another agent, record, breed's egg agent or genome uses it
    bool changedSinceInstall = false; // its digest is no longer the recorded one
    bool usesUnchecked = false;       // not used elsewhere as far as known, but My Agents was not read whole
};

// Another slot the breed takes along.
struct UninstallLinkedSlot {
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;
    std::string breedName;       // of the breed in that cell; empty when none
    std::uint64_t fileCount = 0; // of that breed; 0 when none
    bool claimedByOtherInstall = false;
    bool changedSinceInstall = false; // a recorded file of the slot exists with another digest
    bool inferred = false;            // the install record does not list the link
    bool inferredFromAgent = false;   // an agent, not a genome, implied the link
};

// A breed in another slot whose appearance genes use deleted slots.
struct ArtUser {
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;
    std::string breedName;
    std::vector<SlotKey> drawsFrom; // the deleted slots it uses, ascending, each once
};

struct DeletePreview {
    bool recordFound = false;
    bool recordIncomplete = false;
    std::vector<UninstallExtra> extras;           // in record order
    std::vector<UninstallLinkedSlot> linkedSlots; // in the order of the breed's links
    std::vector<ArtUser> artUsers;                // by genus, then slot
};

// Lower-cased names that the agent files of some folders carry in "FILE" blocks or need as egg
// images; `complete` is false when a folder or an agent file was not read whole.
struct MyAgentsIndex {
    std::set<std::string> names;
    bool complete = true;
};

// Every install record of the backup folder, read once, for the questions of one delete.
class InstallRecordSet {
public:
    static InstallRecordSet read(const BackupPolicy& policy);

    const std::map<SlotKey, InstallRecord>& records() const { return records_; }
    // The record stored under the key, else the lowest-keyed record whose slots hold the pair;
    // null when none. `foundUnder` gets the key it was found under.
    const InstallRecord* find(SlotKey key, SlotKey* foundUnder = nullptr) const;
    // The digests that every record but those under `skip` gives for each file key.
    ClaimedFiles claimsExcept(const SlotSet& skip) const;
    // Lower-cased names of the "Overlay Data" entries of any record that are slot files of `slots`.
    std::set<std::string> overlayFilesOf(const SlotSet& slots) const;

private:
    std::map<SlotKey, InstallRecord> records_; // loaded records only
};

// The breed's install record: found for its own slot, else for its linked slots in order. The
// key it was found under goes to `foundUnder` (the breed's own slot when none is found).
InstallRecord loadInstallRecordFor(const BreedInfo& breed, Genus genus, std::uint8_t slot,
                                   const InstallRecordSet& records, SlotKey& foundUnder);
InstallRecord loadInstallRecordFor(const BreedInfo& breed, Genus genus, std::uint8_t slot,
                                   const BackupPolicy& policy, Genus& outGenus, std::uint8_t& outSlot);

// Adds the lower-cased genome name and its ".gno" name; nothing for an empty name.
void addGenomeNames(std::set<std::string>& names, const std::string& genomeName);
// The egg artwork of the agent file's "EGGS" blocks that name any; empty for an unreadable file.
std::vector<EggArtwork> agentEggImages(const std::filesystem::path& agentFile);
// Glyph names lower-cased; gallery names lower-cased, bare and with ".c16", ".s16" and ".s32".
void addEggImageNames(const EggArtwork& art, std::set<std::string>& names);
// Indexes the agent files of the folders (not recursing), skipping the lower-cased names given.
MyAgentsIndex indexMyAgents(const std::vector<std::filesystem::path>& folders,
                            const std::set<std::string>& skip);
// Breeds of every kind outside `slots` whose appearance genes use any of them.
std::vector<ArtUser> breedsUsingSlotArt(const SlotGrid& grid, const SlotSet& slots);

DeletePreview previewBreedDelete(Genus genus, std::uint8_t slot, const GameDirectories& ds,
                                 const GameDirectories* c3, const BackupPolicy& backupPolicy,
                                 const SlotGrid& grid);

} // namespace quorbel
