#include "plan/AppearanceChanges.h"

#include "PlanFixtures.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::addParts;
using test::breedAt;
using test::move;

constexpr auto kSprite = PartFileKind::Sprite;
constexpr auto kAttachment = PartFileKind::Attachment;

PartSourceChange change(char part, PartFileKind kind, std::optional<std::uint8_t> before,
                        std::optional<std::uint8_t> after, std::uint8_t genus = 0) {
    PartSourceChange c;
    c.part = part;
    c.kind = kind;
    c.beforeFound = before.has_value();
    c.beforeGenus = before ? genus : 0;
    c.beforeSlot = before.value_or(0);
    c.afterFound = after.has_value();
    c.afterGenus = after ? genus : 0;
    c.afterSlot = after.value_or(0);
    return c;
}

// A breed in (genus, slot) whose genome draws every region from that slot.
BreedInfo genomeBreed(Genus genus, std::uint8_t slot, std::string name) {
    BreedInfo breed = breedAt(genus, slot, BreedKind::ThirdParty, std::move(name));
    for (int region = 0; region < kBodyRegionCount; ++region) {
        breed.genes.push_back({0, static_cast<BodyRegion>(region), slot, genus});
    }
    return breed;
}

TEST(AppearanceWarnings, WorkedExample) {
    SlotGrid grid;
    grid.put(Genus::Norn, 1, breedAt(Genus::Norn, 1, BreedKind::ThirdParty, "Puma"));
    grid.put(Genus::Norn, 2, breedAt(Genus::Norn, 2, BreedKind::ThirdParty, "Bobcat"));
    grid.put(Genus::Norn, 4, breedAt(Genus::Norn, 4, BreedKind::ThirdParty, "Lynx"));
    grid.put(Genus::Norn, 6, breedAt(Genus::Norn, 6, BreedKind::ThirdParty, "Serval"));
    const std::vector<AppearanceChange> changes{
        {0, 2, "Bobcat", true, {change('q', kSprite, 1, 6)}},
        {0, 4, "Lynx", false, {change('o', kSprite, 2, 1), change('p', kSprite, 2, 1)}},
    };
    EXPECT_EQ(
        appearanceWarnings(changes, grid, 5),
        (std::vector<std::string>{
            "This breed will look different after the move.\nThe hair will use artwork from Serval (Norn G "
            "(6)) instead of Puma (Norn B (1)).",
            "Another installed breed will also look different.\n\nLynx (Norn E (4))\nThe left ear and right "
            "ear will use artwork from Puma (Norn B (1)) instead of Bobcat (Norn C (2))."}));
}

TEST(AppearanceWarnings, SentencesAndOthersList) {
    SlotGrid grid;
    grid.put(Genus::Norn, 30, breedAt(Genus::Norn, 30, BreedKind::ThirdParty, "Ocelot"));
    // Grouped by kind, then before (absent first), then after; Norn 40 is empty and not official,
    // Norn A is official and takes the game's name.
    const AppearanceChange lost{0,
                                30,
                                "Ocelot",
                                true,
                                {change('c', kAttachment, 30, std::nullopt),
                                 change('b', kSprite, 30, std::nullopt),
                                 change('a', kSprite, std::nullopt, 40), change('o', kSprite, 30, 0)}};
    const std::string sentences = describePartChanges(lost, grid);
    EXPECT_EQ(sentences.substr(0, sentences.find("\nThe body")),
              "\nThe head will use artwork from Norn 28 (40).");
    EXPECT_NE(sentences.find("\nThe body will no longer be drawn.\nThe left ear will use artwork from "),
              std::string::npos);
    EXPECT_TRUE(
        sentences.ends_with("instead of Ocelot (Norn 1E (30)).\nThe left thigh will have no attachment "
                            "data."));
    EXPECT_EQ(describeArtSource(0, 40, grid), "Norn 28 (40)");
    EXPECT_EQ(describePartChanges({0, 30, "", true, {}}, grid), "");

    const auto others = [](int n) {
        std::vector<AppearanceChange> list;
        for (int i = 0; i < n; ++i) {
            list.push_back({1,
                            static_cast<std::uint8_t>(30 + i),
                            i == 0 ? "" : "B" + std::to_string(i),
                            false,
                            {change('b', kSprite, std::nullopt, 9, 1)}});
        }
        return list;
    };
    struct Case {
        int count;
        int maxOthers;
        std::string start;
        std::string end;
    };
    const std::string entry = "\nThe body will use artwork from Grendel J (9).";
    const Case cases[] = {
        {1, 5, "Another installed breed will also look different.\n\nGrendel 1E (30)" + entry, entry},
        {5, 5, "5 other installed breeds will also look different.\n\nGrendel 1E (30)",
         "B4 (Grendel 22 (34))" + entry},
        {7, 5, "7 other installed breeds will also look different.\n\n",
         "(Grendel 22 (34))" + entry + "\n\n2 more."},
        {3, 0, "3 other installed breeds will also look different.\n\n3 more.", "\n\n3 more."},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> texts = appearanceWarnings(others(c.count), grid, c.maxOthers);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0].starts_with(c.start)) << texts[0];
        EXPECT_TRUE(texts[0].ends_with(c.end)) << texts[0];
    }
    EXPECT_TRUE(appearanceWarnings({}, grid, 5).empty());
}

TEST(AppearanceChanges, IdentityMappingsChangeNothing) {
    SlotGrid grid;
    grid.put(Genus::Norn, 30, genomeBreed(Genus::Norn, 30, "Ocelot"));
    BodyFileIndex index;
    addParts(index, Genus::Norn, 30, "abcdefghijklmnopq");
    EXPECT_TRUE(predictAppearanceChanges(grid, index, {}).empty());
    EXPECT_TRUE(predictAppearanceChanges(grid, index, {move(30, 30), move(31, 31)}).empty());
}

TEST(AppearanceChanges, FilesThatMoveAlongAreNoChange) {
    SlotGrid grid;
    grid.put(Genus::Norn, 30, genomeBreed(Genus::Norn, 30, "Ocelot"));
    // Norn 32 has a genome but no files: it draws every part from the nearest lower slot.
    grid.put(Genus::Norn, 32, genomeBreed(Genus::Norn, 32, "Margay"));
    BodyFileIndex index;
    addParts(index, Genus::Norn, 30, "abcdefghijklmnopq", "abcdefghijklmnopq");

    // Both keep drawing the same files, wherever they now lie.
    EXPECT_TRUE(predictAppearanceChanges(grid, index, {move(30, 35)}).empty());
    EXPECT_TRUE(predictAppearanceChanges(grid, index, {move(Genus::Norn, 30, Genus::Grendel, 3)}).empty());

    // With another breed's files at Norn 20, Margay's nearest source becomes 20 once 30 moves up;
    // Ocelot, whose files move with it, is still not reported.
    addParts(index, Genus::Norn, 20, "ab");
    const std::vector<AppearanceChange> result = predictAppearanceChanges(grid, index, {move(30, 35)});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].slot, 32);
    EXPECT_EQ(result[0].name, "Margay");
    EXPECT_FALSE(result[0].moved);
    EXPECT_EQ(result[0].parts,
              (std::vector<PartSourceChange>{change('a', kSprite, 30, 20), change('b', kSprite, 30, 20)}));
}

TEST(AppearanceChanges, RegionLimitsTailHairAndGenusFallback) {
    SlotGrid grid;
    // Head and body genes only: tail and hair follow the head's slot. A slot 255 gene plays no part.
    BreedInfo breed = breedAt(Genus::Norn, 30, BreedKind::ThirdParty, "Ocelot");
    breed.genes = {{0, BodyRegion::Head, 30, Genus::Norn},
                   {0, BodyRegion::Body, 30, Genus::Norn},
                   {0, BodyRegion::Legs, 255, Genus::Norn}};
    grid.put(Genus::Norn, 30, breed);
    BodyFileIndex index;
    addParts(index, Genus::Norn, 30, "abcdefghijklmnopq");
    addParts(index, Genus::Norn, 20, "abcdefghijklmnopq");

    // The mapping is limited to Body: the head gene stays at 30, where the nearest files are now
    // those of 20, while the body follows its files to 40.
    GenusSlotMapping limited = move(30, 40);
    limited.regions = RegionSet{BodyRegion::Body};
    const auto result = predictAppearanceChanges(grid, index, {limited});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0].moved);
    std::string letters;
    for (const PartSourceChange& part : result[0].parts) {
        EXPECT_EQ(part, change(part.part, kSprite, 30, 20));
        letters += part.part;
    }
    EXPECT_EQ(letters, "aopmnq");

    // A body gene alone, and another breed's files moving away from 20: without a genus nothing
    // else is drawn; with a genus gene every other region falls back to Norn slot 0, whose nearest
    // source was 20 and is now 30.
    BreedInfo bodyOnly = breedAt(Genus::Norn, 30, BreedKind::ThirdParty, "Ocelot");
    bodyOnly.genes = {{0, BodyRegion::Body, 30, Genus::Norn}};
    grid.put(Genus::Norn, 30, bodyOnly);
    EXPECT_TRUE(predictAppearanceChanges(grid, index, {move(20, 50)}).empty());
    bodyOnly.hasGenusGene = true;
    grid.put(Genus::Norn, 30, bodyOnly);
    const auto withGenus = predictAppearanceChanges(grid, index, {move(20, 50)});
    ASSERT_EQ(withGenus.size(), 1u);
    EXPECT_FALSE(withGenus[0].moved);
    EXPECT_EQ(withGenus[0].parts.size(), 16u); // every letter but the body's
    EXPECT_EQ(withGenus[0].parts.front(), change('a', kSprite, 20, 30));

    // A group without genes is never reported, even with a genus.
    BreedInfo noGenes = breedAt(Genus::Norn, 30);
    noGenes.hasGenusGene = true;
    grid.put(Genus::Norn, 30, noGenes);
    EXPECT_TRUE(predictAppearanceChanges(grid, index, {move(20, 50)}).empty());
}

TEST(AppearanceChanges, LinkedSlotsFormOneRecordUnderTheDominantSlot) {
    SlotGrid grid;
    // Norn 30 holds the body files, Grendel 31 the genome's dominant genes; linked both ways.
    BreedInfo secondary = breedAt(Genus::Norn, 30, BreedKind::ThirdParty, "Helper");
    secondary.primary = false;
    secondary.genes = {{0, BodyRegion::Body, 30, Genus::Norn}};
    secondary.links = {{Genus::Grendel, 31, false, false}};
    BreedInfo dominant = breedAt(Genus::Grendel, 31, BreedKind::ThirdParty, "Caracal");
    dominant.genes = {{0, BodyRegion::Body, 30, Genus::Norn}, {0, BodyRegion::Head, 31, Genus::Grendel}};
    dominant.links = {{Genus::Norn, 30, false, false}};
    grid.put(Genus::Norn, 30, secondary);
    grid.put(Genus::Grendel, 31, dominant);
    BodyFileIndex index;
    // No Grendel head: the head is drawn from the nearest Norn slot at or below 31.
    addParts(index, Genus::Norn, 30, "ab");
    addParts(index, Genus::Norn, 20, "a");

    const auto result = predictAppearanceChanges(grid, index, {move(30, 50)});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].genus, 1);
    EXPECT_EQ(result[0].slot, 31);
    EXPECT_EQ(result[0].name, "Caracal");
    EXPECT_TRUE(result[0].moved);
    EXPECT_EQ(result[0].parts, std::vector<PartSourceChange>{change('a', kSprite, 30, 20)});
}

TEST(AppearanceChanges, RecordsComeInWalkOrder) {
    SlotGrid grid;
    const auto headAt = [](Genus genus, std::uint8_t slot, Genus geneGenus, std::uint8_t geneSlot,
                           std::string name) {
        BreedInfo b = breedAt(genus, slot, BreedKind::ThirdParty, std::move(name));
        b.genes = {{0, BodyRegion::Head, geneSlot, geneGenus}};
        return b;
    };
    grid.put(Genus::Grendel, 40, headAt(Genus::Grendel, 40, Genus::Grendel, 33, "Serval"));
    grid.put(Genus::Norn, 35, headAt(Genus::Norn, 35, Genus::Norn, 35, "Margay"));
    BodyFileIndex index;
    addParts(index, Genus::Norn, 30, "a");
    addParts(index, Genus::Norn, 20, "a");

    const auto result = predictAppearanceChanges(grid, index, {move(30, 60)});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].name, "Margay");
    EXPECT_EQ(result[1].name, "Serval");
    // Grendel has no head files: Serval searched Norn below 33 and now finds 20 there.
    EXPECT_EQ(result[1].parts, std::vector<PartSourceChange>{change('a', kSprite, 30, 20)});
}

} // namespace
} // namespace quorbel
