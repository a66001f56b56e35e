// Genome parsing and slot rewriting on arbitrary bytes: no crash, no read or write out of bounds,
// and the rewrite touches nothing but the slot and genus bytes of parsed appearance genes.
#include "game/formats/Genome.h"

#include <cstdlib>
#include <span>
#include <vector>

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const GenomeInfo info = parseGenome(input);
    if (!info.ok) {
        return 0;
    }
    std::vector<GenusSlotMapping> mappings{
        {Genus::Norn, 0, Genus::Grendel, 5, std::nullopt},
        {Genus::Grendel, 5, Genus::Norn, 0, RegionSet{BodyRegion::Head, BodyRegion::Legs}},
        {Genus::Geat, 255, Genus::Ettin, 254, RegionSet{}},
    };
    // Move the dominant pair too, limited by a region set taken from the input.
    const std::uint8_t regionBits = data[size - 1]; // size >= 8 once parsed
    RegionSet regions;
    for (int region = 0; region < kBodyRegionCount; ++region) {
        if (regionBits & (1u << region)) {
            regions.insert(static_cast<BodyRegion>(region));
        }
    }
    mappings.insert(mappings.begin(), {info.dominantGenus, info.dominantSlot, genusFromIndex(regionBits >> 6),
                                       static_cast<std::uint8_t>(info.dominantSlot + 1), regions});

    std::vector<std::uint8_t> copy(input.begin(), input.end());
    const unsigned changed = applySlotMappings(copy, mappings);
    if (changed > info.genes.size() || copy.size() != size) {
        std::abort();
    }
    std::vector<bool> writable(size, false);
    for (const AppearanceGene& gene : info.genes) {
        if (gene.offset + 1 >= size) {
            std::abort();
        }
        writable[gene.offset] = true;
        writable[gene.offset + 1] = true;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (copy[i] != data[i] && !writable[i]) {
            std::abort();
        }
    }
    return 0;
}
