#pragma once
// Names that the games' own platform matches ignoring case: a name built or recorded by the
// program may be spelled differently on disk.

#include "platform/WindowsPaths.h"

#include <filesystem>

namespace quorbel {

// `path` when it exists; else the one entry of its folder whose name differs only in ASCII case;
// else `path` itself, so that callers report it as missing.
inline std::filesystem::path existingPathIgnoringCase(const std::filesystem::path& path) {
    if (path.empty()) {
        return path;
    }
    std::filesystem::path found =
        platform::findEntryIgnoringCase(path.parent_path(), path.filename().string());
    return found.empty() ? path : found;
}

} // namespace quorbel
