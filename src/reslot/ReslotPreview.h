#pragma once
// What a reslot of a breed will change, computed as the reslot itself computes its plan: the art
// listings and the mappings it works with (each limited to the body regions its source slot has
// sprites for), and from them every file it renames. Nothing here changes a file.

#include "game/config/GameConfig.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "reslot/ArtListing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel {

struct BackupPolicy;

// The plan of a reslot's art: one walk of each art folder, the body-file index (the agents'
// carried files included) and the working mappings.
struct ReslotArtPlan {
    ArtListings art;
    BodyFileIndex index;
    std::vector<GenusSlotMapping> working;
};

// `slots`: the breed's slots (breedSlotList).
ReslotArtPlan planReslotArt(const BreedInfo& breed, const std::vector<SlotKey>& slots,
                            const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                            const GameDirectories* c3, const BackupPolicy& backup, const SlotGrid& grid);
// The walk of the art folders planReslotArt makes, for a caller that needs it before the plan.
ArtListings listReslotArt(const std::vector<SlotKey>& slots, const std::vector<GenusSlotMapping>& mappings,
                          const GameDirectories& ds, const GameDirectories* c3, const BackupPolicy& backup);
// planReslotArt from that walk.
ReslotArtPlan planReslotArt(ArtListings art, const BreedInfo& breed, const std::vector<SlotKey>& slots,
                            const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                            const GameDirectories* c3, const BackupPolicy& backup, const SlotGrid& grid);

// One file a reslot changes: a genome or agent it rewrites ("modify"), or an art file it renames.
struct ReslotFileChange {
    std::string name;
    std::string heading; // "DS Genetics", "C3 Genetics", "My Agents", or the art folder's label
    std::string kind;    // "modify" or "rename"
    std::string newName; // for "rename"

    friend bool operator==(const ReslotFileChange&, const ReslotFileChange&) = default;
};

struct ReslotPreview {
    bool hasBreed = false;
    std::vector<SlotKey> moving; // the source slots whose mapping moves them, in mapping order
    std::vector<ReslotFileChange> changes;
    std::size_t genomes = 0;
    std::size_t sprites = 0; // renames outside Body Data folders (overlays count here)
    std::size_t attachments = 0;
    std::size_t agents = 0;
};

// The changes of reslotting the breed at (genus, slot) with `mappings`: the genomes of the
// breeds that move, every art file the reslot renames, and the breed's agents.
ReslotPreview previewBreedReslot(Genus genus, std::uint8_t slot,
                                 const std::vector<GenusSlotMapping>& mappings, const GameDirectories& ds,
                                 const GameDirectories* c3, const BackupPolicy& backup, const SlotGrid& grid);

} // namespace quorbel
