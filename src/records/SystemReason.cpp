/*
 * Cuts a file-layer error down to what follows the last "<path>: ", or returns it whole without
 * that marker.
 */
#include "records/SystemReason.h"

namespace quorbel {

std::string systemReason(const platform::FsResult& result, const std::filesystem::path& path) {
    const std::string marker = path.string() + ": ";
    const std::size_t at = result.error.rfind(marker);
    if (at == std::string::npos) {
        return result.error;
    }
    return result.error.substr(at + marker.size());
}

} // namespace quorbel
