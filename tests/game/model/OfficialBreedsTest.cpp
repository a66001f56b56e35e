/*
 * Checks the fixed table of breeds that belong to the game, and the step that puts them into a
 * slot grid. The name, the official flag and the slot set of a genus are three views of one table,
 * so the tests compare them with each other for every slot. The grid tests then check that seeding
 * fills exactly these cells and leaves the rest of the grid as it was.
 */
#include "game/model/OfficialBreeds.h"
#include "game/model/SlotGrid.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(OfficialBreeds, TableOfGameBreeds) {
    const struct {
        int genus;
        int slot;
        const char* name;
    } cases[] = {
        {0, 0, "Bruin"}, {0, 5, "Bondi"},  {0, 6, ""},        {0, 7, "Treehugger"}, {0, 14, "Harlequin"},
        {0, 15, ""},     {1, 0, "Jungle"}, {1, 1, "Banshee"}, {1, 2, ""},           {2, 0, "Desert Ettin"},
        {2, 1, ""},      {3, 0, ""},       {7, 0, ""},
    };
    // The expected flag comes from the name: an empty name means not official. Genus 7 is outside
    // the enum's values and must give empty results too.
    for (const auto& c : cases) {
        const auto genus = static_cast<Genus>(c.genus);
        const auto slot = static_cast<std::uint8_t>(c.slot);
        EXPECT_EQ(OfficialBreeds::name(genus, slot), c.name) << c.genus << "-" << c.slot;
        EXPECT_EQ(OfficialBreeds::isOfficial(genus, slot), *c.name != '\0') << c.genus << "-" << c.slot;
    }
}

TEST(OfficialBreeds, SlotsPerGenusMatchTheTable) {
    EXPECT_EQ(OfficialBreeds::slots(Genus::Norn),
              (std::set<std::uint8_t>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(OfficialBreeds::slots(Genus::Grendel), (std::set<std::uint8_t>{0, 1}));
    EXPECT_EQ(OfficialBreeds::slots(Genus::Ettin), (std::set<std::uint8_t>{0}));
    EXPECT_TRUE(OfficialBreeds::slots(Genus::Geat).empty());
    EXPECT_TRUE(OfficialBreeds::slots(static_cast<Genus>(7)).empty());
    for (int g = 0; g < 8; ++g) {
        const auto genus = static_cast<Genus>(g);
        // The counter is an int because a std::uint8_t wraps from 255 to 0 and would never reach
        // 256.
        for (int slot = 0; slot < 256; ++slot) {
            const auto s = static_cast<std::uint8_t>(slot);
            EXPECT_EQ(OfficialBreeds::slots(genus).contains(s), OfficialBreeds::isOfficial(genus, s))
                << g << "-" << slot;
        }
    }
}

TEST(SlotGridOfficialBreeds, SeedsSeventeenOfficialCellsAndKeepsReferenced) {
    SlotGrid grid;
    grid.referenced.insert({Genus::Norn, 6});
    grid.addOfficialBreeds();
    int occupied = 0;
    for (int g = 0; g < kGenusCount; ++g) {
        const Genus genus = genusFromIndex(g);
        for (int slot = 0; slot < SlotGrid::kCellsPerGenus; ++slot) {
            const auto s = static_cast<std::uint8_t>(slot);
            const auto& cell = grid.cell(genus, s);
            // ASSERT stops the test at the first wrong cell, before the checks below read through
            // an empty one.
            ASSERT_EQ(cell.has_value(), OfficialBreeds::isOfficial(genus, s)) << g << "-" << slot;
            if (!cell)
                continue;
            ++occupied;
            EXPECT_EQ(cell->kind, BreedKind::Official);
            EXPECT_EQ(cell->genus, genus);
            EXPECT_EQ(cell->slot, s);
            EXPECT_EQ(cell->name, OfficialBreeds::name(genus, s));
            EXPECT_FALSE(cell->primary || cell->inDs || cell->inC3);
            EXPECT_EQ(cell->fileCount(), 0u);
        }
    }
    // 14 Norn slots (0 to 14 without 6), 2 Grendel and 1 Ettin make 17.
    EXPECT_EQ(occupied, 17);
    EXPECT_FALSE(grid.cell(Genus::Norn, 6)) << "Norn slot g is not official";
    EXPECT_EQ(grid.cell(Genus::Ettin, 0)->name, "Desert Ettin");
    EXPECT_EQ(grid.referenced, (std::set<SlotKey>{{Genus::Norn, 6}}));
}

TEST(SlotGridOfficialBreeds, ReplacesWhatTheCellsHeldAndLeavesOthers) {
    SlotGrid grid;
    BreedInfo squatter;
    squatter.kind = BreedKind::ThirdParty;
    squatter.name = "Squatter";
    // This field is set so that the test can tell a replaced record from one where only name and
    // kind were overwritten. Whatever is put into an official cell before addOfficialBreeds is
    // lost.
    squatter.dsGenome = "norn.bruin.gen";
    grid.put(Genus::Norn, 0, squatter);
    grid.put(Genus::Norn, 6, squatter);
    grid.addOfficialBreeds();
    EXPECT_EQ(grid.cell(Genus::Norn, 0)->name, "Bruin");
    EXPECT_EQ(grid.cell(Genus::Norn, 0)->dsGenome, "") << "the whole record is replaced";
    EXPECT_EQ(grid.cell(Genus::Norn, 6)->name, "Squatter");
}

} // namespace
} // namespace quorbel
