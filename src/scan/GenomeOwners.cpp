/*
 * Settles the owner slot of a genome from two kinds of evidence. Install records are first
 * gathered into one table by game and lower-cased file name. Each genome then gets a provisional
 * owner from its genes and the art of their slots, and a lookup in the table may replace it. All
 * records must be in the table before the first lookup, because a record counts only while it
 * leaves a single candidate.
 */
#include "scan/GenomeOwners.h"

#include "game/formats/Digest.h"
#include "game/model/OfficialBreeds.h"
#include "platform/AsciiCase.h"

#include <algorithm>

namespace quorbel {

void collectRecordGenomes(const InstallRecord& record, RecordGenomeOwners& owners) {
    if (!record.hasPrimary) {
        return;
    }
    const SlotKey primary{record.primaryGenus, record.primarySlot};
    for (const InstallRecordEntry& entry : record.files) {
        bool isDs = false;
        if (entry.category == "Genetics") {
            isDs = true;
        } else if (entry.category != "C3_Genetics") {
            continue;
        }
        const std::string name = toLowerAscii(entry.name);
        // The length test comes first because size() - 4 would wrap around for a shorter name.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".gen") != 0) {
            continue;
        }
        // Records listing the same file name share one entry. Sets merge repeats of one slot,
        // while different slots stay side by side and later count as disagreement.
        RecordGenomeOwner& owner = owners[{isDs, name}];
        if (!entry.sha1.empty()) {
            owner.bySha1[toLowerAscii(entry.sha1)].insert(primary);
        } else {
            owner.withoutSha1.insert(primary);
        }
    }
}

GenomeSlotGroups groupGenesBySlot(const std::vector<AppearanceGene>& genes, const ArtCallback& art) {
    GenomeSlotGroups groups;
    // The set drops repeated slots and fixes the order that `slots`, `bestSlots` and the tie rule
    // rely on.
    std::set<SlotKey, SlotFirstOrder> pairs;
    for (const AppearanceGene& gene : genes) {
        if (gene.slot != kReservedSlot) {
            pairs.insert({gene.genus, gene.slot});
        }
    }
    for (const auto& [genus, slot] : pairs) {
        if (!OfficialBreeds::isOfficial(genus, slot)) {
            groups.slots.push_back({genus, slot});
        }
    }
    for (const AppearanceGene& gene : genes) {
        const SlotKey key{gene.genus, gene.slot};
        if (gene.slot == kReservedSlot || OfficialBreeds::isOfficial(gene.genus, gene.slot)) {
            continue;
        }
        ++groups.geneCounts[key];
        groups.regions[key].insert(gene.region);
    }

    if (art) {
        std::vector<ArtStanding> standings;
        standings.reserve(groups.slots.size());
        ArtStanding best = ArtStanding::NoArt;
        for (const SlotKey& pair : groups.slots) {
            standings.push_back(art(pair.genus, pair.slot, groups.regions[pair]));
            best = std::max(best, standings.back());
        }
        // When no slot has art, `bestSlots` stays empty here and the fallback below lets all the
        // slots compete on gene count.
        if (best > ArtStanding::NoArt) {
            for (std::size_t i = 0; i < groups.slots.size(); ++i) {
                if (standings[i] == best) {
                    groups.bestSlots.push_back(groups.slots[i]);
                }
            }
        }
    }
    if (groups.bestSlots.empty()) {
        groups.bestSlots = groups.slots;
    }
    for (const SlotKey& pair : groups.bestSlots) {
        // Strictly greater, so an equal count does not displace an earlier slot: counts of 3, 5
        // and 5 choose the second.
        if (!groups.owner || groups.geneCounts[pair] > groups.geneCounts[*groups.owner]) {
            groups.owner = pair;
        }
    }
    return groups;
}

void findGenomeOwner(GenomeSlotGroups& groups, const RecordGenomeOwners& owners,
                     const std::filesystem::path& path, bool isDs) {
    const std::string name = toLowerAscii(path.filename().string());
    const auto own = owners.find({isDs, name});
    const auto other = owners.find({!isDs, name});
    if (own == owners.end() && other == owners.end()) {
        return;
    }
    std::string digest;
    bool digestRead = false;
    // Hashes the file at most once, and only when some record of this name carries a digest. An
    // empty digest matches nothing.
    auto lookUp = [&](const std::map<std::string, std::set<SlotKey>>& bySha1) -> const std::set<SlotKey>* {
        if (bySha1.empty()) {
            return nullptr;
        }
        if (!digestRead) {
            digest = toLowerAscii(fileSha1(path));
            digestRead = true;
        }
        if (digest.empty()) {
            return nullptr;
        }
        const auto it = bySha1.find(digest);
        return it == bySha1.end() ? nullptr : &it->second;
    };

    std::set<SlotKey> candidates;
    if (own != owners.end()) {
        if (const std::set<SlotKey>* found = lookUp(own->second.bySha1)) {
            candidates = *found;
        } else if (own->second.bySha1.empty()) {
            // Slots recorded without a digest count only if no record of this name and game has
            // one. Where digests exist and none matches, the name alone is not enough.
            candidates = own->second.withoutSha1;
        }
    }
    if (other != owners.end()) {
        if (const std::set<SlotKey>* found = lookUp(other->second.bySha1)) {
            candidates.insert(found->begin(), found->end());
        }
    }
    // Two different candidates leave the gene-based owner in place. The candidate must also be in
    // `slots`, so a record cannot make an official slot, or one the genes do not name, the owner.
    if (candidates.size() == 1 &&
        std::find(groups.slots.begin(), groups.slots.end(), *candidates.begin()) != groups.slots.end()) {
        groups.owner = *candidates.begin();
    }
}

} // namespace quorbel
