/*
 * Collects gene bytes in body_ and assembles the whole genome only when bytes() is called. The
 * adding methods end in gene() or raw() and return the builder, so calls chain and their order is
 * the order in the file. Values are stored unchecked, which lets a test build damaged genomes.
 */
#include "support/GenomeBuilder.h"

#include <algorithm>
#include <string_view>

#include <fstream>
#include <stdexcept>

namespace quorbel::test {

GenomeBuilder GenomeBuilder::forBreed(Genus genus, std::uint8_t slot) {
    GenomeBuilder genome;
    // Must come before the appearance genes, since the reader accepts a genus gene only in first
    // place.
    genome.genusGene(genus);
    for (int region = 0; region < kBodyRegionCount; ++region) {
        genome.appearance(static_cast<BodyRegion>(region), slot, genus);
    }
    return genome;
}

GenomeBuilder& GenomeBuilder::genusGeneValue(std::uint8_t stored) {
    return gene(2, 1, {stored});
}

GenomeBuilder& GenomeBuilder::appearanceBytes(std::uint8_t region, std::uint8_t slot, std::uint8_t genus) {
    return gene(2, 2, {region, slot, genus});
}

// Three data bytes, as in an appearance gene, make 15 in all: 4 for the marker, 2 for type and
// subtype, 6 for the header, 3 for data.
GenomeBuilder& GenomeBuilder::gene(std::uint8_t type, std::uint8_t subtype,
                                   const std::vector<std::uint8_t>& data, const Header& header) {
    raw("gene");
    body_.push_back(type);
    body_.push_back(subtype);
    body_.insert(body_.end(), header.begin(), header.end());
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
}

GenomeBuilder& GenomeBuilder::raw(std::string_view bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

GenomeBuilder& GenomeBuilder::withoutEnd() {
    end_ = false;
    return *this;
}

std::vector<std::uint8_t> GenomeBuilder::bytes() const {
    // Sized once and filled by copy: GCC 12 misreads range inserts into a fresh vector at -O3.
    std::vector<std::uint8_t> out(4 + body_.size() + (end_ ? 4 : 0));
    const std::string_view magic = "dna3";
    // std::copy does not grow its target, so the size above must match what is written: an empty
    // body gives "dna3gend", 8 bytes.
    auto at = std::copy(magic.begin(), magic.end(), out.begin());
    at = std::copy(body_.begin(), body_.end(), at);
    if (end_) {
        const std::string_view endMarker = "gend";
        std::copy(endMarker.begin(), endMarker.end(), at);
    }
    return out;
}

std::string GenomeBuilder::text() const {
    // Kept in a local because both iterators must come from the same vector. Zero bytes survive
    // the range copy.
    const std::vector<std::uint8_t> all = bytes();
    return {all.begin(), all.end()};
}

std::filesystem::path writeGenome(const std::filesystem::path& folder, const std::string& fileName,
                                  const GenomeBuilder& genome) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / fileName;
    const std::string content = genome.text();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}

} // namespace quorbel::test
