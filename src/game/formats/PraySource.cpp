#include "game/formats/PraySource.h"

#include <cstring>
#include <limits>
#include <system_error>

namespace quorbel::detail {

bool MemoryPraySource::readAt(std::uint64_t position, void* out, std::size_t count) {
    if (position > bytes_.size() || count > bytes_.size() - position) {
        return false;
    }
    if (count > 0) {
        std::memcpy(out, bytes_.data() + position, count);
    }
    return true;
}

FilePraySource::FilePraySource(const std::filesystem::path& path)
    : in_(path, std::ios::binary | std::ios::ate) {
    // A folder opens as a stream here but is no file to read.
    std::error_code ec;
    open_ = static_cast<bool>(in_) && !std::filesystem::is_directory(path, ec);
    if (!open_) {
        return;
    }
    const std::streamoff end = in_.tellg();
    if (end >= 0) {
        size_ = static_cast<std::uint64_t>(end);
        sizeKnown_ = true;
    }
}

bool FilePraySource::readAt(std::uint64_t position, void* out, std::size_t count) {
    if (!open_ || position > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()) ||
        count > static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max())) {
        return false;
    }
    in_.clear();
    if (!in_.seekg(static_cast<std::streamoff>(position))) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return in_.gcount() == static_cast<std::streamsize>(count);
}

} // namespace quorbel::detail
