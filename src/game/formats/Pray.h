#pragma once
// PRAY container files (agents, breed packages, exported creatures): "PRAY" followed by typed,
// named blocks, each stored plain or as a zlib stream. Readers never throw; they report through
// their results.

#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

inline constexpr std::size_t kPrayBlockHeaderSize = 144;
inline constexpr std::size_t kPrayBlockNameSize = 128;
inline constexpr std::uint32_t kPrayCompressedFlag = 1;

// The compressed bytes of a block as its file stored them, so that a rewrite of the file can store
// them again instead of compressing the data anew.
struct PrayStoredBytes {
    std::shared_ptr<const std::vector<std::uint8_t>> buffer; // shared by the blocks of one file
    std::size_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t uncompressedSize = 0;

    bool empty() const { return !buffer; }
    std::span<const std::uint8_t> bytes() const { return {buffer->data() + offset, size}; }
};

// One block; `data` is always uncompressed in memory.
struct PrayBlock {
    std::string type;       // the four type bytes up to the first NUL
    std::string storedName; // the name bytes as stored (all 128 when read from a file)
    std::vector<std::uint8_t> data;
    std::uint32_t flags = 0; // bit 0 asks the writer to compress the block
    // Set by the readers for a compressed block whose data they kept. The writer stores these bytes
    // unchanged while they still inflate to `data` and bit 0 is set; otherwise it compresses anew.
    PrayStoredBytes stored{};

    // `storedName` cut at its first NUL, bytes unchanged.
    std::string rawName() const;
    // `rawName` as UTF-8 (see toUtf8).
    std::string name() const;
    // A "FILE" block whose name has a stem and ends in "." + extension (extension without dot,
    // compared ignoring ASCII case).
    bool isFileWithExtension(std::string_view extension) const;
};

// A plain block whose stored and uncompressed sizes differ: it is skipped by a whole-file read.
struct UnreadableBlock {
    std::string type;
    std::string name; // UTF-8
};

struct PrayFile {
    bool ok = false;
    std::string error; // what ended reading; may be set while ok is true (a truncated file)
    bool truncated = false;
    std::vector<UnreadableBlock> unreadable;
    std::vector<PrayBlock> blocks;

    // The blocks whose type is exactly `type`, in file order.
    std::vector<std::reference_wrapper<const PrayBlock>> blocksOfType(std::string_view type) const;
    std::vector<std::reference_wrapper<PrayBlock>> blocksOfType(std::string_view type);
};

struct PrayBlockHeader {
    std::string type; // cut at the first NUL
    std::string name; // cut at the first NUL, UTF-8
    std::uint32_t storedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t flags = 0;
};

// Reads a whole file (at most kMaxInputBytes) and parses it.
PrayFile readPrayFile(const std::filesystem::path& path);
// Parses the bytes of a whole file.
PrayFile parsePray(std::span<const std::uint8_t> bytes);

// Which blocks a reader keeps the data of: told the block's type (cut at its first NUL) and its
// name as UTF-8. Every other block is still read and inflated, so that a damaged one fails the
// file as it would otherwise, but its `data` stays empty.
using PrayKeepData = std::function<bool(std::string_view type, std::string_view name)>;
// readPrayFile and parsePray keeping only the data that `keep` asks for; the blocks, their order,
// `ok`, `error`, `truncated` and `unreadable` are those of the whole read.
PrayFile readPrayFile(const std::filesystem::path& path, const PrayKeepData& keep);
PrayFile parsePray(std::span<const std::uint8_t> bytes, const PrayKeepData& keep);

// Writes the blocks to "<path>.qrl-new" and moves it over `path`; on any failure `path` is as it was
// and no ".qrl-new" is left. A block whose data did not change since it was read keeps its stored
// bytes exactly; any other compressed block is compressed anew.
platform::FsResult writePrayFile(const std::filesystem::path& path, const std::vector<PrayBlock>& blocks);
// The bytes of a PRAY file holding the blocks, as writePrayFile writes them; empty when a block
// is too large for the format's 32-bit sizes.
std::vector<std::uint8_t> encodePray(const std::vector<PrayBlock>& blocks);

// The block headers of a file without reading block data. `complete` (when given) is true only
// when every header was read and the last block ends exactly at the end of the file.
std::vector<PrayBlockHeader> listPrayBlocks(const std::filesystem::path& path, bool* complete = nullptr);
std::vector<PrayBlockHeader> listPrayBlocks(std::span<const std::uint8_t> bytes, bool* complete = nullptr);

// The blocks of one type, read without the rest of the file; damaged blocks are skipped and a
// broken structure ends the walk quietly.
std::vector<PrayBlock> readPrayBlocksOfType(const std::filesystem::path& path, std::string_view type);
std::vector<PrayBlock> readPrayBlocksOfType(std::span<const std::uint8_t> bytes, std::string_view type);

// Inflates a zlib stream to exactly `uncompressedSize` bytes; empty on any failure, and for a
// declared size above 1032 times the stored size or above kMaxInputBytes.
std::vector<std::uint8_t> inflateBlock(std::span<const std::uint8_t> stored, std::uint32_t storedSize,
                                       std::uint32_t uncompressedSize);
// The same into `out` (resized to the result; its memory is reused): true on success. A failure
// leaves `out` empty.
bool inflateBlockInto(std::span<const std::uint8_t> stored, std::uint32_t storedSize,
                      std::uint32_t uncompressedSize, std::vector<std::uint8_t>& out);

// "unreadable data in block 'X'" and the like; empty when nothing was unreadable.
std::string describeUnreadableBlocks(const PrayFile& file);

// Well-formed UTF-8 stays as it is; anything else is read as Latin-1.
std::string toUtf8(std::string_view text);
// A replacement for `oldStored` in the encoding of `oldStored`: Latin-1 when the old text was not
// UTF-8 and the new one fits Latin-1, else the new UTF-8 text unchanged.
std::string toLatin1IfPossible(std::string_view newUtf8, std::string_view oldStored);

// True when the text is well-formed UTF-8.
bool isWellFormedUtf8(std::string_view text);

} // namespace quorbel
