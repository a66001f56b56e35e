#include "plan/LinkedSlots.h"
#include "plan/BatchPlan.h"

#include "PlanFixtures.h"
#include "game/formats/Digest.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"
#include "support/FakeInstallation.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::breedAt;
using test::breedFileName;
using test::Game;
using test::GameFolder;

// A third-party breed with one sprite in its slot (so its cell shows art) and the links given.
BreedInfo withArt(Genus genus, std::uint8_t slot, std::vector<SlotLink> links = {}) {
    BreedInfo breed = breedAt(genus, slot);
    breed.files.addSprite('a', 0, false, 0, breedFileName('a', static_cast<int>(genus), 0, slot, "c16"));
    breed.links = std::move(links);
    return breed;
}

SlotLink inferred(std::uint8_t slot, Genus genus = Genus::Norn) {
    return {genus, slot, false, false};
}
SlotLink recorded(std::uint8_t slot, Genus genus = Genus::Norn) {
    return {genus, slot, true, false};
}

std::vector<SlotKey> norn(std::initializer_list<int> slots) {
    std::vector<SlotKey> keys;
    for (int s : slots) {
        keys.push_back({Genus::Norn, static_cast<std::uint8_t>(s)});
    }
    return keys;
}

class LinkedSlots : public ::testing::Test {
protected:
    // Writes an install record at Norn 60 that owns Norn 31 through a sprite still in place.
    void recordHoldingNorn31() {
        const std::string name = breedFileName('a', 0, 0, 31, "c16");
        const auto sprite = game.addFile(Game::Ds, GameFolder::Images, name, "sprite of 31");
        InstallRecord record;
        record.loaded = true;
        record.source = "other.agents";
        record.slots = {{Genus::Norn, 60}};
        record.files.push_back(test::writtenFile("Images", name, fileSha1(sprite)));
        ASSERT_TRUE(writeInstallRecord(record, game.backupDir(), Genus::Norn, 60));
    }

    test::TempDir dir;
    test::FakeInstallation game{dir.path()};
    SlotGrid grid;
};

TEST_F(LinkedSlots, OwnSlotThenAcceptedLinksOnce) {
    // Norn 33 and 34 are cells without art; only 33 has a sprite in a FILE block of the breed's egg
    // agent (spelled in another case on disk than in the grid).
    game.addFile(Game::Ds, GameFolder::Agents, "egg.agents",
                 test::PrayBuilder()
                     .plain("FILE", breedFileName('a', 0, 0, 33, "c16"), "sprite")
                     .plain("FILE", "notes.txt", "x")
                     .bytes());
    BreedInfo breed = withArt(
        Genus::Norn, 30,
        {inferred(31), inferred(32), inferred(33), inferred(34), inferred(0), inferred(31), inferred(30)});
    breed.agents.push_back({"EGG.agents", "Lynx", true, true});
    grid.put(Genus::Norn, 30, breed);
    grid.put(Genus::Norn, 31, withArt(Genus::Norn, 31));
    grid.put(Genus::Norn, 33, breedAt(Genus::Norn, 33));
    grid.put(Genus::Norn, 34, breedAt(Genus::Norn, 34));
    grid.put(Genus::Norn, 0, withArt(Genus::Norn, 0));

    EXPECT_EQ(linkedSlotsOfBreed(breed, grid, &game.ds(), nullptr, game.backupDir()), norn({30, 31, 33}));
    // Without game folders the agents cannot be asked: art-less cells are left behind.
    EXPECT_EQ(linkedSlotsOfBreed(breed, grid, nullptr, nullptr, game.backupDir()), norn({30, 31}));

    // A breed in an official slot takes only its links.
    BreedInfo official = withArt(Genus::Norn, 0, {inferred(31)});
    official.kind = BreedKind::Official;
    EXPECT_EQ(linkedSlotsOfBreed(official, grid, &game.ds(), nullptr, game.backupDir()), norn({31}));
}

TEST_F(LinkedSlots, SlotsHeldByOtherRecords) {
    recordHoldingNorn31();
    grid.put(Genus::Norn, 31, withArt(Genus::Norn, 31));
    const BreedInfo guessed = withArt(Genus::Norn, 30, {inferred(31)});
    const BreedInfo listed = withArt(Genus::Norn, 30, {recorded(31)});
    const InstallRecordIndex index =
        buildRecordIndex(BackupPolicy{game.backupDir(), false}, game.ds(), nullptr);

    EXPECT_EQ(linkedSlotsOfBreed(guessed, grid, &game.ds(), nullptr, game.backupDir()), norn({30}));
    EXPECT_EQ(linkedSlotsOfBreed(guessed, grid, &game.ds(), nullptr, game.backupDir(), &index), norn({30}));
    EXPECT_EQ(linkedSlotsOfBreed(listed, grid, &game.ds(), nullptr, game.backupDir()), norn({30, 31}));
    // No backup folder: no record is consulted.
    EXPECT_EQ(linkedSlotsOfBreed(guessed, grid, &game.ds(), nullptr, ""), norn({30, 31}));
}

// Fills every slot of the genus with a third-party breed except the given ones.
void fillExcept(SlotGrid& grid, Genus genus, std::initializer_list<int> freeSlots) {
    for (int s = 0; s < kSlotCount; ++s) {
        if (std::find(freeSlots.begin(), freeSlots.end(), s) == freeSlots.end()) {
            grid.put(genus, static_cast<std::uint8_t>(s), withArt(genus, static_cast<std::uint8_t>(s)));
        }
    }
}

std::vector<std::pair<int, int>> targets(const BatchMove& move) {
    std::vector<std::pair<int, int>> list;
    for (const GenusSlotMapping& m : move.mappings) {
        EXPECT_EQ(m.toGenus, Genus::Grendel);
        EXPECT_FALSE(m.regions.has_value());
        list.push_back({m.fromSlot, m.toSlot});
    }
    return list;
}

TEST(BatchPlan, PacksIntoFreeSlotsUnreferencedFirst) {
    SlotGrid grid;
    grid.addOfficialBreeds();
    // Norn 30 takes Norn 31 along; Norn 32 takes Grendel 20 along.
    grid.put(Genus::Norn, 30, withArt(Genus::Norn, 30, {recorded(31)}));
    grid.put(Genus::Norn, 31, withArt(Genus::Norn, 31, {recorded(30)}));
    grid.put(Genus::Norn, 32, withArt(Genus::Norn, 32, {recorded(20, Genus::Grendel)}));
    fillExcept(grid, Genus::Grendel, {4, 7, 9, 12});
    grid.referenced.insert({Genus::Grendel, 4});

    // Selecting 31 as well adds no move: it travels with 30. Slot 45 holds no breed; the
    // official Norn A is no breed to move.
    BatchReslotPlan plan =
        planBatchReslot(grid, Genus::Norn, {30, 31, 45, 0}, Genus::Grendel, nullptr, nullptr, "");
    ASSERT_TRUE(plan.ok) << plan.message;
    ASSERT_EQ(plan.moves.size(), 1u);
    EXPECT_EQ(plan.moves[0].slot, 30);
    EXPECT_EQ(targets(plan.moves[0]), (std::vector<std::pair<int, int>>{{30, 7}, {31, 9}}));
    EXPECT_TRUE(plan.referencedTargets.empty());

    // Four slots: Norn 30, 31, 32 first, Grendel 20 last whatever the selection order; the
    // referenced slot 4 comes after the unreferenced ones.
    plan = planBatchReslot(grid, Genus::Norn, {32, 30}, Genus::Grendel, nullptr, nullptr, "");
    ASSERT_TRUE(plan.ok) << plan.message;
    ASSERT_EQ(plan.moves.size(), 2u);
    EXPECT_EQ(plan.moves[0].slot, 32);
    EXPECT_EQ(targets(plan.moves[0]), (std::vector<std::pair<int, int>>{{32, 12}, {20, 4}}));
    EXPECT_EQ(targets(plan.moves[1]), (std::vector<std::pair<int, int>>{{30, 7}, {31, 9}}));
    EXPECT_EQ(plan.referencedTargets, (SlotSet{{Genus::Grendel, 4}}));
}

TEST(BatchPlan, Refusals) {
    SlotGrid grid;
    grid.addOfficialBreeds();
    grid.put(Genus::Norn, 30, withArt(Genus::Norn, 30, {recorded(31), recorded(32)}));
    grid.put(Genus::Norn, 31, withArt(Genus::Norn, 31));
    grid.put(Genus::Norn, 32, withArt(Genus::Norn, 32));
    fillExcept(grid, Genus::Grendel, {7, 9});
    struct Case {
        std::vector<std::uint8_t> slots;
        std::string message;
    };
    const Case cases[] = {
        {{30}, "Not enough available slots: 3 needed, 2 free."},
        {{45, 46}, "No slots to reslot."},
        {{}, "No slots to reslot."},
        {{0}, "No slots to reslot."},
    };
    for (const Case& c : cases) {
        const BatchReslotPlan plan =
            planBatchReslot(grid, Genus::Norn, c.slots, Genus::Grendel, nullptr, nullptr, "");
        EXPECT_FALSE(plan.ok);
        EXPECT_EQ(plan.message, c.message);
    }
}

TEST(BatchPlan, OwnGenusNeverTargetsOccupiedSlots) {
    SlotGrid grid;
    grid.addOfficialBreeds();
    grid.put(Genus::Norn, 30, withArt(Genus::Norn, 30));
    grid.put(Genus::Norn, 31, withArt(Genus::Norn, 31));
    const BatchReslotPlan plan =
        planBatchReslot(grid, Genus::Norn, {30, 31}, Genus::Norn, nullptr, nullptr, "");
    ASSERT_TRUE(plan.ok);
    for (const BatchMove& move : plan.moves) {
        for (const GenusSlotMapping& m : move.mappings) {
            EXPECT_FALSE(grid.cell(Genus::Norn, m.toSlot).has_value()) << int(m.toSlot);
        }
    }
}

// Two breeds that both list Norn 35: the second move must not move it again, or the batch would
// stop half-way at a target that the first move already filled.
TEST(BatchPlan, SharedSlotMovesWithTheFirstBreedOnly) {
    SlotGrid grid;
    grid.addOfficialBreeds();
    grid.put(Genus::Norn, 30, withArt(Genus::Norn, 30, {recorded(35)}));
    grid.put(Genus::Norn, 32, withArt(Genus::Norn, 32, {recorded(35)}));
    grid.put(Genus::Norn, 35, withArt(Genus::Norn, 35));
    fillExcept(grid, Genus::Grendel, {7, 8, 9});
    const BatchReslotPlan plan =
        planBatchReslot(grid, Genus::Norn, {30, 32}, Genus::Grendel, nullptr, nullptr, "");
    ASSERT_TRUE(plan.ok) << plan.message;
    ASSERT_EQ(plan.moves.size(), 2u);
    EXPECT_EQ(targets(plan.moves[0]), (std::vector<std::pair<int, int>>{{30, 7}, {35, 9}}));
    EXPECT_EQ(targets(plan.moves[1]), (std::vector<std::pair<int, int>>{{32, 8}}));
}

} // namespace
} // namespace quorbel
