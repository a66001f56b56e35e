#include "game/formats/FileRead.h"

#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>

namespace quorbel {

bool tryReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) {
            *why = std::move(reason);
        }
        bytes.clear();
        return false;
    };
    // A folder may open as a stream here, and what follows then depends on the file system.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return fail(platform::systemErrorText(EISDIR));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return fail(errno ? platform::systemErrorText(errno) : std::string("cannot be opened"));
    }
    const std::streamoff end = in.tellg();
    if (end < 0) {
        return fail("its size cannot be read");
    }
    const auto size = static_cast<std::uint64_t>(end);
    if (size > kMaxInputBytes) {
        return fail("larger than 256 MiB");
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to read it");
    }
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return fail("it could not be read in full");
    }
    if (static_cast<std::uint64_t>(in.gcount()) != size && size > 0) {
        return fail("it could not be read in full");
    }
    return true;
}

} // namespace quorbel
