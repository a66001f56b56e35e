// Memory running out while one file is read is that file's error, never a crash.

#include "game/formats/FileRead.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "game/formats/PrayTags.h"
#include "support/GenomeBuilder.h"
#include "support/MemoryLimit.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <new>

namespace quorbel {
namespace {

using test::ScopedMemoryLimit;

using test::Bytes;
using test::PrayBuilder;

// A quarter of kBig, so a read that has to hold a kBig payload does not fit, while small blocks
// and error texts still do.
constexpr std::size_t kLimit = 256 * 1024;
constexpr std::size_t kBig = 1024 * 1024;

TEST(MemoryExhaustion, WholeFileReadsFailWithTheFilesError) {
    test::TempDir dir;
    const auto genome =
        test::writeGenome(dir.path(), "big.gen", test::GenomeBuilder().raw(std::string(kBig, 'x')));
    const auto agent = dir.write("big.agents", PrayBuilder().plain("FILE", "big", Bytes(kBig, 1)).bytes());

    // The results live outside the limited scope, so the checks, which build strings of their own,
    // run after the limit is lifted.
    std::vector<std::uint8_t> bytes;
    platform::FsResult read;
    GenomeInfo info;
    PrayFile pray;
    {
        const ScopedMemoryLimit limit(kLimit);
        read = tryReadFile(genome, bytes);
        info = readGenomeFile(genome);
        pray = readPrayFile(agent);
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(read.reason, "not enough memory to read it");
    EXPECT_EQ(read.kind, platform::FailureKind::outOfMemory);
    EXPECT_FALSE(info.ok);
    // The genome reader names just the path here, whereas the PRAY reader below adds the reason in
    // parentheses.
    EXPECT_EQ(info.error, "Failed to read genome file: " + genome.string());
    EXPECT_FALSE(pray.ok);
    EXPECT_EQ(pray.error, "Failed to read file: " + agent.string() + " (not enough memory to read it)");
}

// A genome whose list of appearance genes (16 bytes each in memory) outgrows a limit that its
// file (15 bytes a gene) stays below.
constexpr std::size_t kManyGenes = 20000;

// With 20000 genes the file holds about 300000 bytes of genes, and the list parsed from it needs
// 320000.
test::GenomeBuilder manyGenes() {
    test::GenomeBuilder genome;
    for (std::size_t i = 0; i < kManyGenes; ++i) {
        genome.appearance(BodyRegion::Head, 1, Genus::Norn);
    }
    return genome;
}

// The 4096 bytes of slack leave room for the file's own bytes. For manyGenes that is still some
// 16000 bytes less than the gene list needs.
std::size_t justAbove(std::size_t bytes) {
    return bytes + 4096;
}

TEST(MemoryExhaustion, DataInMemoryThatAsksForTooMuchIsNotOk) {
    // The small block stands in front of the big one, so a read by type can show that it keeps the
    // first and skips the second.
    const Bytes plain =
        PrayBuilder().plain("FILE", "small", "x").plain("FILE", "big", Bytes(kBig, 1)).bytes();
    // The stored stream is small, and it is the inflated 1 MiB that breaks the limit.
    const Bytes packed = PrayBuilder().compressed("FILE", "big", Bytes(kBig, 1)).bytes();
    const Bytes tags = test::TagBuilder().string("Egg Glyph File", std::string(kBig, 'g')).bytes();
    auto genome = manyGenes().bytes();
    const auto before = genome;

    PrayFile fromPlain, fromPacked;
    std::vector<PrayBlock> typed;
    PrayTags decoded;
    GenomeInfo info;
    // Starts at 1, so the 0 expected below has to come from the call.
    unsigned changed = 1;
    {
        const ScopedMemoryLimit limit(kLimit);
        fromPlain = parsePray(plain);
        fromPacked = parsePray(packed);
        typed = readPrayBlocksOfType(plain, "FILE");
        decoded = parsePrayTags(tags);
    }
    {
        // This limit follows the size of the genome, so it is the parsed gene list that runs out,
        // not the bytes handed in.
        const ScopedMemoryLimit limit(justAbove(genome.size()));
        info = parseGenome(genome);
        changed = applySlotMappings(genome, {{Genus::Norn, 1, Genus::Norn, 2, std::nullopt}});
    }
    EXPECT_FALSE(fromPlain.ok);
    EXPECT_EQ(fromPlain.error, "Not enough memory to read block: big");
    EXPECT_FALSE(fromPacked.ok);
    EXPECT_EQ(fromPacked.error, "Failed to decompress block: big");
    ASSERT_EQ(typed.size(), 1u) << "the block that cannot be held is skipped";
    EXPECT_EQ(typed[0].rawName(), "small");
    EXPECT_FALSE(decoded.ok);
    EXPECT_FALSE(info.ok);
    EXPECT_EQ(info.error, "Not enough memory to read the genome");
    EXPECT_TRUE(info.outOfMemory);
    EXPECT_TRUE(info.genes.empty());
    EXPECT_EQ(changed, 0u);
    // A mapping that cannot parse the genome reports no change and leaves the caller's bytes
    // alone, rather than stopping half way.
    EXPECT_EQ(genome, before);
}

TEST(MemoryExhaustion, GenomeRewriteThatCannotParseFailsAndLeavesTheFile) {
    test::TempDir dir;
    const auto path = test::writeGenome(dir.path(), "many.gen", manyGenes());
    const auto before = test::readBytes(path);
    GenomeRewriteResult result;
    {
        const ScopedMemoryLimit limit(justAbove(before.size()));
        result = rewriteGenomeFile(path, {{Genus::Norn, 1, Genus::Norn, 2, std::nullopt}});
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Failed to read genome file: " + path.string() + " (not enough memory)");
    EXPECT_EQ(test::readBytes(path), before);
    // A single entry in the folder means that the failed rewrite left no working file beside the
    // genome.
    EXPECT_EQ(test::listTree(dir.path()), std::vector<std::string>{"many.gen"});
}

} // namespace
} // namespace quorbel
