/*
 * Checks how genomes are parsed, changed and written back, and how the notes file beside a genome
 * is found. Most inputs come from GenomeBuilder, which lays out genes byte by byte, so tests can
 * cut, misplace or overfill them. The parse tests settle where a gene's slot and genus bytes lie;
 * applySlotMappings changes those bytes in memory, and rewriteGenomeFile does the same to a file
 * through a working file beside it. Fault injection then fails its steps one by one to show that
 * the original survives.
 */
#include "game/formats/Genome.h"
#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::GenomeBuilder;
using test::listTree;
using test::readBytes;
using test::TempDir;
using namespace std::string_view_literals;

// Takes a view, so data with zero bytes inside must be written as an sv literal; a plain literal
// would end at its first zero.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(ParseGenome, RefusesWhatIsNoGenome) {
    struct Case {
        std::string_view data;
        const char* error;
    };
    // The size is checked before the marker: seven bytes are too few whatever they say, and eight
    // are enough to be judged by content. The marker is case-sensitive, and the last row shows
    // that a well-formed gene does not make up for a wrong one.
    const Case cases[] = {
        {"", "File too small to be a valid genome"},
        {"dna3gen", "File too small to be a valid genome"},
        {"DNA3gend", "Invalid genome file: missing dna3 marker"},
        {"dna4gene\x02\x02......\x00\x01\x00gend"sv, "Invalid genome file: missing dna3 marker"},
    };
    for (const Case& c : cases) {
        const GenomeInfo info = parseGenome(bytesOf(c.data));
        EXPECT_FALSE(info.ok) << c.data;
        EXPECT_EQ(info.error, c.error) << c.data;
        EXPECT_TRUE(info.genes.empty());
    }
}

TEST(ParseGenome, ReadsABreedsGenesAndGenus) {
    const auto bytes = GenomeBuilder::forBreed(Genus::Ettin, 30).bytes();
    const GenomeInfo info = parseGenome(bytes);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.error, "");
    EXPECT_TRUE(info.hasGenusGene);
    EXPECT_EQ(info.genusGene, 2);
    ASSERT_EQ(info.genes.size(), 6u);
    // The breed has one appearance gene for each region, in region order, so the index doubles as
    // the region.
    for (std::size_t i = 0; i < info.genes.size(); ++i) {
        const AppearanceGene& gene = info.genes[i];
        EXPECT_EQ(gene.region, static_cast<BodyRegion>(i));
        EXPECT_EQ(gene.slot, 30);
        EXPECT_EQ(gene.genus, Genus::Ettin);
        // Genus gene is 13 bytes at offset 4; each appearance gene is 15 bytes after it.
        EXPECT_EQ(gene.offset, 17 + 15 * i + 13);
        EXPECT_EQ(bytes[gene.offset], 30);
        EXPECT_EQ(bytes[gene.offset + 1], 2);
    }
    EXPECT_EQ(info.dominantSlot, 30);
    EXPECT_EQ(info.dominantGenus, Genus::Ettin);
}

TEST(ParseGenome, EdgesOfTheMarkerScan) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t genes;
    };
    // Without the end marker the data is 4 + 15 = 19 bytes and stops right at the genus byte. One
    // byte less and the gene is incomplete, so it must not be counted or read past the end.
    auto truncated = GenomeBuilder().appearance(BodyRegion::Head, 5, Genus::Norn).withoutEnd().bytes();
    // The scan looks for the gene marker byte by byte and stops at the first end marker. It knows
    // nothing of gene lengths, so a marker inside another gene's data counts as a gene, as the row
    // with "xxgene" shows. A missing end marker is accepted, and a marker at the very end, without
    // room for type and values, is passed over.
    const Case cases[] = {
        {"magic and end marker only", bytesOf("dna3gend"), 0},
        {"genus byte is the last byte", truncated, 1},
        {"genus byte cut off", std::vector<std::uint8_t>(truncated.begin(), truncated.end() - 1), 0},
        {"end marker before any gene",
         GenomeBuilder().raw("gend").appearance(BodyRegion::Head, 5, Genus::Norn).bytes(), 0},
        {"genes behind the end marker are not seen",
         GenomeBuilder()
             .appearance(BodyRegion::Head, 5, Genus::Norn)
             .raw("gend")
             .appearance(BodyRegion::Body, 5, Genus::Norn)
             .bytes(),
         1},
        {"no end marker", GenomeBuilder::forBreed(Genus::Norn, 1).withoutEnd().bytes(), 6},
        {"other gene types are skipped",
         GenomeBuilder()
             .gene(1, 2, {0, 5, 0})
             .gene(2, 3, {0, 5, 0})
             .appearance(BodyRegion::Tail, 5, Genus::Geat)
             .bytes(),
         1},
        {"marker search ignores gene lengths",
         GenomeBuilder().gene(0, 0, bytesOf("xxgene\x02\x02......\x01\x07\x00"sv)).bytes(), 1},
        {"a gene marker ending at the last byte", GenomeBuilder().raw("abgene").withoutEnd().bytes(), 0},
    };
    for (const Case& c : cases) {
        const GenomeInfo info = parseGenome(c.bytes);
        // Finding no genes is not an error; only the size and the marker at the start decide
        // whether data is a genome.
        EXPECT_TRUE(info.ok) << c.name;
        EXPECT_EQ(info.genes.size(), c.genes) << c.name;
    }
    // Without genes the dominant pair stays at slot 0 and Norn, which is also a real pair, so
    // callers have to look at the gene list to tell the two apart.
    const GenomeInfo empty = parseGenome(bytesOf("dna3gend"));
    EXPECT_EQ(empty.dominantSlot, 0);
    EXPECT_EQ(empty.dominantGenus, Genus::Norn);
    EXPECT_FALSE(empty.hasGenusGene);
}

TEST(ParseGenome, GenusGeneCountsOnlyAsTheFirstGeneWithAValueBelowFour) {
    struct Case {
        const char* name;
        GenomeBuilder genome;
        bool has;
        std::uint8_t value;
    };
    // The genus gene must start right behind the marker, so even one stray byte hides it. Its
    // value is not folded: 4 means no genus here, while an appearance gene storing 4 reads as
    // Norn. The value is 0 both for Norn and for no genus gene, so hasGenusGene has to be asked
    // first.
    const Case cases[] = {
        {"first gene", GenomeBuilder().genusGene(Genus::Geat), true, 3},
        {"first gene, Norn", GenomeBuilder().genusGene(Genus::Norn), true, 0},
        {"value 4", GenomeBuilder().genusGeneValue(4), false, 0},
        {"behind another gene",
         GenomeBuilder().appearance(BodyRegion::Head, 1, Genus::Norn).genusGene(Genus::Grendel), false, 0},
        {"behind stray bytes", GenomeBuilder().raw("x").genusGene(Genus::Grendel), false, 0},
        {"cut before its value", GenomeBuilder().gene(2, 1).withoutEnd(), false, 0},
    };
    for (const Case& c : cases) {
        const GenomeInfo info = parseGenome(c.genome.bytes());
        ASSERT_TRUE(info.ok) << c.name;
        EXPECT_EQ(info.hasGenusGene, c.has) << c.name;
        EXPECT_EQ(info.genusGene, c.value) << c.name;
    }
}

TEST(ParseGenome, StoredValuesAreFoldedIntoRange) {
    struct Case {
        std::uint8_t region;
        std::uint8_t genus;
        BodyRegion wantRegion;
        Genus wantGenus;
    };
    // The region is the stored value modulo 6: 255 gives 3, which is Arms. The genus is taken
    // modulo 5, with a remainder of 4 read as Norn: 253 gives 3, which is Geat, and 254 gives
    // Norn. This is not the rule for file names, where the genus digit is masked with 3: a stored
    // 7 is Ettin, but the digit 7 in a name is Geat.
    const Case cases[] = {
        {0, 3, BodyRegion::Head, Genus::Geat},     {5, 4, BodyRegion::Hair, Genus::Norn},
        {6, 5, BodyRegion::Head, Genus::Norn},     {7, 7, BodyRegion::Body, Genus::Ettin},
        {11, 8, BodyRegion::Hair, Genus::Geat},    {12, 9, BodyRegion::Head, Genus::Norn},
        {255, 253, BodyRegion::Arms, Genus::Geat}, {254, 254, BodyRegion::Legs, Genus::Norn},
    };
    for (const Case& c : cases) {
        const GenomeInfo info = parseGenome(GenomeBuilder().appearanceBytes(c.region, 200, c.genus).bytes());
        ASSERT_EQ(info.genes.size(), 1u);
        EXPECT_EQ(info.genes[0].region, c.wantRegion) << int(c.region);
        EXPECT_EQ(info.genes[0].genus, c.wantGenus) << int(c.genus);
        // Slots use the full byte and are not folded.
        EXPECT_EQ(info.genes[0].slot, 200);
    }
}

TEST(ParseGenome, DominantPairIsTheMostFrequentThenTheLowest) {
    // Gives the genes the regions 0, 1, 2 and so on, so times must not exceed the number of
    // regions. Each call starts again at Head.
    auto repeat = [](GenomeBuilder& genome, int times, std::uint8_t slot, Genus genus) {
        for (int i = 0; i < times; ++i) {
            genome.appearance(static_cast<BodyRegion>(i), slot, genus);
        }
    };
    struct Case {
        const char* name;
        std::vector<std::tuple<int, std::uint8_t, Genus>> groups;
        std::uint8_t slot;
        Genus genus;
    };
    // Genes are counted by slot and genus together. In the first row both pairs occur three times,
    // and slot 2 beats slot 5 although its genus is the higher one, so the slot is compared before
    // the genus. In the last row two Head genes of slot 7 count twice, which shows that genes of
    // the same region are not merged.
    const Case cases[] = {
        {"tie goes to the lower slot", {{3, 5, Genus::Norn}, {3, 2, Genus::Grendel}}, 2, Genus::Grendel},
        {"same slot: lower genus", {{2, 9, Genus::Geat}, {2, 9, Genus::Ettin}}, 9, Genus::Ettin},
        {"count beats order", {{2, 0, Genus::Norn}, {3, 254, Genus::Geat}}, 254, Genus::Geat},
        {"regions do not matter",
         {{1, 7, Genus::Norn}, {1, 7, Genus::Norn}, {1, 3, Genus::Norn}},
         7,
         Genus::Norn},
    };
    for (const Case& c : cases) {
        GenomeBuilder genome;
        for (const auto& [times, slot, genus] : c.groups) {
            repeat(genome, times, slot, genus);
        }
        const GenomeInfo info = parseGenome(genome.bytes());
        EXPECT_EQ(info.dominantSlot, c.slot) << c.name;
        EXPECT_EQ(info.dominantGenus, c.genus) << c.name;
    }
}

// Leaving out the regions means no limit. That differs from passing an empty set, which matches no
// gene at all.
GenusSlotMapping mapping(Genus fromGenus, std::uint8_t fromSlot, Genus toGenus, std::uint8_t toSlot,
                         std::optional<RegionSet> regions = std::nullopt) {
    return {fromGenus, fromSlot, toGenus, toSlot, std::move(regions)};
}

TEST(ApplySlotMappings, ChangesOnlyTheSlotAndGenusBytesOfMatchingGenes) {
    // Six genes have the source slot 26 and the seventh has slot 27, so a rewrite that ignored the
    // slot would change seven.
    auto bytes =
        GenomeBuilder::forBreed(Genus::Norn, 26).appearance(BodyRegion::Head, 27, Genus::Norn).bytes();
    const auto before = bytes;
    const GenomeInfo parsed = parseGenome(before);
    EXPECT_EQ(applySlotMappings(bytes, {mapping(Genus::Norn, 26, Genus::Grendel, 40)}), 6u);
    ASSERT_EQ(bytes.size(), before.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool slotOrGenusByte =
            std::any_of(parsed.genes.begin(), parsed.genes.end() - 1,
                        [&](const AppearanceGene& g) { return i == g.offset || i == g.offset + 1; });
        if (!slotOrGenusByte) {
            EXPECT_EQ(bytes[i], before[i]) << "byte " << i;
        }
    }
    const GenomeInfo after = parseGenome(bytes);
    ASSERT_EQ(after.genes.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(after.genes[i].slot, 40);
        EXPECT_EQ(after.genes[i].genus, Genus::Grendel);
        EXPECT_EQ(after.genes[i].region, parsed.genes[i].region);
    }
    EXPECT_EQ(after.genes[6], parsed.genes[6]) << "a gene of another slot stays";
    // A breed moved to Grendel still has the genus gene of a Norn: slot mappings deal with
    // appearance genes alone.
    EXPECT_EQ(after.genusGene, 0) << "the genus gene is not touched";
}

TEST(ApplySlotMappings, FirstMatchingSourceDecides) {
    const RegionSet headOnly{BodyRegion::Head};
    struct Case {
        const char* name;
        std::vector<GenusSlotMapping> mappings;
        unsigned changed;
        std::uint8_t slot; // of the Body gene afterwards
        Genus genus;
    };
    // The first mapping with the gene's genus and slot settles the matter, even when its region
    // limit then leaves the gene alone. A gene is mapped once at most: with 26 to 27 and 27 to 28
    // it ends at 27, so a list can swap two slots without undoing itself. The count covers genes
    // whose bytes really change, hence 0 when target and source are equal.
    const Case cases[] = {
        {"no mappings", {}, 0, 26, Genus::Norn},
        {"region limit excludes it, later mapping of the same source not tried",
         {mapping(Genus::Norn, 26, Genus::Norn, 30, headOnly), mapping(Genus::Norn, 26, Genus::Norn, 31)},
         0,
         26,
         Genus::Norn},
        {"region limit includes it",
         {mapping(Genus::Norn, 26, Genus::Geat, 30, RegionSet{BodyRegion::Body})},
         1,
         30,
         Genus::Geat},
        {"empty region set matches nothing",
         {mapping(Genus::Norn, 26, Genus::Norn, 30, RegionSet{})},
         0,
         26,
         Genus::Norn},
        {"target equal to source is not counted",
         {mapping(Genus::Norn, 26, Genus::Norn, 26)},
         0,
         26,
         Genus::Norn},
        {"other source first",
         {mapping(Genus::Grendel, 26, Genus::Norn, 1), mapping(Genus::Norn, 26, Genus::Ettin, 2)},
         1,
         2,
         Genus::Ettin},
        {"mappings do not chain",
         {mapping(Genus::Norn, 26, Genus::Norn, 27), mapping(Genus::Norn, 27, Genus::Norn, 28)},
         1,
         27,
         Genus::Norn},
    };
    for (const Case& c : cases) {
        // The bytes are built anew for each case, since the mappings work on them in place.
        auto bytes = GenomeBuilder().appearance(BodyRegion::Body, 26, Genus::Norn).bytes();
        EXPECT_EQ(applySlotMappings(bytes, c.mappings), c.changed) << c.name;
        const GenomeInfo info = parseGenome(bytes);
        ASSERT_EQ(info.genes.size(), 1u);
        EXPECT_EQ(info.genes[0].slot, c.slot) << c.name;
        EXPECT_EQ(info.genes[0].genus, c.genus) << c.name;
    }
}

TEST(ApplySlotMappings, MatchesFoldedValuesAndWritesTheMappingsGenus) {
    // Stored genus 9 reads as Norn; the rewrite stores the mapping's 0-3 value, not 9 again.
    auto bytes = GenomeBuilder().appearanceBytes(7, 26, 9).bytes();
    // Region 7 reads as Body, so the region limit is compared with the folded value too. A mapping
    // on raw bytes would miss this gene on both counts.
    EXPECT_EQ(
        applySlotMappings(bytes, {mapping(Genus::Norn, 26, Genus::Norn, 50, RegionSet{BodyRegion::Body})}),
        1u);
    const GenomeInfo info = parseGenome(bytes);
    EXPECT_EQ(bytes[info.genes[0].offset], 50);
    EXPECT_EQ(bytes[info.genes[0].offset + 1], 0);
    EXPECT_EQ(bytes[info.genes[0].offset - 1], 7) << "the region byte keeps its stored value";

    // The gene holds Head, slot 26 (0x1a) and genus 0, just what the mapping below looks for. Only
    // the upper-case marker keeps it from being changed.
    auto notGenome = bytesOf("DNA3gene\x02\x02......\x00\x1a\x00gend"sv);
    const auto kept = notGenome;
    EXPECT_EQ(applySlotMappings(notGenome, {mapping(Genus::Norn, 26, Genus::Norn, 50)}), 0u);
    EXPECT_EQ(notGenome, kept);
}

TEST(ReadGenomeFile, ReadsAFileAndNamesAnUnreadableOne) {
    TempDir dir;
    const auto path = test::writeGenome(dir.path(), "norn.gen", GenomeBuilder::forBreed(Genus::Norn, 26));
    const GenomeInfo info = readGenomeFile(path);
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.genes.size(), 6u);

    const GenomeInfo missing = readGenomeFile(dir / "gone.gen");
    EXPECT_FALSE(missing.ok);
    // A missing file gives the path without a reason, whereas the size limit adds one in brackets.
    // Tests and callers that compare the whole text depend on this difference.
    EXPECT_EQ(missing.error, "Failed to read genome file: " + (dir / "gone.gen").string());

    // The file could be read, so the parser's own message comes through, without the path.
    EXPECT_EQ(readGenomeFile(dir.write("bad.gen", "dna4gend")).error,
              "Invalid genome file: missing dna3 marker");
}

// The content begins as a valid genome, so nothing but the size can be the cause of a refusal.
fs::path oversizedGenome(const TempDir& dir) {
    const auto big = dir.write("big.gen", "dna3gend");
    fs::resize_file(big, (256ull << 20) + 1); // sparse: costs no disk
    return big;
}

TEST(ReadGenomeFile, RefusesAFileAboveTheSizeLimit) {
    TempDir dir;
    const auto big = oversizedGenome(dir);
    const std::string expected = "Failed to read genome file: " + big.string() + " (larger than 256 MiB)";
    const GenomeInfo info = readGenomeFile(big);
    EXPECT_FALSE(info.ok);
    EXPECT_EQ(info.error, expected);
    // The rewrite has to read the file first, so it stops with the same text as the reader and
    // never gets to writing.
    const GenomeRewriteResult rewrite = rewriteGenomeFile(big, {mapping(Genus::Norn, 0, Genus::Norn, 1)});
    EXPECT_FALSE(rewrite.ok);
    EXPECT_EQ(rewrite.error, expected);
    EXPECT_EQ(fs::file_size(big), (256ull << 20) + 1);
}

TEST(RewriteGenomeFile, RewritesInPlaceAndOverwritesALeftoverWorkingFile) {
    TempDir dir;
    const auto path = test::writeGenome(dir.path(), "norn.gen", GenomeBuilder::forBreed(Genus::Norn, 26));
    // This is the name of the working file that a rewrite uses. One left by an interrupted run
    // must neither block the next rewrite nor mix its bytes into the result.
    dir.write("norn.gen.qrl-new", "stale");
    const GenomeRewriteResult result = rewriteGenomeFile(path, {mapping(Genus::Norn, 26, Genus::Ettin, 3)});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.changedGenes, 6u);
    auto expected = GenomeBuilder::forBreed(Genus::Norn, 26).bytes();
    // The in-memory change gives the expected bytes, so the file version is held to the same
    // rules.
    applySlotMappings(expected, {mapping(Genus::Norn, 26, Genus::Ettin, 3)});
    EXPECT_EQ(readBytes(path), expected);
    // The tree lists just the genome, so the working file is gone once the rewrite has succeeded.
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"norn.gen"});
}

TEST(RewriteGenomeFile, NothingToChangeLeavesTheFileAlone) {
    TempDir dir;
    const auto path = test::writeGenome(dir.path(), "norn.gen", GenomeBuilder::forBreed(Genus::Norn, 26));
    // The time is set back a day because a file rewritten within the clock's resolution could
    // otherwise keep the same time and hide the write.
    const auto oldTime = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path, oldTime);
    // There are different ways to change nothing: no mapping, a target equal to the source, an
    // empty region set, and a genus that does not occur.
    for (const auto& mappings : {std::vector<GenusSlotMapping>{},
                                 {mapping(Genus::Norn, 26, Genus::Norn, 26)},
                                 {mapping(Genus::Norn, 26, Genus::Norn, 9, RegionSet{})},
                                 {mapping(Genus::Geat, 26, Genus::Norn, 9)}}) {
        const GenomeRewriteResult result = rewriteGenomeFile(path, mappings);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.changedGenes, 0u);
    }
    // An unchanged time shows that the file was not even rewritten with the same bytes.
    EXPECT_EQ(fs::last_write_time(path), oldTime);
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"norn.gen"});

    const GenomeRewriteResult missing =
        rewriteGenomeFile(dir / "gone.gen", {mapping(Genus::Norn, 26, Genus::Norn, 9)});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "Failed to read genome file: " + (dir / "gone.gen").string());
    // Bytes that are no genome read fine but change nothing.
    const auto text = dir.write("notes.gen", "not a genome at all");
    const GenomeRewriteResult foreign = rewriteGenomeFile(text, {mapping(Genus::Norn, 26, Genus::Norn, 9)});
    // The result tells whether the file was handled without a read or write failure, not whether
    // it was a genome; parseGenome would refuse this text.
    EXPECT_TRUE(foreign.ok);
    EXPECT_EQ(test::readText(text), "not a genome at all");
}

TEST(RewriteGenomeFile, EveryFailedStepLeavesTheGenomeAsItWas) {
    TempDir dir;
    const auto original = GenomeBuilder::forBreed(Genus::Grendel, 7).bytes();
    const auto path = dir / "grendel.gen";
    // Declared outside the lambdas because the action fills it and the check after a failed step
    // reads it.
    GenomeRewriteResult result;
    // The first function restores the genome, the second does the rewrite and says whether it
    // succeeded, and the third checks the folder after a step was made to fail.
    const auto loop = test::failEachStep(
        [&] { dir.write("grendel.gen", original); },
        [&] {
            result = rewriteGenomeFile(path, {mapping(Genus::Grendel, 7, Genus::Grendel, 8)});
            return result.ok;
        },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            EXPECT_EQ(readBytes(path), original);
            // After a single fault the clean-up still works, so no working file may remain.
            EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"grendel.gen"});
            EXPECT_EQ(result.error,
                      "Failed to write modified genome file: " + path.string() + " (Input/output error)");
            // The count is taken when the bytes are changed in memory, before they are written. It
            // stays 6 after a failed write, so callers must rely on ok and not on the count.
            EXPECT_EQ(result.changedGenes, 6u);
        });
    // Makes sure that faults were really injected; a loop without steps would pass without testing
    // anything.
    EXPECT_GE(loop.steps, 3);
    // A rewrite that swallowed an error would tell the user that a genome was changed when it may
    // not have been.
    EXPECT_EQ(loop.reportedSuccessDespiteFault, 0);

    // A write that fails and whose working file cannot be removed either: the genome keeps its
    // bytes and the error names the working file left beside it.
    const auto pairs = test::failEachStepThenEachLater(
        [&] {
            // The folder is emptied first because a double fault may leave a working file, which
            // would then be blamed on the next pair.
            fs::remove_all(dir.path());
            fs::create_directories(dir.path());
            dir.write("grendel.gen", original);
        },
        [&] {
            result = rewriteGenomeFile(path, {mapping(Genus::Grendel, 7, Genus::Grendel, 8)});
            return result.ok;
        },
        [&](const test::FaultPair& pair) {
            SCOPED_TRACE(pair.label());
            EXPECT_EQ(readBytes(path), original);
            for (const std::string& name : listTree(dir.path())) {
                // A leftover file is allowed here, unlike after a single fault, but the user has
                // to be told its name to be able to delete it.
                if (name != "grendel.gen") {
                    EXPECT_NE(result.error.find(name), std::string::npos) << result.error;
                    EXPECT_NE(result.error.find("was left behind"), std::string::npos) << result.error;
                }
            }
        });
    EXPECT_GT(pairs.runs, 0);
    EXPECT_EQ(pairs.reportedSuccessDespiteFault, 0);
}

TEST(IsGenomeFile, NeedsTheMagicInTheFirstFourBytes) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string_view content;
        bool genome;
    };
    // Four bytes are enough, so "dna3" passes here although parseGenome refuses it as too small. A
    // true answer therefore does not promise that the genome can be parsed.
    const Case cases[] = {
        {"magic.gen", "dna3", true},      {"full.gen", "dna3gend", true}, {"short.gen", "dna", false},
        {"upper.gen", "DNA3gend", false}, {"empty.gen", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isGenomeFile(dir.write(c.name, c.content)), c.genome) << c.name;
    }
    EXPECT_FALSE(isGenomeFile(dir / "missing.gen"));
    EXPECT_FALSE(isGenomeFile(dir.path()));
}

TEST(CompanionGno, FindsTheNotesFileInTheOrderTheGamesWould) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string genome;
        std::string companion; // empty: none
    };
    // A lower-case extension on the genome's own stem comes first, then the upper-case one, then
    // other spellings. If several of those remain, "A.Gno" wins over "a.gNO", as capitals come
    // first in byte order. The stem must match as a whole, so "ab.gno" is no companion of "a.gen".
    // The first row needs a file system that tells case apart, or its two files would be one.
    const Case cases[] = {
        {"both spellings", {"a.gno", "a.GNO"}, "a.gen", "a.gno"},
        {"upper only", {"a.GNO"}, "a.gen", "a.GNO"},
        {"mixed case", {"a.Gno"}, "a.gen", "a.Gno"},
        {"stem in other case", {"NORN.gno"}, "norn.gen", "NORN.gno"},
        {"genome extension in upper case", {"b.gno"}, "b.GEN", "b.gno"},
        {"neither", {"a.gen2", "ab.gno", "a.gno.bak"}, "a.gen", ""},
        {"two case variants, no exact one", {"A.Gno", "a.gNO"}, "a.gen", "A.Gno"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files of one from answering for another.
        TempDir dir;
        for (const std::string& file : c.files) {
            dir.write(file, "notes");
        }
        // The genome itself is never written: the search uses only its folder and name.
        const fs::path found = companionGno(dir / c.genome);
        // An empty path means that there is no companion, and the name version below says the same
        // with an empty string.
        EXPECT_EQ(found, c.companion.empty() ? fs::path() : dir / c.companion) << c.name;
        EXPECT_EQ(companionGnoName(dir / c.genome), c.companion) << c.name;
        // The scan answers every genome of a folder from one listing: the answer must not change.
        EXPECT_EQ(companionGnoName(dir / c.genome, indexGnoFiles(dir.path())), c.companion)
            << c.name << " (indexed)";
    }
}

} // namespace
} // namespace quorbel
