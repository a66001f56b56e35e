// Times BreedDeleter::deleteBreed of one breed with a linked slot against BreedScanner::scan of
// the same installation in the same run. The installation written by gen_installation is copied
// first (the delete changes it); each timed delete removes another breed pair of the copy. It is
// timed with backups off and on, each as a ratio to the scan.
//   delete_bench <folder written by gen_installation> [repeats (default 3)]
//   delete_bench <folder> --phases    (also the time at which each progress report of a delete came)

#include "BenchSupport.h"
#include "delete/BreedDeleter.h"
#include "game/config/GameConfig.h"
#include "game/model/BreedNames.h"
#include "records/BackupFolders.h"
#include "scan/BreedScanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using namespace quorbel::bench;
using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Third-party breeds at (genus, slot) and (genus, slot + 1), from slot `after` on.
std::optional<std::pair<SlotKey, SlotKey>> breedPair(const SlotGrid& grid, int after) {
    for (int slot = after; slot < 254; ++slot) {
        for (int g = 0; g < kGenusCount; ++g) {
            const Genus genus = genusFromIndex(g);
            const auto& a = grid.cell(genus, static_cast<std::uint8_t>(slot));
            const auto& b = grid.cell(genus, static_cast<std::uint8_t>(slot + 1));
            if (a && b && a->kind == BreedKind::ThirdParty && b->kind == BreedKind::ThirdParty) {
                return std::make_pair(SlotKey{genus, static_cast<std::uint8_t>(slot)},
                                      SlotKey{genus, static_cast<std::uint8_t>(slot + 1)});
            }
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: delete_bench <folder written by gen_installation> [repeats (default 3)]\n";
        return 2;
    }
    const fs::path source = argv[1];
    const bool phases = argc > 2 && std::string(argv[2]) == "--phases";
    const int repeats = argc > 2 && !phases ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path root = source.string() + ".delete-run";
    fs::remove_all(root);
    fs::copy(source, root, fs::copy_options::recursive);

    const GameDirectories ds = dirsOf(root / "Docking Station");
    const GameDirectories c3 = dirsOf(root / "Creatures 3");
    BackupPolicy policy;
    policy.folder = root / "Backups";

    BreedNameMap names;
    // One untimed scan brings the files into the page cache.
    BreedScanResult scanned = BreedScanner::scan(ds, &c3, {}, policy.folder, names);
    double scanBest = 1e300;
    for (int i = 0; i < repeats; ++i) {
        scanBest = std::min(
            scanBest, secondsOf([&] { scanned = BreedScanner::scan(ds, &c3, {}, policy.folder, names); }));
    }

    // One delete of the next breed pair from slot `after` on; its result goes to `result`.
    int after = 40;
    ReslotResult result;
    auto deleteNext = [&]() -> double {
        SlotGrid& grid = scanned.grid;
        const std::optional<std::pair<SlotKey, SlotKey>> pair = breedPair(grid, after);
        if (!pair) {
            std::cerr << "delete_bench: no pair of neighbouring breeds left\n";
            std::exit(1);
        }
        after = pair->second.slot + 1;
        const auto [own, linked] = *pair;
        grid.cell(own.genus, own.slot)->links.push_back({linked.genus, linked.slot, true, false});
        grid.cell(linked.genus, linked.slot)->links.push_back({own.genus, own.slot, true, false});
        UninstallLinkedSlot chosen;
        chosen.genus = linked.genus;
        chosen.slot = linked.slot;
        const auto started = Clock::now();
        const ProgressCallback progress = [&](const std::string& text, int, int) {
            if (phases) {
                std::printf("    %-28s at %8.1f ms\n", text.c_str(),
                            std::chrono::duration<double>(Clock::now() - started).count() * 1000.0);
            }
        };
        const double took = secondsOf([&] {
            result = BreedDeleter::deleteBreed(own.genus, own.slot, ds, &c3, policy, grid, names, progress,
                                               {}, {chosen});
        });
        if (!result.success) {
            std::cerr << "delete_bench: the delete failed: " << result.message << "\n";
            std::exit(1);
        }
        return took;
    };
    // The best time of `repeats` deletes, each of another breed pair.
    auto timeDeletes = [&](bool backups) -> double {
        policy.enabled = backups;
        double deleteBest = 1e300;
        for (int i = 0; i < repeats; ++i) {
            deleteBest = std::min(deleteBest, deleteNext());
        }
        return deleteBest;
    };
    const double withoutBackups = timeDeletes(false);
    const double withBackups = timeDeletes(true);

    // The backup copies of one delete: their bytes are the reference writes.
    policy.enabled = true;
    deleteNext();
    std::vector<std::vector<std::uint8_t>> contents;
    std::uint64_t copiedBytes = 0;
    for (const fs::path& copy : result.backupFiles) {
        std::ifstream in(copy, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        copiedBytes += contents.back().size();
    }
    const fs::path referenceRoot = root / "bench-reference";
    std::vector<FileToWrite> references;
    for (std::size_t i = 0; i < result.backupFiles.size(); ++i) {
        const fs::path folder = referenceRoot / result.backupFiles[i].parent_path().filename();
        fs::create_directories(folder);
        references.push_back({folder / result.backupFiles[i].filename(), &contents[i]});
    }
    const int rounds = std::max(repeats, 5);
    for (const bool backups : {true, false}) {
        policy.enabled = backups;
        const Comparison times = compareWithReferences(
            rounds, references, [] {}, [&] { return deleteNext() >= 0.0; });
        std::printf("delete %s, against the batched sync of the backup copies' bytes of one delete:\n",
                    backups ? "with backups" : "without backups");
        printComparison(backups ? "deleteBreed, backups on" : "deleteBreed, backups off", times, rounds,
                        references.size(), copiedBytes);
    }
    fs::remove_all(referenceRoot);

    std::printf("installation: %s (copied to %s)\n", source.string().c_str(), root.string().c_str());
    std::printf("best of %d runs:\n", repeats);
    std::printf("  BreedScanner::scan           %8.1f ms\n", scanBest * 1000.0);
    std::printf("  deleteBreed with linked slot, backups off %8.1f ms   ratio to the scan %5.2f\n",
                withoutBackups * 1000.0, withoutBackups / scanBest);
    std::printf("  deleteBreed with linked slot, backups on  %8.1f ms   ratio to the scan %5.2f\n",
                withBackups * 1000.0, withBackups / scanBest);
    fs::remove_all(root);
    return 0;
}
