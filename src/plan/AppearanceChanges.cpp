/*
 * Predicts which breeds will look different once slots are moved, and puts the result into words.
 * predictAppearanceChanges groups linked slots into breeds, works out which slots each body region
 * draws from, and looks up the nearest file of each part twice: in the index as it is and in a
 * copy with the mappings applied. A part counts as changed when the two lookups end at different
 * art, not merely at a different slot number. appearanceWarnings then turns the records into
 * messages, with describePartChanges writing the sentences for each breed.
 */
#include "plan/AppearanceChanges.h"

#include "game/formats/SlotKey.h"
#include "game/model/OfficialBreeds.h"
#include "plan/MappingChecks.h"

#include <array>
#include <bitset>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

namespace quorbel {

namespace {

using Key = SlotKey;

// The six groups together use each letter from a to q once, which is where the 17 in PartSources
// comes from. An unknown region has no letters, so nothing is looked up for it.
std::string_view regionLetters(std::uint8_t region) {
    constexpr std::array<std::string_view, kBodyRegionCount> letters{"aop", "b", "cdefgh", "ijkl", "mn", "q"};
    return region < letters.size() ? letters[region] : std::string_view{};
}

Key keyOf(Genus genus, std::uint8_t slot) {
    return {genus, slot};
}

// When several mappings start at the same slot, the first in the list wins.
const GenusSlotMapping* firstMappingOf(const std::vector<GenusSlotMapping>& mappings, Key key) {
    for (const GenusSlotMapping& mapping : mappings) {
        if (keyOf(mapping.fromGenus, mapping.fromSlot) == key) {
            return &mapping;
        }
    }
    return nullptr;
}

// Maps once and does not follow chains, so a swap works: with 5 to 9 and 9 to 5, key 5 gives 9 and
// not 5 again. A key without a mapping stays as it is.
Key mapKey(const std::vector<GenusSlotMapping>& mappings, Key key) {
    const GenusSlotMapping* mapping = firstMappingOf(mappings, key);
    return mapping ? keyOf(mapping->toGenus, mapping->toSlot) : key;
}

// Per kind, part letter and genus, the slots that have a file of the part. The nearest source of
// a part seen from (g, s) is then, genus by genus in the order g, g-1 .. 0, g+1 .. 3, the highest
// slot at or below s, else the lowest above it.
class PartSources {
public:
    explicit PartSources(const BodyFileIndex& index) {
        for (const auto& [key, entry] : index) {
            // Such a genus would index past the end of the table.
            if (genusIndex(key.genus) >= kGenusCount) {
                continue;
            }
            for (char c : entry.spriteLetters) {
                add(PartFileKind::Sprite, c, key);
            }
            for (char c : entry.attachmentLetters) {
                add(PartFileKind::Attachment, c, key);
            }
        }
    }

    // Exhausts one genus before trying the next, so a distant slot of the same genus beats the
    // exact slot of another. With files at slots 4 and 12, a search from 10 gives 4, one from 12
    // gives 12, and one from 3 finds nothing at or below and gives 4.
    std::optional<Key> nearest(PartFileKind kind, char part, Key from) const {
        if (part < 'a' || part > 'q') {
            return std::nullopt;
        }
        // The mask keeps the index within 0 to 3, so the two loops below fill `order` with each
        // genus exactly once. Genus 2 gives 2, 1, 0, 3.
        const int g = genusIndex(from.genus) & 3;
        std::array<int, kGenusCount> order{};
        int n = 0;
        for (int genus = g; genus >= 0; --genus) {
            order[n++] = genus;
        }
        for (int genus = g + 1; genus < kGenusCount; ++genus) {
            order[n++] = genus;
        }
        for (int genus : order) {
            const std::bitset<256>& slots = slots_[index(kind, part, genus)];
            if (slots.none()) {
                continue;
            }
            // The counter is an int on purpose: as a std::uint8_t it would wrap, and neither this
            // condition nor the one of the upward loop could become false.
            for (int s = from.slot; s >= 0; --s) {
                if (slots.test(static_cast<std::size_t>(s))) {
                    return Key{genusFromIndex(genus), static_cast<std::uint8_t>(s)};
                }
            }
            for (int s = from.slot + 1; s < 256; ++s) {
                if (slots.test(static_cast<std::size_t>(s))) {
                    return Key{genusFromIndex(genus), static_cast<std::uint8_t>(s)};
                }
            }
        }
        return std::nullopt;
    }

private:
    // Gives each kind, letter and genus its own place. With four genera, kind value 1, letter 'c'
    // and genus 2 give (1 * 17 + 2) * 4 + 2 = 78. The letter must be within a to q, which both
    // callers test first.
    static std::size_t index(PartFileKind kind, char part, int genus) {
        return (static_cast<std::size_t>(kind) * 17 + static_cast<std::size_t>(part - 'a')) * kGenusCount +
               static_cast<std::size_t>(genus);
    }
    void add(PartFileKind kind, char part, Key key) {
        if (part >= 'a' && part <= 'q') {
            slots_[index(kind, part, genusIndex(key.genus))].set(key.slot);
        }
    }

    std::array<std::bitset<256>, std::size_t{2} * 17 * kGenusCount> slots_{};
};

// One breed with all slots its links lead to. representativeInfo points into the grid, so the grid
// must stay unchanged while groups are in use. `genes` is the union over the slots without
// duplicates, and `genus` comes from the first visited slot that has a genus gene.
struct BreedGroup {
    Key representative{};
    const BreedInfo* representativeInfo = nullptr;
    bool moved = false;
    std::vector<AppearanceGene> genes;
    std::optional<std::uint8_t> genus;
};

bool sameGene(const AppearanceGene& a, const AppearanceGene& b) {
    return a.region == b.region && a.slot == b.slot && a.genus == b.genus;
}

bool hasOwnGenes(const BreedInfo& breed) {
    return breed.primary && !breed.genes.empty();
}

// Walks the links from each occupied cell not yet seen, using a stack instead of recursion. The
// group counts as moved as soon as one of its slots is the source of a real move.
std::vector<BreedGroup> breedGroups(const SlotGrid& grid, const std::set<Key>& movedSources) {
    std::vector<BreedGroup> groups;
    std::array<std::bitset<256>, kGenusCount> seen{};
    for (int g = 0; g < kGenusCount; ++g) {
        for (int s = 0; s < kSlotCount; ++s) {
            const Genus genus = genusFromIndex(g);
            if (!grid.cell(genus, static_cast<std::uint8_t>(s)) || seen[g].test(s)) {
                continue;
            }
            seen[g].set(s);
            std::vector<Key> stack{{genus, static_cast<std::uint8_t>(s)}};
            BreedGroup group;
            bool first = true;
            while (!stack.empty()) {
                const Key key = stack.back();
                stack.pop_back();
                // The cell is never empty here, because the outer loop and the link test both
                // check it before pushing the key.
                const BreedInfo& breed = *grid.cell(key.genus, key.slot);
                group.moved = group.moved || movedSources.contains(key);
                for (const AppearanceGene& gene : breed.genes) {
                    bool known = false;
                    for (const AppearanceGene& have : group.genes) {
                        known = known || sameGene(have, gene);
                    }
                    if (!known) {
                        group.genes.push_back(gene);
                    }
                }
                if (!group.genus && breed.hasGenusGene) {
                    group.genus = static_cast<std::uint8_t>(genusIndex(breed.genusGene));
                }
                // Starts with the first slot visited and gives way at most once, to a primary slot
                // with genes of its own, so that the name shown is that of the breed and not of a
                // slot that merely belongs to it.
                if (first || (hasOwnGenes(breed) && !hasOwnGenes(*group.representativeInfo))) {
                    group.representative = key;
                    group.representativeInfo = &breed;
                    first = false;
                }
                for (const SlotLink& link : breed.links) {
                    const int lg = genusIndex(link.genus);
                    if (lg < 0 || lg >= kGenusCount || link.slot == kReservedSlot ||
                        seen[lg].test(link.slot) || !grid.cell(link.genus, link.slot)) {
                        continue;
                    }
                    // Marked when pushed and not when popped, so links that point back or in a
                    // circle cannot push a slot twice and the walk ends.
                    seen[lg].set(link.slot);
                    stack.push_back({link.genus, link.slot});
                }
            }
            // Without appearance genes there is no source to compare, so the group is left out,
            // though its slots remain marked as seen.
            if (!group.genes.empty()) {
                groups.push_back(std::move(group));
            }
        }
    }
    return groups;
}

// (region, genus, slot) of each body region's art source, compared byte by byte.
using Triple = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;

// Collects the genes' sources and then fills the regions that have none. Given only a head gene
// for genus 1, slot 7 and a genus gene of 1, regions 0, 4 and 5 use slot 7, while regions 1, 2 and
// 3 fall back to genus 1, slot 0.
std::set<Triple> regionSources(const BreedGroup& group) {
    std::set<Triple> triples;
    std::bitset<kBodyRegionCount> occurs;
    for (const AppearanceGene& gene : group.genes) {
        // A gene with the reserved slot names no source. Its region is not marked as occurring, so
        // the fallbacks below apply to it.
        if (gene.slot == kReservedSlot) {
            continue;
        }
        const auto region = static_cast<std::uint8_t>(gene.region);
        triples.insert({region, static_cast<std::uint8_t>(genusIndex(gene.genus)), gene.slot});
        if (region < kBodyRegionCount) {
            occurs.set(region);
        }
    }
    // Without their own genes, tail and hair are drawn from the head's slots.
    for (std::uint8_t region : {std::uint8_t{4}, std::uint8_t{5}}) {
        if (occurs.test(region)) {
            continue;
        }
        // Copied out first so that the set does not grow while it is being walked.
        std::vector<Triple> heads;
        for (const Triple& triple : triples) {
            if (std::get<0>(triple) == 0) {
                heads.push_back(triple);
            }
        }
        for (const Triple& head : heads) {
            triples.insert({region, std::get<1>(head), std::get<2>(head)});
        }
        // Without a head gene the region stays unmarked and is left to the genus fallback.
        if (!heads.empty()) {
            occurs.set(region);
        }
    }
    if (group.genus) {
        for (std::uint8_t region = 0; region < kBodyRegionCount; ++region) {
            if (!occurs.test(region)) {
                triples.insert({region, *group.genus, 0});
            }
        }
    }
    return triples;
}

} // namespace

std::vector<AppearanceChange> predictAppearanceChanges(const SlotGrid& grid, const BodyFileIndex& index,
                                                       const std::vector<GenusSlotMapping>& mappings) {
    std::vector<AppearanceChange> result;
    std::set<Key> movedSources;
    for (const GenusSlotMapping& mapping : mappings) {
        // A mapping onto itself moves nothing. If only such mappings are given, the function
        // returns before building any lookup table.
        if (mapping.fromGenus != mapping.toGenus || mapping.fromSlot != mapping.toSlot) {
            movedSources.insert(keyOf(mapping.fromGenus, mapping.fromSlot));
        }
    }
    if (movedSources.empty()) {
        return result;
    }

    BodyFileIndex movedIndex;
    for (const auto& [key, entry] : index) {
        // Merged and not assigned, because two slots may end up at the same key and the files of
        // both must count.
        movedIndex[mapKey(mappings, key)].merge(entry);
    }
    const PartSources before(index);
    const PartSources after(movedIndex);

    for (const BreedGroup& group : breedGroups(grid, movedSources)) {
        AppearanceChange change;
        change.genus = static_cast<std::uint8_t>(genusIndex(group.representative.genus));
        change.slot = group.representative.slot;
        change.name = group.representativeInfo->displayName();
        change.moved = group.moved;
        // One region can have several sources when the genes name different slots, and each of
        // them is compared on its own.
        for (const auto& [region, genus, slot] : regionSources(group)) {
            const Key source{genusFromIndex(genus), slot};
            Key afterKey = source;
            if (const GenusSlotMapping* mapping = firstMappingOf(mappings, source)) {
                // A mapping limited to other regions leaves this gene where it points.
                if (!mapping->regions || mapping->regions->contains(static_cast<BodyRegion>(region))) {
                    afterKey = keyOf(mapping->toGenus, mapping->toSlot);
                }
            }
            for (char part : regionLetters(region)) {
                for (PartFileKind kind : {PartFileKind::Sprite, PartFileKind::Attachment}) {
                    const std::optional<Key> was = before.nearest(kind, part, source);
                    const std::optional<Key> will = after.nearest(kind, part, afterKey);
                    if (!was && !will) {
                        continue;
                    }
                    // The old source is mapped before the comparison, so art that moved along is
                    // no change. Take files at slots 3 and 5 and a move from 5 to 9: a gene on 5
                    // finds 9, the same art, but a gene on 6 used 5 and now falls to 3, which is
                    // reported. Without the file at 3 it would find 9 and stay the same.
                    if (was && will && mapKey(mappings, *was) == *will) {
                        continue;
                    }
                    PartSourceChange partChange;
                    partChange.part = part;
                    partChange.kind = kind;
                    if (was) {
                        partChange.beforeGenus = static_cast<std::uint8_t>(genusIndex(was->genus));
                        partChange.beforeSlot = was->slot;
                        partChange.beforeFound = true;
                    }
                    if (will) {
                        partChange.afterGenus = static_cast<std::uint8_t>(genusIndex(will->genus));
                        partChange.afterSlot = will->slot;
                        partChange.afterFound = true;
                    }
                    // The before fields hold the slot as numbered before the move, the after
                    // fields the one after it.
                    change.parts.push_back(partChange);
                }
            }
        }
        // A breed whose parts all keep their art gives no record, even if it moved itself.
        if (!change.parts.empty()) {
            result.push_back(std::move(change));
        }
    }
    return result;
}

std::string slotLabelOf(std::uint8_t genus, std::uint8_t slot) {
    return slotLabel({static_cast<Genus>(genus), slot});
}

// Prefers the name in the grid, then the official breed's name, and uses the bare label when both
// are empty. The range test keeps an unknown genus from reaching the grid.
std::string describeArtSource(std::uint8_t genus, std::uint8_t slot, const SlotGrid& grid) {
    std::string name;
    const Genus g = static_cast<Genus>(genus);
    if (genus < kGenusCount) {
        if (const SlotGrid::Cell& cell = grid.cell(g, slot)) {
            name = cell->displayName();
        }
    }
    if (name.empty()) {
        name = OfficialBreeds::name(g, slot);
    }
    const std::string label = slotLabelOf(genus, slot);
    return name.empty() ? label : name + " (" + label + ")";
}

// Joins parts with the same kind, old source and new source into one sentence. Each sentence
// starts on a new line, so the result can be appended directly to a heading.
std::string describePartChanges(const AppearanceChange& change, const SlotGrid& grid) {
    // (kind, before found, genus, slot, after found, genus, slot): absent sources sort first.
    using GroupKey = std::tuple<int, bool, std::uint8_t, std::uint8_t, bool, std::uint8_t, std::uint8_t>;
    std::map<GroupKey, std::set<char>> groups;
    for (const PartSourceChange& part : change.parts) {
        // Fields of an absent source are set to 0, so that parts without a source fall into one
        // group whatever the record holds there.
        const GroupKey key{static_cast<int>(part.kind),
                           part.beforeFound,
                           part.beforeFound ? part.beforeGenus : std::uint8_t{0},
                           part.beforeFound ? part.beforeSlot : std::uint8_t{0},
                           part.afterFound,
                           part.afterFound ? part.afterGenus : std::uint8_t{0},
                           part.afterFound ? part.afterSlot : std::uint8_t{0}};
        groups[key].insert(part.part);
    }
    std::string text;
    for (const auto& [key, letters] : groups) {
        const auto& [kind, beforeFound, beforeGenus, beforeSlot, afterFound, afterGenus, afterSlot] = key;
        const bool sprite = kind == static_cast<int>(PartFileKind::Sprite);
        text += "\nThe " + partNames(letters);
        if (afterFound) {
            text += sprite ? " will use artwork from " : " will use positioning from ";
            text += describeArtSource(afterGenus, afterSlot, grid);
            if (beforeFound) {
                text += " instead of " + describeArtSource(beforeGenus, beforeSlot, grid);
            }
        } else {
            // Here a source existed before, since predictAppearanceChanges leaves out parts that
            // have none on either side.
            text += sprite ? " will no longer be drawn" : " will have no attachment data";
        }
        text += ".";
    }
    return text;
}

// Each moved breed gets a message of its own, and all other affected breeds share a single one,
// which comes last. With five others and maxOthers 3, three are described and the text ends in "2
// more.".
std::vector<std::string> appearanceWarnings(const std::vector<AppearanceChange>& changes,
                                            const SlotGrid& grid, int maxOthers) {
    std::vector<std::string> texts;
    std::vector<const AppearanceChange*> others;
    for (const AppearanceChange& change : changes) {
        if (change.moved) {
            texts.push_back("This breed will look different after the move." +
                            describePartChanges(change, grid));
        } else {
            others.push_back(&change);
        }
    }
    if (others.empty()) {
        return texts;
    }
    std::string text = others.size() == 1 ? std::string("Another installed breed will also look different.")
                                          : std::to_string(others.size()) +
                                                " other installed breeds will also look different.";
    // A limit of 0 or less describes none and leaves just the counts. The test comes before the
    // cast because a negative int would turn into a huge size.
    const std::size_t shown =
        maxOthers > 0 ? std::min(others.size(), static_cast<std::size_t>(maxOthers)) : 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const AppearanceChange& change = *others[i];
        const std::string label = slotLabelOf(change.genus, change.slot);
        text += "\n\n";
        text += change.name.empty() ? label : change.name + " (" + label + ")";
        text += describePartChanges(change, grid);
    }
    if (others.size() > shown) {
        text += "\n\n" + std::to_string(others.size() - shown) + " more.";
    }
    texts.push_back(std::move(text));
    return texts;
}

} // namespace quorbel
