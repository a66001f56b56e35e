/*
 * Runs updateExportedCreatures and updateWorldGenomes on real files in a fixture's game folder.
 * Each test puts creatures or genomes in place, calls one of the two wrappers in the test class,
 * then checks the returned count, the files on disk and the lists of backups, changed files, undo
 * copies and warnings. Those lists are members that the calls fill, so within one test they carry
 * over from call to call, while googletest gives each test a new object.
 */
#include "reslot/CreatureUpdates.h"

#include "ReslotFixture.h"
#include "game/formats/Pray.h"
#include "platform/FaultSeam.h"
#include "records/RestoreStore.h"
#include "records/SlotBackup.h"
#include "reslot/ReslotUndo.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;
namespace fs = std::filesystem;

// Only slot 5 is mapped, so a genome on slot 9 serves as the file that must stay untouched.
const std::vector<GenusSlotMapping> kMoves{{Genus::Norn, 5, Genus::Norn, 6, {}}};

// An exported creature whose genome draws on the slot.
std::vector<std::uint8_t> creatureOf(std::uint8_t slot) {
    return PrayBuilder()
        .plain("GENE", "moe", GenomeBuilder::forBreed(Genus::Norn, slot).bytes())
        .plain("CREA", "moe", "creature data")
        .bytes();
}

// Reads the result back from disk through the parser. 255 stands for a file with no GENE block;
// the slots expected here are 5, 6 and 9, so such a file fails the comparison.
std::uint8_t firstGeneSlot(const fs::path& creature) {
    const PrayFile file = readPrayFile(creature);
    for (const PrayBlock& block : file.blocks) {
        if (block.type == "GENE") {
            return parseGenome(block.data).genes.at(0).slot;
        }
    }
    return 255;
}

class CreatureUpdatesTest : public ::testing::Test {
protected:
    fs::path exports() const { return fx_.game.folder(Game::Ds, GameFolder::Exports); }
    // An empty backupRoot selects the run without backups: the path goes on empty and the copies
    // pointer is null.
    std::uint64_t update(const fs::path& backupRoot) {
        platform::DurableBatch batch;
        RestoreStore store("reslot", backupRoot, batch, fx_.state());
        BackupCopies copies(store);
        return updateExportedCreatures(exports(), kMoves, backupRoot, backupRoot.empty() ? nullptr : &copies,
                                       "My Creatures", backups_, changed_, undo_, warnings_);
    }
    // Unlike update, this passes a copies pointer whatever the root, and takes the mappings as an
    // argument so that a test can try an identity mapping.
    std::uint64_t updateWorlds(const fs::path& worlds, const std::vector<GenusSlotMapping>& mappings,
                               const fs::path& backupRoot) {
        platform::DurableBatch batch;
        RestoreStore store("reslot", backupRoot, batch, fx_.state());
        BackupCopies copies(store);
        return updateWorldGenomes(worlds, "Genetics", mappings, backupRoot, &copies, "Worlds", backups_,
                                  changed_, undo_, warnings_);
    }
    test::ReslotFixture fx_;
    // Initialised from fx_, so it must stay declared after it: members are built in declaration
    // order.
    ReslotUndo undo_{fx_.undoStore};
    std::vector<fs::path> backups_;
    std::vector<fs::path> changed_;
    std::vector<std::string> warnings_;
};

TEST_F(CreatureUpdatesTest, RewritesExportsOfAnyExtensionCaseAndLeavesOthers) {
    struct Case {
        const char* name;
        std::uint8_t slot;
        bool updated;
    };
    // Each of the last two rows fails on one condition alone: later.exp.bak is on the mapped slot
    // but has the wrong extension, and elsewhere.exp has the right extension but is on slot 9.
    const Case cases[] = {
        {"upper.EXP", 5, true},      {"mixed.Creature", 5, true}, {"plain.exp", 5, true},
        {"later.exp.bak", 5, false}, {"elsewhere.exp", 9, false},
    };
    for (const Case& c : cases) {
        fx_.game.addFile(Game::Ds, GameFolder::Exports, c.name, creatureOf(c.slot));
    }
    const fs::path root = fx_.dir.path() / "backup";
    EXPECT_EQ(update(root), 3u);
    EXPECT_TRUE(warnings_.empty());
    for (const Case& c : cases) {
        EXPECT_EQ(firstGeneSlot(exports() / c.name), c.updated ? 6 : c.slot) << c.name;
        // The label handed over by update is the subfolder of the backup root. A file that was not
        // rewritten must have no backup either.
        EXPECT_EQ(fs::exists(root / "My Creatures" / c.name), c.updated) << c.name;
    }
    EXPECT_EQ(changed_.size(), 3u);
    EXPECT_EQ(backups_.size(), 3u);
    EXPECT_EQ(undo_.copies().size(), 3u);
}

TEST_F(CreatureUpdatesTest, DamagedFilesAreReportedAndNeverWritten) {
    const auto whole = PrayBuilder()
                           .plain("GENE", "moe", GenomeBuilder::forBreed(Genus::Norn, 5).bytes())
                           .plain("CREA", "moe", "creature data");
    const fs::path cut = fx_.game.addFile(Game::Ds, GameFolder::Exports, "cut.exp", whole.cutBy(5));
    const fs::path junk = fx_.game.addFile(Game::Ds, GameFolder::Exports, "junk.creature", "not pray");
    // Taken once both files are in place, so the later comparison shows only what update itself
    // did.
    const test::Snapshot before = fx_.games();
    EXPECT_EQ(update({}), 0u);
    EXPECT_EQ(fx_.games(), before);
    ASSERT_EQ(warnings_.size(), 2u);
    // Directory iteration has no specified order; sorting puts the cut.exp warning before the
    // junk.creature one.
    std::sort(warnings_.begin(), warnings_.end());
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // reason in the brackets open.
    EXPECT_EQ(warnings_[0].rfind("cut.exp is damaged (", 0), 0u) << warnings_[0];
    EXPECT_EQ(warnings_[1].rfind("junk.creature could not be read (", 0), 0u) << warnings_[1];
}

TEST_F(CreatureUpdatesTest, WithoutBackupFolderTheUndoCopyIsStillMade) {
    fx_.game.addFile(Game::Ds, GameFolder::Exports, "moe.exp", creatureOf(5));
    EXPECT_EQ(update({}), 1u);
    EXPECT_TRUE(backups_.empty());
    // The undo copy does not depend on the backup setting: one file rewritten, no backups, one
    // undo copy.
    EXPECT_EQ(undo_.copies().size(), 1u);
}

TEST_F(CreatureUpdatesTest, AFailedBackupLeavesTheCreatureAsItWas) {
    const fs::path moe = fx_.game.addFile(Game::Ds, GameFolder::Exports, "moe.exp", creatureOf(5));
    const auto original = test::readBytes(moe);
    {
        // The inner block limits the fault to the update, so reading the file back afterwards is
        // not affected.
        platform::ScopedFault fault(1);
        EXPECT_EQ(update(fx_.dir.path() / "backup"), 0u);
    }
    EXPECT_EQ(test::readBytes(moe), original);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].rfind("moe.exp was not updated because a backup could not be created (", 0), 0u)
        << warnings_[0];
}

TEST_F(CreatureUpdatesTest, MissingExportsFolderIsReported) {
    // The fixture's folder is removed first, so the count of 0 must come with a warning that
    // starts with the folder's path.
    fs::remove_all(exports());
    EXPECT_EQ(update({}), 0u);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].find(exports().string() + " could not be fully read ("), 0u) << warnings_[0];
}

TEST_F(CreatureUpdatesTest, WorldGenomes) {
    const fs::path worlds = fx_.game.folder(Game::Ds, GameFolder::Worlds);
    // Found whatever the case of the Genetics folder inside the world.
    const fs::path moved = fx_.game.addGenome(Game::Ds, "x.gen", GenomeBuilder::forBreed(Genus::Norn, 5));
    // The rename below does not create parent folders, so the world's folder has to exist first.
    fs::create_directories(worlds / "Albia" / "genetics");
    fs::rename(moved, worlds / "Albia" / "genetics" / "moved.gen");
    fx_.game.addFile(Game::Ds, GameFolder::Worlds, "Albia/genetics/bad.gen", "no genome");
    // Readable but on slot 9, which kMoves does not map: it must be neither changed nor warned
    // about, and the same goes for the world without a genetics folder.
    fx_.game.addFile(Game::Ds, GameFolder::Worlds, "Albia/genetics/other.GEN",
                     GenomeBuilder::forBreed(Genus::Norn, 9).bytes());
    fx_.game.addFile(Game::Ds, GameFolder::Worlds, "NoGenetics/readme.txt", "x");
    const fs::path root = fx_.dir.path() / "backup";
    const std::uint64_t n = updateWorlds(worlds, kMoves, root);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(changed_, (std::vector<fs::path>{worlds / "Albia/genetics/moved.gen"}));
    // The backup path keeps the world's name but drops the genetics level:
    // Albia/genetics/moved.gen is saved as Worlds/Albia/moved.gen.
    EXPECT_EQ(backups_, (std::vector<fs::path>{root / "Worlds/Albia/moved.gen"}));
    EXPECT_EQ(warnings_, (std::vector<std::string>{"Albia: bad.gen could not be read and was not updated."}));
    EXPECT_EQ(readGenomeFile(worlds / "Albia/genetics/moved.gen").genes.at(0).slot, 6);

    // An identity mapping never counts as a change; a missing worlds folder is no warning.
    warnings_.clear();
    // Slot 9 is where other.GEN sits, so the mapping does match a file and the count of 0 is not
    // just for want of one.
    const std::vector<GenusSlotMapping> identity{{Genus::Norn, 9, Genus::Norn, 9, {}}};
    EXPECT_EQ(updateWorlds(worlds, identity, root), 0u);
    EXPECT_EQ(updateWorlds(worlds / "none", kMoves, root), 0u);
    EXPECT_EQ(warnings_.size(), 1u); // bad.gen again
}

} // namespace
} // namespace quorbel
