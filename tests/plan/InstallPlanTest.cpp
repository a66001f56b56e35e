#include "plan/InstallPlan.h"

#include "PlanFixtures.h"
#include "game/formats/Digest.h"
#include "game/model/OfficialBreeds.h"
#include "records/InstallRecord.h"
#include "support/FakeInstallation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::addParts;
using test::breedAt;

AppearanceGene gene(Genus genus, std::uint8_t slot, BodyRegion region = BodyRegion::Head) {
    return {0, region, slot, genus};
}

TEST(InstallPlan, SlotsInPackageMostUsedFirstThenFileOnlySlots) {
    const auto slots = slotsInPackage({gene(Genus::Norn, 5), gene(Genus::Grendel, 1), gene(Genus::Norn, 3),
                                       gene(Genus::Norn, 5, BodyRegion::Legs), gene(Genus::Norn, 3)});
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0], (PackageSlot{Genus::Norn, 3, 2, {BodyRegion::Head}}));
    EXPECT_EQ(slots[1], (PackageSlot{Genus::Norn, 5, 2, {BodyRegion::Head, BodyRegion::Legs}}));
    EXPECT_EQ(slots[2], (PackageSlot{Genus::Grendel, 1, 1, {BodyRegion::Head}}));

    BodyFileIndex index;
    addParts(index, Genus::Norn, 5, "ab");   // already a gene slot
    addParts(index, Genus::Ettin, 40, "a");  // one file
    addParts(index, Genus::Geat, 30, "abc"); // three files: comes first of the added
    addParts(index, Genus::Norn, 41, "", "a");
    indexBodyFile(index, "over_a00z.c16"); // Norn 25 has only an overlay
    const auto all = addFileOnlySlots(slots, index);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[3], (PackageSlot{Genus::Geat, 30, 0, {}}));
    // Equal counts keep slot order.
    EXPECT_EQ(all[4], (PackageSlot{Genus::Norn, 41, 0, {}}));
    EXPECT_EQ(all[5], (PackageSlot{Genus::Ettin, 40, 0, {}}));
}

TEST(InstallPlan, FreeSlotsAndPickRules) {
    SlotGrid grid;
    grid.addOfficialBreeds();
    grid.put(Genus::Norn, 30, breedAt(Genus::Norn, 30));
    grid.put(Genus::Norn, 31, breedAt(Genus::Norn, 31, BreedKind::Available));
    grid.referenced.insert({Genus::Norn, 31});
    const auto choices = freeSlotsOf(grid, Genus::Norn, {{Genus::Norn, 32}});
    for (const SlotChoice& choice : choices) {
        EXPECT_FALSE(grid.cell(Genus::Norn, choice.slot) &&
                     grid.cell(Genus::Norn, choice.slot)->kind == BreedKind::Official);
        EXPECT_NE(choice.slot, 32);
    }
    EXPECT_EQ(choices.back().slot, 254);
    const auto at = [&](std::uint8_t slot) {
        return *std::find_if(choices.begin(), choices.end(),
                             [&](const SlotChoice& c) { return c.slot == slot; });
    };
    EXPECT_EQ(at(30), (SlotChoice{30, false, false}));
    EXPECT_EQ(at(31), (SlotChoice{31, true, true}));
    EXPECT_EQ(at(33), (SlotChoice{33, true, false}));

    const std::vector<SlotChoice> few{{3, false, false}, {4, true, true}, {7, true, false}, {9, true, false}};
    const std::vector<SlotChoice> referencedOnly{{3, false, false}, {4, true, true}, {6, true, true}};
    struct Case {
        const std::vector<SlotChoice>* choices;
        Genus genus;
        SlotKey source;
        int current;
        int preferred;
        int expected;
    };
    const Case cases[] = {
        {&few, Genus::Norn, {Genus::Norn, 9}, -1, -1, 9},  // own slot, free and unreferenced
        {&few, Genus::Ettin, {Genus::Norn, 9}, -1, -1, 7}, // other genus: lowest free
        {&few, Genus::Norn, {Genus::Norn, 4}, -1, -1, 7},  // own slot referenced: lowest free
        {&few, Genus::Norn, {Genus::Norn, 9}, 3, 7, 3},    // current, even occupied
        {&few, Genus::Norn, {Genus::Norn, 9}, 5, 3, 3},    // current not offered: preferred
        {&few, Genus::Norn, {Genus::Norn, 9}, -1, 8, 9},   // preferred not offered
        {&referencedOnly, Genus::Norn, {Genus::Norn, 9}, -1, -1, 4},
        {&few, Genus::Norn, {Genus::Norn, 9}, -1, -1, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickTargetSlot(*c.choices, c.genus, c.source, c.current, c.preferred), c.expected)
            << int(c.source.slot) << " " << c.current << " " << c.preferred;
    }
    EXPECT_EQ(pickTargetSlot({{3, false, false}}, Genus::Norn, {Genus::Norn, 9}, -1, -1), -1);
}

TEST(InstallPlan, PlansAndRefusals) {
    SlotGrid grid;
    grid.addOfficialBreeds();
    grid.put(Genus::Norn, 40, breedAt(Genus::Norn, 40));
    BodyFileIndex index;
    addParts(index, Genus::Norn, 30, "ab");
    addParts(index, Genus::Norn, 40, "ab"); // the package also has files for Norn 40

    EXPECT_EQ(planInstall({}, index, grid, Genus::Norn, -1, "pkg.agents", "").message,
              "No breed slots detected in this archive.");

    // Genomes only: one mapping of the most-named slot onto itself. The gene-only slot that is
    // empty in the game is listed for its fallback artwork.
    const std::vector<PackageSlot> genomeOnly{{Genus::Norn, 50, 3, {BodyRegion::Head}},
                                              {Genus::Norn, 40, 1, {BodyRegion::Head}}};
    InstallPlan plan = planInstall(genomeOnly, {}, grid, Genus::Norn, -1, "pkg.agents", "");
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(plan.slotsWithFiles, 0u);
    EXPECT_EQ(plan.mappings,
              (std::vector<GenusSlotMapping>{{Genus::Norn, 50, Genus::Norn, 50, RegionSet{}}}));
    EXPECT_EQ(plan.emptyReferencedSlots, (SlotSet{{Genus::Norn, 50}}));

    // Files first; the occupied Norn 40 goes to the lowest free slot; a drop onto a third-party
    // slot maps the first slot onto it and moves its genus.
    const std::vector<PackageSlot> slots{{Genus::Norn, 60, 5, {BodyRegion::Head}},
                                         {Genus::Norn, 30, 2, {BodyRegion::Body}},
                                         {Genus::Norn, 40, 1, {BodyRegion::Head}}};
    plan = planInstall(slots, index, grid, Genus::Norn, -1, "pkg.agents", "");
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(plan.slotsWithFiles, 2u);
    EXPECT_EQ(plan.slots[0].slot, 30);
    EXPECT_EQ(plan.slots[2].slot, 60);
    ASSERT_EQ(plan.mappings.size(), 2u);
    EXPECT_EQ(plan.mappings[0], (GenusSlotMapping{Genus::Norn, 30, Genus::Norn, 30,
                                                  RegionSet{BodyRegion::Head, BodyRegion::Body}}));
    int lowestFree = 0;
    while (OfficialBreeds::isOfficial(Genus::Norn, static_cast<std::uint8_t>(lowestFree))) {
        ++lowestFree;
    }
    EXPECT_EQ(plan.mappings[1].toSlot, lowestFree);
    plan = planInstall(slots, index, grid, Genus::Norn, 40, "pkg.agents", "");
    EXPECT_EQ(plan.mappings[0].toSlot, 40);

    // No room: every slot of the genus taken.
    SlotGrid full;
    for (int s = 0; s < kSlotCount; ++s) {
        full.put(Genus::Geat, static_cast<std::uint8_t>(s),
                 breedAt(Genus::Geat, static_cast<std::uint8_t>(s)));
    }
    BodyFileIndex geat;
    addParts(geat, Genus::Geat, 30, "a");
    plan = planInstall({{Genus::Geat, 30, 1, {}}}, geat, full, Genus::Geat, -1, "pkg.agents", "");
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.message, "Not enough available slots for all mappings.");
    EXPECT_TRUE(plan.mappings.empty());
    EXPECT_EQ(plan.slotsWithFiles, 1u);
}

// An earlier install of "Lynx.agents" put the package's Norn 30 into Norn 50 (and Norn 31 into
// Norn 51); the grid shows a breed in Norn 50.
class ReinstallHints : public ::testing::Test {
protected:
    void SetUp() override {
        grid.addOfficialBreeds();
        grid.put(Genus::Norn, 50, breedAt(Genus::Norn, 50));
        addParts(index, Genus::Norn, 30, "a");
        addParts(index, Genus::Norn, 31, "a");
        sprite = game.addFile(test::Game::Ds, test::GameFolder::Images,
                              test::breedFileName('a', 0, 0, 50, "c16"), "sprite of the earlier copy");
    }

    void writeRecord(const std::string& source, std::vector<GenusSlotMapping> mappings,
                     std::string sha1 = "auto") {
        InstallRecord record;
        record.loaded = true;
        record.source = source;
        record.slots = {{Genus::Norn, 50}};
        record.mappings = std::move(mappings);
        record.files.push_back(test::writtenFile("Images", sprite.filename().string(),
                                                 sha1 == "auto" ? fileSha1(sprite) : sha1));
        ASSERT_TRUE(writeInstallRecord(record, game.backupDir(), Genus::Norn, 50));
    }

    InstallPlan plan(std::vector<PackageSlot> slots = {{Genus::Norn, 30, 1, {}}}) {
        return planInstall(slots, index, grid, Genus::Norn, -1, "/downloads/LYNX.agents", game.backupDir(),
                           &game.ds(), nullptr);
    }

    test::TempDir dir;
    test::FakeInstallation game{dir.path()};
    SlotGrid grid;
    BodyFileIndex index;
    std::filesystem::path sprite;
};

TEST_F(ReinstallHints, EarlierCopyStillInPlaceIsUpdated) {
    writeRecord("C:/old/Lynx.agents", {test::move(30, 50)});
    const InstallPlan result = plan();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.mappings[0].toSlot, 50);
    EXPECT_EQ(result.reinstallTargets, (SlotSet{{Genus::Norn, 50}}));
}

// A hint whose slot now holds something else must not send the install over that breed.
TEST_F(ReinstallHints, OccupiedHintIsDroppedUnlessTheCopyIsThisPackages) {
    struct Case {
        const char* what;
        std::string source;
        std::string sha1;
    };
    const Case cases[] = {
        {"a later install of another package", "Lynx.agents + Other.agents", "auto"},
        // Lynx is neither first nor last of three: its copy is not the one in place.
        {"three sources with Lynx between", "Early.agents + Lynx.agents + Other.agents", "auto"},
        {"the copy was replaced since", "Lynx.agents", std::string(40, '0')},
    };
    for (const Case& c : cases) {
        writeRecord(c.source, {test::move(30, 50)}, c.sha1);
        const InstallPlan result = plan();
        ASSERT_TRUE(result.ok) << c.what;
        EXPECT_EQ(result.mappings[0].toSlot, 30) << c.what;
        EXPECT_TRUE(result.reinstallTargets.empty()) << c.what;
    }
    // Without the game folders nothing proves the copy is there.
    writeRecord("Lynx.agents", {test::move(30, 50)});
    EXPECT_EQ(
        planInstall({{Genus::Norn, 30, 1, {}}}, index, grid, Genus::Norn, -1, "Lynx.agents", game.backupDir())
            .mappings[0]
            .toSlot,
        30);
}

TEST_F(ReinstallHints, EmptyOfficialAndUsedHints) {
    // Norn 31 was put into the empty Norn 52: taken again, without a re-install warning. A hint
    // onto an official slot, or onto a slot an earlier row took, is ignored.
    writeRecord("Lynx.agents", {test::move(30, 50), test::move(31, 52)});
    InstallPlan result = plan({{Genus::Norn, 30, 2, {}}, {Genus::Norn, 31, 1, {}}});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.mappings[1].toSlot, 52);
    EXPECT_EQ(result.reinstallTargets, (SlotSet{{Genus::Norn, 50}}));

    writeRecord("Lynx.agents", {test::move(30, 0), test::move(31, 50)});
    result = plan({{Genus::Norn, 30, 2, {}}, {Genus::Norn, 31, 1, {}}});
    EXPECT_EQ(result.mappings[0].toSlot, 30);
    EXPECT_EQ(result.mappings[1].toSlot, 50);

    writeRecord("Lynx.agents", {test::move(30, 50), test::move(31, 50)});
    result = plan({{Genus::Norn, 30, 2, {}}, {Genus::Norn, 31, 1, {}}});
    EXPECT_EQ(result.mappings[0].toSlot, 50);
    EXPECT_EQ(result.mappings[1].toSlot, 31);
}

} // namespace
} // namespace quorbel
