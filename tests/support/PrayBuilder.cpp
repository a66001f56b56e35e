/*
 * Assembles PRAY blocks and tag blocks in memory, byte by byte. plain() and compressed() work out
 * sizes and flags and then go through header() and append(), while header() writes whatever sizes
 * it is given, so a test can make a header that disagrees with its data. TagBuilder holds its tags
 * until bytes() writes them, because each group's count comes before its tags.
 */
#include "support/PrayBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace quorbel::test {

namespace {

// Shifting puts the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void putU32(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 24));
}

// With width 4, "moe" gets one NUL, while a text of four or more bytes fills the field and has no
// terminator.
void putPadded(Bytes& out, std::string_view text, std::size_t width) {
    const std::size_t n = std::min(text.size(), width);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), width - n, 0);
}

// The length goes first and no NUL follows: "ab" becomes 02 00 00 00 61 62.
void putText(Bytes& out, std::string_view text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes zlibStream(const Bytes& data) {
    // `size` goes in as the worst-case capacity and comes back as the length actually written,
    // hence the resize below.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    out.resize(size);
    return out;
}

PrayBuilder::PrayBuilder() : bytes_{'P', 'R', 'A', 'Y'} {}

PrayBuilder& PrayBuilder::plain(std::string_view type, std::string_view name, const Bytes& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return header(type, name, size, size, 0).append(data);
}

PrayBuilder& PrayBuilder::compressed(std::string_view type, std::string_view name, const Bytes& data,
                                     std::uint32_t extraFlags) {
    // Compressed before the header is written, since the header needs the stream's length: 100
    // bytes that shrink to 20 are stored as 20, uncompressed 100.
    const Bytes stream = zlibStream(data);
    return header(type, name, static_cast<std::uint32_t>(stream.size()),
                  static_cast<std::uint32_t>(data.size()), 1u | extraFlags)
        .append(stream);
}

PrayBuilder& PrayBuilder::header(std::string_view type, std::string_view name, std::uint32_t storedSize,
                                 std::uint32_t uncompressedSize, std::uint32_t flags) {
    putPadded(bytes_, type, 4);
    putPadded(bytes_, name, 128);
    putU32(bytes_, storedSize);
    putU32(bytes_, uncompressedSize);
    putU32(bytes_, flags);
    return *this;
}

PrayBuilder& PrayBuilder::append(const Bytes& extra) {
    bytes_.insert(bytes_.end(), extra.begin(), extra.end());
    return *this;
}

Bytes PrayBuilder::cutBy(std::size_t count) const {
    // The min keeps a count beyond the buffer from reaching before its start; the result is then
    // empty.
    return Bytes(bytes_.begin(), bytes_.end() - static_cast<std::ptrdiff_t>(std::min(count, bytes_.size())));
}

TagBuilder& TagBuilder::integer(std::string_view name, std::int32_t value) {
    integers_.emplace_back(std::string(name), value);
    return *this;
}

TagBuilder& TagBuilder::string(std::string_view name, std::string_view value) {
    strings_.emplace_back(std::string(name), std::string(value));
    return *this;
}

Bytes TagBuilder::bytes() const {
    Bytes out;
    putU32(out, static_cast<std::uint32_t>(integers_.size()));
    for (const auto& [name, value] : integers_) {
        putText(out, name);
        // The cast keeps the two's complement bits, so -1 is written as FF FF FF FF.
        putU32(out, static_cast<std::uint32_t>(value));
    }
    putU32(out, static_cast<std::uint32_t>(strings_.size()));
    for (const auto& [name, value] : strings_) {
        putText(out, name);
        putText(out, value);
    }
    return out;
}

} // namespace quorbel::test
