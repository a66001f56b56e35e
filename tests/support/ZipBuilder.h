#pragma once
// Writes ZIP archives byte by byte for tests, so that a case can show exactly what is damaged: an
// entry name with "..", a wrong checksum, a declared size that lies, a cut archive.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorbel::test {

struct ZipEntrySpec {
    std::string name;                          // stored as given, bytes unchanged
    std::vector<std::uint8_t> data;            // the unpacked content
    bool deflate = false;                      // method 8 (raw deflate) instead of 0 (stored)
    std::optional<std::uint32_t> declaredSize; // uncompressed size to state, when it should lie
    std::optional<std::uint32_t> crc;          // checksum to state, when it should be wrong
    bool utf8Flag = true;                      // the flag that says the name is UTF-8
};

class ZipBuilder {
public:
    ZipBuilder& add(const ZipEntrySpec& entry);
    ZipBuilder& add(std::string name, std::string_view content, bool deflate = false);
    ZipBuilder& addDirectory(std::string name); // name should end in "/"

    // Moves the bytes written so far to `out`; later offsets still count them (for archives
    // too large to keep in memory).
    void flushTo(std::ostream& out);
    // The whole archive: entries, central directory and end record.
    std::vector<std::uint8_t> build();
    // Offset of each entry's local header, and of its central directory record within the
    // directory, in order of adding.
    const std::vector<std::uint32_t>& localOffsets() const { return offsets_; }
    const std::vector<std::uint32_t>& centralOffsets() const { return centralOffsets_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> central_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> centralOffsets_;
    std::uint64_t flushed_ = 0;
    std::uint32_t count_ = 0; // the end record holds at most 65535
};

} // namespace quorbel::test
