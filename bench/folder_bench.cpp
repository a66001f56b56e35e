// Times the inspection and the install of a large breed folder in the same run: 3,000 files, four
// groups of alternative colourings and an egg agent of 500 FILE blocks. The inspection is the best
// of nine runs against reading the same bytes once; the install is the best of five rounds
// interleaved with the reference writes of the bytes it writes, into the same folders.
//   folder_bench [work folder (default: a new folder in the temporary folder)]

#include "BenchSupport.h"
#include "game/formats/FileRead.h"
#include "install/BreedInstaller.h"
#include "install/PackageInspection.h"
#include "plan/VariantSelection.h"
#include "platform/FileSystem.h"
#include "support/BreedFiles.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using Clock = std::chrono::steady_clock;

// Payload sizes of the generated data. With 3,000 files, nearly all of them loose, the folder
// comes to about 49 MB of loose bytes, while the 500 agent blocks hold 500 * 8,192 = 4,096,000
// bytes.
constexpr std::size_t kLooseBytes = 16 * 1024;
constexpr std::size_t kBlockBytes = 8 * 1024;

// Takes the low 8 bits of one draw per byte. The generator is passed by reference and moves on
// with each call, so the bytes of a file depend on how many were drawn before it.
std::vector<std::uint8_t> noise(std::mt19937& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The parent folders are made first because an ofstream creates a file but not its folders.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

test::BreedSlotFiles slotFiles(std::uint8_t slot) {
    test::BreedSlotFiles files;
    files.slot = slot;
    return files;
}

// Slots 10-13 each have two colourings of their sprites and one set of body data; slot 14 comes
// only inside the egg agent; a genome, its notes and sounds make up the rest.
std::size_t makeBreedFolder(const fs::path& root) {
    // The fixed seed gives the same bytes on each run, so timings of separate runs compare the
    // same content. Reordering the noise calls below changes that content.
    std::mt19937 random(19);
    std::size_t files = 0;
    for (std::uint8_t g = 0; g < 4; ++g) {
        const test::BreedSlotFiles slot = slotFiles(static_cast<std::uint8_t>(10 + g));
        // Both colour folders get the same file names with different bytes, which makes them
        // alternatives for one slot. That yields one variant group per slot, the four groups that
        // main checks for after the inspection.
        for (const char* colour : {"light", "dark"}) {
            for (const std::string& name : test::breedSpriteNames(slot)) {
                writeFile(root / ("colour" + std::to_string(g)) / colour / name, noise(random, kLooseBytes));
                ++files;
            }
        }
        for (const std::string& name : test::breedBodyDataNames(slot)) {
            writeFile(root / "body" / name, noise(random, kLooseBytes));
            ++files;
        }
    }
    // The genome starts as a slot 10 breed and gets a Tail gene for each of slots 11 to 14, so
    // this one file refers to all five slots that main maps, including the one whose art is only
    // in the agent.
    test::GenomeBuilder genome = test::GenomeBuilder::forBreed(Genus::Norn, 10);
    for (std::uint8_t g = 1; g < 5; ++g)
        genome.appearance(BodyRegion::Tail, static_cast<std::uint8_t>(10 + g), Genus::Norn);
    writeFile(root / "bengal.gen", genome.bytes());
    writeFile(root / "bengal.gno", noise(random, 512));
    files += 2;

    test::PrayBuilder agent;
    // The tag holds the stem of bengal.gen, which lies loose in the root; the agent itself carries
    // no genome block.
    agent.plain("EGGS", "Bengal egg", test::TagBuilder().string("Genetics File", "bengal").bytes());
    const test::BreedSlotFiles packed = slotFiles(14);
    std::size_t blocks = 0;
    for (const std::string& name : test::breedSpriteNames(packed)) {
        agent.plain("FILE", name, noise(random, kBlockBytes));
        ++blocks;
    }
    for (const std::string& name : test::breedBodyDataNames(packed)) {
        agent.plain("FILE", name, noise(random, kBlockBytes));
        ++blocks;
    }
    // Sound blocks fill the agent up to 500 FILE blocks; the EGGS block is not counted. The
    // running count also numbers the names, so they start at the number of art blocks and stay
    // distinct.
    while (blocks < 500)
        agent.plain("FILE", "egg" + std::to_string(blocks++) + ".wav", noise(random, kBlockBytes));
    writeFile(root / "Bengal.agents", agent.bytes());
    ++files;
    // Sounds make up the difference to 3,000 files, whatever the art came to: with 1,000 files so
    // far, purr0.wav to purr1999.wav are added.
    for (std::size_t i = 0; files < 3000; ++i, ++files)
        writeFile(root / "sounds" / ("purr" + std::to_string(i) + ".wav"), noise(random, kLooseBytes));
    return files;
}

double seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs before outside the timed part and keeps the shortest time: 0.30, 0.25 and 0.28 s give 0.25.
// A failed run ends the whole program, so a returned time comes from successful runs only.
double best(const std::function<void()>& before, const std::function<bool()>& work, int runs = 3) {
    double result = 0;
    for (int i = 0; i < runs; ++i) {
        before();
        bool ok = true;
        const double time = seconds([&] { ok = work(); });
        if (!ok) {
            std::fprintf(stderr, "run failed\n");
            std::exit(1);
        }
        // The first run is taken unconditionally, since no time could be below the initial 0.
        if (i == 0 || time < result)
            result = time;
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work =
        argc > 1 ? fs::path(argv[1])
                 : platform::temporaryDirectory() / ("folder_bench_" + std::to_string(::getpid()));
    // Deletes whatever is at this path, including a folder given as the argument, so the argument
    // must name a folder whose contents can be lost.
    fs::remove_all(work);
    const fs::path source = work / "Bengal";
    const std::size_t fileCount = makeBreedFolder(source);
    std::uint64_t totalBytes = 0;

    // Every file read once, as the other runs would find them in the cache.
    const double read = best([] {},
                             [&] {
                                 // Reset on each run, so that the total printed later is that of
                                 // one pass and not the sum of nine.
                                 totalBytes = 0;
                                 std::vector<std::uint8_t> bytes;
                                 for (const auto& entry : fs::recursive_directory_iterator(source)) {
                                     if (entry.is_regular_file() && tryReadFile(entry.path(), bytes))
                                         totalBytes += bytes.size();
                                 }
                                 return totalBytes > 0;
                             },
                             9);

    PackageContents contents;
    const double inspect = best([] {},
                                [&] {
                                    // The result of the last run stays in contents, and the
                                    // install below takes its variant groups from there. Any count
                                    // other than four stops the benchmark.
                                    contents = inspectFolderPackage(source);
                                    return contents.ok && contents.variantGroups.size() == 4;
                                },
                                9);

    // Only the presence of the variable counts, not its value. FOLDER_BENCH_KEEP is looked at on
    // this early exit alone; a full run that succeeds deletes the folder regardless.
    if (std::getenv("FOLDER_BENCH_INSPECT_ONLY")) {
        std::printf("read once: %.3f s, inspection: %.3f s, ratio %.2f\n", read, inspect, inspect / read);
        if (!std::getenv("FOLDER_BENCH_KEEP"))
            fs::remove_all(work);
        return 0;
    }
    std::vector<GenusSlotMapping> mappings;
    // Moves slots 10 to 14 to 40 to 44. The sum is an int, hence the cast back.
    for (std::uint8_t slot = 10; slot <= 14; ++slot)
        mappings.push_back({Genus::Norn, slot, Genus::Norn, static_cast<std::uint8_t>(slot + 30), {}});
    std::unique_ptr<test::FakeInstallation> game;
    InstallResult result;
    const auto freshGame = [&] {
        // The old installation object goes before its folder is deleted and a new one is built at
        // the same path. Paths taken from an earlier game therefore still fit the new one.
        game.reset();
        fs::remove_all(work / "games");
        game = std::make_unique<test::FakeInstallation>(work / "games");
        game->dirs(test::Game::Ds).sounds = work / "games" / "Sounds";
    };
    const auto installOnce = [&] {
        // Each install plans against a new, empty grid, while result outlives the call: its file
        // list and message are read further down.
        SlotGrid grid;
        const BackupPolicy policy{game->backupDir(), true};
        result = BreedInstaller::installFromDirectory(
            InstallRequest{.source = source,
                           .dirs = game->ds(),
                           .policy = policy,
                           .grid = grid,
                           .mappings = mappings,
                           .options = {.variantGroups = contents.variantGroups}});
        return result.success;
    };
    // A first install finds the bytes it writes: the reference writes put them beside its files.
    freshGame();
    if (!installOnce()) {
        std::fprintf(stderr, "install failed: %s\n", result.message.c_str());
        return 1;
    }
    const GameDirectories& dirs = game->ds();
    // Keyed by the label that installedFiles gives with each name. The map copies the paths, so
    // they outlast the game object that freshGame replaces.
    const std::map<std::string, fs::path> folders = {{"Genetics", dirs.genetics},
                                                     {"Images", dirs.images},
                                                     {"Body Data", dirs.bodyData},
                                                     {"Overlay Data", dirs.overlayData},
                                                     {"My Agents", dirs.resourceFiles},
                                                     {"Sounds", dirs.sounds},
                                                     {"Backgrounds", dirs.backgrounds},
                                                     {"Catalogue", dirs.catalogue},
                                                     {"My Creatures", dirs.exportedCreatures}};
    std::vector<std::vector<std::uint8_t>> written;
    std::vector<bench::FileToWrite> references;
    std::uint64_t writtenBytes = 0;
    for (const auto& [name, label] : result.installedFiles) {
        const auto folder = folders.find(label);
        if (folder == folders.end() || folder->second.empty())
            continue;
        written.emplace_back();
        if (!tryReadFile(folder->second / name, written.back()))
            return 1;
        writtenBytes += written.back().size();
    }
    // A second loop, because references point into written: growing that vector while taking
    // pointers could move its elements. Both loops must skip the same entries, as next advances
    // only for those kept; if the second of three is skipped, the third uses written[1].
    std::size_t next = 0;
    for (const auto& [name, label] : result.installedFiles) {
        const auto folder = folders.find(label);
        if (folder == folders.end() || folder->second.empty())
            continue;
        // The prefix keeps a reference write from landing on the installed file of the same name
        // in that folder.
        references.push_back({folder->second / ("ref-" + name), &written[next++]});
    }
    // Copied now because every later installOnce overwrites result.
    const std::uint64_t filesInstalled = result.filesInstalled;
    const bench::Comparison times = bench::compareWithReferences(5, references, freshGame, installOnce);
    if (!times.ok) {
        std::fprintf(stderr, "a run failed: %s\n", result.message.c_str());
        return 1;
    }

    std::printf("breed folder: %zu files, %.1f MB, %zu variant groups, agent of 500 FILE blocks\n", fileCount,
                static_cast<double>(totalBytes) / 1e6, contents.variantGroups.size());
    std::printf("read once:  %.3f s\n", read);
    // Inspection time divided by read time: 0.30 s against 0.20 s prints 1.50.
    std::printf("inspection: %.3f s  ratio %.2f (goal 1.5)\n", inspect, inspect / read);
    std::printf("install: %llu files written\n", static_cast<unsigned long long>(filesInstalled));
    bench::printComparison("BreedInstaller::installFromDirectory", times, 5, references.size(), writtenBytes);
    fs::remove_all(work);
    return 0;
}
