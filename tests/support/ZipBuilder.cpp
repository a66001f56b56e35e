/*
 * Builds a ZIP archive from two growing buffers: add() appends an entry's local header and data to
 * one and its directory record to the other, and build() joins them and appends the end record.
 * flushTo() empties the first buffer into a stream and counts what left, so offsets stay relative
 * to the start of the archive. After a flush, build() returns just the remainder, which belongs
 * behind the flushed bytes.
 */
#include "support/ZipBuilder.h"

#include <stdexcept>
#include <zlib.h>

namespace quorbel::test {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Lowest byte first, as ZIP stores its numbers: 0x0800 becomes 00 08.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::vector<std::uint8_t> rawDeflate(const std::vector<std::uint8_t>& data) {
    z_stream stream{};
    // Negative window bits ask zlib for a bare deflate stream without its own header and checksum,
    // which is what method 8 holds.
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // The bound leaves room for a single deflate call to finish, so any result but Z_STREAM_END is
    // a failure; the spare bytes are cut off afterwards.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        deflateEnd(&stream);
        throw std::runtime_error("deflate");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

ZipBuilder& ZipBuilder::add(const ZipEntrySpec& entry) {
    const std::vector<std::uint8_t> stored = entry.deflate ? rawDeflate(entry.data) : entry.data;
    // Checksum and size describe the unpacked data, even for a deflated entry. An override changes
    // the stated value alone, not the bytes written.
    const std::uint32_t crc = entry.crc.value_or(
        static_cast<std::uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size()))));
    const std::uint32_t size = entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.data.size()));
    const std::uint16_t method = entry.deflate ? 8 : 0;
    // Taken before the header is appended, so it points at that header: with 1000 bytes flushed
    // and 50 held, it is 1050.
    const auto offset = static_cast<std::uint32_t>(flushed_ + bytes_.size());
    offsets_.push_back(offset);

    auto header = [&](std::vector<std::uint8_t>& out, bool central) {
        put32(out, central ? 0x02014b50 : 0x04034b50);
        if (central) {
            put16(out, 20); // made by
        }
        put16(out, 20); // needed to extract
        put16(out, entry.utf8Flag ? 0x0800 : 0);
        put16(out, method);
        put16(out, 0);    // time
        put16(out, 0x21); // date
        put32(out, crc);
        put32(out, static_cast<std::uint32_t>(stored.size()));
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, 0); // extra
        if (central) {
            put16(out, 0); // comment
            put16(out, 0); // disk
            put16(out, 0); // internal attributes
            // The empty test comes first because back() needs at least one character.
            put32(out, entry.name.empty() || entry.name.back() != '/' ? 0 : 0x10);
            put32(out, offset);
        }
        out.insert(out.end(), entry.name.begin(), entry.name.end());
    };
    header(bytes_, false);
    bytes_.insert(bytes_.end(), stored.begin(), stored.end());
    centralOffsets_.push_back(static_cast<std::uint32_t>(central_.size()));
    header(central_, true);
    ++count_;
    return *this;
}

ZipBuilder& ZipBuilder::add(std::string name, std::string_view content, bool deflate) {
    return add(
        {std::move(name), std::vector<std::uint8_t>(content.begin(), content.end()), deflate, {}, {}, true});
}

ZipBuilder& ZipBuilder::addDirectory(std::string name) {
    return add({std::move(name), {}, false, {}, {}, true});
}

void ZipBuilder::flushTo(std::ostream& out) {
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    flushed_ += bytes_.size();
    bytes_.clear();
}

std::vector<std::uint8_t> ZipBuilder::build() {
    std::vector<std::uint8_t> out = bytes_;
    const auto centralOffset = static_cast<std::uint32_t>(flushed_ + out.size());
    out.insert(out.end(), central_.begin(), central_.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Capped, since put16 keeps the low 16 bits: 70000 entries are stated as 65535, not as 4464.
    const std::uint32_t stated = count_ > 0xffff ? 0xffff : count_;
    put16(out, stated);
    put16(out, stated);
    put32(out, static_cast<std::uint32_t>(central_.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace quorbel::test
