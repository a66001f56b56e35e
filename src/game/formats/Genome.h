#pragma once
// Genome files: their appearance genes (which genus and slot each body region draws its art
// from), the genus gene, and rewriting appearance genes for a breed that moves to other slots.
// Nothing here throws; failures come back in the result records.

#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace quorbel {

// One appearance gene as read (type 2, subtype 2).
struct AppearanceGene {
    std::uint64_t offset = 0;             // file offset of the slot byte; the genus byte follows it
    BodyRegion region = BodyRegion::Head; // stored region byte modulo 6
    std::uint8_t slot = 0;                // stored slot byte as is
    Genus genus = Genus::Norn;            // (stored genus byte modulo 5) & 3

    friend bool operator==(const AppearanceGene&, const AppearanceGene&) = default;
};

struct GenomeInfo {
    bool ok = false;                   // size and magic passed
    std::string error;                 // message when not ok
    bool outOfMemory = false;          // not ok because the genes did not fit in memory
    std::vector<AppearanceGene> genes; // in file order
    std::uint8_t dominantSlot = 0; // most frequent (slot, genus) pair of `genes`; ties to lower slot, genus
    Genus dominantGenus = Genus::Norn;
    bool hasGenusGene = false;  // the gene at offset 4 is a genus gene with a value below 4
    std::uint8_t genusGene = 0; // its value
};

struct GenomeRewriteResult {
    bool ok = false;
    std::string error; // names the genome, the system's reason and any working file left behind
    unsigned changedGenes = 0;
    platform::FsResult failure; // the file layer's result of a write that failed
    std::string writtenSha1;    // digest of the bytes written; empty when nothing was written
};

// Parses genome bytes (a file's or a PRAY block's). Genes that do not fit in memory make the
// result not ok ("Not enough memory to read the genome").
GenomeInfo parseGenome(std::span<const std::uint8_t> bytes);

// Reads and parses a genome file; a file that cannot be read gives ok false and
// "Failed to read genome file: <path>".
GenomeInfo readGenomeFile(const std::filesystem::path& path);

// Rewrites the slot and genus bytes of the appearance genes by the mappings (for each gene the
// first mapping whose source matches decides) and returns how many genes changed. Every other
// byte stays as it was; bytes that are not a genome are left alone.
unsigned applySlotMappings(std::span<std::uint8_t> bytes, const std::vector<GenusSlotMapping>& mappings);

// applySlotMappings on a file. Only when a gene changes is the file replaced (through a ".qrl-new"
// working file); on failure the file is as it was and no working file is left.
GenomeRewriteResult rewriteGenomeFile(const std::filesystem::path& path,
                                      const std::vector<GenusSlotMapping>& mappings);

// True when the file opens and begins with "dna3".
bool isGenomeFile(const std::filesystem::path& path);

// The genome's notes file: the path with extension ".gno", else ".GNO", else (since names here
// are case-sensitive and the games' are not) a folder entry of that name in any ASCII case;
// an empty path when none exists.
std::filesystem::path companionGno(const std::filesystem::path& genomePath);

// The bare file name of companionGno's result, or the empty text.
std::string companionGnoName(const std::filesystem::path& genomePath);

// The ".gno" names of one folder by lower-cased name (each list sorted), so that the companions of
// many genomes are found with one listing instead of one listing per genome.
struct GnoFolderIndex {
    std::map<std::string, std::vector<std::string>> byLowerName;
};
GnoFolderIndex indexGnoFiles(const std::filesystem::path& folder);

// companionGnoName answered from the index of the genome's own folder: the same answer as the
// form above for the folder as it was listed.
std::string companionGnoName(const std::filesystem::path& genomePath, const GnoFolderIndex& folder);

} // namespace quorbel
