/*
 * Checks a breed record on its own, then the grid that holds at most one record for each pair of
 * genus and slot. The record tests cover defaults, the choice of a display name, the file count,
 * copying and shrinking. The grid tests fill cells through put, read them through cell and empty
 * them through erase, clear or a move. The set of referenced slots is checked beside the cells
 * because put and erase leave it alone, while clear empties it and a move hands it over.
 */
#include "game/model/SlotGrid.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

// Genus and slot fill only the record's own fields and choose no cell: breedNamed("Norn30") put at
// slot 30 still says slot 40 inside.
BreedInfo breedNamed(std::string name, Genus genus = Genus::Norn, std::uint8_t slot = 40) {
    BreedInfo breed;
    breed.genus = genus;
    breed.slot = slot;
    breed.kind = BreedKind::ThirdParty;
    breed.name = std::move(name);
    return breed;
}

// The counter is an int, cast for each lookup, because a std::uint8_t would wrap from 255 to 0 and
// never reach a bound of 256.
int occupiedCells(const SlotGrid& grid) {
    int count = 0;
    for (int g = 0; g < kGenusCount; ++g)
        for (int slot = 0; slot < SlotGrid::kCellsPerGenus; ++slot)
            if (grid.cell(genusFromIndex(g), static_cast<std::uint8_t>(slot)))
                ++count;
    return count;
}

TEST(BreedKind, DisplayNames) {
    EXPECT_EQ(breedKindName(BreedKind::Available), "Available");
    EXPECT_EQ(breedKindName(BreedKind::Official), "Official");
    EXPECT_EQ(breedKindName(BreedKind::ThirdParty), "Third-Party");
    // A value outside the named kinds must still give a text.
    EXPECT_EQ(breedKindName(static_cast<BreedKind>(7)), "Unknown");
}

TEST(BreedInfo, FreshRecordIsEmptyAndAvailable) {
    const BreedInfo breed;
    EXPECT_EQ(breed.kind, BreedKind::Available);
    EXPECT_EQ(breed.slot, 0);
    EXPECT_EQ(breed.genus, Genus::Norn);
    EXPECT_FALSE(breed.primary || breed.inDs || breed.inC3 || breed.hasGenusGene);
    EXPECT_EQ(breed.fileCount(), 0u);
    EXPECT_EQ(breed.displayName(), "");
}

// Only the first entry of a list is looked at. With egg names "" and "Other" the search moves on
// to the DS genome and gives "x.gen", not "Other".
TEST(BreedInfo, DisplayNameTakesNameThenFirstEggNameThenGenomes) {
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> eggNames;
        std::string dsGenome, c3Genome;
        std::vector<std::string> extras;
        std::string expected;
    };
    const Case cases[] = {
        {"name wins", "Lilac", {"Egg"}, "x.gen", "", {}, "Lilac"},
        {"first egg name", "", {"Egg", "Other"}, "x.gen", "", {}, "Egg"},
        {"empty first egg name is not skipped for the second", "", {"", "Other"}, "x.gen", "", {}, "x.gen"},
        {"DS genome before C3", "", {}, "x.gen", "y.gen", {"a.gen"}, "x.gen"},
        {"C3 genome", "", {}, "", "y.gen", {"a.gen"}, "y.gen"},
        {"first extra genome", "", {}, "", "", {"a.gen", "b.gen"}, "a.gen"},
        {"empty first extra genome stays empty", "", {}, "", "", {"", "b.gen"}, ""},
        {"nothing", "", {}, "", "", {}, ""},
    };
    for (const Case& c : cases) {
        BreedInfo breed;
        breed.name = c.name;
        for (const auto& egg : c.eggNames)
            breed.agents.push_back({"eggs.agents", egg, true, false});
        breed.dsGenome = c.dsGenome;
        breed.c3Genome = c.c3Genome;
        for (const auto& extra : c.extras)
            breed.extraGenomes.push_back({extra, "", true});
        EXPECT_EQ(breed.displayName(), c.expected) << c.what;
    }
}

TEST(BreedInfo, FileCountCountsGenomesCompanionsBitsAndNamesButNotAgents) {
    BreedInfo breed;
    breed.dsGenome = "x.gen";
    breed.dsGno = "x.gno";
    breed.extraGenomes.push_back({"e.gen", "e.gno", false});
    // All twelve sprites share one name, so they must be counted by age and format; counting
    // distinct names would give one.
    for (std::uint8_t age = 0; age < 4; ++age)
        for (std::uint8_t format = 0; format < 3; ++format)
            breed.files.addSprite('a', age, false, format, "unused");
    for (std::uint8_t age = 0; age < 4; ++age)
        breed.files.addAttachment('b', age, true, "unused");
    breed.files.overlays.push_back("over_a00a.c16");
    breed.agents.push_back({"eggs.agents", "Egg", true, true});
    breed.exports.push_back("baby.creature");
    // In order: the DS genome, its notes, the extra genome with its notes, 4 ages times 3 formats
    // of sprites, 4 attachments and 1 overlay, 21 in all. The agent and the export add nothing.
    EXPECT_EQ(breed.fileCount(), 1u + 1 + 2 + 12 + 4 + 1);

    breed.c3Genome = "y.gen";
    breed.c3Gno = "y.gno";
    breed.extraGenomes.push_back({"f.gen", "", true});
    breed.files.extraSprites.push_back("A01A.C16");
    breed.files.extraAttachments.push_back("B01A.ATT");
    // The C3 genome and its notes add 2, the extra genome with an empty notes name adds 1, and the
    // extra sprite and attachment add 2, which makes 26.
    EXPECT_EQ(breed.fileCount(), 21u + 2 + 1 + 2);
}

TEST(BreedInfo, CopyIsDeepAndShrinkKeepsContent) {
    BreedInfo breed = breedNamed("Lilac");
    breed.links.reserve(64);
    breed.links.push_back({Genus::Ettin, 3, true, false});
    breed.genes.reserve(64);
    breed.exports = {"a.creature"};
    BreedInfo copy = breed;
    // Changing the original after the copy would show through if the two shared any storage.
    breed.links.front().slot = 9;
    breed.exports.clear();
    EXPECT_EQ(copy.links.front().slot, 3);
    EXPECT_EQ(copy.exports.size(), 1u);

    copy.shrinkToFit();
    // The standard makes shrink_to_fit a request only, so these exact capacities rely on the
    // library honouring it.
    EXPECT_EQ(copy.links.capacity(), 1u);
    EXPECT_EQ(copy.genes.capacity(), 0u) << "an empty list gives its storage up";
    EXPECT_EQ(copy.links.front(), (SlotLink{Genus::Ettin, 3, true, false}));
    EXPECT_EQ(copy.name, "Lilac");
}

TEST(SlotGrid, StartsEmptyAndCellSelectsGenusArray) {
    SlotGrid grid;
    EXPECT_EQ(occupiedCells(grid), 0);
    EXPECT_TRUE(grid.referenced.empty());

    grid.put(Genus::Norn, 30, breedNamed("Norn30"));
    grid.put(Genus::Geat, 30, breedNamed("Geat30", Genus::Geat, 30));
    EXPECT_EQ(grid.cell(Genus::Geat, 30)->name, "Geat30");
    EXPECT_FALSE(grid.cell(Genus::Grendel, 30));
    EXPECT_FALSE(grid.cell(Genus::Ettin, 30));
    // A genus value past the known ones falls back to the Norn array instead of reading out of
    // bounds, so all three find the record put at Norn 30.
    for (int outOfRange : {4, 7, 255}) {
        const auto& c = grid.cell(static_cast<Genus>(outOfRange), 30);
        ASSERT_TRUE(c) << outOfRange;
        EXPECT_EQ(c->name, "Norn30") << "genus " << outOfRange << " reads the Norn cells";
    }
    EXPECT_FALSE(grid.cell(Genus::Norn, 255)) << "cell 255 exists";
}

// Both put and erase ignore slot 255. The referenced key is Norn 40, the same slot that is filled
// and erased below, so its survival shows that neither call touches the set.
TEST(SlotGrid, PutAndEraseLeaveSlot255AndReferencedAlone) {
    SlotGrid grid;
    grid.referenced.insert({Genus::Norn, 40});
    grid.put(Genus::Norn, 255, breedNamed("Reserved"));
    EXPECT_EQ(occupiedCells(grid), 0);

    // Slot 255 can only be written directly; erase must not remove it either.
    grid.cell(Genus::Norn, 255).emplace(breedNamed("Direct"));
    grid.erase(Genus::Norn, 255);
    EXPECT_TRUE(grid.cell(Genus::Norn, 255));

    grid.put(Genus::Norn, 40, breedNamed("A"));
    grid.erase(Genus::Norn, 40);
    grid.erase(Genus::Norn, 40); // an empty cell stays empty
    EXPECT_FALSE(grid.cell(Genus::Norn, 40));
    EXPECT_EQ(grid.referenced.size(), 1u);
}

TEST(SlotGrid, PutOnEngagedCellReplacesWholeRecord) {
    SlotGrid grid;
    // The first record fills lists that the second leaves empty, so a put that merged fields would
    // leave old entries behind.
    BreedInfo first = breedNamed("First");
    first.agents.push_back({"a.agents", "Egg", true, true});
    first.links.push_back({Genus::Norn, 41, false, true});
    first.files.overlays.push_back("over_a00a.c16");
    grid.put(Genus::Norn, 40, first);

    BreedInfo second = breedNamed("Second", Genus::Grendel, 9); // stored as is, even off its cell
    second.exports.push_back("x.exp");
    grid.put(Genus::Norn, 40, second);
    const auto& cell = grid.cell(Genus::Norn, 40);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->name, "Second");
    EXPECT_EQ(cell->genus, Genus::Grendel);
    EXPECT_TRUE(cell->agents.empty());
    EXPECT_TRUE(cell->links.empty());
    EXPECT_TRUE(cell->files.overlays.empty());
    EXPECT_EQ(cell->exports, std::vector<std::string>{"x.exp"});

    // The argument refers to the very cell being written; a put that emptied the cell before
    // copying would read a destroyed record.
    grid.put(Genus::Norn, 40, *grid.cell(Genus::Norn, 40)); // a cell put onto itself survives
    EXPECT_EQ(grid.cell(Genus::Norn, 40)->name, "Second");
}

TEST(SlotGrid, ClearEmptiesEverythingAndGridStaysUsable) {
    SlotGrid grid;
    // One record in each genus, so a clear that missed an array would leave a count above zero.
    for (int g = 0; g < kGenusCount; ++g)
        grid.put(genusFromIndex(g), 3, breedNamed("x"));
    grid.referenced.insert({Genus::Ettin, 7});
    grid.clear();
    EXPECT_EQ(occupiedCells(grid), 0);
    EXPECT_TRUE(grid.referenced.empty());
    grid.put(Genus::Ettin, 7, breedNamed("again"));
    EXPECT_EQ(occupiedCells(grid), 1);
}

TEST(SlotGrid, MoveHandsOverCellsAndLeavesSourceUsable) {
    SlotGrid source;
    source.put(Genus::Grendel, 12, breedNamed("Moved"));
    source.referenced.insert({Genus::Grendel, 12});

    // The source must count no cells afterwards, whereas a moved-from std::optional by itself
    // stays engaged.
    SlotGrid constructed(std::move(source));
    EXPECT_EQ(constructed.cell(Genus::Grendel, 12)->name, "Moved");
    EXPECT_EQ(constructed.referenced.size(), 1u);
    EXPECT_EQ(occupiedCells(source), 0); // NOLINT(bugprone-use-after-move): moved-from stays usable
    source.put(Genus::Norn, 1, breedNamed("reuse"));

    SlotGrid target;
    target.put(Genus::Geat, 5, breedNamed("Old"));
    target.referenced.insert({Genus::Geat, 5});
    target = std::move(constructed);
    EXPECT_FALSE(target.cell(Genus::Geat, 5)) << "the old cells are gone";
    EXPECT_EQ(target.cell(Genus::Grendel, 12)->name, "Moved");
    EXPECT_EQ(target.referenced, (std::set<SlotKey>{{Genus::Grendel, 12}}));
    EXPECT_EQ(occupiedCells(constructed), 0); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(constructed.referenced.empty());

    // An assignment that emptied its target before taking the cells would lose the record here.
    SlotGrid& alias = target;
    target = std::move(alias);
    EXPECT_EQ(target.cell(Genus::Grendel, 12)->name, "Moved") << "self-move keeps the grid";
}

TEST(SlotGrid, ShrinkToFitReachesEveryGenus) {
    SlotGrid grid;
    BreedInfo breed = breedNamed("x");
    breed.agents.reserve(32);
    breed.agents.push_back({"a.agents", "", true, false});
    grid.put(Genus::Geat, 200, breed);
    // Copying a vector need not carry its spare capacity along, so the room is reserved again in
    // the stored record to give the shrink something to release.
    grid.cell(Genus::Geat, 200)->agents.reserve(32);
    grid.shrinkToFit();
    EXPECT_EQ(grid.cell(Genus::Geat, 200)->agents.capacity(), 1u);
}

} // namespace
} // namespace quorbel
