#pragma once
// The one write loop of the POSIX layer: retries after signals and short writes. It calls nothing
// but write(), so the crash handler may use it inside a signal handler.

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace quorbel::platform::posix {

inline bool writeAll(int fd, const void* bytes, std::size_t size) {
    const char* data = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace quorbel::platform::posix
