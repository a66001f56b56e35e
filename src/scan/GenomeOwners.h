#pragma once
// Which breed slot a genome belongs to: its genes name many slots, and the slot with the best art
// and the most genes is its own, unless the install records name exactly one other.

#include "game/formats/Genome.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "records/InstallRecord.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {

// Art standing of a slot for a set of regions (slotArtStanding over the scan's indexes, or an
// agent's own rule).
using ArtCallback = std::function<ArtStanding(Genus, std::uint8_t, const RegionSet&)>;

struct GenomeSlotGroups {
    // Every non-official slot (255 left out) that a gene names, once, by slot and then genus.
    std::vector<SlotKey> slots;
    // The members of `slots` with the best art standing, in `slots` order.
    std::vector<SlotKey> bestSlots;
    std::map<SlotKey, std::uint64_t> geneCounts;
    std::map<SlotKey, RegionSet> regions;
    // The genome's own slot; none when `slots` is empty.
    std::optional<SlotKey> owner;
};

// The primary slots of the install records that list one genome file.
struct RecordGenomeOwner {
    std::map<std::string, std::set<SlotKey>> bySha1; // lower-case digest
    std::set<SlotKey> withoutSha1;
};

// Key: (in the DS Genetics folder, lower-cased file name); C3 entries come first.
using RecordGenomeKey = std::pair<bool, std::string>;
using RecordGenomeOwners = std::map<RecordGenomeKey, RecordGenomeOwner>;

// Adds the ".gen" files of the record's Genetics entries under its primary slot; a record without
// a primary slot adds nothing.
void collectRecordGenomes(const InstallRecord& record, RecordGenomeOwners& owners);

// Groups the genes by the slots they name and picks the owner: the best art standing first (when
// `art` is given), then the most genes, ties to the earliest slot.
GenomeSlotGroups groupGenesBySlot(const std::vector<AppearanceGene>& genes, const ArtCallback& art);

// Lets the install records overrule the owner when they name exactly one slot of the genome for
// this file (the other game's records only with a matching digest).
void findGenomeOwner(GenomeSlotGroups& groups, const RecordGenomeOwners& owners,
                     const std::filesystem::path& path, bool isDs);

} // namespace quorbel
