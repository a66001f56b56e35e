// Times the two heavy roads of an install against a plain copy of the same bytes in the same run:
//   staging: stageInstallSource on a 200 MB ZIP of 2,000 files, against "unzip" of that archive;
//   install: 500 files of 100 KB copied in through one InstallWriter (SHA-1, one durable batch,
//   install record saved) into a folder that already holds 20,000 entries, against the reference
//   writes of the same bytes (plain, synced per file, batched sync) in interleaved rounds.
// The staging side runs in a child process, three times; the best time counts, and the peak
// resident memory of the staging child is printed.
//   install_bench [work folder (default: a new folder in the temporary folder)]

#include "BenchSupport.h"
#include "game/formats/FileRead.h"
#include "install/InstallCommit.h"
#include "install/Staging.h"
#include "support/ZipBuilder.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;
using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs `work` in a child process: its time, its own peak memory, whether it exited with 0.
Run inChild(const std::function<bool()>& work) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

Run best(const std::function<void()>& before, const std::function<bool()>& work) {
    Run result;
    for (int i = 0; i < 3; ++i) {
        before();
        const Run run = inChild(work);
        if (!run.ok) {
            return run;
        }
        if (i == 0 || run.seconds < result.seconds) {
            result = run;
        }
    }
    return result;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Mostly noise with a few runs: deflate saves little, so 2,000 files make an archive of ~200 MB.
std::vector<std::uint8_t> fileBytes(std::mt19937& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size;) {
        const std::size_t run = std::min<std::size_t>(size - i, 1 + random() % 16);
        const auto value = static_cast<std::uint8_t>(random());
        const bool noise = random() % 16 != 0;
        for (std::size_t j = 0; j < run; ++j, ++i) {
            bytes[i] = noise ? static_cast<std::uint8_t>(random()) : value;
        }
    }
    return bytes;
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// "n<i>.c16", built in steps (the one-expression form trips a false -Wrestrict of GCC 12).
std::string sourceName(int i) {
    std::string name = "n";
    name += std::to_string(i);
    name += ".c16";
    return name;
}

} // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    const fs::path work =
        argc > 1 ? fs::path(argv[1])
                 : fs::temp_directory_path() / ("quorbel-install-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    ::setenv("TMPDIR", work.c_str(), 1); // staging folders go here too
    std::mt19937 random(17);

    // A 200 MB archive of 2,000 files in 20 folders, written entry by entry.
    const fs::path archive = work / "pack.zip";
    std::uint64_t archiveBytes = 0;
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        test::ZipBuilder zip;
        for (int i = 0; i < 2000; ++i) {
            zip.add({"part" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".c16",
                     fileBytes(random, 100 * 1024),
                     true,
                     {},
                     {},
                     true});
            zip.flushTo(out);
        }
        const std::vector<std::uint8_t> tail = zip.build();
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
    archiveBytes = fs::file_size(archive);

    const fs::path unzipped = work / "unzipped";
    const Run unzip = best(
        [&] { fs::remove_all(unzipped, ec); },
        [&] {
            return std::system(("unzip -qq -o " + quoted(archive) + " -d " + quoted(unzipped)).c_str()) == 0;
        });
    const Run stage = best([&] {},
                           [&] {
                               StagedSource staged = stageInstallSource(archive);
                               return staged.ok && staged.problems.empty();
                           });

    // The install: 500 files of 100 KB into a folder of 20,000 entries.
    const fs::path sources = work / "sources";
    fs::create_directories(sources);
    for (int i = 0; i < 500; ++i) {
        writeFile(sources / (sourceName(i)), fileBytes(random, 100 * 1024));
    }
    const fs::path images = work / "Images";
    const fs::path plain = work / "Plain";
    for (const fs::path& folder : {images, plain}) {
        fs::create_directories(folder);
        for (int i = 0; i < 20000; ++i) {
            std::ofstream(folder / ("x" + std::to_string(i) + ".c16")) << i;
        }
    }
    auto clearInstalled = [&] {
        for (int i = 0; i < 500; ++i) {
            const std::string name = sourceName(i);
            fs::remove(images / name, ec);
            fs::remove(plain / name, ec);
        }
        fs::remove_all(work / "backups", ec);
    };
    std::vector<std::vector<std::uint8_t>> contents(500);
    std::vector<bench::FileToWrite> references;
    std::uint64_t totalBytes = 0;
    for (int i = 0; i < 500; ++i) {
        const std::string name = sourceName(i);
        if (!tryReadFile(sources / name, contents[static_cast<std::size_t>(i)])) {
            return 1;
        }
        totalBytes += contents[static_cast<std::size_t>(i)].size();
        references.push_back({plain / name, &contents[static_cast<std::size_t>(i)]});
    }
    clearInstalled();
    const bench::Comparison times = bench::compareWithReferences(5, references, clearInstalled, [&] {
        const BackupPolicy policy{work / "backups", true};
        InstallResult result;
        result.genus = Genus::Norn;
        result.slot = 40;
        InstallWriter writer(policy.folder / "2024-05-01_13-45-07", result.failures);
        for (int i = 0; i < 500; ++i) {
            const std::string name = sourceName(i);
            result.filesInstalled += writer.copyIn(sources / name, images, "Images", name);
        }
        return finishInstall(result, writer, "bench", policy, sources,
                             {{Genus::Norn, 40, Genus::Norn, 40, {}}});
    });

    if (!unzip.ok || !stage.ok || !times.ok) {
        std::fprintf(stderr, "a run failed: unzip %d, staging %d, install %d\n", unzip.ok, stage.ok,
                     times.ok);
        return 1;
    }
    std::printf(
        "staging: %.3f s, unzip %.3f s, ratio %.2f (goal 1.3); archive %.1f MB, peak memory %.1f MB\n",
        stage.seconds, unzip.seconds, stage.seconds / unzip.seconds, archiveBytes / 1e6,
        stage.peakKiB / 1024.0);
    std::printf("copy-in of 500 x 100 KB into a folder of 20,000 entries (goal 1.5 x batched sync):\n");
    bench::printComparison("InstallWriter::copyIn + finishInstall", times, 5, references.size(), totalBytes);
    if (argc <= 1) {
        fs::remove_all(work, ec);
    }
    return 0;
}
