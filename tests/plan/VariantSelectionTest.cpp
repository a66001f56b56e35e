#include "plan/VariantSelection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;

// Two colourings of one breed: "blue" holds both names, "red" only the sprite; the loose root
// copy of the genome is a third version.
std::vector<VariantGroup> colourGroups(std::size_t selected) {
    VariantAlternative root{{""}, {{"a01a.gen", {"a01a.gen", ""}}}, false};
    VariantAlternative blue{
        {"blue", "blue/pack.agents"},
        {{"a01a.c16", {"blue/a01a.c16", ""}}, {"a01a.gen", {"blue/pack.agents", "A01A.gen"}}},
        true};
    VariantAlternative red{{"red"}, {{"a01a.c16", {"red/a01a.c16", ""}}}, false};
    return {VariantGroup{{"a01a.c16", "a01a.gen"}, {root, blue, red}, selected}};
}

TEST(VariantSelection, TakesOnlyTheChosenCopies) {
    struct Case {
        std::size_t selected;
        const char* name;
        const char* location;
        bool chosen;
    };
    const Case cases[] = {
        {1, "a01a.c16", "blue", true},
        {1, "A01A.C16", "blue", true}, // names in any case
        {1, "a01a.c16", "red", false},
        {1, "a01a.gen", "blue/pack.agents", true},
        {1, "a01a.gen", "", false},
        {1, "b01a.c16", "anywhere", true}, // in no group
        {0, "a01a.gen", ".", true},        // "." is the root
        {0, "a01a.gen", "", true},
        {0, "a01a.c16", "", false}, // chosen version holds no copy: none counts
        {0, "a01a.c16", "blue", false},
        {2, "a01a.gen", "red", false},
        {3, "a01a.c16", "red", true}, // no valid choice: the group is ignored
        {3, "a01a.gen", "blue", true},
    };
    for (const Case& c : cases) {
        const VariantSelection selection = selectedVariantFiles(colourGroups(c.selected));
        EXPECT_EQ(isVariantFileSelected(selection, c.name, c.location), c.chosen)
            << "selected " << c.selected << ", " << c.name << " at '" << c.location << "'";
    }
    EXPECT_TRUE(isVariantFileSelected(selectedVariantFiles({}), "a01a.c16", "red"));
}

TEST(VariantSelection, GivesTheChosenCopyOfAName) {
    const VariantSelection blue = selectedVariantFiles(colourGroups(1));
    const VariantFile* genome = chosenVariantFile(blue, "A01A.GEN");
    ASSERT_NE(genome, nullptr);
    EXPECT_EQ(*genome, (VariantFile{"blue/pack.agents", "A01A.gen"}));
    EXPECT_EQ(chosenVariantFile(blue, "b01a.c16"), nullptr);

    const VariantSelection root = selectedVariantFiles(colourGroups(0));
    EXPECT_EQ(chosenVariantFile(root, "a01a.c16"), nullptr) << "the root version has no sprite";
    EXPECT_EQ(root.locationsByName.at("a01a.c16").size(), 0u);
    EXPECT_EQ(chosenVariantFile(selectedVariantFiles(colourGroups(3)), "a01a.gen"), nullptr);
}

TEST(VariantSelection, LocationsAreRelativeToTheRoot) {
    test::TempDir dir;
    const fs::path root = dir.path();
    dir.write("a01a.c16", "x");
    dir.write("blue/deep/a01a.c16", "y");
    dir.write("blue/pack.agents", "PRAY");

    EXPECT_EQ(fileLocation(root / "a01a.c16", root), fs::path());
    EXPECT_EQ(fileLocation(root / "blue/deep/a01a.c16", root), fs::path("blue/deep"));
    EXPECT_EQ(relativeLocation(root / "blue/pack.agents", root), fs::path("blue/pack.agents"));
    EXPECT_EQ(relativeLocation(root, root), fs::path());
    // The root given in another spelling of the same folder still gives the same locations.
    EXPECT_EQ(fileLocation(root / "blue/../blue/deep/a01a.c16", root / "blue/.."), fs::path("blue/deep"));
    EXPECT_EQ(normalizeLocation("."), fs::path());
    EXPECT_EQ(normalizeLocation("red"), fs::path("red"));
}

} // namespace
} // namespace quorbel
