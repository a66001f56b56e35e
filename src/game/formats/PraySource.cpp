/*
 * Serves reads of exactly the asked number of bytes at any offset, from a caller's byte span or
 * from an opened file, and answers false for any shortfall.
 */
#include "game/formats/PraySource.h"

#include <cstring>

namespace quorbel::detail {

bool MemoryPraySource::readAt(std::uint64_t position, void* out, std::size_t count) {
    // Subtracting after the first test avoids a sum that could wrap: of 10 bytes, position 8
    // leaves 2, so count 3 fails.
    if (position > bytes_.size() || count > bytes_.size() - position) {
        return false;
    }
    if (count > 0) {
        std::memcpy(out, bytes_.data() + position, count);
    }
    return true;
}

FilePraySource::FilePraySource(const std::filesystem::path& path) {
    opened_ = platform::InputFile::open(path, in_);
    open_ = opened_.ok;
    if (open_) {
        size_ = in_.size();
        sizeKnown_ = true;
    }
}

bool FilePraySource::readAt(std::uint64_t position, void* out, std::size_t count) {
    if (!open_) {
        return false;
    }
    auto* at = static_cast<char*>(out);
    // One read may deliver fewer bytes than asked, so the rest is requested until none remain.
    while (count > 0) {
        const long long n = in_.readAt(position, at, count);
        if (n <= 0) {
            return false;
        }
        at += n;
        position += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace quorbel::detail
