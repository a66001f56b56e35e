// Times a copy-in of 500 files of 100 KB through the file layer's durable batch (each copied into
// a working file, one sync pass, the renames, one sync of the folder) against the reference writes
// of the same bytes in the same run: plain writes, a sync per file, and the batched sync that is
// the baseline of every writer. The rounds interleave the four; the best of each counts.
//   batch_bench [work folder (default: a new folder in the temporary folder)] [rounds (default 5)]

#include "BenchSupport.h"
#include "platform/DurableBatch.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace quorbel;

constexpr int kFiles = 500;
constexpr std::size_t kFileSize = 100 * 1024;

bool copyInThroughBatch(const std::vector<fs::path>& sources, const fs::path& folder) {
    platform::DurableBatch batch;
    std::vector<platform::DurableBatch::Staged> staged(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!batch.stageCopy(sources[i], folder / sources[i].filename(), staged[i])) {
            return false;
        }
    }
    for (const platform::DurableBatch::Staged file : staged) {
        if (!batch.place(file, platform::DurableBatch::Placing::noReplace)) {
            return false;
        }
    }
    return batch.syncFolders().ok;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : platform::temporaryDirectory() / "qrl_batch_bench";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path sourceFolder = work / "source";
    const fs::path target = work / "target";
    fs::remove_all(work);
    fs::create_directories(sourceFolder);

    std::mt19937 random(30);
    std::vector<std::vector<std::uint8_t>> contents(kFiles, std::vector<std::uint8_t>(kFileSize));
    std::vector<fs::path> sources;
    std::vector<bench::FileToWrite> files;
    for (int i = 0; i < kFiles; ++i) {
        for (std::uint8_t& byte : contents[static_cast<std::size_t>(i)]) {
            byte = static_cast<std::uint8_t>(random());
        }
        std::string name = "f";
        name += std::to_string(i);
        name += ".c16";
        sources.push_back(sourceFolder / name);
        bench::FileToWrite file{target / name, &contents[static_cast<std::size_t>(i)]};
        files.push_back(file);
        bench::referenceWrite({{sources.back(), &contents[static_cast<std::size_t>(i)]}},
                              bench::Durability::none);
    }
    ::sync();

    auto fresh = [&] {
        fs::remove_all(target);
        fs::create_directories(target);
        ::sync(); // the last round's write-back does not land on the next
    };
    double plain = 1e300;
    double perFile = 1e300;
    double batched = 1e300;
    double copyIn = 1e300;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        fresh();
        plain = std::min(plain, bench::bestSeconds(1, [&] {
                             ok = bench::referenceWrite(files, bench::Durability::none) && ok;
                         }));
        fresh();
        perFile = std::min(perFile, bench::bestSeconds(1, [&] {
                               ok = bench::referenceWrite(files, bench::Durability::perFile) && ok;
                           }));
        fresh();
        batched = std::min(batched, bench::bestSeconds(1, [&] {
                               ok = bench::referenceWrite(files, bench::Durability::batchedSync) && ok;
                           }));
        fresh();
        copyIn =
            std::min(copyIn, bench::bestSeconds(1, [&] { ok = copyInThroughBatch(sources, target) && ok; }));
    }
    fs::remove_all(work);
    if (!ok) {
        std::fprintf(stderr, "a write failed\n");
        return 1;
    }
    std::printf("500 x 100 KB, best of %d interleaved rounds; load %s\n", rounds,
                bench::machineLoad().c_str());
    std::printf("  plain writes         %8.1f ms  %5.2f x batched sync\n", plain * 1e3, plain / batched);
    std::printf("  sync per file        %8.1f ms  %5.2f x batched sync\n", perFile * 1e3, perFile / batched);
    std::printf("  batched sync         %8.1f ms  1.00 (baseline)\n", batched * 1e3);
    std::printf("  copy-in, batch       %8.1f ms  %5.2f x batched sync, %5.2f x plain\n", copyIn * 1e3,
                copyIn / batched, copyIn / plain);
    return 0;
}
