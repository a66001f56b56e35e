#pragma once
// Builds genome bytes for tests and fuzz seeds:
//   GenomeBuilder().genusGene(Genus::Norn).appearance(BodyRegion::Head, 26, Genus::Norn).bytes()
// gives "dna3", the genes in the order added, then the end marker "gend".

#include "game/formats/Types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::test {

class GenomeBuilder {
public:
    // The six header bytes after type and subtype (id, generation, switch-on age, flags,
    // mutability, variant); the reader never looks at them.
    using Header = std::array<std::uint8_t, 6>;
    static constexpr Header kDefaultHeader{0, 0, 0, 0, 128, 0};

    // A breed's genome: its genus gene, then one appearance gene per body region at (genus, slot).
    static GenomeBuilder forBreed(Genus genus, std::uint8_t slot);

    // Genus gene (type 2, subtype 1); the reader sees it only as the first gene.
    GenomeBuilder& genusGene(Genus genus) { return genusGeneValue(static_cast<std::uint8_t>(genus)); }
    GenomeBuilder& genusGeneValue(std::uint8_t stored);
    // Appearance gene (type 2, subtype 2) with data region, slot, genus.
    GenomeBuilder& appearance(BodyRegion region, std::uint8_t slot, Genus genus) {
        return appearanceBytes(static_cast<std::uint8_t>(region), slot, static_cast<std::uint8_t>(genus));
    }
    // The same with stored bytes as they are (out-of-range regions and genera).
    GenomeBuilder& appearanceBytes(std::uint8_t region, std::uint8_t slot, std::uint8_t genus);
    // Any gene: "gene", type, subtype, header, data.
    GenomeBuilder& gene(std::uint8_t type, std::uint8_t subtype, const std::vector<std::uint8_t>& data = {},
                        const Header& header = kDefaultHeader);
    // Bytes appended as they are (damage, stray markers).
    GenomeBuilder& raw(std::string_view bytes);
    // Leaves out the end marker.
    GenomeBuilder& withoutEnd();

    std::vector<std::uint8_t> bytes() const;
    std::string text() const;

private:
    std::vector<std::uint8_t> body_;
    bool end_ = true;
};

// Writes the genome into folder / fileName (folders created) and returns its path.
std::filesystem::path writeGenome(const std::filesystem::path& folder, const std::string& fileName,
                                  const GenomeBuilder& genome);

} // namespace quorbel::test
