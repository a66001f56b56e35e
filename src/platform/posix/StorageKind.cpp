#include "platform/StorageKind.h"

#include "platform/FaultSeam.h"
#include "platform/posix/StepFailure.h"

#include <cerrno>
#include <sys/statfs.h>

namespace quorbel::platform {

namespace {

// The f_type of the file systems that keep their files in memory only (linux/magic.h).
constexpr unsigned long kTmpfsMagic = 0x01021994UL;
constexpr unsigned long kRamfsMagic = 0x858458f6UL;

} // namespace

FsResult isRamBacked(const fs::path& folder, bool& ramBacked) {
    ramBacked = false;
    if (FaultSeam::reportedRamBacked(folder)) {
        ramBacked = true;
        return FsResult::success();
    }
    // A folder not made yet will be made on the file system of the nearest one above it.
    fs::path probe = folder.empty() ? fs::path(".") : folder;
    for (;;) {
        struct statfs info {};
        if (::statfs(probe.c_str(), &info) == 0) {
            const auto type = static_cast<unsigned long>(info.f_type);
            ramBacked = type == kTmpfsMagic || type == kRamfsMagic;
            return FsResult::success();
        }
        const int error = errno;
        if (error != ENOENT || !probe.has_relative_path()) {
            return posix::failed("Cannot examine", folder, error);
        }
        probe = probe.parent_path().empty() ? fs::path(".") : probe.parent_path();
    }
}

} // namespace quorbel::platform
