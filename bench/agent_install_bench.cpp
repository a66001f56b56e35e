// Times an install from a 20 MB agent file (1,500 FILE blocks, half of them compressed) into a
// large installation written by gen_installation, against reading, inflating and writing the same
// blocks plainly in the same run. The install's time includes the SHA-1s, the genome conflict
// check, the egg-agent owner check, the rewritten egg agent and the install record.
//   agent_install_bench <folder written by gen_installation> [repeats (default 3)]

#include "BenchSupport.h"
#include "game/config/GameConfig.h"
#include "game/formats/FileRead.h"
#include "game/formats/Pray.h"
#include "install/BreedInstaller.h"
#include "platform/FileSystem.h"
#include "records/InstallRecord.h"
#include "support/BreedFiles.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using namespace quorbel::bench;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kSourceSlot = 200; // the package's own slot
constexpr std::uint8_t kTargetSlot = 240; // free in a generated installation
constexpr std::size_t kBlocks = 1500;
constexpr std::size_t kBlockSize = 20u * 1000 * 1000 / kBlocks;

// Sprite-like bytes: runs and noise, so deflate roughly halves them.
std::vector<std::uint8_t> blockBytes(std::mt19937& random) {
    std::vector<std::uint8_t> bytes(kBlockSize);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t run = std::min<std::size_t>(bytes.size() - i, 1 + random() % 8);
        const auto value = static_cast<std::uint8_t>(random());
        const bool noise = random() % 2 == 0;
        for (std::size_t k = 0; k < run; ++k, ++i) {
            bytes[i] = noise ? static_cast<std::uint8_t>(random()) : value;
        }
    }
    return bytes;
}

// The package's file names: its genome and notes, then sprites, body data and overlays of its slot.
std::vector<std::string> packageNames() {
    std::vector<std::string> names{"bench.agent.gen", "bench.agent.gno"};
    for (const char* ext : {"c16", "s16", "s32", "att"}) {
        for (char part = 'a'; part <= 'q'; ++part) {
            for (int sex = 0; sex < 2; ++sex) {
                for (int age = 0; age < 10; ++age) {
                    names.push_back(test::breedFileName(part, sex * 4, age, kSourceSlot, ext));
                }
            }
        }
    }
    for (char part = 'a'; names.size() < kBlocks; ++part) {
        for (int sex = 0; sex < 2 && names.size() < kBlocks; ++sex) {
            for (int age = 0; age < 10 && names.size() < kBlocks; ++age) {
                names.push_back(test::breedFileName(part, sex * 4, age, kSourceSlot, "c16", "over1_"));
            }
        }
    }
    return names;
}

test::Bytes makePackage() {
    std::mt19937 random(7);
    test::PrayBuilder package;
    test::TagBuilder egg;
    egg.string("Genetics File", "bench.agent");
    egg.integer("Dependency Count", 1);
    egg.string("Dependency 1", "bench.agent.gen");
    egg.integer("Dependency Category 1", 3);
    package.compressed("EGGS", "Bench egg", egg.bytes());
    const std::vector<std::string> names = packageNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<std::uint8_t> data =
            i == 0 ? test::GenomeBuilder::forBreed(Genus::Norn, kSourceSlot).bytes() : blockBytes(random);
        if (i % 2 == 0) {
            package.compressed("FILE", names[i], data);
        } else {
            package.plain("FILE", names[i], data);
        }
    }
    return package.bytes();
}

double bestOf(int repeats, const std::function<void()>& before, const std::function<bool()>& work) {
    double best = 0;
    for (int i = 0; i < repeats; ++i) {
        before();
        const auto start = Clock::now();
        if (!work()) {
            return -1;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = i == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr
            << "usage: agent_install_bench <folder written by gen_installation> [repeats (default 3)]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const GameDirectories ds = dirsOf(root / "Docking Station");
    const GameDirectories c3 = dirsOf(root / "Creatures 3");
    const BackupPolicy policy{root / "Backups", true};
    const fs::path packagePath = root / "downloads" / "bench.agents";
    fs::create_directories(packagePath.parent_path());
    {
        const test::Bytes bytes = makePackage();
        std::ofstream(packagePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<GenusSlotMapping> mappings{{Genus::Norn, kSourceSlot, Genus::Norn, kTargetSlot, {}}};

    // Plain: read the file, inflate its blocks, write each FILE block under its own name.
    const fs::path plainFolder = root / "plain";
    const auto clearPlain = [&] {
        fs::remove_all(plainFolder);
        fs::create_directories(plainFolder);
    };
    const double plainSeconds = bestOf(repeats, clearPlain, [&] {
        std::vector<std::uint8_t> bytes;
        if (!tryReadFile(packagePath, bytes)) {
            return false;
        }
        const PrayFile file = parsePray(bytes);
        for (const PrayBlock& block : file.blocks) {
            if (block.type == "FILE") {
                std::ofstream out(plainFolder / block.name(), std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(block.data.data()),
                          static_cast<std::streamsize>(block.data.size()));
                if (!out) {
                    return false;
                }
            }
        }
        return file.ok;
    });

    // The same with each file synced to disk before the next, as the install writer does.
    const double syncedSeconds = bestOf(repeats, clearPlain, [&] {
        std::vector<std::uint8_t> bytes;
        if (!tryReadFile(packagePath, bytes)) {
            return false;
        }
        const PrayFile file = parsePray(bytes);
        for (const PrayBlock& block : file.blocks) {
            if (block.type == "FILE" && !platform::writeFile(plainFolder / block.name(), block.data)) {
                return false;
            }
        }
        return file.ok;
    });

    InstallResult last;
    std::vector<fs::path> written;
    const auto undoInstall = [&] {
        for (const fs::path& path : written) {
            fs::remove(path);
        }
        written.clear();
        fs::remove(installRecordPath(policy.folder, Genus::Norn, kTargetSlot));
    };
    const double installSeconds = bestOf(repeats, undoInstall, [&] {
        SlotGrid grid;
        last = BreedInstaller::installFromPray(InstallRequest{.source = packagePath,
                                                              .dirs = ds,
                                                              .secondDirs = &c3,
                                                              .policy = policy,
                                                              .grid = grid,
                                                              .mappings = mappings});
        const std::map<std::string, fs::path> folders = {{"Genetics", ds.genetics},
                                                         {"Images", ds.images},
                                                         {"Body Data", ds.bodyData},
                                                         {"Overlay Data", ds.overlayData},
                                                         {"My Agents", ds.resourceFiles}};
        for (const auto& [name, label] : last.installedFiles) {
            written.push_back(folders.at(label) / name);
        }
        return last.success;
    });
    undoInstall();
    fs::remove_all(plainFolder);
    if (installSeconds < 0 || plainSeconds < 0) {
        std::cerr << "benchmark run failed: " << last.message << "\n";
        return 1;
    }
    std::printf("package: %zu FILE blocks, %.1f MB; %llu files installed\n", kBlocks,
                static_cast<double>(fs::file_size(packagePath)) / 1e6,
                static_cast<unsigned long long>(last.filesInstalled));
    std::printf("best of %d runs:\n", repeats);
    std::printf("  %-44s %8.1f ms\n", "read, inflate and write the blocks plainly", plainSeconds * 1000.0);
    std::printf("  %-44s %8.1f ms\n", "the same, each file synced", syncedSeconds * 1000.0);
    std::printf("  %-44s %8.1f ms   ratio %.2f to plain, %.2f to synced\n", "BreedInstaller::installFromPray",
                installSeconds * 1000.0, installSeconds / plainSeconds, installSeconds / syncedSeconds);
    return 0;
}
