#include "game/formats/Genome.h"

#include "game/formats/Digest.h"

#include "game/formats/FileRead.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <new>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kGeneTypeCreature = 2;
constexpr std::uint8_t kSubtypeGenus = 1;
constexpr std::uint8_t kSubtypeAppearance = 2;

bool markerAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, const char (&marker)[5]) {
    return offset <= bytes.size() && bytes.size() - offset >= 4 &&
           std::memcmp(bytes.data() + offset, marker, 4) == 0;
}

std::string readFailure(const fs::path& path, const platform::FsResult& read) {
    std::string text = "Failed to read genome file: " + path.string();
    if (read.kind == platform::FailureKind::notRegular || read.kind == platform::FailureKind::tooLarge) {
        text += " (" + read.reason + ")";
    }
    return text;
}

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace

GenomeInfo parseGenome(std::span<const std::uint8_t> bytes) {
    GenomeInfo info;
    const std::uint64_t size = bytes.size();
    if (size < 8) {
        info.error = "File too small to be a valid genome";
        return info;
    }
    if (!markerAt(bytes, 0, "dna3")) {
        info.error = "Invalid genome file: missing dna3 marker";
        return info;
    }
    // The genus gene counts only as the first gene, right behind the magic (its value is byte 16).
    if (size >= 17 && markerAt(bytes, 4, "gene") && bytes[8] == kGeneTypeCreature &&
        bytes[9] == kSubtypeGenus && bytes[16] < 4) {
        info.hasGenusGene = true;
        info.genusGene = bytes[16];
    }
    // A plain search for markers, as gene lengths are not known here. Each gene is looked at as
    // its marker is found, so no list of every marker is held.
    try {
        for (std::uint64_t g = 4; size - g >= 4;) {
            if (markerAt(bytes, g, "gend")) {
                break;
            }
            if (!markerAt(bytes, g, "gene")) {
                ++g;
                continue;
            }
            if (size - g > 14 && bytes[g + 4] == kGeneTypeCreature && bytes[g + 5] == kSubtypeAppearance) {
                AppearanceGene gene;
                gene.offset = g + 13;
                gene.region = static_cast<BodyRegion>(bytes[g + 12] % kBodyRegionCount);
                gene.slot = bytes[g + 13];
                gene.genus = static_cast<Genus>((bytes[g + 14] % 5) & 3);
                info.genes.push_back(gene);
            }
            g += 4;
        }
    } catch (const std::bad_alloc&) {
        // The genes of a file near the size limit may not fit: that file cannot be read.
        GenomeInfo failed;
        failed.error = "Not enough memory to read the genome";
        failed.outOfMemory = true;
        return failed;
    }
    info.ok = true;
    if (!info.genes.empty()) {
        std::array<std::uint32_t, std::size_t{256} * kGenusCount> counts{};
        for (const AppearanceGene& gene : info.genes) {
            ++counts[std::size_t{gene.slot} * kGenusCount + static_cast<std::size_t>(genusIndex(gene.genus))];
        }
        // Slot-major order, so a strictly higher count is needed to pass a lower slot or genus.
        std::size_t best = 0;
        for (std::size_t pair = 1; pair < counts.size(); ++pair) {
            if (counts[pair] > counts[best]) {
                best = pair;
            }
        }
        info.dominantSlot = static_cast<std::uint8_t>(best / kGenusCount);
        info.dominantGenus = genusFromIndex(static_cast<int>(best % kGenusCount));
    }
    return info;
}

GenomeInfo readGenomeFile(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    if (const platform::FsResult read = tryReadFile(path, bytes); !read) {
        GenomeInfo info;
        info.error = readFailure(path, read);
        return info;
    }
    return parseGenome(bytes);
}

namespace {

// applySlotMappings on genes already parsed from `bytes`.
unsigned applyToGenes(std::span<std::uint8_t> bytes, const GenomeInfo& info,
                      const std::vector<GenusSlotMapping>& mappings) {
    unsigned changed = 0;
    for (const AppearanceGene& gene : info.genes) {
        const auto mapping = std::find_if(mappings.begin(), mappings.end(), [&](const GenusSlotMapping& m) {
            return m.fromGenus == gene.genus && m.fromSlot == gene.slot;
        });
        if (mapping == mappings.end()) {
            continue;
        }
        // The first matching source decides even when its region limit excludes this gene.
        if (mapping->regions && !mapping->regions->contains(gene.region)) {
            continue;
        }
        if (mapping->toGenus == gene.genus && mapping->toSlot == gene.slot) {
            continue;
        }
        // The parser only yields genes whose genus byte lies inside the data.
        bytes[gene.offset] = mapping->toSlot;
        bytes[gene.offset + 1] = static_cast<std::uint8_t>(genusIndex(mapping->toGenus));
        ++changed;
    }
    return changed;
}

} // namespace

unsigned applySlotMappings(std::span<std::uint8_t> bytes, const std::vector<GenusSlotMapping>& mappings) {
    if (mappings.empty()) {
        return 0;
    }
    const GenomeInfo info = parseGenome(bytes);
    return info.ok ? applyToGenes(bytes, info, mappings) : 0;
}

GenomeRewriteResult rewriteGenomeFile(const fs::path& path, const std::vector<GenusSlotMapping>& mappings) {
    GenomeRewriteResult result;
    std::vector<std::uint8_t> bytes;
    if (const platform::FsResult read = tryReadFile(path, bytes); !read) {
        result.error = readFailure(path, read);
        return result;
    }
    if (!mappings.empty()) {
        const GenomeInfo info = parseGenome(bytes);
        // Bytes that are no genome have nothing to change; a genome that could not be held in
        // memory has, and must not pass for one without genes.
        if (info.outOfMemory) {
            result.error = "Failed to read genome file: " + path.string() + " (not enough memory)";
            return result;
        }
        if (info.ok) {
            result.changedGenes = applyToGenes(bytes, info, mappings);
        }
    }
    result.ok = true;
    if (result.changedGenes == 0) {
        return result;
    }
    if (platform::FsResult written = platform::writeFileReplacing(path, bytes); !written) {
        result.ok = false;
        result.error = "Failed to write modified genome file: " + path.string() + " (" + written.why() + ")";
        if (!written.leftBehind.empty()) {
            result.error += ". " + platform::leftBehindNote(written);
        }
        result.failure = std::move(written);
        return result;
    }
    result.writtenSha1 = sha1Hex(bytes);
    return result;
}

bool isGenomeFile(const fs::path& path) {
    platform::InputFile in;
    char magic[4];
    return platform::InputFile::open(path, in) && in.readAt(0, magic, 4) == 4 &&
           std::memcmp(magic, "dna3", 4) == 0;
}

fs::path companionGno(const fs::path& genomePath) {
    for (const char* extension : {".gno", ".GNO"}) {
        fs::path candidate = genomePath;
        candidate.replace_extension(extension);
        if (entryExists(candidate)) {
            return candidate;
        }
    }
    // The games' file names ignore case: "X.Gno" or "x.gno" is the companion of "X.gen" too.
    fs::path wanted = genomePath.filename();
    wanted.replace_extension(".gno");
    const std::string wantedName = wanted.string();
    const fs::path folder = genomePath.has_parent_path() ? genomePath.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::string found;
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The smallest matching name, so that the answer does not depend on the listing order.
        if (equalsIgnoreAsciiCase(name, wantedName) && (found.empty() || name < found)) {
            found = name;
        }
    }
    if (found.empty()) {
        return {};
    }
    return genomePath.has_parent_path() ? genomePath.parent_path() / found : fs::path(found);
}

std::string companionGnoName(const fs::path& genomePath) {
    const fs::path companion = companionGno(genomePath);
    return companion.empty() ? std::string() : companion.filename().string();
}

GnoFolderIndex indexGnoFiles(const fs::path& folder) {
    GnoFolderIndex index;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string lower = toLowerAscii(name);
        if (lower.ends_with(".gno")) {
            index.byLowerName[std::move(lower)].push_back(std::move(name));
        }
    }
    for (auto& entry : index.byLowerName) {
        std::sort(entry.second.begin(), entry.second.end());
    }
    return index;
}

std::string companionGnoName(const fs::path& genomePath, const GnoFolderIndex& folder) {
    fs::path wanted = genomePath.filename();
    wanted.replace_extension(".gno");
    const auto found = folder.byLowerName.find(toLowerAscii(wanted.string()));
    if (found == folder.byLowerName.end()) {
        return {};
    }
    // The exact ".gno" and ".GNO" spellings come first, as in the one-genome look-up.
    const std::vector<std::string>& names = found->second;
    for (const char* extension : {".gno", ".GNO"}) {
        fs::path exact = genomePath.filename();
        exact.replace_extension(extension);
        if (std::binary_search(names.begin(), names.end(), exact.string())) {
            return exact.string();
        }
    }
    return names.front();
}

} // namespace quorbel
