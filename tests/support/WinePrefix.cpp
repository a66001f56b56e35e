/*
 * Creates both folders before the c: link, whose relative target resolves from dosdevices;
 * canonical() needs drive_c to exist already.
 */
#include "support/WinePrefix.h"

namespace quorbel::test {

WinePrefix makeWinePrefix(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "drive_c");
    fs::create_directories(folder / "dosdevices");
    fs::create_directory_symlink("../drive_c", folder / "dosdevices" / "c:");
    return {folder, fs::canonical(folder / "drive_c")};
}

} // namespace quorbel::test
