#pragma once
// Builds the bytes of PRAY files and tag blocks for tests and fuzz seeds, straight from the file
// layout (little-endian words, 144-byte block headers), without the reader code.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel::test {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text);
// The data as a zlib stream at level 9.
Bytes zlibStream(const Bytes& data);

class PrayBuilder {
public:
    PrayBuilder();                                                  // starts with the magic "PRAY"
    explicit PrayBuilder(Bytes start) : bytes_(std::move(start)) {} // goes on after these bytes

    // A plain block: flags 0, stored and uncompressed size both the data length.
    PrayBuilder& plain(std::string_view type, std::string_view name, const Bytes& data);
    PrayBuilder& plain(std::string_view type, std::string_view name, std::string_view data) {
        return plain(type, name, bytesOf(data));
    }
    // A compressed block: the data stored as a zlib stream, flag bit 0 set (plus `extraFlags`).
    PrayBuilder& compressed(std::string_view type, std::string_view name, const Bytes& data,
                            std::uint32_t extraFlags = 0);
    // Only a block header with the given fields; follow it with append() for the data, if any.
    // The type is padded with NUL to 4 bytes, the name to 128 (longer ones are cut).
    PrayBuilder& header(std::string_view type, std::string_view name, std::uint32_t storedSize,
                        std::uint32_t uncompressedSize, std::uint32_t flags);
    // Any bytes: block data after header(), stray bytes after the last block.
    PrayBuilder& append(const Bytes& extra);
    PrayBuilder& append(std::string_view extra) { return append(bytesOf(extra)); }

    const Bytes& bytes() const { return bytes_; }
    // The bytes without the last `count` (a file cut short).
    Bytes cutBy(std::size_t count) const;

private:
    Bytes bytes_;
};

// A tag block: integer-tag count, the integer tags, string-tag count, the string tags.
class TagBuilder {
public:
    TagBuilder& integer(std::string_view name, std::int32_t value);
    TagBuilder& string(std::string_view name, std::string_view value);
    Bytes bytes() const;

private:
    std::vector<std::pair<std::string, std::int32_t>> integers_;
    std::vector<std::pair<std::string, std::string>> strings_;
};

} // namespace quorbel::test
