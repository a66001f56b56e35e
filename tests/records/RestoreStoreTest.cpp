// The one store of the copies that restore a player's files.

#include "records/RestoreStore.h"

#include "platform/FaultSeam.h"
#include "platform/StorageKind.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using Keeping = RestoreStore::Keeping;
using test::listTree;
using test::readText;
using test::TempDir;

struct StoreFixture : ::testing::Test {
    TempDir dir;
    fs::path state = dir / "state" / "quorbel";
    fs::path backups = dir / "backups" / "2024-05-01_13-45-07";
    platform::DurableBatch batch;

    ~StoreFixture() override { platform::FaultSeam::reportRamBacked({}); }

    // Stages and places a copy of `source` as `name`, with the folders' names made durable.
    static fs::path keep(platform::DurableBatch& batch, RestoreStore& store, const fs::path& source,
                         const fs::path& name, Keeping keeping) {
        RestoreStore::Copy copy = 0;
        EXPECT_TRUE(store.stageCopy(source, name, keeping, copy));
        EXPECT_TRUE(store.place(copy));
        EXPECT_TRUE(batch.syncFolders());
        return store.path(copy);
    }
    bool anyWorkingName() const {
        const std::vector<std::string> all = listTree(dir.path());
        return std::any_of(all.begin(), all.end(),
                           [](const std::string& name) { return name.find(".qrl-") != std::string::npos; });
    }
};

// A copy never replaces: the store's own copies under names that differ only in letter case (one
// name on a case-folding backup folder) and a file someone else put under the name each give the
// copy a free name, and every file keeps its bytes.
TEST_F(StoreFixture, APlacedCopyNeverReplacesAndGetsAFreeName) {
    const fs::path lower = dir.write("ds/Images/a011a.c16", "the player's sprite");
    const fs::path upper = dir.write("c3/Images/A011A.C16", "the other game's sprite");
    for (const Keeping keeping : {Keeping::backup, Keeping::untilEnd}) {
        SCOPED_TRACE(keeping == Keeping::backup ? "backup" : "until the end");
        platform::DurableBatch run;
        RestoreStore store("delete", backups, run, state);
        const fs::path root = keeping == Keeping::backup ? backups : (store.open(), store.folder());
        const fs::path first = keep(run, store, lower, "Images/a011a.c16", keeping);
        const fs::path second = keep(run, store, upper, "Images/A011A.C16", keeping);
        // Someone else's file appears under the next name before the copy is placed.
        RestoreStore::Copy third = 0;
        ASSERT_TRUE(store.stageCopy(lower, "Images/a011a.c16", keeping, third));
        const fs::path foreign = root / "Images" / "a011a-3.c16";
        ASSERT_EQ(store.path(third), foreign);
        dir.write(foreign.lexically_relative(dir.path()), "someone else's");
        ASSERT_TRUE(store.place(third));
        ASSERT_TRUE(run.syncFolders());

        EXPECT_EQ(first, root / "Images" / "a011a.c16");
        EXPECT_EQ(second, root / "Images" / "A011A-2.C16");
        EXPECT_EQ(store.path(third), root / "Images" / "a011a-4.c16");
        EXPECT_EQ(readText(first), "the player's sprite");
        EXPECT_EQ(readText(second), "the other game's sprite");
        EXPECT_EQ(readText(foreign), "someone else's");
        EXPECT_EQ(readText(store.path(third)), "the player's sprite");
        EXPECT_EQ(store.placedCopies(keeping), (std::vector<fs::path>{first, second, store.path(third)}));
        EXPECT_FALSE(anyWorkingName());
        fs::remove_all(backups);
    }
}

// The copies are written and made durable in one sync pass before the first of them gets its
// name; the operation folder's entry is durable once open returns; a put-back is durable (its
// file and its folder synced) when it returns, and the copy stays.
TEST_F(StoreFixture, CopiesAndPutBacksAreDurableBeforeTheStepThatReliesOnThem) {
    const fs::path a = dir.write("Genetics/bengal.gen", "genome");
    const fs::path b = dir.write("Genetics/bengal.gno", "notes");
    RestoreStore store("install", {}, batch, state);
    platform::FaultSeam::resetCount();
    ASSERT_TRUE(store.open());
    EXPECT_EQ(store.folder().parent_path(), state);
    EXPECT_TRUE(store.folder().filename().string().starts_with("install-"));
    EXPECT_GE(platform::FaultSeam::folderSyncCount(), 1); // the state folder, holding the new entry

    RestoreStore::Copy first = 0;
    RestoreStore::Copy second = 0;
    platform::FaultSeam::resetCount();
    ASSERT_TRUE(store.stageCopy(a, "Genetics/bengal.gen", Keeping::untilEnd, first));
    ASSERT_TRUE(store.stageCopy(b, "Genetics/bengal.gno", Keeping::untilEnd, second));
    EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 0);
    EXPECT_FALSE(fs::exists(store.path(first))); // under a working name until placed
    ASSERT_TRUE(store.place(first));
    EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 2); // both copies, in the one pass
    ASSERT_TRUE(store.place(second));
    EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 2);
    ASSERT_TRUE(batch.syncFolders());
    EXPECT_EQ(platform::FaultSeam::folderSyncCount(), 2); // the copies' folder and the one made for it

    dir.write("Genetics/bengal.gen", "the install's genome");
    platform::FaultSeam::resetCount();
    ASSERT_TRUE(store.putBack(first, a));
    EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 1);
    EXPECT_EQ(platform::FaultSeam::folderSyncCount(), 1);
    EXPECT_EQ(readText(a), "genome");
    EXPECT_EQ(readText(store.path(first)), "genome");
    EXPECT_FALSE(anyWorkingName());
}

// The operation folder goes when the operation ends whole; after keep (an undo failed) it stays
// with every copy, and the store names them.
TEST_F(StoreFixture, TheOperationFolderGoesUnlessAnUndoFailed) {
    const fs::path file = dir.write("Images/a04k.c16", "sprite");
    for (const bool undoFailed : {false, true}) {
        SCOPED_TRACE(undoFailed ? "an undo failed" : "whole");
        platform::DurableBatch run;
        RestoreStore store("reslot", backups, run, state);
        const fs::path backup = keep(run, store, file, "Images/a04k.c16", Keeping::backup);
        const fs::path copy = keep(run, store, file, "Images/a04k.c16", Keeping::untilEnd);
        const fs::path folder = store.folder();
        if (undoFailed) {
            store.keep();
        }
        EXPECT_TRUE(store.close());
        EXPECT_EQ(fs::exists(folder), undoFailed);
        EXPECT_EQ(fs::exists(copy), undoFailed);
        EXPECT_TRUE(fs::exists(backup)); // a backup stays either way
        EXPECT_EQ(store.placedCopies(Keeping::untilEnd),
                  undoFailed ? std::vector<fs::path>{copy} : std::vector<fs::path>{});
        EXPECT_TRUE(store.warnings().empty());
        fs::remove_all(dir / "state");
        fs::remove_all(backups);
    }
}

// A state folder held in memory is not used for copies: with backups on they go below the backup
// root, with backups off into the state folder all the same; a warning names the folder either way.
TEST_F(StoreFixture, AStateFolderHeldInMemoryIsNotUsedWhenTheBackupFolderCanTakeTheCopies) {
    platform::FaultSeam::reportRamBacked(dir / "state");
    bool inMemory = false;
    ASSERT_TRUE(platform::isRamBacked(state / "not made yet", inMemory));
    EXPECT_TRUE(inMemory);
    ASSERT_TRUE(platform::isRamBacked(dir / "backups", inMemory));
    EXPECT_FALSE(inMemory);

    const fs::path file = dir.write("Images/a04k.c16", "sprite");
    {
        platform::DurableBatch run;
        RestoreStore store("delete", backups, run, state);
        const fs::path copy = keep(run, store, file, "Images/a04k.c16", Keeping::untilEnd);
        EXPECT_EQ(store.folder().parent_path(), dir / "backups" / ".quorbel-state");
        EXPECT_EQ(readText(copy), "sprite");
        EXPECT_FALSE(fs::exists(state));
        ASSERT_EQ(store.warnings().size(), 1u);
        EXPECT_EQ(store.warnings()[0], "The state folder " + state.string() +
                                           " is held in memory (tmpfs or ramfs), so the copies this delete "
                                           "needs until it ends are kept in " +
                                           store.folder().string() + " instead.");
    }
    {
        RestoreStore store("install", {}, batch, state);
        ASSERT_TRUE(store.open());
        EXPECT_EQ(store.folder().parent_path(), state);
        ASSERT_EQ(store.warnings().size(), 1u);
        EXPECT_NE(store.warnings()[0].find("and backups are off"), std::string::npos) << store.warnings()[0];
        EXPECT_NE(store.warnings()[0].find("a power loss before it ends would lose them"), std::string::npos);
    }
}

// Each step of a store's life fails in turn (open, two copies, their names, a put-back, close):
// the originals keep their bytes, a copy is listed only when it is complete under its name, no
// working file is left, and a failed put-back names the copy where it is.
TEST_F(StoreFixture, EveryFailedStepLosesNothingAndSaysWhere) {
    const fs::path gen = dir / "game" / "bengal.gen";
    const fs::path gno = dir / "game" / "bengal.gno";
    std::optional<platform::DurableBatch> runBatch;
    std::optional<RestoreStore> store;
    std::string putBackText;
    bool succeeded = false;
    const auto operation = [&] {
        succeeded = false;
        runBatch.emplace();
        store.emplace("install", backups, *runBatch, state);
        RestoreStore::Copy first = 0;
        RestoreStore::Copy second = 0;
        if (!store->stageCopy(gen, "Genetics/bengal.gen", Keeping::untilEnd, first) ||
            !store->stageCopy(gno, "Genetics/bengal.gno", Keeping::backup, second) || !store->place(first) ||
            !store->place(second) || !runBatch->syncFolders()) {
            return false;
        }
        dir.write("game/bengal.gen", "the install's genome");
        if (platform::FsResult back = store->putBack(first, gen); !back) {
            putBackText = putBackFailure(back, store->path(first));
            store->keep();
            return false;
        }
        succeeded = static_cast<bool>(store->close());
        return succeeded;
    };
    const auto loop = test::failEachStep(
        [&] {
            store.reset();
            runBatch.reset();
            fs::remove_all(dir / "state");
            fs::remove_all(dir / "backups");
            dir.write("game/bengal.gen", "genome");
            dir.write("game/bengal.gno", "notes");
            putBackText.clear();
        },
        operation,
        [&](int step) {
            SCOPED_TRACE("step " + std::to_string(step) + " (" + platform::FaultSeam::lastFailedStep() + ")");
            runBatch->discardUnplaced();
            EXPECT_FALSE(anyWorkingName());
            EXPECT_EQ(readText(gno), "notes");
            for (const fs::path& copy : store->placedCopies()) {
                EXPECT_EQ(readText(copy), copy.extension() == ".gen" ? "genome" : "notes");
            }
            if (readText(gen) != "genome") {
                // The install's bytes stay at the place; the genome is in the copy the text names.
                const fs::path copy = store->placedCopies(Keeping::untilEnd).at(0);
                EXPECT_TRUE(putBackText.starts_with("could not be put back: ")) << putBackText;
                EXPECT_TRUE(putBackText.ends_with("; its copy is " + copy.string())) << putBackText;
                EXPECT_TRUE(store->kept());
            }
            if (succeeded) {
                // Only a step the store could go around: the state folder (then the copies went
                // below the backup root) or the put-back's folder sync (then the copy stays); a
                // warning says which.
                EXPECT_EQ(readText(gen), "genome");
                EXPECT_EQ(store->warnings().size(), 1u);
            }
        });
    EXPECT_GT(loop.steps, 15);
    EXPECT_GT(loop.reportedSuccessDespiteFault, 0);
}

} // namespace
} // namespace quorbel
