#include "platform/DurableBatch.h"
#include "platform/FaultSeam.h"
#include "platform/UndoLog.h"
#include "support/FaultLoop.h"
#include "support/KillTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace quorbel {
namespace {

using platform::DurableBatch;
using platform::FaultSeam;
using platform::FsResult;
using Placing = DurableBatch::Placing;
using test::listTree;
using test::readText;
using test::TempDir;
namespace fs = std::filesystem;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A small engine on the batch, in the order the real ones follow: the backups of the files it
// replaces are copied, the new files written, all made durable in one pass, then the backups are
// placed, the new files moved over the old ones, and the changed folders synced. Each rename's undo
// is recorded before it; a failure anywhere rolls back.
struct ReplaceWithBackups {
    fs::path game;
    fs::path backups; // created by the operation
    std::map<std::string, std::string> newContent;

    struct Outcome {
        bool ok = false;
        FsResult failure;
        std::vector<FileFailure> notRestored; // what the rollback could not put back
        std::vector<FsResult> leftBehind;     // working files that could not be removed
    };

    Outcome run() const {
        Outcome out;
        UndoLog undo;
        DurableBatch batch;
        auto fail = [&](FsResult why) {
            out.failure = std::move(why);
            out.notRestored = undo.rollback();
            batch.resyncFolders();
            out.leftBehind = batch.discardUnplaced();
            return out;
        };
        const fs::path backupFolder = backups / "Images";
        if (FsResult made = batch.createFolders(backupFolder); !made) {
            return fail(made);
        }
        std::vector<DurableBatch::Staged> copies;
        std::vector<DurableBatch::Staged> written;
        for (const auto& [name, bytes] : newContent) {
            DurableBatch::Staged staged = 0;
            if (FsResult copied = batch.stageCopy(game / name, backupFolder / name, staged); !copied) {
                return fail(copied);
            }
            copies.push_back(staged);
        }
        for (const auto& [name, bytes] : newContent) {
            DurableBatch::Staged staged = 0;
            if (FsResult wrote = batch.stageBytes(game / name, bytesOf(bytes), staged); !wrote) {
                return fail(wrote);
            }
            written.push_back(staged);
        }
        // A backup goes on rollback only once its original is back in place.
        auto restored = std::make_shared<std::vector<bool>>(copies.size(), true);
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const fs::path copy = batch.targetPath(copies[i]);
            undo.record(copy.string(), [copy, restored, i]() {
                return (*restored)[i] ? platform::removeFile(copy) : FsResult::success();
            });
            if (FsResult placed = batch.place(copies[i], Placing::noReplace); !placed) {
                undo.dropLast();
                return fail(placed);
            }
        }
        for (std::size_t i = 0; i < written.size(); ++i) {
            const fs::path target = batch.targetPath(written[i]);
            const fs::path copy = batch.targetPath(copies[i]);
            undo.record(target.string(), [target, copy, restored, i]() {
                FsResult back = platform::copyFile(copy, target);
                (*restored)[i] = back.ok;
                return back;
            });
            (*restored)[i] = false;
            if (FsResult placed = batch.place(written[i], Placing::replacing); !placed) {
                (*restored)[i] = true; // the failed move changed nothing
                undo.dropLast();
                return fail(placed);
            }
        }
        if (FsResult synced = batch.syncFolders(); !synced) {
            return fail(synced);
        }
        undo.commit();
        out.ok = true;
        return out;
    }
};

struct BatchFixture {
    TempDir dir;
    ReplaceWithBackups op;
    std::map<std::string, std::string> originals{{"a.c16", "original a"}, {"b.c16", "original b"}};

    BatchFixture() { reset(); }
    void reset() {
        std::filesystem::remove_all(dir / "game");
        std::filesystem::remove_all(dir / "backups");
        for (const auto& [name, bytes] : originals) {
            dir.write("game/" + name, bytes);
        }
        op.game = dir / "game";
        op.backups = dir / "backups";
        op.newContent = {{"a.c16", "new a"}, {"b.c16", "new b, longer"}};
    }
    // Every file's bytes below the two folders, by path relative to the fixture.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> found;
        for (const std::string& entry : listTree(dir.path())) {
            if (std::filesystem::is_regular_file(dir / entry)) {
                found[entry] = readText(dir / entry);
            }
        }
        return found;
    }
    // "" when every original's bytes exist under its name, a working name beside it, or in the
    // backup folder (under its name or a working name).
    std::string originalsKept() const {
        const auto all = files();
        for (const auto& [name, bytes] : originals) {
            bool found = false;
            for (const auto& [path, content] : all) {
                const bool placeOfIt = path == "game/" + name ||
                                       path.starts_with("game/" + name + ".qrl-part") ||
                                       path.starts_with("backups/Images/" + name);
                found = found || (placeOfIt && content == bytes);
            }
            if (!found) {
                return "the bytes of " + name + " are gone";
            }
        }
        return {};
    }
};

TEST(DurableBatch, SyncsEveryFileOnceBeforeTheFirstRenameAndEachFolderOnce) {
    BatchFixture fx;
    FaultSeam::disarm();
    const auto outcome = fx.op.run();
    ASSERT_TRUE(outcome.ok) << outcome.failure.error;
    EXPECT_EQ(fx.files(), (std::map<std::string, std::string>{{"backups/Images/a.c16", "original a"},
                                                              {"backups/Images/b.c16", "original b"},
                                                              {"game/a.c16", "new a"},
                                                              {"game/b.c16", "new b, longer"}}));
    // Four files, one sync each; the folders: game, backups/Images, and the entries of the two
    // created folders in backups and in the fixture's folder.
    EXPECT_EQ(FaultSeam::fileSyncCount(), 4);
    EXPECT_EQ(FaultSeam::folderSyncCount(), 4);

    // The pass runs before the first rename even when the caller does not ask for it.
    TempDir dir;
    DurableBatch batch;
    DurableBatch::Staged first = 0;
    DurableBatch::Staged second = 0;
    ASSERT_TRUE(batch.stageBytes(dir / "x", bytesOf("x"), first));
    ASSERT_TRUE(batch.stageBytes(dir / "y", bytesOf("y"), second));
    EXPECT_EQ(batch.unsyncedFiles(), 2U);
    FaultSeam::resetCount();
    ASSERT_TRUE(batch.place(first, Placing::noReplace));
    EXPECT_EQ(FaultSeam::fileSyncCount(), 2);
    EXPECT_EQ(batch.unsyncedFiles(), 0U);
    EXPECT_EQ(batch.unsyncedFolders(), 1U);
    EXPECT_FALSE(batch.place(first, Placing::noReplace)) << "a file is placed once";
    // The one never placed goes with the batch.
    const fs::path unplaced = batch.workingPath(second);
    EXPECT_TRUE(std::filesystem::exists(unplaced));
    ASSERT_TRUE(batch.syncFolders());
    // A change after a folder's sync makes it wait for another, the folder changed last as well.
    ASSERT_TRUE(batch.rename(dir / "x", dir / "z", Placing::noReplace));
    EXPECT_EQ(batch.unsyncedFolders(), 1U);
    FaultSeam::resetCount();
    ASSERT_TRUE(batch.syncFolders());
    EXPECT_EQ(FaultSeam::folderSyncCount(), 1);
    // A file dropped before the pass waits for no sync.
    DurableBatch::Staged third = 0;
    ASSERT_TRUE(batch.stageBytes(dir / "w", bytesOf("w"), third));
    EXPECT_EQ(batch.unsyncedFiles(), 1U);
    ASSERT_TRUE(batch.discard(third));
    EXPECT_EQ(batch.unsyncedFiles(), 0U);
    EXPECT_EQ(batch.discardUnplaced().size(), 0U);
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"z"});
}

// Every step fails in turn, then every later step of that run as well. A failed run says so;
// every original's bytes survive somewhere the player is told of; a single fault leaves the game
// folder as it was and no working file. A failed sync of a file comes before any rename, so then
// nothing of the game folder has moved at all.
TEST(DurableBatch, FaultsInEveryStepAndItsRollbackLoseNothing) {
    BatchFixture fx;
    const auto gameBefore = [&] {
        auto all = fx.files();
        std::erase_if(all, [](const auto& entry) { return !entry.first.starts_with("game/"); });
        return all;
    };
    fx.reset();
    const auto before = gameBefore();
    ReplaceWithBackups::Outcome outcome;
    auto prepare = [&] { fx.reset(); };
    auto operation = [&] {
        outcome = fx.op.run();
        return outcome.ok;
    };
    const auto single = test::failEachStep(prepare, operation, [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step) + " " + FaultSeam::lastFailedStep());
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.failure.error.empty());
        EXPECT_FALSE(outcome.failure.path.empty());
        EXPECT_EQ(gameBefore(), before);
        EXPECT_TRUE(outcome.notRestored.empty());
        for (const std::string& entry : listTree(fx.dir.path())) {
            EXPECT_EQ(entry.find(".qrl-"), std::string::npos) << entry;
        }
    });
    EXPECT_GT(single.steps, 10);
    EXPECT_EQ(single.reportedSuccessDespiteFault, 0);

    const auto pairs = test::failEachStepThenEachLater(prepare, operation, [&](const test::FaultPair& pair) {
        SCOPED_TRACE(pair.label());
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(fx.originalsKept(), "");
        // A working file still there is named in the result.
        for (const std::string& entry : listTree(fx.dir.path())) {
            if (entry.find(".qrl-part") == std::string::npos) {
                continue;
            }
            bool named = false;
            for (const FsResult& left : outcome.leftBehind) {
                named = named || left.path == fx.dir / entry;
            }
            EXPECT_TRUE(named) << entry;
        }
        if (FaultSeam::failedSteps().front() == "sync") {
            EXPECT_EQ(gameBefore(), before);
        }
    });
    EXPECT_GT(pairs.runs, 0);
    EXPECT_EQ(pairs.reportedSuccessDespiteFault, 0);
}

// After a failed sync the pages may be gone while a second sync reports success: the batch stays
// failed, and nothing is renamed.
TEST(DurableBatch, AFailedSyncFailsEveryLaterChange) {
    TempDir dir;
    const auto original = dir.write("a.gen", "old");
    DurableBatch batch;
    DurableBatch::Staged staged = 0;
    ASSERT_TRUE(batch.stageBytes(original, bytesOf("new"), staged));
    {
        platform::ScopedFault fault(1);
        const FsResult synced = batch.makeDurable();
        EXPECT_FALSE(synced);
        EXPECT_EQ(synced.path, original);
        EXPECT_EQ(synced.errorCode, EIO);
    }
    EXPECT_FALSE(batch.makeDurable());
    EXPECT_FALSE(batch.place(staged, Placing::replacing));
    EXPECT_FALSE(batch.remove(original));
    EXPECT_EQ(readText(original), "old");
}

// A remembered failed sync stops every later change even when no file waits any more (the one it
// failed on was dropped since).
TEST(DurableBatch, AFailedSyncStopsChangesOnceNoFileWaits) {
    TempDir dir;
    const auto kept = dir.write("a.gen", "old");
    DurableBatch batch;
    DurableBatch::Staged staged = 0;
    ASSERT_TRUE(batch.stageBytes(dir / "b.gen", bytesOf("new"), staged));
    {
        platform::ScopedFault fault(1);
        ASSERT_FALSE(batch.makeDurable());
    }
    ASSERT_TRUE(batch.discard(staged));
    ASSERT_EQ(batch.unsyncedFiles(), 0U);
    const FsResult removed = batch.remove(kept);
    EXPECT_FALSE(removed);
    EXPECT_EQ(removed.errorCode, EIO);
    EXPECT_FALSE(batch.rename(kept, dir / "c.gen", Placing::noReplace));
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"a.gen"});
    EXPECT_EQ(readText(kept), "old");
}

// A removal changes its folder: the commit's folder sync makes it durable.
TEST(DurableBatch, ARemovalMarksItsFolderForTheSync) {
    TempDir dir;
    const auto file = dir.write("game/a.c16", "sprite");
    dir.write("other/b.c16", "other");
    DurableBatch batch;
    ASSERT_TRUE(batch.remove(file));
    EXPECT_EQ(batch.unsyncedFolders(), 1U);
    FaultSeam::resetCount();
    ASSERT_TRUE(batch.syncFolders());
    EXPECT_EQ(FaultSeam::folderSyncCount(), 1);
    EXPECT_FALSE(fs::exists(file));
}

// Folders are made through links to folders, as the games' folders are often reached (a games
// folder on another disk, a linked Documents folder); a link that leads nowhere or to a file, and
// a file in the path, fail with their reason, naming the folder asked for.
TEST(DurableBatch, CreatesFoldersThroughLinksToFoldersOnly) {
    struct Case {
        const char* name;
        const char* folder; // below the fixture
        int errorCode;      // 0: made
        const char* failingPart;
    };
    const Case cases[] = {
        {"a link to a folder on the way", "linked/a/b", 0, ""},
        {"the folder itself a link to a folder", "linked", 0, ""},
        {"a link to a link to a folder", "relinked/c", 0, ""},
        {"a link that leads nowhere", "dangling/a", ENOENT, "dangling"},
        {"a link to a file", "tofile/a", ENOTDIR, "tofile"},
        {"a file on the way", "file/a", ENOTDIR, "file"},
        {"a link to itself", "loop/a", ELOOP, "loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir / "real");
        dir.write("file", "a file");
        fs::create_directory_symlink(dir / "real", dir / "linked");
        fs::create_directory_symlink(dir / "linked", dir / "relinked");
        fs::create_directory_symlink(dir / "nowhere", dir / "dangling");
        fs::create_symlink(dir / "file", dir / "tofile");
        fs::create_symlink(dir / "loop", dir / "loop");
        // Listed by name alone: resolving the looping link would throw.
        const auto entries = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
                names.push_back(entry.path().lexically_relative(dir.path()).generic_string());
            }
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto before = entries();
        DurableBatch batch;
        const FsResult made = batch.createFolders(dir / c.folder);
        if (c.errorCode == 0) {
            ASSERT_TRUE(made) << made.error;
            EXPECT_TRUE(fs::is_directory(dir / c.folder));
            EXPECT_TRUE(fs::is_symlink(dir / "linked")) << "the link stays a link";
            // The new folders were made in the real one; a second call finds them.
            EXPECT_TRUE(batch.createFolders(dir / c.folder));
            continue;
        }
        EXPECT_FALSE(made);
        EXPECT_EQ(made.errorCode, c.errorCode);
        EXPECT_EQ(made.path, dir / c.folder);
        EXPECT_EQ(made.reason, platform::systemErrorText(c.errorCode));
        EXPECT_EQ(made.error, "Cannot create folder " + (dir / c.failingPart).string() + ": " + made.reason);
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(batch.unsyncedFolders(), 0U);
    }
}

// Working names already taken (a link to a file elsewhere, a leftover file) are never written
// through nor removed; the next name is used.
TEST(DurableBatch, TakenWorkingNamesAreLeftAlone) {
    TempDir outside;
    TempDir game;
    const auto victim = outside.write("victim", "outside");
    const auto source = outside.write("source", "copied bytes");
    const auto target = game / "a.c16";
    std::filesystem::create_symlink(victim, game / "a.c16.qrl-part");
    game.write("a.c16.qrl-part-2", "leftover");
    DurableBatch batch;
    DurableBatch::Staged staged = 0;
    ASSERT_TRUE(batch.stageCopy(source, target, staged));
    EXPECT_EQ(batch.workingPath(staged), game / "a.c16.qrl-part-3");
    ASSERT_TRUE(batch.place(staged, Placing::noReplace));
    ASSERT_TRUE(batch.syncFolders());
    EXPECT_EQ(readText(target), "copied bytes");
    EXPECT_EQ(readText(victim), "outside");
    EXPECT_EQ(readText(game / "a.c16.qrl-part-2"), "leftover");
    struct stat info {};
    ASSERT_EQ(::lstat((game / "a.c16").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1U) << "a real copy, not a link";

    // A no-replace placement never replaces; the working file stays for the caller to drop.
    DurableBatch again;
    ASSERT_TRUE(again.stageBytes(target, bytesOf("other"), staged));
    const FsResult refused = again.place(staged, Placing::noReplace);
    EXPECT_EQ(refused.errorCode, EEXIST);
    EXPECT_EQ(refused.path, target);
    EXPECT_EQ(readText(target), "copied bytes");
}

TEST(DurableBatch, MovesIntoAFolderOnTheSameFileSystemAndRefusesAnother) {
    TempDir dir;
    const auto file = dir.write("game/a.att", "body");
    std::filesystem::create_directories(dir / "backup");
    DurableBatch batch;
    fs::path moved;
    ASSERT_TRUE(batch.moveInto(file, dir / "backup", moved));
    EXPECT_EQ(moved, dir / "backup" / "a.att");
    EXPECT_EQ(readText(moved), "body");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(batch.unsyncedFolders(), 2U);

    struct stat here {};
    struct stat shm {};
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system to move across";
    }
    TempDir other; // under /tmp; the move goes to /dev/shm
    const auto far = other.write("b.att", "far");
    const FsResult across = batch.moveInto(far, "/dev/shm", moved);
    EXPECT_EQ(across.errorCode, EXDEV);
    EXPECT_EQ(readText(far), "far");
}

// Killed anywhere, the batch never leaves an original without its bytes, and a name in the game
// folder holds either the old or the new file whole.
TEST(DurableBatch, KilledAtAnyPointKeepsEveryOriginal) {
    BatchFixture fx;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "extra" + std::to_string(i) + ".c16";
        fx.originals[name] = std::string(70000 + i, static_cast<char>('a' + i));
    }
    fx.reset();
    for (const auto& [name, bytes] : fx.originals) {
        fx.op.newContent[name] = "replacement of " + name;
    }
    const auto result =
        test::killAtRandomPoints([&] { fx.reset(); }, [&] { fx.op.run(); },
                                 [&](const test::KillRun&) {
                                     std::string problem = fx.originalsKept();
                                     for (const auto& [name, bytes] : fx.originals) {
                                         const fs::path path = fx.op.game / name;
                                         if (std::filesystem::exists(path) && readText(path) != bytes &&
                                             readText(path) != fx.op.newContent.at(name)) {
                                             problem += " " + name + " holds a partial file;";
                                         }
                                     }
                                     return problem;
                                 },
                                 {30, std::chrono::milliseconds(15000), 0});
    EXPECT_GT(result.steps, 20);
    EXPECT_GT(result.killedEarly, 0);
    EXPECT_TRUE(result.failures.empty()) << ::testing::PrintToString(result.failures);
}

} // namespace
} // namespace quorbel
