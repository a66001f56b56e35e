#pragma once
// What every benchmark shares: the folders of a generated installation, a best-of-N timer and the
// reference writes that every writer is measured against.

#include "game/config/GameConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quorbel::bench {

// The game folders of one game of the installation that gen_installation writes.
inline GameDirectories dirsOf(const std::filesystem::path& install) {
    GameDirectories dirs;
    dirs.genetics = install / "Genetics";
    dirs.images = install / "Images";
    dirs.bodyData = install / "Body Data";
    dirs.resourceFiles = install / "My Agents";
    dirs.overlayData = install / "Overlay Data";
    return dirs;
}

// The shortest of `repeats` runs of `work`, in seconds.
template <class Work> double bestSeconds(int repeats, Work work) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// One file of a reference write: where it goes and its bytes.
struct FileToWrite {
    std::filesystem::path target;
    const std::vector<std::uint8_t>* bytes = nullptr;
};

// How the reference writes reach the disk.
enum class Durability {
    none,        // plain writes: the page cache only
    perFile,     // each file synced before its rename
    batchedSync, // write-back started after each write, one sync pass, renames, one sync per folder
};

// One fsync of a file, or of a folder; false when it could not be opened or synced.
inline bool syncPath(const std::filesystem::path& path, bool folder = false) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}
inline bool syncFolder(const std::filesystem::path& folder) {
    return syncPath(folder, true);
}

// A rename of a file already in place, part of a job besides its writes (never replacing).
struct Rename {
    std::filesystem::path from;
    std::filesystem::path to;
};

// Writes each file under "<target>.part", then renames it over the target: the shape of every
// writer, with the given durability; then makes each of `renames`, and with the batched sync
// syncs every folder changed once. False when a step failed.
inline bool referenceWrite(const std::vector<FileToWrite>& files, Durability durability,
                           const std::vector<Rename>& renames = {}) {
    std::vector<std::string> working;
    working.reserve(files.size());
    std::set<std::filesystem::path> folders;
    for (const FileToWrite& file : files) {
        working.push_back(file.target.string() + ".part");
        const int fd = ::open(working.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        const auto size = static_cast<ssize_t>(file.bytes->size());
        bool ok = ::write(fd, file.bytes->data(), file.bytes->size()) == size;
        if (durability == Durability::perFile) {
            ok = ok && ::fsync(fd) == 0;
        } else if (durability == Durability::batchedSync) {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            return false;
        }
        if (durability == Durability::perFile && ::rename(working.back().c_str(), file.target.c_str()) != 0) {
            return false;
        }
    }
    if (durability != Durability::perFile) {
        if (durability == Durability::batchedSync &&
            !std::all_of(working.begin(), working.end(),
                         [](const std::string& name) { return syncPath(name); })) {
            return false;
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (::rename(working[i].c_str(), files[i].target.c_str()) != 0) {
                return false;
            }
            folders.insert(files[i].target.parent_path());
        }
    }
    for (const Rename& rename : renames) {
        if (::renameat2(AT_FDCWD, rename.from.c_str(), AT_FDCWD, rename.to.c_str(), RENAME_NOREPLACE) != 0) {
            return false;
        }
        folders.insert(rename.from.parent_path());
        folders.insert(rename.to.parent_path());
    }
    return durability != Durability::batchedSync || std::all_of(folders.begin(), folders.end(), syncFolder);
}

// The machine's load averages, for the figures' note.
inline std::string machineLoad() {
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file) {
        return "unknown";
    }
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    std::string text = read ? line : "unknown";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The best times of a writer and of the three reference writes of the same files.
struct Comparison {
    double plain = 1e300;
    double perFile = 1e300;
    double batched = 1e300;
    double writer = 1e300;
    bool ok = true;
};

// `rounds` interleaved rounds of the plain, per-file-synced and batched reference writes of
// `files`, then `writer`; `clear` runs before the writer (the references remove their own files).
// Every run starts after a sync, so that no run pays for the write-back of the one before.
inline Comparison compareWithReferences(int rounds, const std::vector<FileToWrite>& files,
                                        const std::function<void()>& clear,
                                        const std::function<bool()>& writer) {
    Comparison best;
    const auto timed = [](const std::function<bool()>& work, double& into) {
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = work();
        into =
            std::min(into, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return ok;
    };
    const auto removeReferences = [&files] {
        std::error_code ec;
        for (const FileToWrite& file : files) {
            std::filesystem::remove(file.target, ec);
        }
    };
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [durability, into] :
             {std::pair{Durability::none, &best.plain}, std::pair{Durability::perFile, &best.perFile},
              std::pair{Durability::batchedSync, &best.batched}}) {
            best.ok =
                timed([&, durability = durability] { return referenceWrite(files, durability); }, *into) &&
                best.ok;
            removeReferences();
        }
        clear();
        best.ok = timed(writer, best.writer) && best.ok;
    }
    clear();
    return best;
}

// Prints the comparison: each time and its ratio to the batched sync, with the machine's load.
inline void printComparison(const char* writer, const Comparison& times, int rounds, std::size_t files,
                            std::uint64_t bytes) {
    std::printf("%zu files, %.2f MB, best of %d interleaved rounds; load %s\n", files,
                static_cast<double>(bytes) / 1e6, rounds, machineLoad().c_str());
    std::printf("  %-36s %8.1f ms  %5.2f x batched sync\n", "plain writes", times.plain * 1e3,
                times.plain / times.batched);
    std::printf("  %-36s %8.1f ms  %5.2f x batched sync\n", "sync per file", times.perFile * 1e3,
                times.perFile / times.batched);
    std::printf("  %-36s %8.1f ms  1.00 (baseline)\n", "batched sync", times.batched * 1e3);
    std::printf("  %-36s %8.1f ms  %5.2f x batched sync\n", writer, times.writer * 1e3,
                times.writer / times.batched);
}

} // namespace quorbel::bench
