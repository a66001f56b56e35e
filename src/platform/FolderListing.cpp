/*
 * Counts folder listings in state shared by the whole process and turns one chosen listing into an
 * I/O error. A listing reported through listingFault advances the count that failAt reset and is
 * compared with the armed number, while countListing feeds the per-folder tally alone. The mutex
 * guards the tally and the failed folder's name; the numbers and the flag are atomics.
 */
#include "platform/FolderListing.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

namespace quorbel::platform {

namespace {

std::atomic<int> counted{0};
std::atomic<int> failing{0};
std::mutex folderMutex;
std::string failedFolder;
std::atomic<bool> byFolder{false};
std::map<std::string, int> folderCounts;

void noteFolder(const std::filesystem::path& folder) {
    if (!byFolder.load()) {
        return;
    }
    const std::lock_guard lock(folderMutex);
    // Normalizing is textual, so "a/./b" and "a/b" share a count but a link and its target do not.
    ++folderCounts[folder.lexically_normal().string()];
}

} // namespace

void ListingSeam::failAt(int n) {
    counted.store(0);
    failing.store(n);
    byFolder.store(false);
    const std::lock_guard lock(folderMutex);
    failedFolder.clear();
    folderCounts.clear();
}

int ListingSeam::listingCount() {
    return counted.load();
}

std::string ListingSeam::lastFailedFolder() {
    const std::lock_guard lock(folderMutex);
    return failedFolder;
}

void ListingSeam::countFolders() {
    const std::lock_guard lock(folderMutex);
    folderCounts.clear();
    byFolder.store(true);
}

int ListingSeam::listingsOf(const std::filesystem::path& folder) {
    const std::lock_guard lock(folderMutex);
    const auto found = folderCounts.find(folder.lexically_normal().string());
    return found == folderCounts.end() ? 0 : found->second;
}

std::map<std::string, int> ListingSeam::listedFolders() {
    const std::lock_guard lock(folderMutex);
    return folderCounts;
}

void countListing(const std::filesystem::path& folder) {
    noteFolder(folder);
}

void listingFault(const std::filesystem::path& folder, std::error_code& error) {
    noteFolder(folder);
    // fetch_add returns the old count, so the first listing after a reset is number 1. With 3
    // armed, the third fails and the fourth passes.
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
