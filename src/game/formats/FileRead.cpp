/*
 * Loads one regular file into a vector sized up front from the open file, then fills it by
 * repeated reads. Every failure path empties the vector, so a caller cannot mistake a partial file
 * for a whole one.
 */
#include "game/formats/FileRead.h"

#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <new>

namespace quorbel {

platform::FsResult tryReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    using platform::FailureKind;
    auto failWith = [&](FailureKind kind, const std::string& reason) {
        bytes.clear();
        return platform::FsResult::failure(kind, "Cannot read " + path.string() + ": " + reason, reason,
                                           path);
    };
    // For failures that carry a system error number; failWith serves those found here, which have
    // only a kind.
    auto fail = [&](int errorNumber) {
        bytes.clear();
        std::string reason = platform::systemErrorText(errorNumber);
        return platform::FsResult::failure("Cannot read " + path.string() + ": " + reason, reason, path,
                                           errorNumber);
    };
    // Only a regular file is read: a folder, FIFO or device is refused at the open, which never
    // blocks.
    platform::InputFile in;
    if (platform::FsResult opened = platform::InputFile::open(path, in); !opened) {
        bytes.clear();
        return opened;
    }
    const std::uint64_t size = in.size();
    // Checked before the resize, so an oversized file never causes an allocation.
    if (size > kMaxInputBytes) {
        return failWith(FailureKind::tooLarge, "larger than 256 MiB");
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return failWith(FailureKind::outOfMemory, "not enough memory to read it");
    }
    std::size_t done = 0;
    // A read may return less than asked, so `done` tracks the position. An empty file skips the
    // loop.
    while (done < bytes.size()) {
        const long long n = in.read(bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            return fail(errno);
        }
        // The file ended before the size reported at the open, for instance because it was
        // shortened meanwhile.
        if (n == 0) {
            return failWith(FailureKind::incomplete, "it could not be read in full");
        }
        done += static_cast<std::size_t>(n);
    }
    return platform::FsResult::success();
}

} // namespace quorbel
