/*
 * Exercises reading, inflating, writing and listing of PRAY archives, and the text encodings of
 * the block names in them. An archive is the four bytes PRAY followed by blocks, each a 144-byte
 * header and its stored data; PrayBuilder lays such bytes out, whole or damaged. Where it can, a
 * test takes its expected result from outside the tested code: zlib called directly judges the
 * streams, and storedOf walks a written file from the layout alone. The rewrite test reads first,
 * changes single fields of the blocks and then writes, because the writer reuses what the reader
 * kept. Several tests run the same cases from a file and from bytes.
 */
#include "game/formats/Pray.h"
#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

#include <cerrno>
#include <zlib.h>

namespace quorbel {
namespace {

using test::Bytes;
using test::bytesOf;
using test::PrayBuilder;

// A block that was read keeps its name field in full, 128 bytes filled up with zeros, so expected
// stored names need the same padding.
std::string padName(std::string_view name) {
    std::string stored(name);
    stored.resize(128, '\0');
    return stored;
}

// The fields ok and truncated are independent. An archive cut off after two good blocks is both ok
// and truncated, and its error text is set although ok is true.
struct ParseCase {
    const char* what;
    Bytes bytes;
    bool ok;
    bool truncated;
    std::string error;
    std::size_t blocks;
    // Blocks that were set aside because their sizes contradict each other; they are not included
    // in the count of blocks.
    std::size_t unreadable;
};

TEST(ParsePray, OutcomesOfWholeAndDamagedFiles) {
    // Two good blocks placed in front of the damage show what survives it. A cut behind them
    // leaves the file ok with both blocks, while the same kind of cut in the very first block
    // leaves nothing and fails the file.
    const Bytes pair =
        PrayBuilder().plain("FILE", "a.gen", "0123456789").compressed("AGNT", "Agent", Bytes(300, 7)).bytes();
    Bytes huge(300000, 0);
    // A stream that does not inflate fails the whole file even after good blocks, except when it
    // declares 0 bytes, as then there is nothing to get from it. A plain block whose two sizes
    // differ is set aside and the walk goes on to the next one, "v" here. For the ratio, 1 stored
    // byte may declare up to 1032 bytes, so 1033 is refused.
    const ParseCase cases[] = {
        {"only the magic", bytesOf("PRAY"), true, false, "", 0, 0},
        {"three bytes", bytesOf("PRA"), false, false, "Invalid PRAY file: missing header", 0, 0},
        {"other magic", bytesOf("PRAX"), false, false, "Invalid PRAY file: missing header", 0, 0},
        {"two blocks and 100 stray bytes", PrayBuilder(pair).append(Bytes(100, 0)).bytes(), true, true,
         "The archive ends in the middle of a block header", 2, 0},
        {"first block runs past the end",
         PrayBuilder().header("FILE", "big.c16", 50, 50, 0).append(Bytes(49, 1)).bytes(), false, true,
         "The archive ends before 'big.c16' is complete", 0, 0},
        {"second block runs past the end", PrayBuilder(pair).header("FILE", "b", 9, 9, 0).append("x").bytes(),
         true, true, "The archive ends before 'b' is complete", 2, 0},
        // Sizes near 4 GiB must not wrap the end-of-block arithmetic back into the file.
        {"stored size near 4 GiB",
         PrayBuilder(pair).header("FILE", "w", 0xFFFFFFFF, 0xFFFFFFFF, 0).append("x").bytes(), true, true,
         "The archive ends before 'w' is complete", 2, 0},
        {"compressed, size 0, bad stream", PrayBuilder().header("FILE", "z", 3, 0, 1).append("bad").bytes(),
         true, false, "", 1, 0},
        {"compressed, size 1, bad stream",
         PrayBuilder(pair).header("FILE", "z", 3, 1, 1).append("bad").bytes(), false, false,
         "Failed to decompress block: z", 2, 0},
        {"stream one byte short of its size",
         PrayBuilder()
             .header("FILE", "s", static_cast<std::uint32_t>(test::zlibStream(Bytes(20, 1)).size()), 21, 1)
             .append(test::zlibStream(Bytes(20, 1)))
             .bytes(),
         false, false, "Failed to decompress block: s", 0, 0},
        {"stream one byte over its size",
         PrayBuilder()
             .header("FILE", "s", static_cast<std::uint32_t>(test::zlibStream(Bytes(20, 1)).size()), 19, 1)
             .append(test::zlibStream(Bytes(20, 1)))
             .bytes(),
         false, false, "Failed to decompress block: s", 0, 0},
        {"plain block of unequal sizes",
         PrayBuilder().header("FILE", "u", 10, 12, 0).append(Bytes(10, 2)).plain("FILE", "v", "v").bytes(),
         true, false, "", 1, 1},
        // Bit 0 means inflate even when the sizes are equal: these bytes are no zlib stream.
        {"compressed flag, equal sizes", PrayBuilder().header("FILE", "e", 4, 4, 1).append("abcd").bytes(),
         false, false, "Failed to decompress block: e", 0, 0},
        {"above 1032:1", PrayBuilder().header("FILE", "r", 1, 1033, 1).append("x").bytes(), false, false,
         "Failed to decompress block: r", 0, 0},
        {"declared above 256 MiB",
         PrayBuilder().header("FILE", "h", 300000, 300u << 20, 1).append(huge).bytes(), false, false,
         "Failed to decompress block: h (larger than 256 MiB)", 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PrayFile file = parsePray(c.bytes);
        EXPECT_EQ(file.ok, c.ok);
        EXPECT_EQ(file.truncated, c.truncated);
        EXPECT_EQ(file.error, c.error);
        // Blocks read before a failure stay in the result: the bad stream "z" behind the pair
        // gives ok false and still 2 blocks.
        EXPECT_EQ(file.blocks.size(), c.blocks);
        EXPECT_EQ(file.unreadable.size(), c.unreadable);
    }
}

TEST(ParsePray, KeepsTypeStoredNameFlagsAndInflatedData) {
    Bytes data(70000, 0); // more than one inflation window
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The values change along the data, so a piece that inflates to the wrong place would show
        // in the comparison.
        data[i] = static_cast<std::uint8_t>(i * 7 / 3);
    }
    const PrayFile file = parsePray(PrayBuilder()
                                        .compressed("GENE", "caf\xE9.gen", data, 6)
                                        .plain("EG", "n", "xyz")
                                        .plain("FILE", "", "")
                                        .bytes());
    ASSERT_TRUE(file.ok) << file.error;
    ASSERT_EQ(file.blocks.size(), 3u);
    const PrayBlock& gene = file.blocks[0];
    EXPECT_EQ(gene.type, "GENE");
    // The three forms of the name differ on purpose: the stored one keeps padding and bytes as
    // they are, rawName cuts the padding, and name also turns the Latin-1 byte E9 into the UTF-8
    // pair C3 A9.
    EXPECT_EQ(gene.storedName, padName("caf\xE9.gen"));
    EXPECT_EQ(gene.rawName(), "caf\xE9.gen");
    EXPECT_EQ(gene.name(), "caf\xC3\xA9.gen");
    // The 6 given to the builder comes back as 7, because bit 0 marks compressed data. The other
    // bits are passed through as stored.
    EXPECT_EQ(gene.flags, 7u);
    EXPECT_EQ(gene.data, data);
    EXPECT_EQ(file.blocks[1].type, "EG") << "a short type is cut at its padding";
    EXPECT_EQ(file.blocks[1].data, bytesOf("xyz"));
    EXPECT_TRUE(file.blocks[2].data.empty());
    EXPECT_EQ(file.blocksOfType("EG").size(), 1u);
    EXPECT_EQ(file.blocksOfType("EGGS").size(), 0u);
    // Equal addresses show that blocksOfType hands out references to the file's own blocks. They
    // are valid just as long as that PrayFile and its block list stay unchanged.
    EXPECT_EQ(&file.blocksOfType("FILE")[0].get(), &file.blocks[2]);
}

TEST(ParsePray, UnreadableBlocksAreNamedAndDescribed) {
    PrayBuilder builder;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        // One stored byte that declares two, without the compressed flag, is the mismatch that
        // makes a block unreadable without failing the file.
        builder.header("FILE", name, 1, 2, 0).append("x");
    }
    const PrayFile five = parsePray(builder.bytes());
    ASSERT_EQ(five.unreadable.size(), 5u);
    EXPECT_EQ(five.unreadable[0].type, "FILE");
    EXPECT_EQ(five.unreadable[4].name, "E");
    struct Case {
        std::size_t count;
        std::string text;
    };
    // At most three names are spelled out and the rest are counted, so 5 blocks give three names
    // "and 2 more". One block alone uses the singular.
    const Case cases[] = {
        {0, ""},
        {1, "unreadable data in block 'A'"},
        {3, "unreadable data in blocks 'A', 'B', 'C'"},
        {4, "unreadable data in blocks 'A', 'B', 'C' and 1 more"},
        {5, "unreadable data in blocks 'A', 'B', 'C' and 2 more"},
    };
    for (const Case& c : cases) {
        // Works on a copy, because the resize below cuts the list and later cases need more of it
        // again.
        PrayFile file = five;
        file.unreadable.resize(c.count);
        EXPECT_EQ(describeUnreadableBlocks(file), c.text);
    }
}

TEST(InflateBlock, RefusesImpossibleSizesAndShortInput) {
    // An empty result is how inflateBlock refuses. The data here is 100 bytes long, so empty
    // cannot be mistaken for success.
    const Bytes stream = test::zlibStream(Bytes(100, 'a'));
    const auto size = static_cast<std::uint32_t>(stream.size());
    EXPECT_EQ(inflateBlock(stream, size, 100), Bytes(100, 'a'));
    // The stream yields 100 bytes and 99 are declared. That is refused outright, not answered with
    // the first 99.
    EXPECT_TRUE(inflateBlock(stream, size, 99).empty());
    EXPECT_TRUE(inflateBlock(stream, size - 1, 100).empty()) << "stream cut short";
    EXPECT_TRUE(inflateBlock(Bytes(stream.begin(), stream.end() - 1), size, 100).empty())
        << "fewer bytes than stated";
    // 19 stored bytes allow at most 19 * 1032 = 19608 bytes, less than the 20000 declared, so the
    // two sizes already rule the block out.
    const Bytes zeros = test::zlibStream(Bytes(20000, 0));
    EXPECT_TRUE(inflateBlock(zeros, 19, 20000).empty()) << "more than 1032 times the stored size";
}

// zlib alone, as the reader inflated before it took the fast path: the reference to agree with.
Bytes zlibReference(const Bytes& stored, std::uint32_t declared) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return {};
    }
    // One byte more than declared, so a stream with too much data ends in a wrong count or stays
    // unfinished instead of filling the buffer exactly.
    Bytes out(declared + 1);
    // The cast is needed because next_in is not a pointer to const by default; inflate just reads
    // through it.
    stream.next_in = const_cast<Bytef*>(stored.data());
    stream.avail_in = static_cast<uInt>(stored.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    inflateEnd(&stream);
    // Z_STREAM_END means that zlib got to the end and its checksum matched; the count is compared
    // because zlib knows nothing of the declared size. Input left over behind the stream is not
    // looked at, so the case with trailing bytes counts as good.
    if (rc != Z_STREAM_END || produced != declared) {
        return {};
    }
    out.resize(produced);
    return out;
}

// Makes streams that differ in level and window size from those of zlibStream, as other
// compressors would write them.
Bytes deflated(const Bytes& data, int level, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for these settings, so a single call with Z_FINISH
    // completes the stream and no output loop is needed.
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// Whatever the stream, the inflater gives zlib's answer: the data, or nothing.
TEST(InflateBlock, AgreesWithZlibOnGoodAndDamagedStreams) {
    Bytes data(70000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Scrambled but repeatable values, so that the damage below hits a stream that is more
        // than one long run of the same byte.
        data[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 27);
    }
    const Bytes good = test::zlibStream(data);
    // Takes the bytes by value, so the good stream stays intact for the other cases.
    auto with = [](Bytes bytes, std::size_t at, std::uint8_t mask) {
        bytes[at] ^= mask;
        return bytes;
    };
    Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});
    // The cases carry no expected outcome; zlibReference decides it for each. Flipping a bit in
    // the last byte breaks the Adler-32 checksum. Flipping the lowest bit of byte 1 changes the
    // two header bytes, read as one number, by 1, so they are no longer the multiple of 31 that
    // zlib demands.
    const struct {
        const char* what;
        Bytes stored;
        std::uint32_t declared;
    } cases[] = {
        {"level 9", good, 70000},
        {"level 1", deflated(data, 1, 15), 70000},
        {"small window header", deflated(data, 6, 9), 70000},
        {"declared one more", good, 70001},
        {"declared one less", good, 69999},
        {"damaged data", with(good, good.size() / 2, 0x55), 70000},
        {"damaged checksum", with(good, good.size() - 1, 0x01), 70000},
        {"damaged header", with(good, 1, 0x01), 70000},
        {"bytes after the stream", trailing, 70000},
        {"cut short", Bytes(good.begin(), good.end() - 5), 70000},
    };
    for (const auto& c : cases) {
        const auto stored = static_cast<std::uint32_t>(c.stored.size());
        const Bytes expected = zlibReference(c.stored, c.declared);
        EXPECT_EQ(inflateBlock(c.stored, stored, c.declared), expected) << c.what;
        Bytes reused(100000, 0xEE); // a buffer used before keeps nothing of its old content
        // An empty reference can stand for failure because none of the cases declares 0 bytes.
        EXPECT_EQ(inflateBlockInto(c.stored, stored, c.declared, reused), !expected.empty()) << c.what;
        // This holds for refused streams as well: the buffer then ends up empty rather than
        // holding half of the output.
        EXPECT_EQ(reused, expected) << c.what;
    }
}

// Dropping the data of blocks that are not asked for changes nothing else of the read: a damaged
// block whose data is dropped still fails the file.
TEST(ParsePray, KeepingOnlySomeDataGivesTheSameOutcome) {
    // The flipped bits lie in the middle of the stream, so its header is intact and the damage
    // appears while inflating.
    Bytes damaged = test::zlibStream(Bytes(5000, 'q'));
    damaged[damaged.size() / 2] ^= 0x55;
    // One archive for each way a read can go: the first is whole but has an unreadable block, the
    // second has a damaged stream in a block whose data is not wanted, and the third is cut inside
    // its last block.
    const Bytes files[] = {
        PrayBuilder()
            .compressed("EGGS", "egg", bytesOf("tags"))
            .compressed("FILE", "a.c16", Bytes(9000, 'x'))
            .plain("FILE", "b.gen", bytesOf("genome"))
            .header("FILE", "odd.c16", 4, 9, 0)
            .append("abcd")
            .bytes(),
        PrayBuilder()
            .compressed("EGGS", "egg", bytesOf("tags"))
            .header("FILE", "bad.c16", static_cast<std::uint32_t>(damaged.size()), 5000, 1)
            .append(damaged)
            .bytes(),
        PrayBuilder()
            .compressed("EGGS", "egg", bytesOf("tags"))
            .compressed("FILE", "a.c16", Bytes(9000, 'x'))
            .cutBy(3),
    };
    // Drops the data of FILE blocks that are not genomes. The block "bad.c16" is one of them, so
    // its stream has to be checked even though nobody wants the result.
    const PrayKeepData keep = [](std::string_view type, std::string_view name) {
        return type != "FILE" || name.ends_with(".gen");
    };
    for (const Bytes& file : files) {
        const PrayFile whole = parsePray(file);
        const PrayFile some = parsePray(file, keep);
        EXPECT_EQ(some.ok, whole.ok);
        EXPECT_EQ(some.error, whole.error);
        EXPECT_EQ(some.truncated, whole.truncated);
        EXPECT_EQ(describeUnreadableBlocks(some), describeUnreadableBlocks(whole));
        // A dropped block remains in the list with its header fields, so both lists have the same
        // length and the same index means the same block.
        ASSERT_EQ(some.blocks.size(), whole.blocks.size());
        for (std::size_t i = 0; i < whole.blocks.size(); ++i) {
            EXPECT_EQ(some.blocks[i].type, whole.blocks[i].type);
            EXPECT_EQ(some.blocks[i].storedName, whole.blocks[i].storedName);
            EXPECT_EQ(some.blocks[i].flags, whole.blocks[i].flags);
            const bool kept = keep(whole.blocks[i].type, whole.blocks[i].name());
            // Dropped data is plainly empty. A caller cannot tell it from a block without data
            // unless it asks its own filter again.
            EXPECT_EQ(some.blocks[i].data, kept ? whole.blocks[i].data : Bytes()) << whole.blocks[i].name();
        }
    }
}

// A valid stream of 256 MiB and one byte of zeros, deflated quickly (about 1 MiB).
Bytes zerosJustAboveTheLimit() {
    z_stream stream{};
    if (deflateInit(&stream, 1) != Z_OK) {
        return {};
    }
    // The same 1 MiB of zeros is fed in again and again, so the 256 MiB of input never exist in
    // memory at once.
    const Bytes chunk(1 << 20, 0);
    // Fixed at 2 MiB, well above the size expected of the stream. If it did fill up, deflate would
    // leave input behind and the loop below would stop.
    Bytes out(2 << 20);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // 256 full pieces and then a last one of a single byte. That byte is what takes the data over
    // the limit.
    for (std::uint64_t left = (256ull << 20) + 1; left > 0;) {
        const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, chunk.size()));
        stream.next_in = const_cast<Bytef*>(chunk.data());
        stream.avail_in = piece;
        left -= piece;
        // Because left is reduced first, it is 0 during the last piece, and that is when Z_FINISH
        // closes the stream. Finishing earlier would end it before all the zeros are in.
        if (deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR || stream.avail_in != 0) {
            break;
        }
    }
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

TEST(InflateBlock, NeverInflatesMoreThan256MiB) {
    const Bytes stream = zerosJustAboveTheLimit();
    const auto stored = static_cast<std::uint32_t>(stream.size());
    const std::uint32_t declared = (256u << 20) + 1; // the stream's true size, within 1032:1
    ASSERT_LT(stored, 2u << 20);
    // Makes sure that the ratio rule cannot be what refuses the stream, so the refusals below come
    // from the 256 MiB limit.
    ASSERT_GT(std::uint64_t{stored} * 1032, declared);
    EXPECT_TRUE(inflateBlock(stream, stored, declared).empty());
    // The header tells the true sizes, so the block is consistent in itself and is still skipped
    // by the read by type.
    const Bytes file = PrayBuilder().header("EGGS", "big", stored, declared, 1).append(stream).bytes();
    EXPECT_TRUE(readPrayBlocksOfType(file, "EGGS").empty());
}

TEST(ReadPrayFile, ReadsFilesAndNamesTheOnesItCannot) {
    test::TempDir dir;
    const auto good = dir.write("egg.agents", PrayBuilder().plain("EGGS", "egg", "data").bytes());
    const PrayFile file = readPrayFile(good);
    EXPECT_TRUE(file.ok);
    ASSERT_EQ(file.blocks.size(), 1u);

    const auto missing = dir / "missing.agents";
    EXPECT_EQ(readPrayFile(missing).error, "Failed to open file: " + missing.string());
    EXPECT_FALSE(readPrayFile(missing).ok);
    EXPECT_EQ(readPrayFile(dir.path()).error, "Failed to open file: " + dir.path().string()) << "a folder";
    // An empty file opens without trouble, so its error is about the content and carries no path.
    EXPECT_EQ(readPrayFile(dir.write("empty.agents", "")).error, "Invalid PRAY file: missing header");

    // The file begins with the right magic and is then stretched to one byte above the limit, so
    // its size is the one thing wrong with it.
    const auto big = dir / "big.agents";
    { std::ofstream(big, std::ios::binary) << "PRAY"; }
    std::filesystem::resize_file(big, (256ull << 20) + 1); // sparse
    const PrayFile tooBig = readPrayFile(big);
    EXPECT_FALSE(tooBig.ok);
    EXPECT_EQ(tooBig.error, "Failed to read file: " + big.string() + " (larger than 256 MiB)");
}

// The blocks cover plain data, compressed data, an empty compressed block and a name of 140
// characters. The last one has flags 2, where bit 0 is clear: it is stored plain and the 2 still
// has to be written. "short" is not padded, so the writer must fill the name field itself.
std::vector<PrayBlock> sampleBlocks() {
    return {
        {"FILE", padName("plain.c16"), bytesOf("plain data"), 0},
        {"GENE", padName("caf\xE9.gen"), Bytes(5000, 'g'), 1},
        {"EGGS", "short", {}, 1},                         // compressed, empty: still a zlib stream
        {"AGNT", std::string(140, 'n'), bytesOf("x"), 2}, // name longer than the field is cut
    };
}

// The stored bytes of each block of a PRAY file, walked from the layout alone.
std::vector<Bytes> storedOf(const Bytes& file) {
    std::vector<Bytes> stored;
    // Skips the four magic bytes.
    std::size_t p = 4;
    // In a header the type takes 4 bytes and the name 128, so the stored size sits at offset 132
    // in little-endian order, and the data begins at 144. This expects a whole archive, such as
    // one the writer has just made.
    while (p + 144 <= file.size()) {
        const std::uint32_t size =
            file[p + 132] | file[p + 133] << 8 | file[p + 134] << 16 | file[p + 135] << 24;
        stored.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(p + 144),
                            file.begin() + static_cast<std::ptrdiff_t>(p + 144 + size));
        p += 144 + size;
    }
    return stored;
}

// zlib's own inflation of a whole stream to exactly `size` bytes: what the games read with.
std::optional<Bytes> zlibInflate(const Bytes& stream, std::size_t size) {
    // The spare byte lets a stream that is too long show itself, and gives the empty block a
    // buffer that is not empty.
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK ||
        length != size) {
        // Unlike an empty Bytes, nullopt keeps a failure apart from a stream that correctly
        // inflates to nothing.
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

TEST(WritePrayFile, WritesTheLayoutAndReadsBack) {
    test::TempDir dir;
    const auto path = dir / "out.agents";
    ASSERT_TRUE(writePrayFile(path, sampleBlocks()));

    // The compressed blocks are zlib streams of their data, the empty one included; around them
    // the file is the layout itself.
    const Bytes written = test::readBytes(path);
    const std::vector<Bytes> stored = storedOf(written);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(zlibInflate(stored[1], 5000), Bytes(5000, 'g'));
    EXPECT_EQ(zlibInflate(stored[2], 0), Bytes());
    EXPECT_FALSE(stored[2].empty()) << "an empty compressed block is still a stream";
    const auto size = [](const Bytes& bytes) { return static_cast<std::uint32_t>(bytes.size()); };
    // The sizes and bytes of the two streams are taken from the written file, since another
    // compressor may pack the same data differently. Everything around them is compared byte for
    // byte. The name of 140 characters appears here with the 128 that fit, with no zero at its
    // end.
    const Bytes expected = PrayBuilder()
                               .plain("FILE", "plain.c16", "plain data")
                               .header("GENE", "caf\xE9.gen", size(stored[1]), 5000, 1)
                               .append(stored[1])
                               .header("EGGS", "short", size(stored[2]), 0, 1)
                               .append(stored[2])
                               .header("AGNT", std::string(128, 'n'), 1, 1, 2)
                               .append("x")
                               .bytes();
    EXPECT_EQ(written, expected);

    const PrayFile back = readPrayFile(path);
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.blocks.size(), 4u);
    const auto blocks = sampleBlocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(back.blocks[i].type, blocks[i].type);
        // The expected name is cut in the same way, because the writer shortens names that do not
        // fit instead of refusing them.
        EXPECT_EQ(back.blocks[i].rawName(), blocks[i].rawName().substr(0, 128));
        EXPECT_EQ(back.blocks[i].data, blocks[i].data);
        EXPECT_EQ(back.blocks[i].flags, blocks[i].flags);
    }
    // The working file beside the target must be gone once the write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.agents.qrl-new"));
}

TEST(WritePrayFile, OverwritesALeftoverWorkingFile) {
    test::TempDir dir;
    const auto path = dir.write("a.agents", "old");
    // A leftover under the working name must neither block the write nor end up in the result.
    dir.write("a.agents.qrl-new", "leftover from a crash");
    ASSERT_TRUE(writePrayFile(path, sampleBlocks()));
    EXPECT_TRUE(readPrayFile(path).ok);
    EXPECT_EQ(test::listTree(dir.path()), std::vector<std::string>{"a.agents"});
}

// A rewrite stores every block whose data did not change exactly as the file had it, whatever
// compressor made it (here zlib at levels 1 and 9); a changed block is compressed anew and reads
// back, with zlib as with our reader; a block renamed or re-flagged keeps or drops its stream as
// its flags say. Both readers, from a file and from bytes, keep what the writer needs.
TEST(WritePrayFile, ARewriteKeepsTheStoredBytesOfUnchangedBlocks) {
    const Bytes genome(6000, 'g');
    // compress2 needs room for the worst case. It puts the real length into fastSize, and the
    // buffer is cut to that before use.
    Bytes fast(compressBound(4000));
    uLongf fastSize = static_cast<uLongf>(fast.size());
    const Bytes sprite(4000, 's');
    ASSERT_EQ(compress2(fast.data(), &fastSize, sprite.data(), sprite.size(), 1), Z_OK);
    fast.resize(fastSize);
    const Bytes tags = test::TagBuilder().integer("Agent Type", 0).string("Genus", "norn").bytes();
    // Each block has its own part below: 0 is renamed, 1 keeps its level 1 stream, 2 gets new
    // data, 3 is plain and untouched, and 4 loses its compressed flag.
    const Bytes original = PrayBuilder()
                               .compressed("FILE", "a.gen", genome)
                               .header("FILE", "a.c16", static_cast<std::uint32_t>(fast.size()), 4000, 1)
                               .append(fast)
                               .compressed("AGNT", "Agent", tags)
                               .plain("FILE", "plain.att", "attachment")
                               .compressed("FILE", "b.c16", Bytes(3000, 'b'))
                               .bytes();
    test::TempDir dir;
    const auto path = dir.write("egg.agents", original);
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "read from the file" : "parsed from bytes");
        PrayFile file = fromFile ? readPrayFile(path) : parsePray(original);
        ASSERT_TRUE(file.ok) << file.error;
        ASSERT_EQ(file.blocks.size(), 5u);
        // The name is not part of the stream, so a rename must not cause the data to be compressed
        // again.
        file.blocks[0].storedName = padName("c.gen"); // renamed only
        Bytes newTags = test::TagBuilder().integer("Agent Type", 0).string("Genus", "ettin").bytes();
        file.blocks[2].data = newTags;
        // Without bit 0 the stored bytes have to be the 3000 data bytes themselves, so here the
        // old stream must not be reused.
        file.blocks[4].flags = 0; // asked to be stored plain now

        const auto out = dir / "out.agents";
        ASSERT_TRUE(writePrayFile(out, file.blocks));
        const Bytes written = test::readBytes(out);
        const std::vector<Bytes> before = storedOf(original);
        const std::vector<Bytes> after = storedOf(written);
        ASSERT_EQ(after.size(), 5u);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[1], before[1]) << "a stream of another compressor is kept as it was";
        EXPECT_EQ(after[3], before[3]);
        EXPECT_NE(after[2], before[2]);
        EXPECT_EQ(zlibInflate(after[2], newTags.size()), newTags);
        EXPECT_EQ(after[4], Bytes(3000, 'b'));
        // Encoding the same blocks again after the write gives the same bytes, so the file and
        // memory paths agree and the write used up nothing the blocks need.
        EXPECT_EQ(encodePray(file.blocks), written);

        const PrayFile back = readPrayFile(out);
        ASSERT_TRUE(back.ok) << back.error;
        ASSERT_EQ(back.blocks.size(), 5u);
        EXPECT_EQ(back.blocks[0].rawName(), "c.gen");
        EXPECT_EQ(back.blocks[0].data, genome);
        EXPECT_EQ(back.blocks[1].data, sprite);
        EXPECT_EQ(back.blocks[2].data, newTags);
        EXPECT_EQ(back.blocks[4].flags, 0u);

        // Data changed and changed back is the data the stream holds: still stored as it was.
        file.blocks[2].data = tags;
        EXPECT_EQ(storedOf(encodePray(file.blocks))[2], before[2]);
        // Other bytes of the same length are other data: compressed anew, never the old stream.
        const Bytes sameLength = test::TagBuilder().integer("Agent Type", 0).string("Genus", "grdl").bytes();
        // "grdl" is as long as "norn", and this check guards that premise: with equal sizes, the
        // writer can notice the change by the content alone.
        ASSERT_EQ(sameLength.size(), tags.size());
        file.blocks[2].data = sameLength;
        const Bytes relabelled = storedOf(encodePray(file.blocks))[2];
        EXPECT_NE(relabelled, before[2]);
        EXPECT_EQ(zlibInflate(relabelled, sameLength.size()), sameLength);
    }
}

// Whichever step fails, the player's file is byte-identical and no ".qrl-new" file is left.
TEST(WritePrayFile, FailingAnyStepLeavesTheFileAsItWas) {
    test::TempDir dir;
    const Bytes old = PrayBuilder().plain("FILE", "old.c16", "old").bytes();
    const auto path = dir / "egg.agents";
    // Declared out here because the write fills it in and the check for a failed step reads it.
    platform::FsResult written;
    const auto result = test::failEachStep(
        [&] {
            // Puts the starting state back, so that nothing left by one failed run can affect the
            // next.
            std::filesystem::remove_all(dir / "egg.agents.qrl-new");
            dir.write("egg.agents", old);
        },
        [&] { return bool(written = writePrayFile(path, sampleBlocks())); },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            EXPECT_EQ(test::readBytes(path), old);
            EXPECT_EQ(test::listTree(dir.path()), std::vector<std::string>{"egg.agents"});
            // The caller gets a message and a path that refer to the file it asked for, along with
            // the system error of the failed step.
            EXPECT_NE(written.error.find(path.string()), std::string::npos) << written.error;
            EXPECT_EQ(written.path, path) << "the player's file, not the working one";
            EXPECT_EQ(written.errorCode, EIO);
        });
    // A lower bound on the steps tried, without which the test would also pass if no step had ever
    // been made to fail.
    EXPECT_GE(result.steps, 3);
    // A write that reports success although one of its steps failed would skip the checks above,
    // so those runs are counted separately.
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

TEST(ListPrayBlocks, ListsHeadersAndTellsWhetherTheWalkWasComplete) {
    test::TempDir dir;
    const Bytes two =
        PrayBuilder().plain("FILE", "caf\xE9.s16", "1234").compressed("EGGS", "egg", Bytes(40, 3)).bytes();
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t headers;
        // True when the walk ended exactly at the end of the file. A single extra byte makes it
        // false although both blocks are listed.
        bool complete;
    };
    // A block that runs past the end is not listed even though its header can be read: "c"
    // declares 5 bytes, 4 follow, and the count stays at 2.
    const Case cases[] = {
        {"ends exactly after the last block", two, 2, true},
        {"one extra byte", PrayBuilder(two).append("x").bytes(), 2, false},
        {"last block runs past the end", PrayBuilder(two).header("FILE", "c", 5, 5, 0).append("abcd").bytes(),
         2, false},
        {"stored size near 4 GiB", PrayBuilder(two).header("FILE", "w", 0xFFFFFFFF, 0, 0).append("x").bytes(),
         2, false},
        {"only the magic", bytesOf("PRAY"), 0, true},
        {"no magic", bytesOf("PRAX"), 0, false},
        {"too short", bytesOf("PR"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool fromFile : {false, true}) {
            // Starts as the opposite of what is expected, so a call that leaves the flag unset
            // fails the check.
            bool complete = !c.complete;
            const auto headers = fromFile ? listPrayBlocks(dir.write("x.agents", c.bytes), &complete)
                                          : listPrayBlocks(c.bytes, &complete);
            EXPECT_EQ(headers.size(), c.headers);
            EXPECT_EQ(complete, c.complete);
        }
    }
    const auto headers = listPrayBlocks(two);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].name, "caf\xC3\xA9.s16");
    // Both sizes are those in the header. For a compressed block the uncompressed size, 40 below,
    // is the declared one, and nothing is inflated to obtain it.
    EXPECT_EQ(headers[0].storedSize, 4u);
    EXPECT_EQ(headers[1].type, "EGGS");
    EXPECT_EQ(headers[1].uncompressedSize, 40u);
    EXPECT_EQ(headers[1].flags, 1u);
    // Set to true first, so the false expected for a missing file must come from the call.
    bool complete = true;
    EXPECT_TRUE(listPrayBlocks(dir / "missing", &complete).empty());
    EXPECT_FALSE(complete);
}

TEST(ReadPrayBlocksOfType, ReadsOnlyTheTypeAndSkipsDamagedBlocks) {
    test::TempDir dir;
    // This reader is more lenient than parsePray. The plain block of 10 bytes that declares 12 is
    // returned as stored, where parsePray would set it aside, and the bad stream costs just its
    // own block instead of failing the file. "EGG" shows that types are compared whole, not by
    // their beginning.
    const Bytes bytes = PrayBuilder()
                            .plain("EGG", "not quite", "x")
                            .header("EGGS", "plain", 10, 12, 0) // taken as stored, no size check
                            .append("0123456789")
                            .header("EGGS", "bad", 3, 5, 1) // does not inflate: skipped
                            .append("bad")
                            .plain("FILE", "other", "y")
                            .compressed("EGGS", "packed", bytesOf("tags"))
                            .header("EGGS", "cut", 50, 50, 0) // ends the walk
                            .append("short")
                            .bytes();
    for (bool fromFile : {false, true}) {
        const auto blocks = fromFile ? readPrayBlocksOfType(dir.write("x.agents", bytes), "EGGS")
                                     : readPrayBlocksOfType(bytes, "EGGS");
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].rawName(), "plain");
        EXPECT_EQ(blocks[0].storedName.size(), 128u);
        EXPECT_EQ(blocks[0].data, bytesOf("0123456789"));
        EXPECT_EQ(blocks[1].data, bytesOf("tags"));
        // The data comes back inflated while the flags still say compressed. They describe how the
        // block was stored, not the state of data.
        EXPECT_EQ(blocks[1].flags, 1u);
    }
    EXPECT_TRUE(readPrayBlocksOfType(dir / "missing", "EGGS").empty());
    // A stored size near 4 GiB runs past the end however it is added up: the walk ends there.
    for (std::uint32_t flags : {0u, 1u}) {
        const Bytes huge = PrayBuilder()
                               .plain("EGGS", "first", "a")
                               .header("EGGS", "huge", 0xFFFFFFFF, 0xFFFFFFFF, flags)
                               .append("x")
                               .plain("EGGS", "never reached", "z")
                               .bytes();
        const auto blocks = readPrayBlocksOfType(huge, "EGGS");
        ASSERT_EQ(blocks.size(), 1u) << flags;
        EXPECT_EQ(blocks[0].rawName(), "first");
    }
}

TEST(PrayBlock, IsFileWithExtension) {
    struct Case {
        const char* type;
        const char* name;
        bool expected;
    };
    // The extension matches in either case, but it has to follow the last dot and something must
    // stand before that dot, so ".gen" does not count. The type must be FILE: a GENE block is
    // refused in spite of its name.
    const Case cases[] = {
        {"FILE", "norn.GEN", true},   {"FILE", "a.gen", true}, {"FILE", ".gen", false},
        {"FILE", "x.gen.bak", false}, {"FILE", "gen", false},  {"GENE", "norn.gen", false},
        {"FILE", "a.b.Gen", true},    {"FILE", "xgen", false}, {"FILE", "ab.gno", false},
    };
    for (const Case& c : cases) {
        // The name is padded as in a real header, so the match must look at the end of the text
        // and not at the end of the 128-byte field.
        const PrayBlock block{c.type, padName(c.name), {}, 0};
        EXPECT_EQ(block.isFileWithExtension("gen"), c.expected) << c.type << " " << c.name;
    }
}

TEST(NameEncoding, ToUtf8KeepsWellFormedTextAndReadsTheRestAsLatin1) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The text is judged as a whole: one malformed sequence makes all its high bytes Latin-1, so
    // E9 becomes C3 A9. The third case holds the edges of what is valid, U+D7FF just below the
    // surrogates and U+10FFFF at the top. ED A0 80 and F4 90 80 80 lie one step beyond those edges
    // and are converted byte by byte.
    const Case cases[] = {
        {"plain.gen", "plain.gen"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE2\x82\xAC \xF0\x9F\x90\xA3 \xED\x9F\xBF \xF4\x8F\xBF\xBF",
         "\xE2\x82\xAC \xF0\x9F\x90\xA3 \xED\x9F\xBF \xF4\x8F\xBF\xBF"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\xC0\x80", "\xC3\x80\xC2\x80"},                         // overlong
        {"\xE0\x9F\xBF", "\xC3\xA0\xC2\x9F\xC2\xBF"},             // overlong three-byte form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},             // surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"}, // above U+10FFFF
        {"\xF5", "\xC3\xB5"},
        {"a\xE2\x82", "a\xC3\xA2\xC2\x82"}, // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(c.in), c.out) << c.in;
    }
}

TEST(NameEncoding, ReplacementsKeepTheOldEncoding) {
    struct Case {
        std::string newText;
        std::string oldStored;
        std::string expected;
    };
    // The old text decides. If it is not valid UTF-8 it counts as Latin-1, and the new text is
    // converted when all its characters fit: C2 A0 becomes the single byte A0. The euro sign does
    // not fit, and "ab" with a lone C3 is not complete UTF-8, so both come back unchanged.
    const Case cases[] = {
        {"caf\xC3\xA9.gen", "caf\xE9.gen", "caf\xE9.gen"}, // Latin-1 stays Latin-1
        {"\xC2\xA0x", "\xFF", "\xA0x"},
        {"caf\xC3\xA9", "plain", "caf\xC3\xA9"}, // ASCII or UTF-8 old text: new text as it is
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE2\x82\xAC", "caf\xE9", "\xE2\x82\xAC"}, // beyond U+00FF stays UTF-8
        {"ab\xC3", "caf\xE9", "ab\xC3"},             // lead byte at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLatin1IfPossible(c.newText, c.oldStored), c.expected) << c.newText;
    }
    // A name shown as UTF-8 and written back without edits must give the stored bytes again, or
    // saving would quietly rename the block.
    const PrayBlock block{"FILE", padName("caf\xE9.gen"), {}, 0};
    EXPECT_EQ(toLatin1IfPossible(block.name(), block.rawName()), "caf\xE9.gen");
}

} // namespace
} // namespace quorbel
