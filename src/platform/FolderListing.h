#pragma once
// A test seam for folder listings, beside the file-step seam of FaultSeam.h: every walk over a
// folder that an operation depends on calls listingFault once per folder it opens, and a test can
// make the n-th such listing fail with EIO, as a failing disk or a folder that changes during the
// walk would. Outside tests it is never armed and costs two atomic operations per listing.

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace quorbel::platform {

class ListingSeam {
public:
    // The n-th listing from now (1 = the next one) fails; 0 disarms. Resets the count.
    static void failAt(int n);
    static void disarm() { failAt(0); }
    // Listings counted since the last failAt.
    static int listingCount();
    // The folder of the listing that failed last; empty when none did.
    static std::string lastFailedFolder();
    // From now until the next failAt, listings are also counted by folder (those passed to
    // countListing included), for a test that checks an operation lists each folder once.
    static void countFolders();
    static int listingsOf(const std::filesystem::path& folder);
    static std::map<std::string, int> listedFolders();
};

// Sets `error` to EIO when the seam fails this listing of `folder`; otherwise leaves it alone.
void listingFault(const std::filesystem::path& folder, std::error_code& error);

// Counts a listing of `folder` for listingsOf without making it a point that can fail: for a walk
// whose caller already falls back to another way of finding what the folder holds.
void countListing(const std::filesystem::path& folder);

// Arms the listing seam for one scope and disarms it on exit.
class ScopedListingFault {
public:
    explicit ScopedListingFault(int n) { ListingSeam::failAt(n); }
    ~ScopedListingFault() { ListingSeam::disarm(); }
    ScopedListingFault(const ScopedListingFault&) = delete;
    ScopedListingFault& operator=(const ScopedListingFault&) = delete;
};

} // namespace quorbel::platform
