// Groups of alternative versions in a breed folder, their default choice, their labels and the
// reading of a chosen copy.

#include "plan/VariantSelection.h"
#include "support/Fifo.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::GenomeBuilder;
using test::PrayBuilder;
using Names = std::vector<std::string>;
using Locations = std::vector<fs::path>;

Locations locationsOf(const VariantGroup& group) {
    Locations all;
    for (const VariantAlternative& alternative : group.alternatives)
        all.insert(all.end(), alternative.locations.begin(), alternative.locations.end());
    return all;
}

TEST(VariantAnalysis, TwoColouringsOfTheSameSpritesMakeOneGroup) {
    test::TempDir dir;
    // "red" written first: the folders sort by name whatever order the file system keeps.
    dir.write("red/a04k.c16", "red head");
    dir.write("red/b04k.c16", "red body");
    dir.write("blue/a04k.c16", "blue head");
    dir.write("blue/b04k.c16", "blue body");
    dir.write("bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes()); // once: no group
    dir.write("readme.txt", "not a breed file");

    const std::vector<VariantGroup> groups = findVariantGroups(dir.path());
    ASSERT_EQ(groups.size(), 1u);
    const VariantGroup& group = groups[0];
    EXPECT_EQ(group.names, (Names{"a04k.c16", "b04k.c16"}));
    EXPECT_EQ(locationsOf(group), (Locations{"blue", "red"}));
    EXPECT_EQ(group.alternatives[0].files.at("a04k.c16"), (VariantFile{"blue/a04k.c16", ""}));
    EXPECT_FALSE(group.alternatives[0].fromAgent);
    EXPECT_EQ(group.selected, 0u) << "artwork alone, no agent copy: the first version";
    EXPECT_EQ(variantLabel(group.alternatives[1]), "red");
}

TEST(VariantAnalysis, CopiesAreComparedByTheirBytes) {
    test::TempDir dir;
    // Two of three copies are alike: two versions, one of them at two locations.
    dir.write("a/a04k.c16", "same");
    dir.write("b/a04k.c16", "same");
    dir.write("c/a04k.c16", "other");
    // Identical copies form no group; two empty files are identical, empty and not empty differ.
    dir.write("a/b04k.c16", "x");
    dir.write("c/b04k.c16", "x");
    dir.write("a/c04k.c16", "");
    dir.write("b/c04k.c16", "");
    dir.write("a/d04k.c16", "");
    dir.write("d/d04k.c16", "y");

    const std::vector<VariantGroup> groups = findVariantGroups(dir.path());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].names, Names{"a04k.c16"});
    ASSERT_EQ(groups[0].alternatives.size(), 2u);
    EXPECT_EQ(groups[0].alternatives[0].locations, (Locations{"a", "b"}));
    EXPECT_EQ(variantLabel(groups[0].alternatives[0]), "a  |  b");
    EXPECT_EQ(groups[0].alternatives[1].locations, Locations{"c"});
    EXPECT_EQ(groups[1].names, Names{"d04k.c16"});
    EXPECT_EQ(locationsOf(groups[1]), (Locations{"a", "d"}));
}

TEST(VariantAnalysis, NamesJoinTheFirstGroupThatCoversTheirLocations) {
    test::TempDir dir;
    for (const char* folder : {"a", "b", "c"})
        dir.write(fs::path(folder) / "a04k.c16", folder);
    // In fewer locations, all inside the first group's: joins it, and "c" has no copy of it.
    dir.write("a/a04k.att", "a points");
    dir.write("b/a04k.att", "b points");
    // One location outside every group: a group of its own although "a" overlaps.
    dir.write("a/b04k.c16", "a body");
    dir.write("z/b04k.c16", "z body");

    const std::vector<VariantGroup> groups = findVariantGroups(dir.path());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].names, (Names{"a04k.att", "a04k.c16"}));
    ASSERT_EQ(groups[0].alternatives.size(), 3u);
    EXPECT_EQ(groups[0].alternatives[2].locations, Locations{"c"});
    EXPECT_EQ(groups[0].alternatives[2].files.count("a04k.att"), 0u);
    const VariantSelection selection = selectedVariantFiles({[&] {
        VariantGroup g = groups[0];
        g.selected = 2;
        return g;
    }()});
    EXPECT_FALSE(isVariantFileSelected(selection, "a04k.att", "a")) << "choosing c installs no copy";
    EXPECT_FALSE(isVariantFileSelected(selection, "a04k.att", "c"));
    EXPECT_EQ(groups[1].names, Names{"b04k.c16"});
    EXPECT_EQ(locationsOf(groups[1]), (Locations{"a", "z"}));
}

// The genome both loose in the root and inside an agent file in the root.
struct RootAndAgent {
    test::TempDir dir;
    RootAndAgent(const GenomeBuilder& loose, const GenomeBuilder& packed) {
        dir.write("bengal.gen", loose.bytes());
        PrayBuilder agent;
        agent.plain("FILE", "Bengal.gen", packed.bytes());
        agent.plain("FILE", "bengal.GEN", "a second block of the name, not a candidate");
        agent.plain("FILE", "a04k.c16", "head in the agent");
        dir.write("pack.agents", agent.bytes());
        dir.write("a04k.c16", "head in the agent"); // same bytes: no group of sprites
    }
};

TEST(VariantAnalysis, DefaultChoiceOfAGenomeInAnAgentFile) {
    struct Case {
        const char* what;
        GenomeBuilder loose;
        GenomeBuilder packed;
        std::size_t selected;
    };
    const Case cases[] = {
        // Neither fits the artwork better: the agent's version, which the egg carries.
        {"same score", GenomeBuilder::forBreed(Genus::Norn, 20), GenomeBuilder::forBreed(Genus::Norn, 21), 1},
        // Only the loose version's genes use the slot the folder has sprites for (Norn 10).
        {"artwork fits the loose one", GenomeBuilder::forBreed(Genus::Norn, 10),
         GenomeBuilder::forBreed(Genus::Norn, 21), 0},
        {"artwork fits the agent's", GenomeBuilder::forBreed(Genus::Norn, 20),
         GenomeBuilder::forBreed(Genus::Norn, 10), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootAndAgent fixture(c.loose, c.packed);
        const std::vector<VariantGroup> groups = findVariantGroups(fixture.dir.path());
        ASSERT_EQ(groups.size(), 1u);
        const VariantGroup& group = groups[0];
        EXPECT_EQ(group.names, Names{"bengal.gen"});
        ASSERT_EQ(group.alternatives.size(), 2u);
        EXPECT_EQ(variantLabel(group.alternatives[0]), "(package root)");
        EXPECT_EQ(group.alternatives[1].locations, Locations{"pack.agents"});
        EXPECT_TRUE(group.alternatives[1].fromAgent);
        EXPECT_EQ(group.alternatives[1].files.at("bengal.gen"), (VariantFile{"pack.agents", "Bengal.gen"}));
        EXPECT_EQ(group.selected, c.selected);

        // Each version reads back as the bytes it stands for.
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(
            readVariantFileBytes(fixture.dir.path(), group.alternatives[1].files.at("bengal.gen"), bytes));
        EXPECT_EQ(bytes, c.packed.bytes());
        ASSERT_TRUE(
            readVariantFileBytes(fixture.dir.path(), group.alternatives[0].files.at("bengal.gen"), bytes));
        EXPECT_EQ(bytes, c.loose.bytes());
    }
}

TEST(VariantAnalysis, NothingToGroup) {
    test::TempDir dir;
    EXPECT_TRUE(findVariantGroups(dir / "missing").empty());
    dir.write("file", "a file, not a folder");
    EXPECT_TRUE(findVariantGroups(dir / "file").empty());
    // Copies that cannot be read take no part: a damaged agent against a loose copy.
    dir.write("pack/a04k.c16", "loose");
    dir.write("pack/broken.agents", PrayBuilder().header("FILE", "a04k.c16", 100, 100, 0).bytes());
    EXPECT_TRUE(findVariantGroups(dir / "pack").empty());
}

TEST(VariantAnalysis, LinksInTheFolderAreNotFollowed) {
    test::TempDir dir;
    dir.write("outside/a04k.c16", "outside");
    dir.write("pack/a/a04k.c16", "inside");
    fs::create_directory_symlink(dir / "outside", dir / "pack/linked");
    fs::create_directories(dir / "pack/b");
    fs::create_symlink(dir / "outside/a04k.c16", dir / "pack/b/a04k.c16");
    // A FIFO of a breed file's name is never opened, so nothing waits for a writer.
    fs::create_directories(dir / "pack/c");
    const fs::path fifo = test::makeFifo(dir / "pack/c/a04k.c16");
    EXPECT_TRUE(test::returnsPromptly(fifo, [&] { EXPECT_TRUE(findVariantGroups(dir / "pack").empty()); }));
}

TEST(VariantReading, TheFirstBlockOfTheExactNameAndLooseFiles) {
    test::TempDir dir;
    dir.write("pack.agents", PrayBuilder()
                                 .plain("FILE", "A04K.c16", "upper")
                                 .plain("FILE", "a04k.c16", "first")
                                 .compressed("FILE", "a04k.c16", test::bytesOf("second"))
                                 .bytes());
    dir.write("loose/a04k.c16", "loose");
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(readVariantFileBytes(dir.path(), {"pack.agents", "a04k.c16"}, bytes));
    EXPECT_EQ(bytes, test::bytesOf("first"));
    EXPECT_TRUE(readVariantFileBytes(dir.path(), {"loose/a04k.c16", ""}, bytes));
    EXPECT_EQ(bytes, test::bytesOf("loose"));
    EXPECT_FALSE(readVariantFileBytes(dir.path(), {"pack.agents", "b04k.c16"}, bytes));
    EXPECT_FALSE(readVariantFileBytes(dir.path(), {"loose/a04k.c16", "a04k.c16"}, bytes))
        << "not a PRAY file";
    EXPECT_FALSE(readVariantFileBytes(dir.path(), {"missing.c16", ""}, bytes));
}

TEST(VariantLabels, JoinWithMore) {
    const std::pair<Names, std::string> cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b", "c"}, "a, b, c"},
        {{"a", "b", "c", "d"}, "a, b, c, and 1 more"},
        {{"a", "b", "c", "d", "e"}, "a, b, c, and 2 more"},
    };
    for (const auto& [names, text] : cases)
        EXPECT_EQ(joinWithMore(names), text);
    EXPECT_EQ(variantLabel({{"", "blue\\deep", "red/x"}, {}, false}),
              "(package root)  |  blue/deep  |  red/x");
}

} // namespace
} // namespace quorbel
