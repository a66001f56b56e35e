// Times BreedScanner::scan on an installation written by gen_installation, against a baseline
// that does the unavoidable work once: list the same folders, read every genome and agent file
// and inflate each compressed block.
//   scan_bench <folder> [repeats (default 3)]
//   scan_bench <folder> --memory    (one scan alone, then the peak resident memory of the process)
//   scan_bench <folder> --phases    (the time of each phase of one scan, between its progress reports)

#include "game/config/GameConfig.h"
#include "game/formats/FileRead.h"
#include "game/model/BreedNames.h"
#include "scan/BreedScanner.h"

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using Clock = std::chrono::steady_clock;

GameDirectories dirsOf(const fs::path& install) {
    GameDirectories dirs;
    dirs.genetics = install / "Genetics";
    dirs.images = install / "Images";
    dirs.bodyData = install / "Body Data";
    dirs.resourceFiles = install / "My Agents";
    dirs.overlayData = install / "Overlay Data";
    return dirs;
}

std::uint32_t word(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Inflates every compressed block of a PRAY file once; returns the bytes produced.
std::uint64_t inflateBlocks(const std::vector<std::uint8_t>& file) {
    std::uint64_t produced = 0;
    std::size_t at = 4;
    std::vector<std::uint8_t> out;
    while (at + 144 <= file.size()) {
        const std::uint32_t stored = word(&file[at + 132]);
        const std::uint32_t size = word(&file[at + 136]);
        const std::uint32_t flags = word(&file[at + 140]);
        at += 144;
        if (stored > file.size() - at) {
            break;
        }
        if (flags & 1u) {
            out.resize(size);
            uLongf length = size;
            if (uncompress(out.data(), &length, &file[at], stored) == Z_OK) {
                produced += length;
            }
        }
        at += stored;
    }
    return produced;
}

struct Baseline {
    std::uint64_t entries = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesInflated = 0;
};

Baseline runBaseline(const std::vector<GameDirectories>& installs) {
    Baseline result;
    std::vector<std::uint8_t> bytes;
    for (const GameDirectories& dirs : installs) {
        for (const fs::path& folder :
             {dirs.genetics, dirs.images, dirs.bodyData, dirs.resourceFiles, dirs.overlayData}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                ++result.entries;
                const std::string ext = entry.path().extension().string();
                const bool genome = ext == ".gen";
                const bool agent = ext == ".agents" || ext == ".agent";
                if (!genome && !agent) {
                    continue;
                }
                if (tryReadFile(entry.path(), bytes)) {
                    result.bytesRead += bytes.size();
                    if (agent) {
                        result.bytesInflated += inflateBlocks(bytes);
                    }
                }
            }
        }
    }
    return result;
}

template <class Work> double bestSeconds(int repeats, Work work) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Peak resident memory of the process so far, in MiB.
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

std::size_t thirdPartyBreeds(const SlotGrid& grid) {
    std::size_t breeds = 0;
    for (int g = 0; g < kGenusCount; ++g) {
        for (int slot = 0; slot < 255; ++slot) {
            const auto& cell = grid.cell(genusFromIndex(g), static_cast<std::uint8_t>(slot));
            breeds += cell && cell->kind == BreedKind::ThirdParty;
        }
    }
    return breeds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: scan_bench <folder written by gen_installation> [repeats (default 3)]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const GameDirectories ds = dirsOf(root / "Docking Station");
    const GameDirectories c3 = dirsOf(root / "Creatures 3");
    const fs::path backups = root / "Backups";
    // No custom names: the settings store of a player is not the benchmark's.
    BreedNameMap names;
    if (argc > 2 && std::strcmp(argv[2], "--phases") == 0) {
        // The time of each phase (from its first progress report to the next phase's) of the second
        // of two scans; the batch reports of one phase are summed.
        std::vector<std::pair<std::string, Clock::time_point>> marks;
        const ProgressCallback progress = [&](const std::string& message, int, int) {
            if (marks.empty() || marks.back().first != message) {
                marks.emplace_back(message, Clock::now());
            }
        };
        BreedScanner::scan(ds, &c3, {}, backups, names);
        BreedScanner::scan(ds, &c3, progress, backups, names);
        for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
            std::printf("  %-30s %8.1f ms\n", marks[i].first.c_str(),
                        std::chrono::duration<double>(marks[i + 1].second - marks[i].second).count() *
                            1000.0);
        }
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[2], "--memory") == 0) {
        const double before = peakMiB();
        const BreedScanResult result = BreedScanner::scan(ds, &c3, {}, backups, names);
        std::printf("  scan found %zu third-party breeds\n", thirdPartyBreeds(result.grid));
        std::printf("  peak resident memory %.1f MiB (%.1f MiB before the scan)\n", peakMiB(), before);
        return 0;
    }
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    // One untimed pass of each brings the files into the page cache for both.
    const Baseline baseline = runBaseline({ds, c3});
    BreedScanResult result = BreedScanner::scan(ds, &c3, {}, backups, names);
    const std::size_t breeds = thirdPartyBreeds(result.grid);

    const double baselineSeconds = bestSeconds(repeats, [&] { runBaseline({ds, c3}); });
    const double scanSeconds =
        bestSeconds(repeats, [&] { result = BreedScanner::scan(ds, &c3, {}, backups, names); });

    std::printf("installation: %s\n", root.string().c_str());
    std::printf("  %llu folder entries, %.1f MiB of genomes and agents read, %.1f MiB inflated\n",
                static_cast<unsigned long long>(baseline.entries), baseline.bytesRead / 1048576.0,
                baseline.bytesInflated / 1048576.0);
    std::printf("  scan found %zu third-party breeds, %zu warnings\n", breeds, result.warnings.size());
    std::printf("best of %d runs:\n", repeats);
    std::printf("  BreedScanner::scan  %8.1f ms\n", scanSeconds * 1000.0);
    std::printf("  baseline            %8.1f ms\n", baselineSeconds * 1000.0);
    std::printf("  ratio scan/baseline %8.2f\n", scanSeconds / baselineSeconds);
    return 0;
}
