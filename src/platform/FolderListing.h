#pragma once
// A test seam for folder listings, beside the file-step seam of FaultSeam.h: every walk over a
// folder that an operation depends on calls listingFault once per folder it opens, and a test can
// make the n-th such listing fail with EIO, as a failing disk or a folder that changes during the
// walk would. Outside tests it is never armed and costs one atomic operation per listing.

#include <filesystem>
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
};

// Sets `error` to EIO when the seam fails this listing of `folder`; otherwise leaves it alone.
void listingFault(const std::filesystem::path& folder, std::error_code& error);

// Arms the listing seam for one scope and disarms it on exit.
class ScopedListingFault {
public:
    explicit ScopedListingFault(int n) { ListingSeam::failAt(n); }
    ~ScopedListingFault() { ListingSeam::disarm(); }
    ScopedListingFault(const ScopedListingFault&) = delete;
    ScopedListingFault& operator=(const ScopedListingFault&) = delete;
};

} // namespace quorbel::platform
