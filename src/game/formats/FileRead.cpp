#include "game/formats/FileRead.h"

#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>

namespace quorbel {

platform::FsResult tryReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    using platform::FailureKind;
    auto failWith = [&](FailureKind kind, std::string reason) {
        bytes.clear();
        return platform::FsResult::failure(kind, "Cannot read " + path.string() + ": " + reason, reason,
                                           path);
    };
    auto fail = [&](int errorNumber) {
        bytes.clear();
        std::string reason = platform::systemErrorText(errorNumber);
        return platform::FsResult::failure("Cannot read " + path.string() + ": " + reason, reason, path,
                                           errorNumber);
    };
    // A folder may open as a stream here, and what follows then depends on the file system.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return fail(EISDIR);
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return errno ? fail(errno) : failWith(FailureKind::other, "cannot be opened");
    }
    const std::streamoff end = in.tellg();
    if (end < 0) {
        return failWith(FailureKind::other, "its size cannot be read");
    }
    const auto size = static_cast<std::uint64_t>(end);
    if (size > kMaxInputBytes) {
        return failWith(FailureKind::tooLarge, "larger than 256 MiB");
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return failWith(FailureKind::outOfMemory, "not enough memory to read it");
    }
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return failWith(FailureKind::incomplete, "it could not be read in full");
    }
    if (static_cast<std::uint64_t>(in.gcount()) != size && size > 0) {
        return failWith(FailureKind::incomplete, "it could not be read in full");
    }
    return platform::FsResult::success();
}

} // namespace quorbel
