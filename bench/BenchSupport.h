#pragma once
// What every benchmark shares: the folders of a generated installation and a best-of-N timer.

#include "game/config/GameConfig.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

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

} // namespace quorbel::bench
