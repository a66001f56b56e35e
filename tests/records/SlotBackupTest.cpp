#include "records/SlotBackup.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"

#include "game/config/GameConfig.h"
#include "platform/FaultSeam.h"
#include "support/BreedFiles.h"
#include "support/FaultLoop.h"
#include "support/Fifo.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;

// Every file below a folder with its bytes, to show that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const std::string& relative : listTree(root)) {
        if (fs::is_regular_file(root / relative)) {
            files[relative] = readText(root / relative);
        }
    }
    return files;
}

std::vector<std::string> relativeTo(const fs::path& root, const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) {
        out.push_back(p.lexically_relative(root).generic_string());
    }
    return out;
}

// A third-party Norn breed in slot 40 (code "28") with files in both games.
struct BreedFixture {
    TempDir dir;
    GameDirectories ds;
    GameDirectories c3;
    BackupPolicy policy{dir / "backups", true};
    BreedInfo breed;
    fs::path backupFolder = dir / "backups" / "2024-05-01_13-45-07";

    BreedFixture() {
        for (GameDirectories* game : {&ds, &c3}) {
            const fs::path root = dir / (game == &ds ? "ds" : "c3");
            game->genetics = root / "Genetics";
            game->images = root / "Images";
            game->bodyData = root / "Body Data";
            game->overlayData = root / "Overlay Data";
            game->resourceFiles = root / "My Agents";
        }
        breed.genus = Genus::Norn;
        breed.slot = 40;
        breed.kind = BreedKind::ThirdParty;
        breed.dsGenome = "tabby.gen";
        breed.c3Genome = "tabby3.gen";
        breed.extraGenomes = {{"extra.gen", "", true}, {"extra3.gen", "", false}, {"gone.gen", "", true}};
        breed.agents = {{"Tabby.agents", "Tabby", true, true},
                        {"Missing.agents", "", true, false},
                        {"Tabby3.agents", "Tabby", false, true}};
    }

    // The game file a copy was taken from: its sub-folder names the game and the folder.
    fs::path sourceOf(const fs::path& copy) const {
        const std::string folder = copy.parent_path().filename().string();
        const bool isC3 = folder.starts_with("C3_");
        return dir / (isC3 ? "c3" : "ds") / (isC3 ? folder.substr(3) : folder) / copy.filename();
    }

    void layOut() {
        fs::remove_all(dir / "ds");
        fs::remove_all(dir / "c3");
        fs::remove_all(dir / "backups");
        const auto genome = test::GenomeBuilder::forBreed(Genus::Norn, 40);
        test::writeGenome(ds.genetics, "tabby.gen", genome);
        dir.write("ds/Genetics/tabby.gno", "notes");
        test::writeGenome(ds.genetics, "extra.gen", genome);
        test::writeGenome(c3.genetics, "tabby3.gen", genome);
        test::writeGenome(c3.genetics, "extra3.gen", genome);
        dir.write("c3/Genetics/extra3.GNO", "c3 notes");
        test::BreedSlotFiles files;
        files.slot = 40;
        files.letters = "ab";
        files.ages = {0};
        files.sexes = {0};
        test::writeBreedSlot(ds.images, ds.bodyData, files);
        test::writeBreedSlot(c3.images, c3.bodyData, files);
        dir.write("ds/Images/a0029.c16", "another slot");
        dir.write("ds/Overlay Data/over_a0028.c16", "not a stock name");
        dir.write("ds/My Agents/Tabby.agents", "agent");
        dir.write("c3/My Agents/Tabby3.agents", "c3 agent");
    }
};

TEST(SlotBackup, OffMeansNothingIsCopied) {
    BreedFixture f;
    f.layOut();
    std::vector<fs::path> backedUp{"/earlier/copy"};
    EXPECT_TRUE(backupSlotFiles(f.breed, f.ds, &f.c3, fs::path(), backedUp, f.policy));
    EXPECT_EQ(backedUp, std::vector<fs::path>{"/earlier/copy"});
    EXPECT_FALSE(fs::exists(f.dir / "backups"));
}

TEST(SlotBackup, CopiesEveryFileOfTheSlotUnderItsFolderKey) {
    BreedFixture f;
    f.layOut();
    const auto gameFiles = snapshot(f.dir / "ds");
    std::vector<fs::path> backedUp{"/earlier/copy"};
    ASSERT_TRUE(backupSlotFiles(f.breed, f.ds, &f.c3, f.backupFolder, backedUp, f.policy));
    ASSERT_FALSE(backedUp.empty());
    EXPECT_EQ(backedUp.front(), fs::path("/earlier/copy"));
    backedUp.erase(backedUp.begin());

    // Genomes first (each before its notes), then art folder by folder, then agents.
    const std::vector<std::string> expected{
        "Genetics/tabby.gen",
        "Genetics/tabby.gno",
        "C3_Genetics/tabby3.gen",
        "Genetics/extra.gen",
        "C3_Genetics/extra3.gen",
        "C3_Genetics/extra3.GNO",
        "Images/a0028.c16",
        "Images/b0028.c16",
        "Body Data/a0028.att",
        "Body Data/b0028.att",
        "Overlay Data/over_a0028.c16",
        "C3_Images/a0028.c16",
        "C3_Images/b0028.c16",
        "C3_Body Data/a0028.att",
        "C3_Body Data/b0028.att",
        "My Agents/Tabby.agents",
        "C3_My Agents/Tabby3.agents",
    };
    std::vector<std::string> got = relativeTo(f.backupFolder, backedUp);
    // Within one art folder the order is the folder listing's.
    for (auto [from, to] : {std::pair{6, 8}, std::pair{8, 10}, std::pair{11, 13}, std::pair{13, 15}}) {
        std::sort(got.begin() + from, got.begin() + to);
    }
    EXPECT_EQ(got, expected);
    for (const fs::path& copy : backedUp) {
        EXPECT_EQ(readText(copy), readText(f.sourceOf(copy))) << copy;
    }
    EXPECT_EQ(snapshot(f.dir / "ds"), gameFiles);
}

TEST(SlotBackup, WithoutC3OnlyDsFilesAreCopied) {
    BreedFixture f;
    f.layOut();
    std::vector<fs::path> backedUp;
    ASSERT_TRUE(backupSlotFiles(f.breed, f.ds, nullptr, f.backupFolder, backedUp, f.policy));
    for (const std::string& copy : relativeTo(f.backupFolder, backedUp)) {
        EXPECT_FALSE(copy.starts_with("C3_")) << copy;
    }
    EXPECT_EQ(backedUp.size(), 9u);
}

TEST(SlotBackup, StockOverlayIsCopiedOnlyWhenARecordListsIt) {
    BreedFixture f;
    f.breed = {};
    f.breed.slot = 0; // the stock overlay names are all of Norn slot 0
    f.dir.write("ds/Overlay Data/over_a00a.c16", "stock name, installed");
    f.dir.write("ds/Overlay Data/over_b00a.c16", "stock name, the game's");
    InstallRecord record;
    record.files = {{"Overlay Data", "OVER_A00A.C16", "", false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(record, f.policy, Genus::Norn, 0));
    std::vector<fs::path> backedUp;
    ASSERT_TRUE(backupSlotFiles(f.breed, f.ds, nullptr, f.backupFolder, backedUp, f.policy));
    EXPECT_EQ(relativeTo(f.backupFolder, backedUp), std::vector<std::string>{"Overlay Data/over_a00a.c16"});
}

TEST(SlotBackup, EmptyBreedGetsAnEmptyFolderAndRepeatsAreCopiedAgain) {
    BreedFixture f;
    f.layOut();
    BreedInfo empty;
    empty.slot = 99;
    std::vector<fs::path> backedUp;
    ASSERT_TRUE(backupSlotFiles(empty, f.ds, &f.c3, f.backupFolder, backedUp, f.policy));
    EXPECT_TRUE(backedUp.empty());
    EXPECT_EQ(listTree(f.backupFolder), std::vector<std::string>{});

    BreedInfo twice;
    twice.slot = 99;
    twice.dsGenome = "tabby.gen";
    twice.extraGenomes = {{"tabby.gen", "tabby.gno", true}};
    twice.agents = {{"Missing.agents", "", true, true}};
    // A file already under a copy's name is never replaced: the copy takes a free name.
    f.dir.write("backups/2024-05-01_13-45-07/Genetics/tabby.gno", "stale copy");
    ASSERT_TRUE(backupSlotFiles(twice, f.ds, &f.c3, f.backupFolder, backedUp, f.policy));
    EXPECT_EQ(relativeTo(f.backupFolder, backedUp),
              (std::vector<std::string>{"Genetics/tabby.gen", "Genetics/tabby-2.gno", "Genetics/tabby.gen",
                                        "Genetics/tabby-2.gno"}));
    EXPECT_EQ(readText(f.backupFolder / "Genetics" / "tabby.gno"), "stale copy");
    EXPECT_EQ(readText(f.backupFolder / "Genetics" / "tabby-2.gno"), "notes");
    EXPECT_FALSE(fs::exists(f.backupFolder / "My Agents"));
}

TEST(SlotBackup, EveryFailedStepIsReportedAndLeavesOnlyCompleteCopies) {
    // Invariant: the game folders stay byte for byte; every file in the backup folder is a whole
    // copy that the list names, and nothing half-written lies there.
    BreedFixture f;
    std::map<std::string, std::string> dsBefore, c3Before;
    std::vector<fs::path> backedUp;
    platform::FsResult copied;
    const auto result = test::failEachStep(
        [&] {
            f.layOut();
            dsBefore = snapshot(f.dir / "ds");
            c3Before = snapshot(f.dir / "c3");
            backedUp.clear();
        },
        [&] {
            return bool(copied = backupSlotFiles(f.breed, f.ds, &f.c3, f.backupFolder, backedUp, f.policy));
        },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            // The result names the file (or folder) of the failed step, which no copy in the list is.
            EXPECT_EQ(copied.errorCode, EIO);
            EXPECT_TRUE(copied.path.string().starts_with(f.dir.path().string())) << copied.path;
            for (const fs::path& copy : backedUp) {
                EXPECT_NE(copy, copied.path);
            }
            EXPECT_EQ(snapshot(f.dir / "ds"), dsBefore);
            EXPECT_EQ(snapshot(f.dir / "c3"), c3Before);
            std::vector<std::string> listed = relativeTo(f.backupFolder, backedUp);
            std::vector<std::string> onDisk;
            for (const auto& [relative, bytes] : snapshot(f.backupFolder)) {
                onDisk.push_back(relative);
            }
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(onDisk, listed);
            for (const fs::path& copy : backedUp) {
                EXPECT_EQ(readText(copy), readText(f.sourceOf(copy))) << copy;
            }
        });
    EXPECT_GE(result.steps, 20);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

// An entry under the name of a file to back up that is no regular file (a FIFO in place of a
// notes or agent file, a folder in place of a genome) is not the slot's file: it is passed over at
// once, uncopied and named, and every other file is backed up.
TEST(SlotBackup, AnEntryThatIsNoFileIsPassedOverAndNamed) {
    struct Case {
        const char* what;
        fs::path (*spoil)(BreedFixture&); // returns the entry
        bool fifo;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"FIFO notes file",
         [](BreedFixture& f) {
             fs::remove(f.ds.genetics / "tabby.gno");
             return test::makeFifo(f.ds.genetics / "tabby.gno");
         },
         true, "tabby.gno in Genetics was left in place because it is not a regular file."},
        {"FIFO agent",
         [](BreedFixture& f) {
             fs::remove(f.ds.resourceFiles / "Tabby.agents");
             return test::makeFifo(f.ds.resourceFiles / "Tabby.agents");
         },
         true, "Tabby.agents in My Agents was left in place because it is not a regular file."},
        {"folder genome",
         [](BreedFixture& f) {
             fs::remove(f.c3.genetics / "extra3.gen");
             fs::create_directories(f.c3.genetics / "extra3.gen");
             return f.c3.genetics / "extra3.gen";
         },
         false, "extra3.gen in C3_Genetics was left in place because it is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BreedFixture f;
        f.layOut();
        const fs::path entry = c.spoil(f);
        std::vector<fs::path> backedUp;
        platform::FsResult backed;
        platform::DurableBatch batch;
        BackupCopies copies(batch);
        const auto run = [&] {
            backed = backupSlotFiles(f.breed, f.ds, &f.c3, f.backupFolder, backedUp, f.policy, copies);
            if (backed) {
                backed = copies.placeAll();
            }
        };
        if (c.fifo) {
            EXPECT_TRUE(test::returnsPromptly(entry, run));
        } else {
            run();
        }
        EXPECT_TRUE(backed) << backed.error;
        EXPECT_EQ(copies.leftAlone(), std::vector<std::string>{c.named});
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry)));
        for (const fs::path& copy : backedUp) {
            EXPECT_NE(copy.filename(), entry.filename());
        }
        EXPECT_EQ(std::count_if(backedUp.begin(), backedUp.end(),
                                [](const fs::path& p) { return p.filename() == "Tabby3.agents"; }),
                  1)
            << "the backup went on past the entry";
    }
}

// An art folder that cannot be listed stops the backup with a failure naming it, so that nothing
// later (a delete) goes on as if the slot's files were safe.
TEST(SlotBackup, AnArtFolderThatCannotBeListedFailsTheBackupAtOnce) {
    BreedFixture f;
    f.layOut();
    fs::remove_all(f.c3.bodyData);
    f.dir.write("c3/Body Data", "a file where the folder should be");
    std::vector<fs::path> backedUp;
    const platform::FsResult backed =
        backupSlotFiles(f.breed, f.ds, &f.c3, f.backupFolder, backedUp, f.policy);
    EXPECT_FALSE(backed);
    EXPECT_EQ(backed.path, f.c3.bodyData);
    EXPECT_EQ(std::count_if(backedUp.begin(), backedUp.end(),
                            [](const fs::path& p) { return p.filename() == "Tabby3.agents"; }),
              0)
        << "the backup stopped where it failed";
}

// A failed copy removes its working file; when that removal fails too, the game folders are still
// untouched, the backup still reports the failure, and the listed copies are whole. The working file
// that stays behind is the only other thing in the backup folder.
TEST(SlotBackup, AFailedStepFollowedByAFailedCleanUpLosesNothing) {
    BreedFixture f;
    std::map<std::string, std::string> dsBefore, c3Before;
    std::vector<fs::path> backedUp;
    const auto prepare = [&] {
        f.layOut();
        dsBefore = snapshot(f.dir / "ds");
        c3Before = snapshot(f.dir / "c3");
        backedUp.clear();
    };
    const auto operation = [&] {
        return bool(backupSlotFiles(f.breed, f.ds, &f.c3, f.backupFolder, backedUp, f.policy));
    };
    const auto table = test::faultPairs(prepare, operation);
    ASSERT_FALSE(table.empty()) << "a failed copy step is followed by the removal of its working file";
    const auto result = test::failStepPairs(table, prepare, operation, [&](const test::FaultPair& pair) {
        SCOPED_TRACE(pair.label() + ": " + platform::FaultSeam::lastFailedStep());
        EXPECT_EQ(snapshot(f.dir / "ds"), dsBefore);
        EXPECT_EQ(snapshot(f.dir / "c3"), c3Before);
        std::vector<std::string> listed = relativeTo(f.backupFolder, backedUp);
        std::vector<std::string> onDisk;
        for (const auto& [relative, bytes] : snapshot(f.backupFolder)) {
            if (relative.find(".qrl-part") == std::string::npos) {
                onDisk.push_back(relative);
            }
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(onDisk, listed);
        for (const fs::path& copy : backedUp) {
            EXPECT_EQ(readText(copy), readText(f.sourceOf(copy))) << copy;
        }
    });
    EXPECT_EQ(result.runs, static_cast<int>(table.size()));
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

// Through the operation's restore store a backup copy never replaces anything: a name taken on disk,
// or one that differs only in letter case from another copy's (one name on a case-folding backup
// folder), gives the copy a free name, and the list names the copy where it is. A file the
// operation moves into the backups (deferred) gets a free name reserved the same way.
TEST(SlotBackup, ThroughTheStoreACopyNeverReplacesAndTakesAFreeName) {
    for (const BackupCopies::Mode mode : {BackupCopies::Mode::copyNow, BackupCopies::Mode::deferred}) {
        const bool deferred = mode == BackupCopies::Mode::deferred;
        SCOPED_TRACE(deferred ? "deferred" : "copied at once");
        TempDir dir;
        const fs::path backups = dir / "backup";
        const fs::path lower = dir.write("game/Images/a011a.c16", "lower");
        const fs::path upper = dir.write("game/Images/A011A.C16", "upper");
        const fs::path taken = dir.write("game/Images/a0028.c16", "sprite");
        dir.write("backup/Images/a0028.c16", "someone else's");
        platform::DurableBatch batch;
        RestoreStore store("delete", backups, batch, dir / "state");
        BackupCopies copies(store, mode);
        std::vector<fs::path> listed;
        for (const fs::path& source : {lower, upper, taken}) {
            ASSERT_TRUE(copies.copy(source, backups / "Images" / source.filename(), listed));
        }
        if (deferred) {
            // The upper-case file moves into its reserved name; the others are copied.
            const fs::path target = copies.moveTarget(upper);
            EXPECT_EQ(target, backups / "Images/A011A-2.C16");
            fs::rename(upper, target);
            copies.moved(upper);
        }
        ASSERT_TRUE(copies.placeAll());
        std::map<std::string, std::string> byName;
        for (const fs::path& copy : listed) {
            byName[copy.lexically_relative(backups).generic_string()] = readText(copy);
        }
        EXPECT_EQ(byName, (std::map<std::string, std::string>{{"Images/a011a.c16", "lower"},
                                                              {"Images/A011A-2.C16", "upper"},
                                                              {"Images/a0028-2.c16", "sprite"}}));
        EXPECT_EQ(readText(backups / "Images/a0028.c16"), "someone else's");
        EXPECT_EQ(listed.size(), 3u);
    }
}

} // namespace
} // namespace quorbel
