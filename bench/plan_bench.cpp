// Times the planning operations on an installation written by gen_installation, each against a
// scan of the same installation in the same run, and prints the ratios:
//   plan_bench <folder> [repeats (default 5)]
// planInstall of a one-slot package, planBatchReslot of 100 Norn breeds into Geat, and
// predictAppearanceChanges of a 10-slot move, each with the install records of the folder.

#include "BenchSupport.h"
#include "game/config/GameConfig.h"
#include "game/model/BreedNames.h"
#include "plan/AppearanceChanges.h"
#include "plan/BatchPlan.h"
#include "plan/InstallPlan.h"
#include "plan/PackageIndex.h"
#include "scan/BreedScanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using namespace quorbel::bench;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> thirdPartySlots(const SlotGrid& grid, Genus genus) {
    std::vector<std::uint8_t> slots;
    for (int s = 0; s < kSlotCount; ++s) {
        const auto& cell = grid.cell(genus, static_cast<std::uint8_t>(s));
        if (cell && cell->kind == BreedKind::ThirdParty) {
            slots.push_back(static_cast<std::uint8_t>(s));
        }
    }
    return slots;
}

void report(const char* what, double seconds, double scanSeconds) {
    std::printf("  %-40s %8.3f ms   ratio to scan %.4f (1/%.0f)\n", what, seconds * 1000.0,
                seconds / scanSeconds, scanSeconds / seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: plan_bench <folder written by gen_installation> [repeats (default 5)]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const GameDirectories ds = dirsOf(root / "Docking Station");
    const GameDirectories c3 = dirsOf(root / "Creatures 3");
    const fs::path backups = root / "Backups";

    BreedNameMap names;
    BreedScanResult scan = BreedScanner::scan(ds, &c3, {}, backups, names); // warms the page cache
    const double scanSeconds =
        bestSeconds(repeats, [&] { scan = BreedScanner::scan(ds, &c3, {}, backups, names); });
    const SlotGrid& grid = scan.grid;
    const std::vector<std::uint8_t> norns = thirdPartySlots(grid, Genus::Norn);
    if (norns.size() < 100) {
        std::cerr << "plan_bench needs 100 Norn breeds: generate at least 400 breeds\n";
        return 2;
    }

    // A package like an installed breed's, for a Norn slot the installation already holds, so
    // that the earlier-install hints and the free-slot search both have work.
    const std::uint8_t packageSlot = norns.front();
    std::vector<AppearanceGene> genes;
    for (int region = 0; region < kBodyRegionCount; ++region) {
        genes.push_back({0, static_cast<BodyRegion>(region), packageSlot, Genus::Norn});
    }
    const BodyFileIndex artIndex = bodyFileIndexOfFolders({ds.images, ds.bodyData, c3.images, c3.bodyData});
    BodyFileIndex packageIndex;
    packageIndex[{Genus::Norn, packageSlot}] = artIndex.at({Genus::Norn, packageSlot});
    const std::vector<PackageSlot> packageSlots = addFileOnlySlots(slotsInPackage(genes), packageIndex);
    const fs::path packagePath = root / "downloads" / "bench package 0";
    const double installSeconds = bestSeconds(repeats, [&] {
        planInstall(packageSlots, packageIndex, grid, Genus::Norn, -1, packagePath, backups, &ds, &c3);
    });

    const std::vector<std::uint8_t> selection(norns.begin(), norns.begin() + 100);
    BatchReslotPlan batch;
    const double batchSeconds = bestSeconds(repeats, [&] {
        batch = planBatchReslot(grid, Genus::Norn, selection, Genus::Geat, &ds, &c3, backups);
    });
    if (!batch.ok) {
        std::cerr << "batch plan refused: " << batch.message << "\n";
        return 1;
    }

    // Ten Norn breeds into the lowest free Geat slots.
    std::vector<GenusSlotMapping> moves;
    for (int s = 0; s < kSlotCount && moves.size() < 10; ++s) {
        if (!grid.cell(Genus::Geat, static_cast<std::uint8_t>(s))) {
            moves.push_back(
                {Genus::Norn, norns[moves.size()], Genus::Geat, static_cast<std::uint8_t>(s), {}});
        }
    }
    limitMappingsToSpriteRegions(moves, artIndex);
    std::size_t changed = 0;
    const double appearanceSeconds =
        bestSeconds(repeats, [&] { changed = predictAppearanceChanges(grid, artIndex, moves).size(); });

    std::printf("installation: %s\n", root.string().c_str());
    std::printf("  %zu Norn breeds, %zu batch moves, %zu breeds that look different after the 10-slot move\n",
                norns.size(), batch.moves.size(), changed);
    std::printf("best of %d runs:\n", repeats);
    std::printf("  %-40s %8.1f ms\n", "BreedScanner::scan", scanSeconds * 1000.0);
    report("planInstall", installSeconds, scanSeconds);
    report("planBatchReslot (100 breeds)", batchSeconds, scanSeconds);
    report("predictAppearanceChanges (10 slots)", appearanceSeconds, scanSeconds);
    return 0;
}
