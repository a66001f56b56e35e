/*
 * Runs rollbackReslot on folders laid out by hand as a stopped reslot would leave them, without
 * running a reslot. Renames are given as old name, new name and folder label, while rewritten
 * files are given as paths and come back from copies kept in the undo store. What cannot be put
 * back is added to a shared failure list, and the remaining files are still restored.
 */
#include "reslot/ReslotRollback.h"

#include "ReslotFixture.h"
#include "reslot/ReslotUndo.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
using test::readText;
namespace fs = std::filesystem;

class ReslotRollbackTest : public ::testing::Test {
protected:
    fs::path images() const { return fx_.game.folder(Game::Ds, GameFolder::Images); }
    void put(const std::string& name, const std::string& text) const {
        fx_.game.addFile(Game::Ds, GameFolder::Images, name, text);
    }
    void rollback(const std::vector<RenamedFile>& renamed, const std::set<fs::path>& genomes = {},
                  const std::vector<fs::path>& worlds = {}) {
        rollbackReslot(undo_, renamed, genomes, {}, {}, worlds, fx_.game.ds(), fx_.game.c3(), failures_);
    }

    // Order matters: the fixture points XDG_STATE_HOME into its own folder before undo_ is built,
    // and undo_ is destroyed before the variable is put back.
    test::ReslotFixture fx_;
    ReslotUndo undo_;
    std::vector<FileFailure> failures_;
};

TEST_F(ReslotRollbackTest, NothingToUndoChangesNothing) {
    put("a00f.c16", "x");
    const test::Snapshot before = fx_.games();
    rollback({});
    EXPECT_EQ(fx_.games(), before);
    EXPECT_TRUE(failures_.empty());
}

// Each file's old name may still be held by another file of the list: a00h.c16 can only become
// a00g.c16 once that name is free. The leftover already occupies the usual working name of
// a00h.c16 and must not be overwritten.
TEST_F(ReslotRollbackTest, CrossingNamesComeBack) {
    // After a chain f -> g, g -> h: the f file is now called g, the g file h.
    put("a00g.c16", "was f");
    put("a00h.c16", "was g");
    put("a00h.c16.qrl-moving", "left over");
    rollback({{"a00f.c16", "a00g.c16", "DS/Images"}, {"a00g.c16", "a00h.c16", "DS/Images"}});
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(readText(images() / "a00f.c16"), "was f");
    EXPECT_EQ(readText(images() / "a00g.c16"), "was g");
    EXPECT_EQ(readText(images() / "a00h.c16.qrl-moving"), "left over");
    // The full listing also shows that the rollback leaves no working name of its own behind.
    EXPECT_EQ(test::listTree(images()),
              (std::vector<std::string>{"a00f.c16", "a00g.c16", "a00h.c16.qrl-moving"}));
}

TEST_F(ReslotRollbackTest, MissingAndBlockedFilesAreReportedAndTheRestComesBack) {
    put("a00g.c16", "was f");
    put("B00F.C16", "someone took the old name"); // in another case: the same name to the games
    put("b00g.c16", "was b00f");
    rollback({{"a00f.c16", "a00g.c16", "DS/Images"},
              {"b00f.c16", "b00g.c16", "DS/Images"},
              {"c00f.c16", "c00g.c16", "DS/Images"},
              {"a00f.c16", "a00g.c16", "C3/Images"}}); // no C3 installation: left alone
    EXPECT_EQ(readText(images() / "a00f.c16"), "was f");
    EXPECT_EQ(readText(images() / "b00g.c16.qrl-moving"), "was b00f");
    EXPECT_EQ(readText(images() / "B00F.C16"), "someone took the old name");
    // The c file is reported before the b file although it is listed after it: a missing file
    // fails when the files are moved to working names, an occupied old name only when they are
    // moved on from there.
    ASSERT_EQ(failures_.size(), 2u);
    EXPECT_EQ(failures_[0].file, "c00g.c16");
    // rfind with position 0 tests for a prefix, leaving the rest of the reason open.
    EXPECT_EQ(failures_[0].reason.rfind("could not be moved back: ", 0), 0u);
    EXPECT_EQ(failures_[1],
              (FileFailure{"b00f.c16", "DS/Images",
                           "could not be restored because the destination is occupied. This breed's "
                           "copy remains as b00g.c16.qrl-moving"}));
}

TEST_F(ReslotRollbackTest, ChangedFilesComeBackFromTheUndoStore) {
    const fs::path genome = fx_.game.addFile(Game::Ds, GameFolder::Genetics, "norn.gen", "original");
    const fs::path world =
        fx_.game.addFile(Game::Ds, GameFolder::Worlds, "Albia/Genetics/w.gen", "world original");
    std::string error;
    // The copy has to be made before the rewrite below, since it holds the content of that moment.
    ASSERT_TRUE(undo_.keepCopy(genome, error));
    std::ofstream(genome) << "rewritten";
    // The set sorts nocopy.gen before norn.gen, so the file without a copy fails first and the
    // other must still be restored.
    rollback({}, {genome, fx_.game.folder(Game::Ds, GameFolder::Genetics) / "nocopy.gen"}, {world});
    EXPECT_EQ(readText(genome), "original");
    ASSERT_EQ(failures_.size(), 2u);
    EXPECT_EQ(failures_[0],
              (FileFailure{"nocopy.gen", "Genetics",
                           "could not be changed back: no copy of it was made before it was changed"}));
    // The world genome had no copy kept either; its failure names the world folder, Albia.
    EXPECT_EQ(failures_[1].where, "Worlds/Albia");
}

} // namespace
} // namespace quorbel
