// Times one reslot of a breed with a linked slot in an installation written by gen_installation,
// against a scan of the same installation in the same run:
//   reslot_bench <folder> [repeats (default 3)]
// The breed of Norn 1A (26) takes Grendel 1C (28) along; each repeat moves both to free slots and
// back again, so the installation ends as it began. The reslot reads every genome of both games
// to find those that draw on the moved slots, so one scan is the yardstick for it. It is timed
// with backups off and on. The yardstick of the file work is the least work for the same job, in
// interleaved rounds: the same bytes as the backup copies written as working files (write-back
// started after each), synced in one pass and renamed, the same breed files renamed to the same new
// names in their folders, then one sync per folder ("batched sync of copies and renames"; without
// backups, the renames and their folder syncs alone). The batched sync of the copies alone, plain
// writes and a sync per file are printed for reference.
//   RESLOT_BENCH_PHASES=1 reslot_bench <folder>   also prints the time between progress reports

#include "BenchSupport.h"
#include "game/config/GameConfig.h"
#include "game/model/BreedNames.h"
#include "records/BackupFolders.h"
#include "records/SlotFileQueries.h"
#include "reslot/BreedReslotter.h"
#include "scan/BreedScanner.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using namespace quorbel::bench;
using Clock = std::chrono::steady_clock;

template <class Work> double seconds(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: reslot_bench <folder written by gen_installation> [repeats (default 3)]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const GameDirectories ds = dirsOf(root / "Docking Station");
    const GameDirectories c3 = dirsOf(root / "Creatures 3");
    BackupPolicy policy;
    policy.folder = root / "Backups";

    BreedNameMap names; // no custom names: the settings store of a player is not the benchmark's
    BreedScanResult scanned = BreedScanner::scan(ds, &c3, {}, policy.folder, names); // warms the page cache
    double scanBest = 1e300;
    for (int i = 0; i < repeats; ++i) {
        scanBest = std::min(
            scanBest, seconds([&] { scanned = BreedScanner::scan(ds, &c3, {}, policy.folder, names); }));
    }
    SlotGrid& grid = scanned.grid;
    SlotGrid::Cell& cell = grid.cell(Genus::Norn, 26);
    if (!cell || cell->kind != BreedKind::ThirdParty) {
        std::cerr << "reslot_bench: Norn 1A (26) holds no third-party breed; run gen_installation first\n";
        return 1;
    }
    if (std::none_of(cell->links.begin(), cell->links.end(),
                     [](const SlotLink& l) { return l.genus == Genus::Grendel && l.slot == 28; })) {
        cell->links.push_back({Genus::Grendel, 28, true, false});
    }

    const std::vector<GenusSlotMapping> away{{Genus::Norn, 26, Genus::Norn, 200, {}},
                                             {Genus::Grendel, 28, Genus::Grendel, 200, {}}};
    const std::vector<GenusSlotMapping> back{{Genus::Norn, 200, Genus::Norn, 26, {}},
                                             {Genus::Grendel, 200, Genus::Grendel, 28, {}}};
    const bool phases = std::getenv("RESLOT_BENCH_PHASES") != nullptr;
    std::uint64_t renamed = 0;
    std::uint64_t copies = 0;
    // The best time of a move away and back, repeated; with backups on or off.
    auto timeReslots = [&](bool backups) -> double {
        policy.enabled = backups;
        double best = 1e300;
        for (int i = 0; i < repeats; ++i) {
            for (const auto* mappings : {&away, &back}) {
                ReslotResult result;
                const std::uint8_t from = mappings == &away ? 26 : 200;
                auto last = Clock::now();
                const ProgressCallback progress = [&](const std::string& text, int, int) {
                    const auto now = Clock::now();
                    std::printf("    %-28s after %7.1f ms\n", text.c_str(),
                                std::chrono::duration<double>(now - last).count() * 1000.0);
                    last = now;
                };
                const double took = seconds([&] {
                    result =
                        BreedReslotter::reslotBreed(from, Genus::Norn, *mappings, ds, &c3, policy, grid,
                                                    names, phases ? progress : ProgressCallback{}, false);
                });
                if (!result.success) {
                    std::cerr << "reslot_bench: the reslot failed: " << result.message << "\n";
                    std::exit(1);
                }
                renamed = result.filesChanged;
                copies = std::max<std::uint64_t>(copies, result.backupFiles.size());
                best = std::min(best, took);
            }
        }
        return best;
    };
    const double withoutBackups = timeReslots(false);
    const double withBackups = timeReslots(true);

    // The backup copies of one move away: their bytes are the reference writes.
    policy.enabled = true;
    ReslotResult probe =
        BreedReslotter::reslotBreed(26, Genus::Norn, away, ds, &c3, policy, grid, names, {}, false);
    if (!probe.success) {
        std::cerr << "reslot_bench: the reslot failed: " << probe.message << "\n";
        return 1;
    }
    std::vector<std::vector<std::uint8_t>> contents;
    contents.reserve(probe.backupFiles.size());
    std::uint64_t copiedBytes = 0;
    const fs::path referenceRoot = root / "bench-reference";
    std::vector<FileToWrite> references;
    for (const fs::path& copy : probe.backupFiles) {
        std::ifstream in(copy, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        copiedBytes += contents.back().size();
    }
    for (std::size_t i = 0; i < probe.backupFiles.size(); ++i) {
        const fs::path folder = referenceRoot / probe.backupFiles[i].parent_path().filename();
        fs::create_directories(folder);
        references.push_back({folder / probe.backupFiles[i].filename(), &contents[i]});
    }
    // The same renames as the move away, in the same folders.
    std::map<std::string, fs::path> folderOfLabel;
    for (const ArtFolder& art : artFolders(ds, &c3)) {
        folderOfLabel[art.label] = art.folder;
    }
    std::vector<Rename> renames;
    for (const RenamedFile& file : probe.renamedFiles) {
        const fs::path folder = folderOfLabel.at(file.folder);
        renames.push_back({folder / file.oldName, folder / file.newName});
    }
    // Reverses the reference renames (untimed).
    const auto renameBack = [&renames] {
        for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
            ::rename(it->to.c_str(), it->from.c_str());
        }
    };
    const auto removeReferences = [&references] {
        std::error_code ec;
        for (const FileToWrite& file : references) {
            fs::remove(file.target, ec);
        }
    };
    bool isAway = true;
    const auto moveBack = [&] {
        if (isAway) {
            BreedReslotter::reslotBreed(200, Genus::Norn, back, ds, &c3, policy, grid, names, {}, false);
            isAway = false;
        }
    };
    const auto moveAway = [&] {
        isAway = BreedReslotter::reslotBreed(26, Genus::Norn, away, ds, &c3, policy, grid, names, {}, false)
                     .success;
        return isAway;
    };
    const int rounds = std::max(repeats, 5);
    moveBack(); // the reference renames start from the breed's own slots
    for (const bool backups : {true, false}) {
        policy.enabled = backups;
        // Interleaved with the rounds of the copies-only references, after the same sync.
        double job = 1e300;
        bool jobOk = true;
        const std::vector<FileToWrite> none;
        const auto timedJob = [&]() {
            ::sync();
            const auto start = Clock::now();
            jobOk = referenceWrite(backups ? references : none, Durability::batchedSync, renames) && jobOk;
            job = std::min(job, std::chrono::duration<double>(Clock::now() - start).count());
            renameBack();
            removeReferences();
            return true;
        };
        const Comparison times = compareWithReferences(
            rounds, references,
            [&] {
                moveBack();
                timedJob();
            },
            moveAway);
        if (!times.ok || !jobOk) {
            std::cerr << "reslot_bench: a reference write or a reslot failed\n";
            return 1;
        }
        std::printf("reslot %s:\n", backups ? "with backups" : "without backups");
        printComparison(backups ? "reslotBreed, backups on" : "reslotBreed, backups off", times, rounds,
                        references.size(), copiedBytes);
        std::printf("  %-36s %8.1f ms  (%zu renames%s)\n",
                    backups ? "batched sync of copies and renames" : "renames and folder syncs", job * 1e3,
                    renames.size(), backups ? ", the copies above" : "");
        std::printf("  %-36s %8.1f ms  %5.2f x the least work for the same job\n",
                    backups ? "reslotBreed, backups on" : "reslotBreed, backups off", times.writer * 1e3,
                    times.writer / job);
    }
    fs::remove_all(referenceRoot);

    std::printf("installation: %s\n", root.string().c_str());
    std::printf("  reslot of one breed with a linked slot: %llu files renamed, %llu backup copies\n",
                static_cast<unsigned long long>(renamed), static_cast<unsigned long long>(copies));
    std::printf("best of %d runs:\n", repeats);
    std::printf("  BreedScanner::scan                 %8.1f ms\n", scanBest * 1000.0);
    std::printf("  reslotBreed, backups off           %8.1f ms   ratio to the scan %5.2f\n",
                withoutBackups * 1000.0, withoutBackups / scanBest);
    std::printf("  reslotBreed, backups on            %8.1f ms   ratio to the scan %5.2f\n",
                withBackups * 1000.0, withBackups / scanBest);
    return 0;
}
