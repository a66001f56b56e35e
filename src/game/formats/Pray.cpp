/*
 * Reads, lists and writes PRAY archives. A whole-file read ends up in parseBytes, which goes from
 * header to header, inflates compressed blocks and stops at a cut-off end or at the first block
 * that fails to inflate. Listing headers and picking blocks by type use walkHeaders over a source
 * instead, and load block data only for the wanted type. Inflation meets in inflateIntoBuffer,
 * which tries libdeflate and then zlib. encodePray goes the other way: it stores a block's
 * original compressed bytes again if they still match its data, and otherwise compresses. The
 * codec handles are kept per thread.
 */
#include "game/formats/Pray.h"

#include "game/formats/FileRead.h"
#include "game/formats/PraySource.h"
#include "game/formats/Types.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <libdeflate.h>
#include <limits>
#include <new>
#include <system_error>
#include <zlib.h>

namespace quorbel {

namespace {

constexpr std::size_t kInflateWindow = 65536;
// Deflate cannot expand data by more than about 1032:1, so a larger declared size is a lie.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Without a NUL, find returns npos and substr takes the whole text, so a name that fills its field
// to the last byte comes back complete.
std::string cutAtNul(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

std::string cutAtNul(const std::uint8_t* bytes, std::size_t count) {
    return cutAtNul(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

bool isContinuation(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

// One parsed 144-byte header.
struct RawHeader {
    std::string type;
    std::string storedName; // all 128 bytes
    std::uint32_t storedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t flags = 0;
};

// Needs kPrayBlockHeaderSize readable bytes at `at`. The fields lie back to back: type at 0, name
// at 4, then the three words at 4 + 128 = 132, 136 and 140, ending at 144. encodePray writes the
// same order, so the two must change together.
RawHeader decodeHeader(const std::uint8_t* at) {
    RawHeader header;
    header.type = cutAtNul(at, 4);
    // Kept uncut, with whatever follows the first NUL, so that encodePray can write the name field
    // back byte for byte.
    header.storedName.assign(reinterpret_cast<const char*>(at + 4), kPrayBlockNameSize);
    header.storedSize = detail::readU32(at + 132);
    header.uncompressedSize = detail::readU32(at + 136);
    header.flags = detail::readU32(at + 140);
    return header;
}

// Must succeed before walkHeaders runs: the walk uses the size without asking whether it is known,
// and starts right behind these four bytes.
bool hasMagic(detail::PraySource& source) {
    std::array<std::uint8_t, 4> magic{};
    return source.sizeKnown() && source.readAt(0, magic.data(), magic.size()) &&
           std::memcmp(magic.data(), "PRAY", 4) == 0;
}

// Walks the block headers from offset 4. `visit(header, dataOffset)` returns false to stop.
// The walk ends at the end of the file, at a partial header, a failed read, or a block whose data
// runs past the end (that block is not visited). Returns true when it ended exactly at the end.
template <typename Visit> bool walkHeaders(detail::PraySource& source, Visit&& visit) {
    const std::uint64_t size = source.size();
    // Offsets are 64-bit so that adding a 32-bit storedSize cannot wrap around; a huge size gives
    // a huge offset, which the check against `size` then catches.
    std::uint64_t p = 4;
    std::array<std::uint8_t, kPrayBlockHeaderSize> raw{};
    while (p + kPrayBlockHeaderSize <= size) {
        if (!source.readAt(p, raw.data(), raw.size())) {
            return false;
        }
        RawHeader header = decodeHeader(raw.data());
        const std::uint64_t dataOffset = p + kPrayBlockHeaderSize;
        if (dataOffset + header.storedSize > size) {
            return false;
        }
        // The visitor may move the strings out of the header, because only storedSize is read
        // after this call.
        if (!visit(header, dataOffset)) {
            return false;
        }
        p = dataOffset + header.storedSize;
    }
    // A file of 4 bytes gives true without a visit. With 200 bytes and one block of 52 stored
    // bytes, p ends at 4 + 144 + 52 = 200, also true; with 210 bytes the 10 left over are a
    // partial header and the result is false.
    return p == size;
}

PrayFile parseBytes(std::span<const std::uint8_t> bytes, const PrayKeepData& keep,
                    const std::shared_ptr<const std::vector<std::uint8_t>>& owner);

// Inflation into a reused buffer (defined below).
bool inflateIntoBuffer(std::span<const std::uint8_t> stored, std::uint32_t storedSize,
                       std::uint32_t uncompressedSize, std::vector<std::uint8_t>& out);

} // namespace

std::string PrayBlock::rawName() const {
    return cutAtNul(storedName);
}

std::string PrayBlock::name() const {
    return toUtf8(rawName());
}

bool PrayBlock::isFileWithExtension(std::string_view extension) const {
    if (type != "FILE") {
        return false;
    }
    const std::string text = name();
    const std::size_t dot = text.rfind('.');
    // The first test demands a stem: for extension "cos", the name ".cos" gives 3 + 1 >= 4 and is
    // refused, while "a.cos" gives 4 >= 5 and goes on. Only the part after the last dot is
    // compared, so an extension that itself contains a dot cannot match.
    if (extension.size() + 1 >= text.size() || dot == std::string::npos) {
        return false;
    }
    const std::string_view tail = std::string_view(text).substr(dot + 1);
    return equalsIgnoreAsciiCase(tail, extension);
}

// The references point into `blocks`, so they are valid only while this PrayFile lives and its
// vector is not resized.
std::vector<std::reference_wrapper<const PrayBlock>> PrayFile::blocksOfType(std::string_view type) const {
    std::vector<std::reference_wrapper<const PrayBlock>> found;
    for (const PrayBlock& block : blocks) {
        if (block.type == type) {
            found.emplace_back(block);
        }
    }
    return found;
}

// Gives write access to the blocks in place. An edit to `data` need not touch `stored`, since
// encodePray compares the two before it reuses the stored bytes.
std::vector<std::reference_wrapper<PrayBlock>> PrayFile::blocksOfType(std::string_view type) {
    std::vector<std::reference_wrapper<PrayBlock>> found;
    for (PrayBlock& block : blocks) {
        if (block.type == type) {
            found.emplace_back(block);
        }
    }
    return found;
}

PrayFile readPrayFile(const std::filesystem::path& path) {
    return readPrayFile(path, PrayKeepData());
}

PrayFile readPrayFile(const std::filesystem::path& path, const PrayKeepData& keep) {
    PrayFile file;
    {
        // A separate open, given up at the end of this scope, lets the error tell a file that
        // cannot be opened from one that fails while being read.
        platform::InputFile probe;
        if (const platform::FsResult opened = platform::InputFile::open(path, probe); !opened) {
            file.error = "Failed to open file: " + path.string();
            if (opened.kind == platform::FailureKind::notRegular) {
                file.error += " (" + opened.reason + ")";
            }
            return file;
        }
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    if (const platform::FsResult read = tryReadFile(path, *bytes); !read) {
        file.error = "Failed to read file: " + path.string();
        // The limits are ours, not the system's: say which one refused the file.
        if (read.kind == platform::FailureKind::tooLarge || read.kind == platform::FailureKind::outOfMemory) {
            file.error += " (" + read.reason + ")";
        }
        return file;
    }
    // The blocks share the file's bytes, so that a rewrite can store unchanged blocks as they were.
    const std::span<const std::uint8_t> whole(*bytes);
    // `whole` stays valid after the move, because the pointer handed over keeps the vector alive
    // during the call. Afterwards each kept compressed block shares it, so a single such block
    // holds the bytes of the entire file in memory.
    return parseBytes(whole, keep, std::move(bytes));
}

// Passing no owner makes keepStored copy the compressed bytes, so the result does not depend on
// the caller's buffer living on.
PrayFile parsePray(std::span<const std::uint8_t> bytes) {
    return parseBytes(bytes, PrayKeepData(), nullptr);
}

PrayFile parsePray(std::span<const std::uint8_t> bytes, const PrayKeepData& keep) {
    return parseBytes(bytes, keep, nullptr);
}

namespace {

// The stored bytes of a compressed block for a later rewrite: a share of the file's buffer when
// the parser owns one, else a copy of that block's bytes alone.
PrayStoredBytes keepStored(std::span<const std::uint8_t> stored, std::size_t offset,
                           std::uint32_t uncompressedSize,
                           const std::shared_ptr<const std::vector<std::uint8_t>>& owner) {
    // The cast loses nothing, because the span was cut to a 32-bit storedSize.
    const auto size = static_cast<std::uint32_t>(stored.size());
    if (owner) {
        // The offset counts from the start of the file's buffer, while the copy made below holds
        // one block only and starts at 0.
        return {owner, offset, size, uncompressedSize};
    }
    return {std::make_shared<const std::vector<std::uint8_t>>(stored.begin(), stored.end()), 0, size,
            uncompressedSize};
}

PrayFile parseBytes(std::span<const std::uint8_t> bytes, const PrayKeepData& keep,
                    const std::shared_ptr<const std::vector<std::uint8_t>>& owner) {
    PrayFile file;
    const std::uint64_t size = bytes.size();
    if (size < 4 || std::memcmp(bytes.data(), "PRAY", 4) != 0) {
        file.error = "Invalid PRAY file: missing header";
        return file;
    }
    // Declared outside the try so that the bad_alloc handler can still name the block being read.
    std::string currentName;
    std::vector<std::uint8_t> scratch; // inflation of blocks whose data is not kept
    try {
        std::uint64_t p = 4;
        for (;;) {
            // Reaching the end exactly is the normal way out. From 1 to 143 remaining bytes cannot
            // hold a header and mark the file as truncated; the blocks read so far stay.
            if (p + kPrayBlockHeaderSize > size) {
                if (p < size) {
                    file.truncated = true;
                    file.error = "The archive ends in the middle of a block header";
                }
                break;
            }
            RawHeader header = decodeHeader(bytes.data() + p);
            currentName = toUtf8(cutAtNul(header.storedName));
            const std::uint64_t dataOffset = p + kPrayBlockHeaderSize;
            // The block that runs past the end is not added, not even in part; its name appears
            // only in the error.
            if (dataOffset + header.storedSize > size) {
                file.truncated = true;
                file.error = "The archive ends before '" + currentName + "' is complete";
                break;
            }
            const auto stored = bytes.subspan(static_cast<std::size_t>(dataOffset), header.storedSize);
            // An empty `keep` function asks for everything; testing it first also avoids calling
            // it, which would throw.
            const bool kept = !keep || keep(header.type, currentName);
            if (header.flags & kPrayCompressedFlag) {
                // inflateIntoBuffer would refuse this size as well; testing it here gives the
                // error its specific reason.
                if (header.uncompressedSize > kMaxInputBytes) {
                    file.ok = false;
                    file.error = "Failed to decompress block: " + currentName + " (larger than 256 MiB)";
                    return file;
                }
                std::vector<std::uint8_t> data;
                // Both arms inflate in full, so a damaged block fails the file whether or not it
                // is kept. Data that is not kept goes to `scratch`, whose memory serves one block
                // after another, and `data` stays empty.
                const bool inflated =
                    kept ? inflateBlockInto(stored, header.storedSize, header.uncompressedSize, data)
                         : inflateIntoBuffer(stored, header.storedSize, header.uncompressedSize, scratch);
                // A block declared as 0 bytes is accepted even when inflation reports failure, for
                // example with no stored bytes at all: its data is empty either way.
                if (!inflated && header.uncompressedSize != 0) {
                    file.ok = false;
                    file.error = "Failed to decompress block: " + currentName;
                    return file;
                }
                PrayStoredBytes original;
                if (kept) {
                    original = keepStored(stored, static_cast<std::size_t>(dataOffset),
                                          header.uncompressedSize, owner);
                }
                file.blocks.push_back({std::move(header.type), std::move(header.storedName), std::move(data),
                                       header.flags, std::move(original)});
            } else if (header.storedSize == header.uncompressedSize) {
                // A block that is not kept is still added, without data, so that the order and
                // number of blocks do not depend on `keep`. Plain blocks get no `stored` bytes, as
                // the writer can use their data directly.
                file.blocks.push_back({std::move(header.type), std::move(header.storedName),
                                       kept ? std::vector<std::uint8_t>(stored.begin(), stored.end())
                                            : std::vector<std::uint8_t>(),
                                       header.flags});
            } else {
                // This does not end the read: storedSize still leads to the next header, so the
                // following blocks can be parsed.
                file.unreadable.push_back({std::move(header.type), currentName});
            }
            p = dataOffset + header.storedSize;
        }
    } catch (const std::bad_alloc&) {
        file.ok = false;
        file.error = "Not enough memory to read block: " + currentName;
        return file;
    }
    // A truncated file counts as readable once at least one block was recovered, with `error`
    // still set. An archive with only the magic is fine and has no blocks. A truncated file whose
    // complete blocks were all unreadable is not ok.
    file.ok = !file.blocks.empty() || !file.truncated;
    return file;
}

} // namespace

namespace {

// zlib's inflation in 64 KiB windows: the reference the fast path must agree with.
bool zlibInflateInto(std::span<const std::uint8_t> stored, std::uint32_t storedSize,
                     std::uint32_t uncompressedSize, std::vector<std::uint8_t>& result) {
    result.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    bool ended = false;
    bool failed = false;
    try {
        // Reserves one window at most, so memory grows with what the stream really yields and not
        // with the size the header declares.
        result.reserve(std::min<std::size_t>(uncompressedSize, kInflateWindow));
        std::vector<std::uint8_t> window(kInflateWindow);
        // zlib does not write through a const pointer; the input is only read.
        stream.next_in = const_cast<Bytef*>(stored.data());
        stream.avail_in = storedSize;
        do {
            stream.next_out = window.data();
            stream.avail_out = static_cast<uInt>(window.size());
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                failed = true;
                break;
            }
            const std::size_t produced = window.size() - stream.avail_out;
            // Tested before the insert, so the result never grows beyond the declared size,
            // however much the stream would produce.
            if (result.size() + produced > uncompressedSize) {
                failed = true;
                break;
            }
            result.insert(result.end(), window.begin(),
                          window.begin() + static_cast<std::ptrdiff_t>(produced));
            ended = rc == Z_STREAM_END;
        } while (!ended && stream.avail_in > 0);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // Placed after the catch so that zlib's state is released on every path once inflateInit has
    // succeeded, including a failed allocation.
    inflateEnd(&stream);
    // Both conditions matter: the stream must have reached its end mark, which a cut-off one does
    // not, and the length must be exact. A failure leaves `result` empty.
    if (failed || !ended || result.size() != uncompressedSize) {
        result.clear();
        return false;
    }
    return true;
}

// Owns one libdeflate handle. Copying is deleted because two owners would free the same handle
// twice. The handle is null when allocation fails, and inflateIntoBuffer then uses zlib alone.
struct Decompressor {
    libdeflate_decompressor* handle = libdeflate_alloc_decompressor();
    Decompressor() = default;
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() {
        if (handle) {
            libdeflate_free_decompressor(handle);
        }
    }
};

} // namespace

namespace {

// Inflates into `out`, which is at least `uncompressedSize` bytes long; its first
// `uncompressedSize` bytes are the result when true is returned. `out` only grows, so a buffer
// reused for many blocks is not cleared for each.
bool inflateIntoBuffer(std::span<const std::uint8_t> stored, std::uint32_t storedSize,
                       std::uint32_t uncompressedSize, std::vector<std::uint8_t>& out) {
    // Runs before anything is allocated, so a tiny block cannot demand a huge buffer: 10 stored
    // bytes allow at most 10320. The product is 64-bit because in 32 bits it would wrap from about
    // 4 MiB of stored data on.
    if (static_cast<std::uint64_t>(storedSize) * kMaxInflateRatio < uncompressedSize ||
        uncompressedSize > kMaxInputBytes || stored.size() < storedSize) {
        return false;
    }
    // The whole stream in one call where it gives zlib's answer: a header that declares the
    // 32 KiB window (so no distance can reach further than zlib allows) and an exact size. Any
    // other header, and any stream this path refuses, is left to zlib.
    thread_local Decompressor decompressor;
    if (decompressor.handle && storedSize >= 2 && stored[0] == 0x78) {
        try {
            if (out.size() < uncompressedSize) {
                out.resize(uncompressedSize);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::size_t consumed = 0;
        std::size_t produced = 0;
        // `out` may be longer than the result, so the limit passed is uncompressedSize and not
        // out.size(). A refused stream may leave partial output behind, which the zlib path
        // overwrites when it succeeds.
        if (libdeflate_zlib_decompress_ex(decompressor.handle, stored.data(), storedSize, out.data(),
                                          uncompressedSize, &consumed, &produced) == LIBDEFLATE_SUCCESS &&
            produced == uncompressedSize) {
            return true;
        }
    }
    std::vector<std::uint8_t> result;
    if (!zlibInflateInto(stored, storedSize, uncompressedSize, result)) {
        return false;
    }
    // Replacing `out` is right only when it is too short; otherwise the bytes are copied to its
    // front, so that a buffer grown for a larger block keeps its length.
    if (out.size() < result.size()) {
        out = std::move(result);
    } else {
        std::copy(result.begin(), result.end(), out.begin());
    }
    return true;
}

} // namespace

bool inflateBlockInto(std::span<const std::uint8_t> stored, std::uint32_t storedSize,
                      std::uint32_t uncompressedSize, std::vector<std::uint8_t>& out) {
    const bool ok = inflateIntoBuffer(stored, storedSize, uncompressedSize, out);
    // On success `out` is at least this long, so the resize only cuts off the tail left from
    // earlier use and allocates nothing.
    out.resize(ok ? uncompressedSize : 0);
    return ok;
}

// An empty result means either failure or a block of 0 bytes. A caller that must tell them apart
// compares the declared size, as blocksOfType does, or calls inflateBlockInto for its bool.
std::vector<std::uint8_t> inflateBlock(std::span<const std::uint8_t> stored, std::uint32_t storedSize,
                                       std::uint32_t uncompressedSize) {
    std::vector<std::uint8_t> result;
    inflateBlockInto(stored, storedSize, uncompressedSize, result);
    return result;
}

namespace {

// Level 9 of libdeflate packs about as tight as zlib's best at a fraction of its time.
constexpr int kCompressionLevel = 9;

// Owns one compressor handle, freed once, hence no copies. encodePray keeps one per thread through
// compressBlock, so the handle is reused from block to block and not shared between threads.
struct Compressor {
    libdeflate_compressor* handle = libdeflate_alloc_compressor(kCompressionLevel);
    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        if (handle) {
            libdeflate_free_compressor(handle);
        }
    }
};

// A zlib stream of the data into `packed`; false when none could be made that fits the format.
bool compressBlock(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& packed) {
    thread_local Compressor compressor;
    if (!compressor.handle) {
        return false;
    }
    // The bound is the largest size the output can reach, so the buffer starts at the worst case
    // and is cut to the real size at the end.
    packed.resize(libdeflate_zlib_compress_bound(compressor.handle, data.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor.handle, data.data(), data.size(), packed.data(), packed.size());
    // libdeflate returns 0 when it produced nothing usable, and the format holds sizes in 32 bits.
    // Either case makes encodePray store the block plain.
    if (size == 0 || size > std::numeric_limits<std::uint32_t>::max()) {
        packed.clear();
        return false;
    }
    packed.resize(size);
    return true;
}

// True when the block's stored bytes from its file still inflate to exactly its data: then they
// are its compressed form as the file had it, and storing them again keeps the block byte for byte.
bool unchangedSinceRead(const PrayBlock& block, std::vector<std::uint8_t>& scratch) {
    const PrayStoredBytes& original = block.stored;
    // Comparing the lengths first settles most edits without inflating, and it makes the
    // comparison at the end stay within `scratch`.
    if (original.empty() || original.uncompressedSize != block.data.size()) {
        return false;
    }
    if (!inflateIntoBuffer(original.bytes(), original.size, original.uncompressedSize, scratch)) {
        return false;
    }
    // `scratch` may be longer than the data and hold leftovers of an earlier block, so the data's
    // range sets the length compared.
    return std::equal(block.data.begin(), block.data.end(), scratch.begin());
}

} // namespace

std::vector<std::uint8_t> encodePray(const std::vector<PrayBlock>& blocks) {
    std::vector<std::uint8_t> out{'P', 'R', 'A', 'Y'};
    // Room for every block as it is in memory, so that the file is not moved while it grows.
    std::size_t room = out.size();
    for (const PrayBlock& block : blocks) {
        if (block.data.size() > std::numeric_limits<std::uint32_t>::max()) {
            return {}; // sizes are 32-bit words in the file
        }
        room += 4 + kPrayBlockNameSize + 12 + block.data.size();
    }
    out.reserve(room);
    std::vector<std::uint8_t> scratch; // inflation of stored bytes, to compare with the data
    // Writes the low byte first: 258, which is 0x0102, becomes 02 01 00 00.
    auto putU32 = [&out](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    for (const PrayBlock& block : blocks) {
        // Sizes are 32-bit words in the file; a larger block cannot be written at all.
        if (block.data.size() > std::numeric_limits<std::uint32_t>::max()) {
            return {};
        }
        // The type field is exactly four bytes: "AB" is padded to A, B, 0, 0 and a longer type is
        // cut. The name field below follows the same rule with 128 bytes, and a name that fills it
        // has no closing NUL.
        const std::size_t typeLength = std::min<std::size_t>(block.type.size(), 4);
        out.insert(out.end(), block.type.begin(),
                   block.type.begin() + static_cast<std::ptrdiff_t>(typeLength));
        out.insert(out.end(), 4 - typeLength, 0);
        const std::size_t nameLength = std::min(block.storedName.size(), kPrayBlockNameSize);
        out.insert(out.end(), block.storedName.begin(),
                   block.storedName.begin() + static_cast<std::ptrdiff_t>(nameLength));
        out.insert(out.end(), kPrayBlockNameSize - nameLength, 0);

        std::uint32_t flags = block.flags;
        std::vector<std::uint8_t> packed;
        std::span<const std::uint8_t> stored(block.data);
        if (flags & kPrayCompressedFlag) {
            // Reuse is tried first because a new compression of the same data may give different
            // bytes, and an untouched block should come out as it was read.
            if (unchangedSinceRead(block, scratch)) {
                stored = block.stored.bytes();
            } else if (compressBlock(block.data, packed)) {
                stored = packed;
            } else {
                // Without the flag a reader takes the bytes as plain. `stored` still points at the
                // data, so both sizes written below are equal, as parseBytes demands of a plain
                // block. Other flag bits pass through.
                flags &= ~kPrayCompressedFlag;
            }
        }
        // The stored size comes first because a reader uses it to find the next header;
        // decodeHeader expects the words in this order.
        putU32(static_cast<std::uint32_t>(stored.size()));
        putU32(static_cast<std::uint32_t>(block.data.size()));
        putU32(flags);
        out.insert(out.end(), stored.begin(), stored.end());
    }
    return out;
}

platform::FsResult writePrayFile(const std::filesystem::path& path, const std::vector<PrayBlock>& blocks) {
    auto fail = [&](platform::FailureKind kind, const std::string& why) {
        return platform::FsResult::failure(kind, "Cannot write " + path.string() + ": " + why, why, path);
    };
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodePray(blocks);
    } catch (const std::bad_alloc&) {
        return fail(platform::FailureKind::outOfMemory, "not enough memory");
    }
    // Emptiness can only mean an oversized block, since every successful encoding holds at least
    // the four magic bytes.
    if (bytes.empty()) {
        return fail(platform::FailureKind::tooLarge, "a block is larger than 4 GiB");
    }
    return platform::writeFileReplacing(path, bytes);
}

namespace {

std::vector<PrayBlockHeader> listHeaders(detail::PraySource& source, bool* complete) {
    if (complete) {
        *complete = false;
    }
    std::vector<PrayBlockHeader> headers;
    if (!hasMagic(source)) {
        return headers;
    }
    try {
        // The visitor never stops the walk, so `whole` is false only when the structure itself is
        // broken or a read failed.
        const bool whole = walkHeaders(source, [&](RawHeader& header, std::uint64_t) {
            headers.push_back({std::move(header.type), toUtf8(cutAtNul(header.storedName)), header.storedSize,
                               header.uncompressedSize, header.flags});
            return true;
        });
        if (complete) {
            *complete = whole;
        }
    } catch (const std::bad_alloc&) {
        // The headers listed so far stand; the listing is not complete.
    }
    return headers;
}

// Finds blocks by type without loading the others. The results carry no `stored` bytes, so
// encodePray compresses them anew when their flag asks for it.
std::vector<PrayBlock> blocksOfType(detail::PraySource& source, std::string_view type) {
    std::vector<PrayBlock> found;
    if (!hasMagic(source)) {
        return found;
    }
    walkHeaders(source, [&](RawHeader& header, std::uint64_t dataOffset) {
        if (header.type != type) {
            return true;
        }
        // A block we could not hold is skipped like one that does not inflate.
        if (header.storedSize > kMaxInputBytes) {
            return true;
        }
        try {
            std::vector<std::uint8_t> stored(header.storedSize);
            if (!source.readAt(dataOffset, stored.data(), stored.size())) {
                // A failed read ends the walk and the blocks found so far are returned, whereas a
                // block that does not inflate or does not fit in memory is passed over.
                return false;
            }
            std::vector<std::uint8_t> data;
            if (header.flags & kPrayCompressedFlag) {
                data = inflateBlock(stored, header.storedSize, header.uncompressedSize);
                // Empty data counts as damage only if the header promised some; a block declared
                // as 0 bytes is kept.
                if (data.empty() && header.uncompressedSize != 0) {
                    return true;
                }
            } else {
                data = std::move(stored);
            }
            found.push_back(
                {std::move(header.type), std::move(header.storedName), std::move(data), header.flags});
        } catch (const std::bad_alloc&) {
        }
        return true;
    });
    return found;
}

} // namespace

std::vector<PrayBlockHeader> listPrayBlocks(const std::filesystem::path& path, bool* complete) {
    detail::FilePraySource source(path);
    return listHeaders(source, complete);
}

std::vector<PrayBlockHeader> listPrayBlocks(std::span<const std::uint8_t> bytes, bool* complete) {
    detail::MemoryPraySource source(bytes);
    return listHeaders(source, complete);
}

std::vector<PrayBlock> readPrayBlocksOfType(const std::filesystem::path& path, std::string_view type) {
    detail::FilePraySource source(path);
    return blocksOfType(source, type);
}

std::vector<PrayBlock> readPrayBlocksOfType(std::span<const std::uint8_t> bytes, std::string_view type) {
    detail::MemoryPraySource source(bytes);
    return blocksOfType(source, type);
}

std::string describeUnreadableBlocks(const PrayFile& file) {
    const auto& list = file.unreadable;
    if (list.empty()) {
        return {};
    }
    std::string text = list.size() == 1 ? "unreadable data in block " : "unreadable data in blocks ";
    // Three names at most keep the message short: five unreadable blocks give 'a', 'b', 'c' and 2
    // more.
    const std::size_t shown = std::min<std::size_t>(list.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += "'" + list[i].name + "'";
    }
    if (list.size() > 3) {
        text += " and " + std::to_string(list.size() - 3) + " more";
    }
    return text;
}

// Works through the text one character at a time: the lead byte sets how many bytes follow and the
// range of the second, which is where the forbidden forms show. A NUL is an ordinary ASCII byte
// here, and an empty text is well formed.
bool isWellFormedUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Allowed range of the second byte and the number of bytes after the lead.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::size_t follow = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c == 0xE0) {
            // Narrowed second bytes rule out overlong forms after E0 and F0, surrogates after ED
            // and values above U+10FFFF after F4. E0 80 AF fails because 80 is below A0. C0 and C1
            // could only start overlong forms and fall to the final else.
            low = 0xA0;
            follow = 2;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            follow = 2;
        } else if (c == 0xED) {
            high = 0x9F;
            follow = 2;
        } else if (c == 0xF0) {
            low = 0x90;
            follow = 3;
        } else if (c >= 0xF1 && c <= 0xF3) {
            follow = 3;
        } else if (c == 0xF4) {
            high = 0x8F;
            follow = 3;
        } else {
            return false;
        }
        // The length test must come first: `follow` is at least 1 here, so passing it guarantees
        // that s[i + 1] exists, and the loop below stays inside the text too.
        if (n - i - 1 < follow || s[i + 1] < low || s[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k <= follow; ++k) {
            if (!isContinuation(s[i + k])) {
                return false;
            }
        }
        i += follow + 1;
    }
    return true;
}

// The whole text is judged at once, so a single malformed byte makes every byte above 7F count as
// Latin-1, including sequences that would be valid on their own.
std::string toUtf8(std::string_view text) {
    if (isWellFormedUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    // Each input byte becomes at most two, so this reservation covers the worst case.
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // The top two bits go into the lead byte and the low six into the next: E9 gives C0 |
            // 3 = C3 and 80 | 29 = A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Pure ASCII counts as UTF-8, so an old text without high bytes leaves the new one unchanged. All
// of `oldStored` is judged, including bytes behind a NUL.
std::string toLatin1IfPossible(std::string_view newUtf8, std::string_view oldStored) {
    if (isWellFormedUtf8(oldStored)) {
        return std::string(newUtf8);
    }
    std::string out;
    out.reserve(newUtf8.size());
    for (std::size_t i = 0; i < newUtf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(newUtf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // C2 and C3 are the only lead bytes for U+0080 to U+00FF, the part of Latin-1 above ASCII.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < newUtf8.size() &&
            isContinuation(static_cast<unsigned char>(newUtf8[i + 1]))) {
            const auto next = static_cast<unsigned char>(newUtf8[i + 1]);
            // Reverses toUtf8: C3 A9 gives (3 << 6) | 29 = E9.
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
            ++i;
            continue;
        }
        // One character outside Latin-1 drops everything converted so far and returns the full
        // UTF-8 text, so the result never mixes the two encodings.
        return std::string(newUtf8);
    }
    return out;
}

} // namespace quorbel
