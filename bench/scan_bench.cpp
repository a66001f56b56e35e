// Times BreedScanner::scan on an installation written by gen_installation, against the least work
// the same job needs, measured in the same run: list the same folders with raw readdir (one
// thread per folder), read each file the scan must read once, and inflate each compressed block
// of the egg agents once, on as many threads as the scan uses.
//   scan_bench <folder> [repeats (default 3)] [--cold]
//       --cold: also both cold, the page cache dropped before every run (needs root)
//   scan_bench <folder> --memory    (one scan alone, then the peak resident memory of the process)
//   scan_bench <folder> --phases [--cold]  (the time of each phase of one scan, between its progress
//                                            reports; --cold: with the page cache dropped first)

#include "BenchSupport.h"
#include "game/config/GameConfig.h"
#include "game/model/BreedNames.h"
#include "scan/BreedScanner.h"
#include "scan/TaskBatches.h"

#include <dirent.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using namespace quorbel::bench;
using Clock = std::chrono::steady_clock;

std::uint32_t word(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool endsWithIgnoringCase(const std::string& name, const char* tail) {
    const std::size_t n = std::strlen(tail);
    if (name.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char c = name[name.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != tail[i]) {
            return false;
        }
    }
    return true;
}

// The regular files of a folder by raw readdir, a status query only for links and unknown types.
std::vector<std::string> listFolder(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            regular = fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (regular) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    return names;
}

// A whole file into `bytes` (opened without blocking, a regular file only).
bool readWhole(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        ok = done == bytes.size();
    }
    close(fd);
    return ok;
}

struct Counts {
    std::atomic<std::uint64_t> entries{0};
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> bytesInflated{0};
};

// Inflates every compressed block of a PRAY file that holds eggs, once, into `out`.
void inflateBlocks(const std::vector<std::uint8_t>& file, libdeflate_decompressor* inflater,
                   std::vector<std::uint8_t>& out, Counts& counts) {
    bool eggs = false;
    for (std::size_t at = 4; at + 144 <= file.size() && !eggs; at += 144 + word(&file[at + 132])) {
        eggs = std::memcmp(&file[at], "EGGS", 4) == 0;
    }
    if (!eggs) {
        return; // the scan only walks the headers of an agent without eggs
    }
    std::uint64_t produced = 0;
    std::size_t at = 4;
    while (at + 144 <= file.size()) {
        const std::uint32_t stored = word(&file[at + 132]);
        const std::uint32_t size = word(&file[at + 136]);
        const std::uint32_t flags = word(&file[at + 140]);
        at += 144;
        if (stored > file.size() - at) {
            break;
        }
        if (flags & 1u) {
            if (out.size() < size) {
                out.resize(size);
            }
            if (libdeflate_zlib_decompress(inflater, &file[at], stored, out.data(), size, nullptr) ==
                LIBDEFLATE_SUCCESS) {
                produced += size;
            }
        }
        at += stored;
    }
    counts.bytesInflated += produced;
}

// The least work of a scan of the installations.
void runBaseline(const std::vector<GameDirectories>& installs, const fs::path& backups, Counts& counts) {
    std::vector<fs::path> folders;
    for (const GameDirectories& dirs : installs) {
        for (const fs::path& folder :
             {dirs.genetics, dirs.images, dirs.bodyData, dirs.resourceFiles, dirs.overlayData}) {
            folders.push_back(folder);
        }
    }
    folders.push_back(backups / "manifests");
    std::vector<std::vector<std::string>> listings(folders.size());
    {
        std::vector<std::thread> listers;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            listers.emplace_back([&, i] { listings[i] = listFolder(folders[i]); });
        }
        for (std::thread& lister : listers) {
            lister.join();
        }
    }
    std::vector<std::pair<fs::path, bool>> files; // path, is an agent
    for (std::size_t i = 0; i < folders.size(); ++i) {
        counts.entries += listings[i].size();
        for (const std::string& name : listings[i]) {
            const bool genome = endsWithIgnoringCase(name, ".gen");
            const bool agent = endsWithIgnoringCase(name, ".agents") || endsWithIgnoringCase(name, ".agent");
            const bool record = i + 1 == folders.size();
            if (genome || agent || record) {
                files.emplace_back(folders[i] / name, agent);
            }
        }
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < kTaskBatchSize; ++t) {
        readers.emplace_back([&] {
            libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
            std::vector<std::uint8_t> bytes;
            std::vector<std::uint8_t> out;
            for (std::size_t i = next++; i < files.size(); i = next++) {
                if (!readWhole(files[i].first, bytes)) {
                    continue;
                }
                counts.bytesRead += bytes.size();
                if (files[i].second) {
                    inflateBlocks(bytes, inflater, out, counts);
                }
            }
            libdeflate_free_decompressor(inflater);
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
}

// Empties the page cache; false where the system does not allow it.
bool dropPageCache() {
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return static_cast<bool>(drop);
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
        if (argc > 3 && std::strcmp(argv[3], "--cold") == 0 && !dropPageCache()) {
            std::printf("the page cache cannot be dropped here\n");
            return 1;
        }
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
    int repeats = 3;
    bool cold = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold") == 0) {
            cold = true;
        } else {
            repeats = std::max(1, std::atoi(argv[i]));
        }
    }

    // One untimed pass of each brings the files into the page cache for both; the peak memory
    // is taken after the scan, before the minimum has run.
    BreedScanResult result = BreedScanner::scan(ds, &c3, {}, backups, names);
    const double peak = peakMiB();
    const std::size_t breeds = thirdPartyBreeds(result.grid);
    Counts counts;
    runBaseline({ds, c3}, backups, counts);

    // Alternated, so that a burst of load from elsewhere on the machine hits both alike.
    double baselineSeconds = 1e300;
    double scanSeconds = 1e300;
    for (int i = 0; i < repeats; ++i) {
        baselineSeconds = std::min(baselineSeconds, bestSeconds(1, [&] {
                                       Counts ignored;
                                       runBaseline({ds, c3}, backups, ignored);
                                   }));
        scanSeconds = std::min(
            scanSeconds, bestSeconds(1, [&] { result = BreedScanner::scan(ds, &c3, {}, backups, names); }));
    }

    std::printf("installation: %s\n", root.string().c_str());
    std::printf("  %llu folder entries, %.1f MiB of genomes, agents and records read, %.1f MiB inflated\n",
                static_cast<unsigned long long>(counts.entries.load()), counts.bytesRead / 1048576.0,
                counts.bytesInflated / 1048576.0);
    std::printf("  scan found %zu third-party breeds, %zu warnings\n", breeds, result.warnings.size());
    std::printf("warm, best of %d runs (%zu threads for both):\n", repeats, kTaskBatchSize);
    std::printf("  BreedScanner::scan  %8.1f ms\n", scanSeconds * 1000.0);
    std::printf("  minimum work        %8.1f ms\n", baselineSeconds * 1000.0);
    std::printf("  ratio scan/minimum  %8.2f\n", scanSeconds / baselineSeconds);
    std::printf("  peak resident memory %.1f MiB\n", peak);
    if (cold) {
        double coldBaseline = 1e300;
        double coldScan = 1e300;
        for (int i = 0; i < repeats; ++i) {
            if (!dropPageCache()) {
                std::printf("cold: the page cache cannot be dropped here\n");
                return 0;
            }
            coldBaseline = std::min(coldBaseline, bestSeconds(1, [&] {
                                        Counts ignored;
                                        runBaseline({ds, c3}, backups, ignored);
                                    }));
            dropPageCache();
            coldScan = std::min(
                coldScan, bestSeconds(1, [&] { result = BreedScanner::scan(ds, &c3, {}, backups, names); }));
        }
        std::printf("cold, best of %d runs:\n", repeats);
        std::printf("  BreedScanner::scan  %8.1f ms\n", coldScan * 1000.0);
        std::printf("  minimum work        %8.1f ms\n", coldBaseline * 1000.0);
        std::printf("  ratio scan/minimum  %8.2f\n", coldScan / coldBaseline);
    }
    return 0;
}
