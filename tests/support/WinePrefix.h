#pragma once
// A small fake Wine prefix: drive_c, and dosdevices/c: linked to it the way Wine links it.

#include <filesystem>

namespace quorbel::test {

struct WinePrefix {
    std::filesystem::path root;   // the prefix (".wine")
    std::filesystem::path driveC; // root / "drive_c", the real C: root
};

// Makes the prefix in `folder` (created as needed); extra drive links can be added by the test.
WinePrefix makeWinePrefix(const std::filesystem::path& folder);

} // namespace quorbel::test
