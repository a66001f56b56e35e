// Times an install from an agent file (by default 20 MB in 1,500 FILE blocks, half of them
// compressed; "42 1.75" gives a breed of 42 files) into an installation written by
// gen_installation, against the reference writes of the same bytes into the same folders in the
// same run (plain, synced per file, batched sync), in interleaved rounds. The install's time
// includes the SHA-1s, the genome conflict check, the egg-agent owner check, the rewritten egg
// agent and the install record.
//   agent_install_bench <folder written by gen_installation> [rounds (default 5)] [blocks] [MB]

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
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using namespace quorbel::bench;
using Clock = std::chrono::steady_clock;

// Blocks are named for this slot while the mapping in main installs them at kTargetSlot, so the
// run covers the move to another slot too.
constexpr std::uint8_t kSourceSlot = 200; // the package's own slot
constexpr std::uint8_t kTargetSlot = 240; // free in a generated installation
// Not constant, because main may replace both this and kBlockSize from the arguments; that has to
// happen before makePackage, which reads them.
std::size_t kBlocks = 1500;
// 20,000,000 / 1500 gives 13,333 bytes a block, the remainder being dropped.
std::size_t kBlockSize = 20u * 1000 * 1000 / kBlocks;

// Sprite-like bytes: runs and noise, so deflate roughly halves them.
std::vector<std::uint8_t> blockBytes(std::mt19937& random) {
    std::vector<std::uint8_t> bytes(kBlockSize);
    for (std::size_t i = 0; i < bytes.size();) {
        // A run is 1 to 8 bytes long and is cut at the end of the block. It is never empty, so the
        // outer loop, which advances only through the inner one, always ends.
        const std::size_t run = std::min<std::size_t>(bytes.size() - i, 1 + random() % 8);
        const auto value = static_cast<std::uint8_t>(random());
        const bool noise = random() % 2 == 0;
        for (std::size_t k = 0; k < run; ++k, ++i) {
            // A noise run draws a new byte for each position; otherwise the one drawn value
            // repeats across the run.
            bytes[i] = noise ? static_cast<std::uint8_t>(random()) : value;
        }
    }
    return bytes;
}

// The package's file names: its genome and notes, then sprites, body data and overlays of its slot.
std::vector<std::string> packageNames() {
    std::vector<std::string> names{"bench.agent.gen", "bench.agent.gno"};
    // Four extensions, 17 parts, two sexes and ten ages give 1,360 names, 1,362 with the two
    // genetics files.
    for (const char* ext : {"c16", "s16", "s32", "att"}) {
        for (char part = 'a'; part <= 'q'; ++part) {
            for (int sex = 0; sex < 2; ++sex) {
                for (int age = 0; age < 10; ++age) {
                    names.push_back(test::breedFileName(part, sex * 4, age, kSourceSlot, ext));
                }
            }
        }
    }
    // A small package keeps the front of the list: with 42 blocks, the two genetics files and the
    // 40 c16 names of parts a and b.
    if (names.size() > kBlocks) {
        names.resize(kBlocks);
    }
    // Overlays fill what is left. For 1,500 blocks that is 138 names: 20 for each of parts a to f,
    // then 18 of part g. The count is tested in every loop, so filling stops in the middle of a
    // part.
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
    // The fixed seed gives the same block contents on every run with the same arguments, so
    // figures can be compared between runs.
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
        // Index 0 is the .gen name that the egg block lists as its dependency, so it gets a built
        // genome for the source slot; every other block, the .gno included, gets filler.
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: agent_install_bench <folder written by gen_installation> [rounds (default 5)] "
                     "[blocks] [MB]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (argc > 3) {
        // At least two blocks, so that the genome and its notes survive the cut in packageNames
        // and the division below never meets zero.
        kBlocks = static_cast<std::size_t>(std::max(2, std::atoi(argv[3])));
        const double megabytes = argc > 4 ? std::atof(argv[4]) : 20.0;
        // For "42 1.75" this is 1,750,000 / 42 = 41,666 bytes a block.
        kBlockSize = static_cast<std::size_t>(megabytes * 1e6) / kBlocks;
    }
    const GameDirectories ds = dirsOf(root / "Docking Station");
    const GameDirectories c3 = dirsOf(root / "Creatures 3");
    const BackupPolicy policy{root / "Backups", true};
    const fs::path packagePath = root / "downloads" / "bench.agents";
    fs::create_directories(packagePath.parent_path());
    {
        // The scope frees the package bytes before anything is timed, and the temporary stream
        // closes at the end of its statement, so the file is complete when the install opens it.
        const test::Bytes bytes = makePackage();
        std::ofstream(packagePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<GenusSlotMapping> mappings{{Genus::Norn, kSourceSlot, Genus::Norn, kTargetSlot, {}}};
    // Turns the folder label of each installed file into its path; installOnce looks labels up
    // with at(), which throws for one not listed here.
    const std::map<std::string, fs::path> folders = {{"Genetics", ds.genetics},
                                                     {"Images", ds.images},
                                                     {"Body Data", ds.bodyData},
                                                     {"Overlay Data", ds.overlayData},
                                                     {"My Agents", ds.resourceFiles}};

    InstallResult last;
    std::vector<fs::path> written;
    // Returns the target slot to its free state between installs. It relies on the paths
    // installOnce collected, and does no harm when there are none, since removing an absent file
    // is not an error.
    const auto undoInstall = [&] {
        for (const fs::path& path : written) {
            fs::remove(path);
        }
        written.clear();
        fs::remove(installRecordPath(policy.folder, Genus::Norn, kTargetSlot));
    };
    const auto installOnce = [&] {
        // A new grid for each run, so nothing marked in it by one install reaches the next.
        SlotGrid grid;
        last = BreedInstaller::installFromPray(InstallRequest{.source = packagePath,
                                                              .dirs = ds,
                                                              .secondDirs = &c3,
                                                              .policy = policy,
                                                              .grid = grid,
                                                              .mappings = mappings});
        for (const auto& [name, label] : last.installedFiles) {
            written.push_back(folders.at(label) / name);
        }
        return last.success;
    };
    // A first install finds the bytes it writes: the references write them beside it.
    if (!installOnce()) {
        std::cerr << "benchmark run failed: " << last.message << "\n";
        return 1;
    }
    // Sized once and never resized, because the references keep pointers to its elements.
    std::vector<std::vector<std::uint8_t>> contents(written.size());
    std::vector<FileToWrite> references;
    std::uint64_t totalBytes = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (!tryReadFile(written[i], contents[i])) {
            std::cerr << "cannot read " << written[i] << "\n";
            return 1;
        }
        totalBytes += contents[i].size();
        // The prefix keeps a reference apart from the installed file while leaving it in the same
        // folder.
        references.push_back(
            {written[i].parent_path() / ("ref-" + written[i].filename().string()), &contents[i]});
    }
    // Taken now because undoInstall empties the list.
    const std::size_t fileCount = written.size();
    // The comparison clears only before the writer, so without this call the first round's
    // references would run beside the installed files.
    undoInstall();
    const Comparison times = compareWithReferences(rounds, references, undoInstall, installOnce);
    if (!times.ok) {
        std::cerr << "benchmark run failed: " << last.message << "\n";
        return 1;
    }
    std::printf("package: %zu FILE blocks, %.2f MB; into %s\n", kBlocks,
                static_cast<double>(fs::file_size(packagePath)) / 1e6, root.c_str());
    printComparison("BreedInstaller::installFromPray", times, rounds, fileCount, totalBytes);
    return 0;
}
