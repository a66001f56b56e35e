/*
 * Checks which grid slots end up with a breed after a full scan, and how those breeds are linked.
 * Art or overlays alone can create a breed, while a slot that is merely mentioned by a genome or
 * an agent is removed again together with links to it. Links come from install records and from
 * egg dependencies, and appear on both sides. Each test sets up files, names and records first,
 * scans once, and then reads cells from the result.
 */
#include "game/model/BreedNames.h"
#include "scan/BreedScanner.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include "EggAgents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::eggAgent;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::slotArt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SpriteOnlyPhase : public ::testing::Test {
protected:
    // Breed names must be set here before the scan, which takes the map as an argument.
    BreedNameMap names;

    // Returns a reference into the result's grid, so the result must outlive it. Tests therefore
    // keep the scan result in a local variable.
    static const SlotGrid::Cell& cell(const BreedScanResult& result, std::uint8_t slot,
                                      Genus genus = Genus::Norn) {
        return result.grid.cell(genus, slot);
    }

    test::TempDir dir;
};

TEST_F(SpriteOnlyPhase, SlotsWithArtOnlyBecomeBreeds) {
    FakeInstallation game(dir.path(), true);
    names.setBreedName(Genus::Norn, 15, "Painted");
    game.addBreedArt(Game::Ds, slotArt(0, 15, "b")); // b04p-style: Norn slot p, body part
    game.addBreedArt(Game::Ds, slotArt(0, 0, "a"));  // official slot
    // First digit 1 is Grendel, as the check of Grendel slot 30 at the end shows. With no valid
    // part, that slot must stay empty.
    game.addBreedArt(Game::C3, slotArt(1, 30, "r")); // part letter r is no body part
    // The same overlay in both games, differing only in case. Letter q is slot 16, which gets one
    // entry with the DS spelling and is marked as present in both games.
    game.addFile(Game::Ds, GameFolder::OverlayData, "over_a03q.C16", "x");
    game.addFile(Game::C3, GameFolder::OverlayData, "OVER_A03Q.c16", "y");
    game.addFile(Game::Ds, GameFolder::OverlayData, "over_a00a.c16", "stock");
    // Without the over_ prefix the file is no overlay, so slot 17 (letter r) stays empty.
    game.addFile(Game::Ds, GameFolder::OverlayData, "a03r.c16", "no prefix");
    game.addFile(Game::Ds, GameFolder::OverlayData, "over_a03p.c16", "joins the sprite-only breed");

    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, {}, names);
    const SlotGrid::Cell& sprites = cell(result, 15);
    // Stops the test if the cell is empty, since the lines below read through it.
    ASSERT_TRUE(sprites.has_value());
    EXPECT_EQ(sprites->kind, BreedKind::ThirdParty);
    EXPECT_TRUE(sprites->primary);
    EXPECT_TRUE(sprites->inDs);
    EXPECT_FALSE(sprites->inC3);
    EXPECT_EQ(sprites->name, "Painted");
    EXPECT_EQ(sprites->files.sprites.count(), 1u);
    EXPECT_THAT(sprites->files.overlays, ElementsAre("over_a03p.c16"));

    const SlotGrid::Cell& overlays = cell(result, 16);
    ASSERT_TRUE(overlays.has_value());
    EXPECT_EQ(overlays->kind, BreedKind::ThirdParty);
    EXPECT_TRUE(overlays->inDs && overlays->inC3 && overlays->primary);
    EXPECT_THAT(overlays->files.overlays, ElementsAre("over_a03q.C16"));

    ASSERT_TRUE(cell(result, 0).has_value());
    EXPECT_EQ(cell(result, 0)->kind, BreedKind::Official);
    // The stock overlay in Overlay Data is not credited to official slot 0, although its name
    // fits.
    EXPECT_THAT(cell(result, 0)->files.overlays, IsEmpty());
    EXPECT_FALSE(cell(result, 17).has_value());
    EXPECT_FALSE(cell(result, 30, Genus::Grendel).has_value());
}

TEST_F(SpriteOnlyPhase, BreedsThatNothingSupportsAreRemovedWithTheirLinks) {
    FakeInstallation game(dir.path());
    // A genome that borrows the head of slot 41, which has no art.
    GenomeBuilder spread = GenomeBuilder::forBreed(Genus::Norn, 40);
    // The genome has more genes for slot 40, which also has art, so 41 is merely a slot it borrows
    // from.
    spread.appearance(BodyRegion::Head, 41, Genus::Norn);
    game.addGenome(Game::Ds, "spread.gen", spread);
    game.addBreedArt(Game::Ds, slotArt(0, 40, "ab"));
    // Two dependency slots: neither egg entry is primary, and 43 has nothing else.
    game.addFile(Game::Ds, GameFolder::Agents, "pair.agents",
                 eggAgent("Pair", "", {"a042b.c16", "a042c.c16"}));
    // Art on disk is enough to keep slot 42. The agent above names hex 2b and 2c, which are slots
    // 43 and 44.
    game.addBreedArt(Game::Ds, slotArt(0, 42, "a"));
    // Art carried in an agent keeps its slot.
    game.addFile(Game::Ds, GameFolder::Agents, "carried.agents",
                 test::PrayBuilder(eggAgent("Carried", "", {"a042d.c16", "a042e.c16"}))
                     .plain("FILE", "a042d.c16", "sprite")
                     .bytes());

    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, {}, names);
    ASSERT_TRUE(cell(result, 40).has_value());
    // The link to slot 41 must go when that breed is removed, or slot 40 would point at an empty
    // cell.
    EXPECT_THAT(cell(result, 40)->links, IsEmpty());
    EXPECT_FALSE(cell(result, 41).has_value());
    EXPECT_TRUE(cell(result, 42).has_value());
    EXPECT_FALSE(cell(result, 43).has_value());
    // Hex 2d is slot 45, whose sprite is packed inside the agent. Hex 2e, slot 46, is just named
    // there and is removed.
    EXPECT_TRUE(cell(result, 45).has_value());
    EXPECT_FALSE(cell(result, 46).has_value());
    // Slot 41 has no breed any more, but the grid still remembers that a genome refers to it.
    EXPECT_TRUE(result.grid.referenced.count({Genus::Norn, 41}));
}

TEST_F(SpriteOnlyPhase, InstallRecordsLinkTheirSlotsBothWays) {
    FakeInstallation game(dir.path());
    game.addGenome(Game::Ds, "fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 26));
    game.addGenome(Game::Ds, "other.gen", GenomeBuilder::forBreed(Genus::Norn, 30));
    names.setBreedName(Genus::Norn, 26, "Fancy");
    names.setBreedName(Genus::Norn, 30, "Other");
    // 1A lists 1B (no files) on a slot line, and 1C, which has a record of its own.
    test::writeRecord(game.backupDir(), Genus::Norn, 26, "fancy.zip",
                      {{Genus::Norn, 26}, {Genus::Norn, 27}, {Genus::Norn, 28}});
    // This record of its own keeps slot 28 from taking the name "Fancy", while the link to slot 26
    // still stands.
    test::writeRecord(game.backupDir(), Genus::Norn, 28, "fancy-extra.zip", {{Genus::Norn, 28}});
    // 1E (30) lists 1F (31) through a file only: no breed is made for it.
    test::writeRecord(game.backupDir(), Genus::Norn, 30, "other.zip", {{Genus::Norn, 30}},
                      {{"Images", "a041f.c16", "", false, "", "", ""}});

    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, game.backupDir(), names);
    const SlotGrid::Cell& owner = cell(result, 26);
    ASSERT_TRUE(owner.has_value());
    // The first flag marks a link from an install record, the second one from an egg dependency.
    // Links are listed in slot order.
    EXPECT_THAT(owner->links,
                ElementsAre(SlotLink{Genus::Norn, 27, true, false}, SlotLink{Genus::Norn, 28, true, false}));
    const SlotGrid::Cell& second = cell(result, 27);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->kind, BreedKind::ThirdParty);
    EXPECT_FALSE(second->primary);
    // Slot 27 has no name in the map and no record of its own, so it takes the name of slot 26,
    // whose record lists it.
    EXPECT_EQ(second->name, "Fancy");
    // Slots of one record are linked to each other as well, not just to the slot that owns the
    // record: 27 also points to 28.
    EXPECT_THAT(second->links,
                ElementsAre(SlotLink{Genus::Norn, 26, true, false}, SlotLink{Genus::Norn, 28, true, false}));
    const SlotGrid::Cell& own = cell(result, 28);
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->name.empty()); // it has an install record of its own
    EXPECT_THAT(own->links,
                ElementsAre(SlotLink{Genus::Norn, 26, true, false}, SlotLink{Genus::Norn, 27, true, false}));
    // Hex 1f is slot 31. A file line in a record neither creates a breed nor a link, unlike a slot
    // line.
    EXPECT_FALSE(cell(result, 31).has_value());
    EXPECT_THAT(cell(result, 30)->links, IsEmpty());
}

TEST_F(SpriteOnlyPhase, DependenciesOfAnEggWithOnePrimarySlotLinkBareSlots) {
    FakeInstallation game(dir.path());
    // The egg below names the genome "dep", which makes slot 40 its primary slot. Its two sprites
    // are hex 2a and 2b, so its dependencies are slots 42 and 43.
    game.addGenome(Game::Ds, "dep.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    game.addBreedArt(Game::Ds, slotArt(0, 42, "a")); // bare: art only
    // A genome of its own means slot 43 is not bare, so the egg's dependency on it makes no link.
    game.addGenome(Game::Ds, "busy.gen", GenomeBuilder::forBreed(Genus::Norn, 43));
    game.addFile(Game::Ds, GameFolder::Agents, "dep.agents",
                 eggAgent("Dep", "dep", {"a042a.c16", "a042b.c16"}));
    // Two primary slots: no dependency links from this agent.
    game.addBreedArt(Game::Ds, slotArt(0, 44, "a"));
    // The eggs name "dep" and "busy", giving primary slots 40 and 43. Slot 44 (hex 2c) is bare
    // like slot 42, but with two primaries it gets no link.
    game.addFile(Game::Ds, GameFolder::Agents, "two.agents",
                 test::PrayBuilder()
                     .compressed("EGGS", "One", test::eggTags("dep", {"a042c.c16"}))
                     .compressed("EGGS", "Two", test::eggTags("busy"))
                     .bytes());
    // Slot 42 is tied to 40 by a record as well: one link with both flags.
    test::writeRecord(game.backupDir(), Genus::Norn, 40, "dep.zip", {{Genus::Norn, 40}, {Genus::Norn, 42}});

    const BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, game.backupDir(), names);
    // The record and the egg both tie 40 to 42. The exact match shows that they merge into one
    // entry and do not appear twice.
    EXPECT_THAT(cell(result, 40)->links, ElementsAre(SlotLink{Genus::Norn, 42, true, true}));
    EXPECT_THAT(cell(result, 42)->links, ElementsAre(SlotLink{Genus::Norn, 40, true, true}));
    EXPECT_THAT(cell(result, 43)->links, IsEmpty()); // has a genome of its own
    EXPECT_THAT(cell(result, 44)->links, IsEmpty());
}

} // namespace
} // namespace quorbel
