#include "platform/FolderListing.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace quorbel::platform {

namespace {

std::atomic<int> counted{0};
std::atomic<int> failing{0};
std::mutex folderMutex;
std::string failedFolder;

} // namespace

void ListingSeam::failAt(int n) {
    counted.store(0);
    failing.store(n);
    const std::lock_guard lock(folderMutex);
    failedFolder.clear();
}

int ListingSeam::listingCount() {
    return counted.load();
}

std::string ListingSeam::lastFailedFolder() {
    const std::lock_guard lock(folderMutex);
    return failedFolder;
}

void listingFault(const std::filesystem::path& folder, std::error_code& error) {
    const int n = counted.fetch_add(1) + 1;
    const int armed = failing.load();
    if (armed == 0 || n != armed) {
        return;
    }
    error = std::make_error_code(std::errc::io_error);
    const std::lock_guard lock(folderMutex);
    failedFolder = folder.string();
}

} // namespace quorbel::platform
