// Writes a large synthetic installation for the scan benchmark:
//   gen_installation <folder> [breeds]
// Docking Station under <folder>/"Docking Station" and a Creatures 3 under <folder>/"Creatures 3",
// each with Genetics, Images, Body Data and My Agents. Every third-party breed gets a genome of
// realistic size, a ".gno" companion, a full sprite and body-data set and an egg agent that
// carries its genome and a few sprites as compressed blocks; every third breed is in C3 as well.
// Every fifth egg names its genome through a wildcard and mother and father tags, every seventh
// breed has an install record, and every tenth slot has art only (sprites, body data, an overlay).

#include "records/InstallRecord.h"
#include "support/BreedFiles.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using namespace quorbel::test;

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A breed genome: its genus and appearance genes plus filler genes, some 12 KB like a real one.
GenomeBuilder breedGenome(Genus genus, std::uint8_t slot, int seed) {
    GenomeBuilder genome = GenomeBuilder::forBreed(genus, slot);
    for (int i = 0; i < 400; ++i) {
        std::vector<std::uint8_t> data(12);
        for (std::size_t b = 0; b < data.size(); ++b) {
            data[b] = static_cast<std::uint8_t>((seed * 31 + i * 7 + static_cast<int>(b)) & 0xFF);
        }
        genome.gene(static_cast<std::uint8_t>(i % 4 == 0 ? 1 : 0), static_cast<std::uint8_t>(i % 8), data);
    }
    return genome;
}

Bytes spriteBytes(const std::string& name, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(name[i % name.size()] + i / 7);
    }
    return bytes;
}

std::vector<std::string> writeArt(const fs::path& install, Genus genus, std::uint8_t slot) {
    BreedSlotFiles files;
    files.genus = static_cast<std::uint8_t>(genus);
    files.slot = slot;
    const std::vector<std::string> sprites = breedSpriteNames(files);
    for (const std::string& name : sprites) {
        writeBytes(install / "Images" / name, spriteBytes(name, 512));
    }
    for (const std::string& name : breedBodyDataNames(files)) {
        writeBytes(install / "Body Data" / name, spriteBytes(name, 64));
    }
    return sprites;
}

void writeArtOnly(const fs::path& install, Genus genus, std::uint8_t slot) {
    writeArt(install, genus, slot);
    const std::string overlay = breedFileName('a', static_cast<int>(genus), 0, slot, "c16", "over_");
    writeBytes(install / "Overlay Data" / overlay, spriteBytes(overlay, 512));
}

void writeBreed(const fs::path& install, Genus genus, std::uint8_t slot, int index) {
    const std::string stem = "bench." + std::to_string(static_cast<int>(genus)) + "." + std::to_string(slot);
    const Bytes genome = breedGenome(genus, slot, index).bytes();
    writeBytes(install / "Genetics" / (stem + ".gen"), genome);
    writeBytes(install / "Genetics" / (stem + ".gno"), bytesOf("Notes of " + stem));
    const std::vector<std::string> sprites = writeArt(install, genus, slot);

    TagBuilder tags;
    tags.integer("Agent Type", 0);
    if (index % 5 == 0) {
        const std::string wildcard = "?" + stem.substr(1);
        tags.string("Mother Genetics File", wildcard).string("Father Genetics File", wildcard);
    } else {
        tags.string("Genetics File", stem);
    }
    tags.string("Dependency 1", sprites.front()).integer("Dependency Count", 1);
    PrayBuilder agent;
    agent.compressed("EGGS", stem + " egg", tags.bytes());
    agent.compressed("FILE", stem + ".gen", genome);
    for (std::size_t i = 0; i < 4 && i < sprites.size(); ++i) {
        agent.compressed("FILE", sprites[i], spriteBytes(sprites[i], 4096));
    }
    writeBytes(install / "My Agents" / (stem + ".agents"), agent.bytes());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: gen_installation <folder> [breeds (default 300)]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const int breeds = argc > 2 ? std::atoi(argv[2]) : 300;
    if (breeds < 1 || breeds > 4 * 229) {
        std::cerr << "breeds must be 1-916\n";
        return 2;
    }
    try {
        const fs::path ds = root / "Docking Station";
        const fs::path c3 = root / "Creatures 3";
        for (const fs::path& install : {ds, c3}) {
            for (const char* folder : {"Genetics", "Images", "Body Data", "My Agents", "Overlay Data"}) {
                fs::create_directories(install / folder);
            }
        }
        const fs::path backups = root / "Backups";
        for (int i = 0; i < breeds; ++i) {
            const Genus genus = genusFromIndex(i % 4);
            const auto slot = static_cast<std::uint8_t>(26 + i / 4); // clear of the official slots
            if (i % 10 == 9) {
                writeArtOnly(ds, genus, slot);
                continue;
            }
            writeBreed(ds, genus, slot, i);
            if (i % 3 == 0) {
                writeBreed(c3, genus, slot, i);
            }
            if (i % 7 == 0) {
                InstallRecord record;
                record.source = "bench package " + std::to_string(i);
                record.hasPrimary = true;
                record.primaryGenus = genus;
                record.primarySlot = slot;
                record.slots.insert({genus, slot});
                const std::string stem =
                    "bench." + std::to_string(static_cast<int>(genus)) + "." + std::to_string(slot);
                InstallRecordEntry entry;
                entry.category = "Genetics";
                entry.name = stem + ".gen";
                record.files.push_back(entry);
                if (!writeInstallRecord(record, backups, genus, slot)) {
                    throw std::runtime_error("cannot write an install record below " + backups.string());
                }
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "gen_installation: " << e.what() << "\n";
        return 1;
    }
    std::cout << "wrote " << breeds << " breeds below " << root.string() << "\n";
    return 0;
}
