#pragma once
// A fresh folder under the temporary directory, removed with everything in it when it goes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& relative) const { return path_ / relative; }

    // Writes a file below the folder (parents created) and returns its full path.
    fs::path write(const fs::path& relative, std::string_view bytes) const;
    fs::path write(const fs::path& relative, const std::vector<std::uint8_t>& bytes) const;

private:
    fs::path path_;
};

// Whole-file helpers for assertions.
std::vector<std::uint8_t> readBytes(const fs::path& path);
std::string readText(const fs::path& path);
// Every entry below a folder, relative and sorted, for "nothing else was left" checks.
std::vector<std::string> listTree(const fs::path& folder);

} // namespace quorbel::test
