/*
 * Checks SHA-1 digests of memory and of files, and the two ways of listing a folder. Digests are
 * compared with fixed reference values, then across the ways to get them: in one call, in pieces
 * through a Sha1Context, with the processor's instructions switched off, and from a file. The
 * folder tests pin down which entries are visited and how failure is reported, and hold
 * listFileNamesIn to the behaviour of forEachFileIn.
 */
#include "game/formats/Digest.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>

namespace quorbel {
namespace {

using test::TempDir;

// The span borrows the text's memory, so the text must outlive it. The length comes from the view,
// which leaves out the closing null of a literal.
std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A period of 251 does not divide the 64-byte block, so neighbouring blocks differ: they start
// with 0, 64, 128, 192 and 5. Blocks that were swapped, skipped or read twice would change the
// digest.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}

TEST(Sha1, StandardTestVectors) {
    EXPECT_EQ(sha1Hex(asBytes("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1Hex(asBytes("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // This message has 56 bytes. With the padding byte and the 8-byte length it needs 65, so a
    // second block is filled.
    EXPECT_EQ(sha1Hex(asBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // A million bytes are exactly 15625 blocks, so the padding gets a block of its own.
    EXPECT_EQ(sha1Hex(std::vector<std::uint8_t>(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Both ways of compressing a block, the portable code and the processor's SHA instructions where
// it has them, give the standard digests.
TEST(Sha1, PortableCodeGivesTheStandardDigestsToo) {
    const auto portable = [](std::span<const std::uint8_t> bytes) {
        Sha1Context context;
        // The switch has to be set before the first update, since that call may already compress
        // blocks.
        context.processorInstructions = false;
        sha1Update(context, bytes);
        return sha1FinishHex(context);
    };
    EXPECT_EQ(portable(asBytes("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(portable(std::vector<std::uint8_t>(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // 55 bytes is the longest message whose padding fits the same block (55 + 1 + 8 = 64), and
    // 4099 leaves 3 bytes after 64 full blocks.
    for (const std::size_t size : {0u, 55u, 56u, 64u, 65u, 128u, 4099u}) {
        const auto bytes = pattern(size);
        EXPECT_EQ(portable(bytes), sha1Hex(bytes)) << size << " bytes";
    }
}

TEST(Sha1, PiecewiseAddingGivesTheOneShotDigest) {
    const auto bytes = pattern(1000);
    const std::string whole = sha1Hex(bytes);
    for (const std::size_t piece : {1u, 7u, 55u, 64u, 65u, 999u}) {
        // A finished context cannot take more data, so each piece size starts a new one.
        Sha1Context context;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            // Bytes that do not fill a block must wait in the context for the next call: with
            // pieces of 7, nine calls bring 63 bytes and the tenth crosses the block border. The
            // min cuts the last piece, which is a single byte for pieces of 999.
            sha1Update(context, std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
        }
        EXPECT_EQ(sha1FinishHex(context), whole) << "pieces of " << piece;
    }
}

TEST(FileSha1, MatchesReferenceDigestsAcrossBlockAndChunkBoundaries) {
    // 55/56 bytes: one or two final blocks; 65536/65537: exactly one read chunk and one more.
    struct Case {
        std::size_t size;
        const char* digest;
    };
    // The largest size is three chunks of 65536 and 3395 bytes more, so it ends with a partly
    // filled chunk.
    const Case cases[] = {
        {0, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {55, "8ae2d46729cfe68ff927af5eec9c7d1b66d65ac2"},
        {56, "636e2ec698dac903498e648bd2f3af641d3c88cb"},
        {63, "6d942da0c4392b123528f2905c713a3ce28364bd"},
        {64, "c6138d514ffa2135bfce0ed0b8fac65669917ec7"},
        {65, "69bd728ad6e13cd76ff19751fde427b00e395746"},
        {65535, "fcdcbc0a3c69abbb021afa4a13ec39c4ad11cdb8"},
        {65536, "fefb71740a82b94a2da3bcd2fd72fc64a7fb8666"},
        {65537, "74c69f8e2c886f87f68d52d16c30e9b4790513c9"},
        {200003, "e1d90ea7994273b692e06011407f071cf6c86b12"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto file = dir.write(std::to_string(c.size) + ".bin", pattern(c.size));
        EXPECT_EQ(fileSha1(file), c.digest) << c.size << " bytes";
        // The same digest from memory tells a fault in reading the file from one in the hash
        // itself.
        EXPECT_EQ(sha1Hex(pattern(c.size)), c.digest) << c.size << " bytes in memory";
    }
}

TEST(FileSha1, FolderAndMissingFileHaveNoDigest) {
    TempDir dir;
    // An empty string means no digest. An empty file is different: it has the digest of zero
    // bytes.
    EXPECT_EQ(fileSha1(dir.path()), "");
    EXPECT_EQ(fileSha1(dir / "missing.gen"), "");
}

// Passes the error text through untouched, so a caller can see whether the walk wrote to it.
std::vector<std::string> walk(const std::filesystem::path& folder, bool& ok, std::string& error) {
    std::vector<std::string> names;
    ok = forEachFileIn(
        folder,
        [&](const std::filesystem::directory_entry& entry) {
            names.push_back(entry.path().filename().string());
        },
        error);
    // The system lists a folder in no fixed order, so names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ForEachFileIn, VisitsRegularFilesAndLinksToThemOnly) {
    TempDir dir;
    dir.write("a.gen", "x");
    // The walk does not go down into folders, so the inner file must not turn up, neither here nor
    // through the link to its folder.
    dir.write("sub/inner.gen", "y");
    std::filesystem::create_symlink(dir / "a.gen", dir / "link.gen");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling.gen");
    std::filesystem::create_directory_symlink(dir / "sub", dir / "sublink");
    bool ok = false;
    std::string error = "kept";
    EXPECT_EQ(walk(dir.path(), ok, error), (std::vector<std::string>{"a.gen", "link.gen"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(error, "kept") << "success leaves the error text alone";
}

TEST(ForEachFileIn, UnreadableFolderReportsTheSystemsReason) {
    TempDir dir;
    const auto file = dir.write("plain.txt", "x");
    // A plain file given as the folder has to fail just like a missing one, rather than count as
    // an empty folder.
    for (const auto& folder : {dir / "missing", file}) {
        bool ok = true;
        std::string error;
        EXPECT_TRUE(walk(folder, ok, error).empty());
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty()) << folder;
    }
    bool ok = true;
    std::string error;
    walk(dir / "missing", ok, error);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// The name listing is the walk without paths: the same names in the same order, the same errors.
TEST(ListFileNamesIn, GivesTheWalksNamesOrderAndErrors) {
    TempDir dir;
    for (int i = 0; i < 40; ++i) {
        // 7919 % 40 is 39, which has no common factor with 40, so the loop makes 40 different
        // names in the order 0, 39, 38 and so on. One of them is f3, the target of the link below.
        std::string name = std::to_string(i * 7919 % 40);
        name.insert(0, 1, 'f');
        name.append(".c16");
        dir.write(name, "x");
    }
    dir.write("sub/inner.gen", "y");
    std::filesystem::create_symlink(dir / "f3.c16", dir / "link.c16");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling.c16");
    std::filesystem::create_directory_symlink(dir / "sub", dir / "sublink");
    const auto file = dir.write("plain.txt", "x");
    for (const auto& folder : {dir.path(), dir / "missing", file}) {
        std::vector<std::string> walked;
        std::string walkError = "kept";
        const bool walkOk = forEachFileIn(
            folder,
            [&](const std::filesystem::directory_entry& entry) {
                walked.push_back(entry.path().filename().string());
            },
            walkError);
        std::vector<std::string> listed;
        std::string listError = "kept";
        EXPECT_EQ(listFileNamesIn(folder, listed, listError), walkOk) << folder;
        // Neither list is sorted, so this compares the order too. It relies on the folder staying
        // unchanged between the two listings.
        EXPECT_EQ(listed, walked) << folder;
        EXPECT_EQ(listError, walkError) << folder;
    }
}

} // namespace
} // namespace quorbel
