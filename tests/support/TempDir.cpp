/*
 * Gives each object its own folder, named from the process id and a counter shared by the whole
 * process, and deletes the tree in the destructor. write() throws when a fixture cannot be
 * written, while the readers and listTree() do not report trouble: a missing file reads as an
 * empty one and a missing folder lists nothing.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace quorbel::test {

namespace {
std::atomic<unsigned> counter{0};
}

TempDir::TempDir() {
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("quorbel-test-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter.fetch_add(1)));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
        // A folder that already exists makes create_directory return false without an error, so
        // the loop tries the next number; a real error would repeat forever, so it throws.
        if (ec) {
            throw std::runtime_error("cannot create temporary folder " + candidate.string());
        }
    }
}

TempDir::~TempDir() {
    // Errors go into codes because an exception leaving a destructor would end the program.
    std::error_code ec;
    // Tests may leave read-only entries; make them removable first.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // Setting permissions follows links, so links are skipped to leave their targets alone. A
        // folder gets its rights before the iterator steps into it.
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const fs::path& relative, std::string_view bytes) const {
    const fs::path full = path_ / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write fixture " + full.string());
    }
    return full;
}

fs::path TempDir::write(const fs::path& relative, const std::vector<std::uint8_t>& bytes) const {
    return write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> listTree(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        names.push_back(fs::relative(it->path(), folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quorbel::test
