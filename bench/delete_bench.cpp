// Times BreedDeleter::deleteBreed of one breed with a linked slot against BreedScanner::scan of
// the same installation in the same run. The installation written by gen_installation is copied
// first (the delete changes it); each timed delete removes another breed pair of the copy. It is
// timed with backups off and on, each as a ratio to the scan, and against two references on the
// bytes of one delete's backups: the batched sync of copies of them, and the least work of the job
// when the removed files are moved into the backup folder (the same number of files renamed into a
// folder of the same file system, then one sync of each folder changed).
//   delete_bench <folder written by gen_installation> [repeats (default 3)] [--into <work folder>]
//   delete_bench <folder> --phases    (also the time at which each progress report of a delete came)
// The copy is made at <work folder> (by default beside the installation, "<folder>.delete-run").

#include "BenchSupport.h"
#include "delete/BreedDeleter.h"
#include "game/config/GameConfig.h"
#include "game/model/BreedNames.h"
#include "records/BackupFolders.h"
#include "scan/BreedScanner.h"

#include <fcntl.h>
#include <unistd.h>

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
#include <set>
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

// The least work of moving the files into a backup folder: the files, written and synced first
// (untimed) under <root>/game/<folder>/, are each renamed to <root>/backup/<folder>/, then each
// folder changed is synced once. A file listed twice is moved once. Returns the best of the timed parts, in
// seconds.
double bestMoveReference(int rounds, const std::vector<FileToWrite>& files, const fs::path& root) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::pair<fs::path, fs::path>> moves;
        std::set<fs::path> seen; // a file listed twice among the backups is moved once
        for (const FileToWrite& file : files) {
            if (!seen.insert(file.target).second) {
                continue;
            }
            const fs::path folder = file.target.parent_path().filename();
            fs::create_directories(root / "game" / folder);
            fs::create_directories(root / "backup" / folder);
            const fs::path from = root / "game" / folder / file.target.filename();
            const int fd = ::open(from.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                return -1.0;
            }
            const bool ok = ::write(fd, file.bytes->data(), file.bytes->size()) ==
                                static_cast<ssize_t>(file.bytes->size()) &&
                            ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) {
                return -1.0;
            }
            moves.emplace_back(from, root / "backup" / folder / file.target.filename());
        }
        ::sync();
        const auto start = Clock::now();
        std::set<fs::path> folders;
        for (const auto& [from, to] : moves) {
            if (::rename(from.c_str(), to.c_str()) != 0) {
                return -1.0;
            }
            folders.insert(from.parent_path());
            folders.insert(to.parent_path());
        }
        for (const fs::path& folder : folders) {
            if (!syncFolder(folder)) {
                return -1.0;
            }
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        fs::remove_all(root);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: delete_bench <folder written by gen_installation> [repeats (default 3)]\n";
        return 2;
    }
    const fs::path source = argv[1];
    bool phases = false;
    int repeats = 3;
    fs::path root = source.string() + ".delete-run";
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--phases") {
            phases = true;
        } else if (arg == "--into" && i + 1 < argc) {
            root = argv[++i];
        } else {
            repeats = std::max(1, std::atoi(argv[i]));
        }
    }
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
        const SlotKey own = pair->first;
        const SlotKey linked = pair->second;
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
        // Interleaved: a round of the references and the delete, then a round of the move reference.
        Comparison times;
        double moveBest = 1e300;
        for (int round = 0; round < rounds; ++round) {
            const Comparison one = compareWithReferences(
                1, references, [] {}, [&] { return deleteNext() >= 0.0; });
            times.plain = std::min(times.plain, one.plain);
            times.perFile = std::min(times.perFile, one.perFile);
            times.batched = std::min(times.batched, one.batched);
            times.writer = std::min(times.writer, one.writer);
            if (backups) {
                const double move = bestMoveReference(1, references, root / "bench-move-reference");
                if (move < 0.0) {
                    std::cerr << "delete_bench: the move reference failed\n";
                    return 1;
                }
                moveBest = std::min(moveBest, move);
            }
        }
        std::printf("delete %s, against the batched sync of the backup copies' bytes of one delete:\n",
                    backups ? "with backups" : "without backups");
        printComparison(backups ? "deleteBreed, backups on" : "deleteBreed, backups off", times, rounds,
                        references.size(), copiedBytes);
        if (backups) {
            std::printf("  least work of the moved job: %zu files renamed into a backup folder, one sync per "
                        "folder\n",
                        references.size());
            std::printf("  %-36s %8.1f ms  1.00 (baseline)\n", "renames + folder syncs", moveBest * 1e3);
            std::printf("  %-36s %8.1f ms  %5.2f x the moved job's least work\n", "deleteBreed, backups on",
                        times.writer * 1e3, times.writer / moveBest);
        }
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
