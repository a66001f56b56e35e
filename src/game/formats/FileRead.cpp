#include "game/formats/FileRead.h"

#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <new>

namespace quorbel {

bool tryReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) {
            *why = std::move(reason);
        }
        bytes.clear();
        return false;
    };
    // Only a regular file is read: a folder, FIFO or device is refused at the open, which never
    // blocks.
    platform::InputFile in;
    if (platform::FsResult opened = platform::InputFile::open(path, in); !opened) {
        return fail(opened.reason);
    }
    const std::uint64_t size = in.size();
    if (size > kMaxInputBytes) {
        return fail("larger than 256 MiB");
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to read it");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long long n = in.read(bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            return fail(platform::systemErrorText(errno));
        }
        if (n == 0) {
            return fail("it could not be read in full");
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace quorbel
