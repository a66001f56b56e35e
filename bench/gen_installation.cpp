// Writes a large synthetic installation for the scan benchmark, shaped like a player's one:
//   gen_installation <folder> [breeds]
// Docking Station under <folder>/"Docking Station" and a Creatures 3 under <folder>/"Creatures 3",
// each with Genetics, Images, Body Data and My Agents. Every third-party breed gets a genome of
// realistic size, a ".gno" companion, a full sprite and body-data set and an egg agent of 0.5 to
// 3 MB that carries its genome, all its sprites and its body data as compressed blocks; every
// third breed is in C3 as well. Every fifth egg names its genome through a wildcard and mother and
// father tags, every seventh breed has an install record, and every tenth slot has art only
// (sprites, body data, an overlay). Beside them: the stock art of the official breeds and
// thousands of other stock images and body data, agents without eggs in My Agents, and a few
// breed files whose slot letter is upper case next to a different lower-case twin.

#include "records/InstallRecord.h"
#include "support/BreedFiles.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"

#include "game/model/OfficialBreeds.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Sprite-like pixels: runs of 16-bit colours from a small palette with some noise, so that zlib
// packs them about as well as real sprite files (2 to 3 to 1).
Bytes pixelBytes(std::uint32_t seed, std::size_t size) {
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::uint16_t colour = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        if (run == 0) {
            const std::uint32_t r = next();
            colour = static_cast<std::uint16_t>((r & 0x3F) * 0x0421 + ((r >> 6) & 7));
            run = 1 + ((r >> 9) & 7);
        }
        --run;
        const std::uint16_t pixel = static_cast<std::uint16_t>(colour ^ (next() & 3));
        bytes[i] = static_cast<std::uint8_t>(pixel);
        bytes[i + 1] = static_cast<std::uint8_t>(pixel >> 8);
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
    // The breed's art as real egg agents ship it: every sprite and body-data file, the sprites
    // sized so that the agent is 0.5 to 3 MB on disk.
    const std::size_t megabytesTenths = 5 + static_cast<std::size_t>(index * 37 % 26);
    const std::size_t spriteSize = megabytesTenths * 104858 * 9 / 5 / sprites.size() & ~std::size_t(1);
    std::uint32_t seed = static_cast<std::uint32_t>(index) * 1000;
    for (const std::string& name : sprites) {
        agent.compressed("FILE", name, pixelBytes(++seed, spriteSize));
    }
    BreedSlotFiles files;
    files.genus = static_cast<std::uint8_t>(genus);
    files.slot = slot;
    for (const std::string& name : breedBodyDataNames(files)) {
        agent.compressed("FILE", name, spriteBytes(name, 300));
    }
    writeBytes(install / "My Agents" / (stem + ".agents"), agent.bytes());
}

// The stock art of a game: the official breeds' sprites and body data, and other images and body
// data (interface sprites, objects) whose names are not breed file names.
void writeStockArt(const fs::path& install) {
    for (int g = 0; g < 3; ++g) {
        for (const std::uint8_t slot : OfficialBreeds::slots(genusFromIndex(g))) {
            BreedSlotFiles files;
            files.genus = static_cast<std::uint8_t>(g);
            files.slot = slot;
            for (const std::string& name : breedSpriteNames(files)) {
                writeBytes(install / "Images" / name, spriteBytes(name, 64));
            }
            for (const std::string& name : breedBodyDataNames(files)) {
                writeBytes(install / "Body Data" / name, spriteBytes(name, 64));
            }
        }
    }
    for (int i = 0; i < 2500; ++i) {
        const std::string name = "stock_object_" + std::to_string(i) + (i % 3 ? ".c16" : ".s16");
        writeBytes(install / "Images" / name, spriteBytes(name, 64));
    }
    for (int i = 0; i < 1200; ++i) {
        const std::string name = "stock_pose_" + std::to_string(i) + ".att";
        writeBytes(install / "Body Data" / name, spriteBytes(name, 64));
    }
}

// Agents without eggs (toys, food, tools): scripts and a few compressed images.
void writeOtherAgents(const fs::path& install, int count) {
    for (int i = 0; i < count; ++i) {
        PrayBuilder agent;
        const std::string stem = "toy_" + std::to_string(i);
        agent.compressed("DSAG", stem,
                         TagBuilder().integer("Agent Type", 0).string("Script 1", "scrp 2 21 1 1").bytes());
        for (int k = 0; k < 3 + i % 5; ++k) {
            agent.compressed("FILE", stem + "_" + std::to_string(k) + ".c16",
                             pixelBytes(static_cast<std::uint32_t>(900000 + i * 10 + k), 20000));
        }
        writeBytes(install / "My Agents" / (stem + ".agents"), agent.bytes());
    }
}

// Breed files whose one-letter slot code is upper case beside a lower-case file of other content:
// the scan keeps both and lists the upper-case one, on every run.
void writeUpperCaseTwins(const fs::path& install) {
    int written = 0;
    for (int slot = 0; slot < 26 && written < 20; ++slot) {
        for (int g = 0; g < 4 && written < 20; ++g) {
            const Genus genus = genusFromIndex(g);
            if (OfficialBreeds::isOfficial(genus, static_cast<std::uint8_t>(slot))) {
                continue;
            }
            const std::string lower = breedFileName('a', g, 4, static_cast<std::uint8_t>(slot), "c16");
            std::string upper = lower;
            upper[3] = static_cast<char>(upper[3] - 'a' + 'A');
            writeBytes(install / "Images" / lower, spriteBytes(lower, 512));
            writeBytes(install / "Images" / upper, spriteBytes(upper, 520));
            ++written;
        }
    }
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
        for (const fs::path& install : {ds, c3}) {
            writeStockArt(install);
            // So that the program itself can open the installation (start-up timing).
            writeBytes(
                install / "machine.cfg",
                bytesOf("\"Genetics Directory\" Genetics\n\"Images Directory\" Images\n"
                        "\"Body Data Directory\" \"Body Data\"\n\"Resource Files Directory\" \"My Agents\"\n"
                        "\"Overlay Data Directory\" \"Overlay Data\"\n"));
        }
        writeOtherAgents(ds, 60);
        writeOtherAgents(c3, 20);
        writeUpperCaseTwins(ds);
        // The agents take most of the time (compression): several breeds are written at once.
        std::atomic<int> nextBreed{0};
        std::exception_ptr failure;
        std::mutex failureLock;
        std::vector<std::thread> writers;
        for (unsigned t = 0; t < std::clamp(std::thread::hardware_concurrency(), 1u, 6u); ++t) {
            writers.emplace_back([&] {
                try {
                    for (int i = nextBreed++; i < breeds; i = nextBreed++) {
                        const Genus genus = genusFromIndex(i % 4);
                        const auto slot = static_cast<std::uint8_t>(26 + i / 4);
                        if (i % 10 == 9) {
                            writeArtOnly(ds, genus, slot);
                            continue;
                        }
                        writeBreed(ds, genus, slot, i);
                        if (i % 3 == 0) {
                            writeBreed(c3, genus, slot, i);
                        }
                    }
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(failureLock);
                    failure = std::current_exception();
                }
            });
        }
        for (std::thread& writer : writers) {
            writer.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        for (int i = 0; i < breeds; ++i) {
            const Genus genus = genusFromIndex(i % 4);
            const auto slot = static_cast<std::uint8_t>(26 + i / 4); // clear of the official slots
            if (i % 10 == 9) {
                continue;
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
