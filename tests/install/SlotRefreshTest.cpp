// The grid cell of a target slot after an install.

#include "install/SlotRefresh.h"
#include "game/model/OfficialBreeds.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

// Checks what refreshInstalledSlot leaves in a SlotGrid cell after an install. The helper builds
// one full record from a genome and an agent name; the tests pass it to an empty cell, to a cell
// with a third-party breed and to one with an official breed, then read the cell back. An empty
// cell takes the record, a third-party breed is merged with it, and an official breed keeps its
// name, kind, files and links but gains the agent and the genome.
BreedInfo installed(const std::string& genome, const std::string& agent) {
    BreedInfo info;
    info.kind = BreedKind::ThirdParty;
    info.name = "Bengal";
    info.dsGenome = genome;
    // Swaps a four-character extension, so "bengal.gen" gives "bengal.gno"; without the empty
    // check an empty genome would give a bare ".gno".
    info.dsGno = genome.empty() ? "" : genome.substr(0, genome.size() - 4) + ".gno";
    info.agents.push_back({agent, "Bengal egg", true, true});
    info.exports = {"moe.creature"};
    info.files.addSprite('a', 0, false, 0, "a04A.c16");
    info.links.push_back({Genus::Norn, 41, true, false});
    info.inDs = true;
    info.primary = true;
    return info;
}

TEST(SlotRefresh, AnEmptySlotTakesTheInstallsRecord) {
    SlotGrid grid;
    const BreedInfo info = installed("bengal.gen", "bengal.agents");
    refreshInstalledSlot(grid, Genus::Norn, 40, info);
    ASSERT_TRUE(grid.cell(Genus::Norn, 40));
    const BreedInfo& cell = *grid.cell(Genus::Norn, 40);
    EXPECT_EQ(cell.name, info.name);
    EXPECT_EQ(cell.dsGenome, info.dsGenome);
    EXPECT_EQ(cell.agents, info.agents);
    EXPECT_EQ(cell.files, info.files);
    EXPECT_EQ(cell.links, info.links);
    EXPECT_EQ(cell.kind, BreedKind::ThirdParty);

    // Slot 255 takes no record: the same call that filled cell 40 must leave this cell empty.
    refreshInstalledSlot(grid, Genus::Norn, 255, info);
    EXPECT_FALSE(grid.cell(Genus::Norn, 255));
}

TEST(SlotRefresh, AThirdPartyBreedKeepsItsGenomeAndGainsTheRest) {
    SlotGrid grid;
    // Both records carry the same export, sprite a and link to Norn 41, so the merge has
    // duplicates to drop.
    BreedInfo old = installed("old.gen", "old.agents");
    old.name = "Old name";
    old.inDs = false;
    old.inC3 = true;
    grid.put(Genus::Norn, 40, old);

    BreedInfo update = installed("new.gen", "OLD.agents"); // the same agent under another spelling
    update.files.addSprite('b', 0, false, 0, "b04A.c16");
    update.links.push_back({Genus::Norn, 42, false, false});
    refreshInstalledSlot(grid, Genus::Norn, 40, update);
    refreshInstalledSlot(grid, Genus::Norn, 40, update); // again: nothing listed twice

    const BreedInfo& cell = *grid.cell(Genus::Norn, 40);
    EXPECT_EQ(cell.dsGenome, "old.gen");
    EXPECT_EQ(cell.extraGenomes, (std::vector<ExtraGenome>{{"new.gen", "new.gno", true}}));
    EXPECT_EQ(cell.agents.size(), 1u);
    EXPECT_EQ(cell.exports, std::vector<std::string>{"moe.creature"});
    EXPECT_TRUE(cell.files.coversRegion(BodyRegion::Head));
    EXPECT_TRUE(cell.files.sprites.count() == 2);
    EXPECT_EQ(cell.links.size(), 2u);
    EXPECT_EQ(cell.name, "Bengal");
    EXPECT_TRUE(cell.inDs);
    EXPECT_TRUE(cell.inC3);
}

TEST(SlotRefresh, AnOfficialBreedKeepsItsNameAndKind) {
    const std::uint8_t slot = *OfficialBreeds::slots(Genus::Norn).begin();
    SlotGrid grid;
    grid.addOfficialBreeds();
    // A copy, not a reference, because the refresh changes the cell these old values are compared
    // with.
    const BreedInfo before = *grid.cell(Genus::Norn, slot);
    refreshInstalledSlot(grid, Genus::Norn, slot, installed("extra.gen", "extra.agents"));
    const BreedInfo& cell = *grid.cell(Genus::Norn, slot);
    EXPECT_EQ(cell.kind, BreedKind::Official);
    EXPECT_EQ(cell.name, before.name);
    EXPECT_EQ(cell.files, before.files);
    EXPECT_EQ(cell.links, before.links);
    EXPECT_EQ(cell.agents.size(), before.agents.size() + 1);
    // The extra genome takes the main place only if the official record has none; otherwise it
    // goes to the end of extraGenomes.
    if (before.dsGenome.empty()) {
        EXPECT_EQ(cell.dsGenome, "extra.gen");
        EXPECT_TRUE(cell.inDs);
    } else {
        EXPECT_EQ(cell.extraGenomes.back().fileName, "extra.gen");
    }
}

} // namespace
} // namespace quorbel
