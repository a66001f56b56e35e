#pragma once
// What kind of storage holds a folder, for the choice of where copies that must survive a power
// loss may go.

#include "platform/FileSystem.h"

#include <filesystem>

namespace quorbel::platform {

// Whether `folder` (or, while it does not exist yet, the nearest folder above it that does) lies
// on a file system held in memory: tmpfs or ramfs, whose files are gone after a power loss. A
// folder the test seam reports as RAM-backed (FaultSeam::reportRamBacked) counts as one, and so
// does each folder below it. A status that cannot be read fails, naming the folder asked about.
FsResult isRamBacked(const fs::path& folder, bool& ramBacked);

} // namespace quorbel::platform
