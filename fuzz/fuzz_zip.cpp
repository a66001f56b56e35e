// ZIP staging on arbitrary archive bytes: whatever the archive says, everything unpacked stays
// inside the staging folder and is a plain file or folder, within the limits.

#include "install/Staging.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace quorbel;
namespace fs = std::filesystem;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Made for each input and removed after it, so that a run leaves nothing behind.
fs::path workFolder() {
    return platform::temporaryDirectory() / ("quorbel-fuzz-zip-" + std::to_string(::getpid()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path work = workFolder();
    fs::create_directories(work);
    const fs::path archive = work / "input.zip";
    const fs::path root = work / "out";
    const fs::path stage = root / "stage";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(stage);

    UnpackBudget budget;
    budget.limits.maxEntryBytes = 1 << 20;
    budget.limits.maxTotalBytes = 4 << 20;
    budget.limits.maxEntries = 500;
    std::vector<UnpackProblem> problems;
    (void)extractZip(archive, stage, problems, budget);

    // Nothing beside the staging folder, nothing but files and folders in it.
    std::uint64_t total = 0;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(root);
        check(!relative.empty() && *relative.begin() == "stage");
        const fs::file_type type = it->symlink_status().type();
        check(type == fs::file_type::regular || type == fs::file_type::directory);
        if (type == fs::file_type::regular) {
            const std::uint64_t bytes = fs::file_size(it->path());
            check(bytes <= budget.limits.maxEntryBytes);
            total += bytes;
        }
    }
    check(total <= budget.limits.maxTotalBytes);

    // The entry-name rule on its own: a relative path with no step upwards.
    const fs::path name = archiveEntryPath(std::string(reinterpret_cast<const char*>(data), size));
    check(name.is_relative());
    for (const fs::path& part : name) {
        check(part != ".." && part != "." && !part.empty());
    }
    fs::remove_all(work, ec);
    return 0;
}
