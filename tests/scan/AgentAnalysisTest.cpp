/*
 * Runs the analysis of single agent files and compares the slots, genes and warnings that come
 * back with hand-worked results. A test fills the fixture's genome records, builds an archive in
 * memory and hands it to analyse(), which writes it to the temporary folder and scans it against
 * those records. Installed genomes must therefore be recorded before the call that should see
 * them. The last two tests need no archive: they call the egg resolver and the slot describer
 * directly.
 */
#include "scan/AgentAnalysis.h"

#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::Bytes;
using test::GenomeBuilder;
using test::PrayBuilder;
using test::TagBuilder;

// Slots 0 to 25 are written as a bare letter and the next run starts with a 1, so 26 is 1A, 27 is
// 1B and 28 is 1C. The warning texts below contain both forms, so changing a number here breaks
// those strings too.
constexpr SlotKey kNorn1A{Genus::Norn, 26};
constexpr SlotKey kNorn1B{Genus::Norn, 27};
constexpr SlotKey kNorn1C{Genus::Norn, 28};

// Installed genomes and agent files in a temporary folder, analysed against empty art indexes
// unless a test fills them.
class AgentAnalysisTest : public ::testing::Test {
protected:
    // An installed genome as the genome phase leaves it: the file and its record.
    void install(const std::string& name, const GenomeBuilder& genome, SlotKey owner, bool isDs = true) {
        // The slots come from the caller and are not read from the genome, so a test can record
        // something the file itself does not say. One slot is both the whole list and the owner;
        // tests that need more change the record afterwards.
        GenomeRecord record;
        record.fileName = name;
        record.path = test::writeGenome(dir / (isDs ? "ds" : "c3"), name, genome);
        record.isDs = isDs;
        record.slots = {owner};
        record.owner = owner;
        records.push_back(record);
    }

    // The name index is rebuilt on each call, so changes to the records between two calls take
    // effect. The default file name is part of the expected warning texts.
    AgentParseTask analyse(const Bytes& agent, const std::string& name = "fancy.agents", bool isDs = true) {
        const auto path = dir.write(name, agent);
        return scanAgentFile({path, isDs}, records, buildGenomeNameIndex(records), dsIndex, c3Index);
    }

    // Drops the egg names and primary flags but keeps the order, so comparisons with the result
    // also check the order of the slots.
    static std::vector<SlotKey> eggSlotsOf(const AgentParseTask& task) {
        std::vector<SlotKey> slots;
        for (const AgentEggSlot& egg : task.eggSlots) {
            slots.push_back({egg.genus, egg.slot});
        }
        return slots;
    }

    // Without dependency tags an egg has no fallback: its slots must come from a genome of this
    // name, given without the .gen ending.
    static Bytes egg(const std::string& genetics) {
        return TagBuilder().string("Genetics File", genetics).bytes();
    }

    test::TempDir dir;
    std::vector<GenomeRecord> records;
    // Nothing is added to either index here, so art that changes a result has to be carried by the
    // agent.
    DirectoryIndex dsIndex;
    DirectoryIndex c3Index;
};

TEST_F(AgentAnalysisTest, UnreadableFileAndBareMagic) {
    const AgentParseTask bad = analyse(test::bytesOf("not a pray file"));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "Invalid PRAY file: missing header");
    EXPECT_TRUE(bad.eggSlots.empty());

    // The four magic bytes with no block after them are a complete, empty archive, not a damaged
    // one.
    const AgentParseTask empty = analyse(test::bytesOf("PRAY"));
    EXPECT_TRUE(empty.ok);
    EXPECT_FALSE(empty.incomplete);
    EXPECT_TRUE(empty.error.empty());
    EXPECT_TRUE(empty.eggSlots.empty() && empty.genes.empty() && empty.artSlots.empty() &&
                empty.warnings.empty());
}

TEST_F(AgentAnalysisTest, CutShortFileKeepsBlocksBeforeTheCut) {
    const Bytes whole = PrayBuilder()
                            .compressed("EGGS", "Fancy", egg("fancy"))
                            .plain("FILE", "fancy.gen", "0123456789")
                            .bytes();
    // The egg block is whole, but the genome it names loses its last three of ten bytes. The
    // installed copy is what lets the egg still resolve to 1A.
    install("fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 26), kNorn1A);
    const AgentParseTask task = analyse(PrayBuilder(whole).cutBy(3));
    EXPECT_TRUE(task.ok);
    EXPECT_TRUE(task.incomplete);
    EXPECT_EQ(task.error, "The archive ends before 'fancy.gen' is complete");
    EXPECT_EQ(eggSlotsOf(task), std::vector<SlotKey>{kNorn1A});
}

// One carried genome against one installed genome of the same name. Each owner is used to build
// the genome bytes, and the installed one also fills the record.
struct CarriedCase {
    const char* what;
    SlotKey installedOwner;
    SlotKey carriedOwner;
    std::vector<std::string> art; // FILE blocks besides the genome
    std::string warning;          // empty: none
    SlotKey eggResolvesTo;
};

// The slots are compared first, then the carried art. With other slots, the carried genome wins
// unless its art points elsewhere: a041a.c16 is art for 26, its own slot, while a041c.c16 is for
// 28, so the egg falls back to the installed 27. With equal slots the egg gives 27 either way, and
// no warning is due.
TEST_F(AgentAnalysisTest, CarriedGenomeAgainstTheInstalledOneOfItsName) {
    const std::string replace = "fancy.agents includes fancy.gen for Norn 1A (26). The installed genome uses "
                                "Norn 1B (27). Injecting the agent will replace the installed genome.";
    const std::string wrongArt =
        "fancy.agents includes fancy.gen for Norn 1A (26). The installed genome uses "
        "Norn 1B (27), and the agent's artwork is for Norn 1C (28). Injecting the agent "
        "may make the breed use the wrong artwork.";
    const CarriedCase cases[] = {
        {"other slots, no art: the carried one wins", kNorn1B, kNorn1A, {}, replace, kNorn1A},
        {"other slots, art for its own slot", kNorn1B, kNorn1A, {"a04a.c16", "a041a.c16"}, replace, kNorn1A},
        {"other slots, art elsewhere: the installed one stays",
         kNorn1B,
         kNorn1A,
         {"a041c.c16"},
         wrongArt,
         kNorn1B},
        {"same slots, art elsewhere: dropped in silence", kNorn1B, kNorn1B, {"a041c.c16"}, "", kNorn1B},
    };
    for (const CarriedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise the genomes of earlier cases would stay recorded under the same name.
        records.clear();
        install("fancy.gen", GenomeBuilder::forBreed(c.installedOwner.genus, c.installedOwner.slot),
                c.installedOwner);
        PrayBuilder agent;
        agent.compressed("EGGS", "Fancy", egg("fancy"));
        // The genome follows the egg that names it, so eggs can't be resolved while the blocks are
        // still being read in order.
        agent.compressed("FILE", "fancy.gen",
                         GenomeBuilder::forBreed(c.carriedOwner.genus, c.carriedOwner.slot).bytes());
        for (const std::string& file : c.art) {
            agent.plain("FILE", file, "sprite");
        }
        const AgentParseTask task = analyse(agent.bytes());
        ASSERT_TRUE(task.ok);
        // Comparing the whole list also catches an extra warning.
        EXPECT_EQ(task.warnings,
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        ASSERT_EQ(task.eggSlots.size(), 1u);
        EXPECT_EQ(eggSlotsOf(task)[0], c.eggResolvesTo);
        EXPECT_TRUE(task.eggSlots[0].primary);
        EXPECT_EQ(task.eggSlots[0].eggName, "Fancy");
        EXPECT_EQ(task.genes.size(), 6u); // the carried genes count whatever happens to the record
    }
}

TEST_F(AgentAnalysisTest, IdenticalGenomeResolvesToTheInstalledRecordAndNewOnesAlwaysCount) {
    const GenomeBuilder genome = GenomeBuilder::forBreed(Genus::Norn, 27);
    install("Fancy.GEN", genome, kNorn1B);
    // The genome bytes give 1B alone, so seeing 1C in the result proves that the installed record
    // was used. The names differ in letter case and still match.
    records.back().slots = {kNorn1B, kNorn1C}; // only the installed record can give these slots
    const AgentParseTask same = analyse(PrayBuilder()
                                            .plain("EGGS", "Fancy", egg("fancy"))
                                            .plain("FILE", "fancy.gen", genome.bytes())
                                            .plain("FILE", "a041c.c16", "art elsewhere")
                                            .bytes());
    EXPECT_TRUE(same.warnings.empty());
    EXPECT_EQ(eggSlotsOf(same), (std::vector<SlotKey>{kNorn1B, kNorn1C}));

    // No installed genome has this name, so there is nothing to fall back on: the carried genome
    // gives 1A although the art beside it is for 1C.
    const AgentParseTask fresh =
        analyse(PrayBuilder()
                    .plain("EGGS", "Other", egg("other"))
                    .plain("FILE", "other.gen", GenomeBuilder::forBreed(Genus::Norn, 26).bytes())
                    .plain("FILE", "a041c.c16", "art elsewhere")
                    .bytes());
    EXPECT_TRUE(fresh.warnings.empty());
    EXPECT_EQ(eggSlotsOf(fresh), std::vector<SlotKey>{kNorn1A});
}

// Only the very same bytes make the installed genome the carried one: an installed file that begins
// with the carried bytes but goes on (or stops short) is another genome, and its slots are compared.
TEST_F(AgentAnalysisTest, AnInstalledGenomeThatOnlyBeginsTheSameIsNotIdentical) {
    const Bytes carried = GenomeBuilder::forBreed(Genus::Norn, 26).bytes();
    Bytes longer = carried;
    longer.insert(longer.end(), {'g', 'e', 'n', 'd'});
    const Bytes shorter(carried.begin(), carried.end() - 4);
    for (const Bytes& installed : {longer, shorter}) {
        SCOPED_TRACE(installed.size() > carried.size() ? "longer" : "shorter");
        records.clear();
        GenomeRecord record;
        record.fileName = "fancy.gen";
        // Written by hand because install() takes a builder, and these bytes must differ from the
        // carried ones by exactly four at the end.
        record.path = dir.write("ds/fancy.gen", installed);
        record.isDs = true;
        // The record says 1B while the carried genome is for 1A. If a shared beginning were taken
        // for equality, the genomes would pass as identical and the warning expected below would
        // be missing.
        record.slots = {kNorn1B};
        record.owner = kNorn1B;
        records.push_back(record);
        const AgentParseTask task = analyse(PrayBuilder().plain("FILE", "fancy.gen", carried).bytes());
        ASSERT_EQ(task.warnings.size(), 1u);
        EXPECT_NE(task.warnings[0].find("The installed genome uses Norn 1B (27)"), std::string::npos);
    }
}

// Both installed copies differ from the carried genome, for 27 and 28 against 26, yet one warning
// covers them. The full stop straight before "Injecting" in the expected text shows that the
// artwork clause is left out, as the agent carries no art.
TEST_F(AgentAnalysisTest, TwoDifferingInstalledCopiesGiveOneWarningNamingTheFirst) {
    install("fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 27), kNorn1B, true);
    install("fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 28), kNorn1C, false);
    const AgentParseTask task = analyse(
        PrayBuilder().plain("FILE", "fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 26).bytes()).bytes());
    ASSERT_EQ(task.warnings.size(), 1u);
    EXPECT_NE(task.warnings[0].find("The installed genome uses Norn 1B (27). Injecting"), std::string::npos);
}

TEST_F(AgentAnalysisTest, EggGeneticsTagsAndTheirFallBack) {
    install("a.gen", GenomeBuilder::forBreed(Genus::Norn, 26), kNorn1A);
    install("b.gen", GenomeBuilder::forBreed(Genus::Norn, 27), kNorn1B);
    install("Norn.Bengal.48.gen", GenomeBuilder::forBreed(Genus::Norn, 28), kNorn1C);
    install("twin.1.gen", GenomeBuilder::forBreed(Genus::Norn, 26), kNorn1A);
    install("twin.2.gen", GenomeBuilder::forBreed(Genus::Norn, 27), kNorn1B);
    const std::string dependency = "b42z.c16"; // Norn slot 25
    // The agents built from these cases carry no genome, so slots come from the five installed
    // ones or from the dependency tag. An empty slot list means the egg adds no entry.
    struct Case {
        const char* what;
        TagBuilder tags;
        std::vector<SlotKey> slots;
    };
    const SlotKey depSlot{Genus::Norn, 25};
    // Names match without regard to letter case, so "a" and "A" both find a.gen. When the genomes
    // found have different owners, such as 26 and 27 for "twin.?", none is picked and the
    // dependency's slot 25 is used. A father tag without a mother tag has no say.
    const Case cases[] = {
        {"mother and father agree",
         TagBuilder().string("Mother Genetics File", "a").string("Father Genetics File", "A"),
         {kNorn1A}},
        {"mother and father disagree",
         TagBuilder()
             .string("Mother Genetics File", "a")
             .string("Father Genetics File", "b")
             .string("Dependency 1", dependency),
         {depSlot}},
        {"father alone goes through Genetics File",
         TagBuilder().string("Father Genetics File", "a").string("Genetics File", "b"),
         {kNorn1B}},
        {"father alone without Genetics File",
         TagBuilder().string("Father Genetics File", "a").string("Dependency 1", dependency),
         {depSlot}},
        // The parent tags are read in the "Genetics" spelling only; "Genetic" ones are not used here.
        {"parent tags spelt Genetic are not read",
         TagBuilder()
             .string("Mother Genetic File", "a")
             .string("Father Genetic File", "a")
             .string("Dependency 1", dependency),
         {depSlot}},
        {"the last Genetics File counts",
         TagBuilder().string("Genetics File", "a").string("Genetics File", "b"),
         {kNorn1B}},
        {"wildcard", TagBuilder().string("Genetics File", "norn.bengal*"), {kNorn1C}},
        {"wildcard over two genomes that disagree",
         TagBuilder().string("Genetics File", "twin.?").string("Dependency 1", dependency),
         {depSlot}},
        {"no genome of that name, no dependency", TagBuilder().string("Genetics File", "missing"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AgentParseTask task = analyse(PrayBuilder().compressed("EGGS", "Egg", c.tags.bytes()).bytes());
        EXPECT_EQ(eggSlotsOf(task), c.slots);
        for (const AgentEggSlot& entry : task.eggSlots) {
            EXPECT_TRUE(entry.primary);
        }
    }
}

TEST_F(AgentAnalysisTest, DependenciesGiveSlotsAndPrimaryOnlyWhenAlone) {
    TagBuilder one;
    one.integer("Dependency Count", 1).string("Dependency 1", "b42z.c16").integer("Dependency Category 1", 2);
    // Decoys: a441c.c16 would add slot 28 if a category tag, or a count given as text, were read
    // as a dependency. The expected result holds slot 25 alone.
    one.string("Dependency Category 2", "a441c.c16").string("Dependency Count", "a441c.c16");
    one.string("Dependency 3", "a01a.c16"); // an official slot
    const AgentParseTask single = analyse(PrayBuilder().plain("EGGS", "Egg", one.bytes()).bytes());
    ASSERT_EQ(single.eggSlots.size(), 1u);
    EXPECT_EQ(eggSlotsOf(single)[0], (SlotKey{Genus::Norn, 25}));
    EXPECT_TRUE(single.eggSlots[0].primary);
    EXPECT_EQ(single.dependencySlots, (std::set<SlotKey>{{Genus::Norn, 25}}));

    // The copy still says "Dependency Count" 1, yet the second dependency is found, so the count
    // does not limit what is read.
    TagBuilder two = one;
    two.string("Dependency 2", "a441b.c16");
    const AgentParseTask pair = analyse(PrayBuilder().plain("EGGS", "Egg", two.bytes()).bytes());
    EXPECT_EQ(eggSlotsOf(pair), (std::vector<SlotKey>{{Genus::Norn, 25}, kNorn1B}));
    // With two slots and no genome to name an owner, neither 25 nor 27 can be called the primary
    // one.
    EXPECT_FALSE(pair.eggSlots[0].primary || pair.eggSlots[1].primary);

    // Dependencies of an egg that its genome resolves still count for the agent.
    install("a.gen", GenomeBuilder::forBreed(Genus::Norn, 26), kNorn1A);
    // The genome now decides the egg's slots, so 25 and 27 leave the egg list but stay in the
    // agent's dependency set.
    two.string("Genetics File", "a");
    const AgentParseTask resolved = analyse(PrayBuilder().plain("EGGS", "Egg", two.bytes()).bytes());
    EXPECT_EQ(eggSlotsOf(resolved), std::vector<SlotKey>{kNorn1A});
    EXPECT_EQ(resolved.dependencySlots, (std::set<SlotKey>{{Genus::Norn, 25}, kNorn1B}));
}

TEST_F(AgentAnalysisTest, ArtSlotsAndGenusGenes) {
    const AgentParseTask task =
        analyse(PrayBuilder()
                    .plain("FILE", "over01_a01z.c16", "overlay")
                    .plain("FILE", "a41z.att", "body data")
                    .plain("FILE", "b01a.C16", "official slot, upper-case extension")
                    .plain("FILE", "a01c.bmp", "not art")
                    .plain("FILE", "one.gen", GenomeBuilder().genusGene(Genus::Grendel).bytes())
                    .plain("FILE", "two.gen", GenomeBuilder().genusGene(Genus::Ettin).bytes())
                    .plain("FILE", "three.gen", "not a genome")
                    .bytes());
    // The overlay and the body data both give slot 25, which the set holds once. Slot 0 is kept
    // here, although an official slot named by a dependency is left out. The .bmp adds nothing.
    EXPECT_EQ(task.artSlots, (std::set<SlotKey>{{Genus::Norn, 0}, {Genus::Norn, 25}}));
    EXPECT_TRUE(task.hasGenusGene);
    EXPECT_EQ(task.genusGene, 1);
    // The Grendel and Ettin genes disagree; one genus is still reported, with the conflict flagged
    // beside it. Genus genes are not part of the gene list, so that stays empty, and the
    // unreadable third file adds nothing.
    EXPECT_TRUE(task.genusGeneConflict);
    EXPECT_TRUE(task.genes.empty());
}

TEST_F(AgentAnalysisTest, CarriedArtDecidesTheOwnerOfACarriedGenome) {
    // Five genes for 1A, one head gene for 1B: the carried head sprite of 1B makes 1B the owner.
    GenomeBuilder genome;
    for (BodyRegion region :
         {BodyRegion::Body, BodyRegion::Legs, BodyRegion::Arms, BodyRegion::Tail, BodyRegion::Hair}) {
        genome.appearance(region, 26, Genus::Norn);
    }
    genome.appearance(BodyRegion::Head, 27, Genus::Norn);
    const Bytes eggTags = egg("carried");
    const AgentParseTask plain = analyse(
        PrayBuilder().plain("EGGS", "Egg", eggTags).plain("FILE", "carried.gen", genome.bytes()).bytes());
    ASSERT_EQ(plain.eggSlots.size(), 2u);
    EXPECT_TRUE(plain.eggSlots[0].primary); // 1A by gene count
    // The genome is unchanged, so both slots remain in the same order and just the primary flag
    // moves. Gene count alone, five against one, would leave it on 26.
    const AgentParseTask withArt = analyse(PrayBuilder()
                                               .plain("EGGS", "Egg", eggTags)
                                               .plain("FILE", "carried.gen", genome.bytes())
                                               .plain("FILE", "a041b.c16", "head")
                                               .bytes());
    ASSERT_EQ(withArt.eggSlots.size(), 2u);
    EXPECT_FALSE(withArt.eggSlots[0].primary);
    EXPECT_TRUE(withArt.eggSlots[1].primary);
}

// The last argument is the agent's game. For a DS agent the two DS records agree on 1A and the C3
// one is not weighed in, although its name matches too; for a C3 agent it decides alone.
TEST(ResolveEggGenomeSlots, TheAgentsOwnGameWinsAndEqualCopiesAgree) {
    GenomeRecord ds{"x.gen", {}, true, {kNorn1A}, kNorn1A};
    GenomeRecord c3{"X.GEN", {}, false, {kNorn1B}, kNorn1B};
    GenomeRecord dsTwin{"x.gen", {}, true, {kNorn1A}, kNorn1A};
    const std::vector<const GenomeRecord*> both{&ds, &c3, &dsTwin};
    EXPECT_EQ(resolveEggGenomeSlots("x", both, true).owner, kNorn1A);
    EXPECT_EQ(resolveEggGenomeSlots("x", both, false).owner, kNorn1B);
    EXPECT_EQ(resolveEggGenomeSlots("", both, true), EggGenomeSlots{});
    // The list holds pointers, so this change is seen without rebuilding it. The twin's slots are
    // still just 1A: a different owner is enough to make the copies disagree, and the C3 record
    // does not step in.
    dsTwin.owner = kNorn1C;
    EXPECT_EQ(resolveEggGenomeSlots("x", both, true), EggGenomeSlots{});
}

TEST(DescribeSlotList, NamesEachSlotOrNone) {
    EXPECT_EQ(describeSlotList({}), "no breed slot");
    // The Grendel slot is given first but printed last: the genus is ordered before the slot
    // number, so Norn 26 precedes Grendel 0.
    EXPECT_EQ(describeSlotList({{Genus::Grendel, 0}, kNorn1A}), "Norn 1A (26), Grendel A (0)");
    // A genus value outside the known ones still gets a text instead of failing.
    EXPECT_EQ(describeSlotList({{static_cast<Genus>(5), 1}}), "Unknown B (1)");
}

} // namespace
} // namespace quorbel
