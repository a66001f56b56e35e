// Writes a large synthetic installation for the scan benchmark:
//   gen_installation <folder> [breeds]
// Docking Station under <folder>/"Docking Station" and a Creatures 3 under <folder>/"Creatures 3",
// each with Genetics, Images, Body Data and My Agents. Every third-party breed gets a genome of
// realistic size, a ".gno" companion, a full sprite and body-data set and an egg agent that
// carries its genome and a few sprites as compressed blocks; every third breed is in C3 as well.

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

void writeBreed(const fs::path& install, Genus genus, std::uint8_t slot, int index) {
    const std::string stem = "bench." + std::to_string(static_cast<int>(genus)) + "." + std::to_string(slot);
    const Bytes genome = breedGenome(genus, slot, index).bytes();
    writeBytes(install / "Genetics" / (stem + ".gen"), genome);
    writeBytes(install / "Genetics" / (stem + ".gno"), bytesOf("Notes of " + stem));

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

    PrayBuilder agent;
    agent.compressed("EGGS", stem + " egg",
                     TagBuilder()
                         .integer("Agent Type", 0)
                         .string("Genetics File", stem)
                         .string("Dependency 1", sprites.front())
                         .integer("Dependency Count", 1)
                         .bytes());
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
        for (int i = 0; i < breeds; ++i) {
            const Genus genus = genusFromIndex(i % 4);
            const auto slot = static_cast<std::uint8_t>(26 + i / 4); // clear of the official slots
            writeBreed(ds, genus, slot, i);
            if (i % 3 == 0) {
                writeBreed(c3, genus, slot, i);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "gen_installation: " << e.what() << "\n";
        return 1;
    }
    std::cout << "wrote " << breeds << " breeds below " << root.string() << "\n";
    return 0;
}
