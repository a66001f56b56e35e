/*
 * Checks, on files in temporary folders, how a delete moves files out of the way, puts them back
 * and reports those it cannot. stageForRemoval renames a file and adds its old and new path to a
 * StagedRemovals list; rollback, or the list going out of scope, renames the entries back.
 * GenomeStager decides whether a genome may go before it uses that list, and restoreFromBackup
 * fills gaps from backup copies. reportUnstaged has to come last, because its wording depends on
 * whether the original exists again. Faults are counted from where they are set, so they sit
 * directly before the call under test.
 */
#include "delete/DeleteStaging.h"

#include "DeleteFixture.h"
#include "game/config/GameConfig.h"
#include "platform/FaultSeam.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::readText;
using test::TempDir;
namespace fs = std::filesystem;

// At namespace scope it outlives the stagers below; a temporary claims argument would be gone
// before the stager is first called.
const ClaimIndex noClaims; // the stager keeps a reference to its claims

// Uses symlink_status, so a link whose target is gone still counts as present. An error is
// swallowed and reads as absent, not as an exception.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The suffix has no number at first and then counts from 2: with "a.c16.qrl-removing" and "-2"
// both taken, the file becomes "a.c16.qrl-removing-3".
TEST(DeleteStaging, StagingTakesTheFirstFreeWorkingName) {
    struct Case {
        std::vector<std::string> taken;
        std::string expected;
    };
    for (const Case& c :
         {Case{{}, "a.c16.qrl-removing"}, Case{{"a.c16.qrl-removing"}, "a.c16.qrl-removing-2"},
          Case{{"a.c16.qrl-removing", "a.c16.qrl-removing-2"}, "a.c16.qrl-removing-3"}}) {
        // Declared inside the loop so that names taken in one case cannot shift the number
        // expected in the next, and ahead of the list so that the folder outlives it.
        TempDir dir;
        const fs::path file = dir.write("a.c16", "sprite");
        for (const std::string& name : c.taken) {
            // The content differs from "sprite", so a rename that landed on a taken name would
            // show up below.
            dir.write(name, "someone else's");
        }
        StagedRemovals staged;
        std::string error;
        ASSERT_EQ(stageForRemoval(staged, file, error), StageOutcome::Staged) << error;
        // An assertion that stops the test, since entries()[0] is read next.
        ASSERT_EQ(staged.entries().size(), 1u);
        EXPECT_EQ(staged.entries()[0].staged, dir / c.expected);
        EXPECT_EQ(readText(dir / c.expected), "sprite");
        for (const std::string& name : c.taken) {
            EXPECT_EQ(readText(dir / name), "someone else's"); // never replaced
        }
        // Empties the list while its file is still staged, so its destructor has nothing to move
        // back.
        staged.clear();
    }
}

// Missing and Failed are separate outcomes: a file that is not there is no error for a delete,
// while a rename that fails must leave the file in place with a reason. Neither adds an entry, so
// a later rollback has nothing to undo for them.
TEST(DeleteStaging, AMissingFileIsNotStagedAndAFailedRenameListsNothing) {
    TempDir dir;
    StagedRemovals staged;
    std::string error;
    EXPECT_EQ(stageForRemoval(staged, dir / "none.c16", error), StageOutcome::Missing);
    EXPECT_TRUE(staged.empty());

    const fs::path file = dir.write("a.c16", "sprite");
    {
        // Makes the first file operation from here fail, which is the staging rename. The block
        // ends the fault before the file is read back.
        platform::ScopedFault fault(1);
        EXPECT_EQ(stageForRemoval(staged, file, error), StageOutcome::Failed);
    }
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(staged.empty());
    EXPECT_EQ(readText(file), "sprite");
}

// Moving back runs last first: the file staged twice under one name ends with its first content.
TEST(DeleteStaging, TheRollbackMovesBackLastFirstAndAnUnfinishedListPutsFilesBack) {
    TempDir dir;
    const fs::path file = dir.write("x.gen", "first");
    std::string error;
    {
        StagedRemovals staged;
        ASSERT_EQ(stageForRemoval(staged, file, error), StageOutcome::Staged);
        // The original name is free after the first staging, so this creates a new file. Staging
        // it takes "x.gen.qrl-removing-2", as "x.gen.qrl-removing" holds "first".
        dir.write("x.gen", "second");
        ASSERT_EQ(stageForRemoval(staged, file, error), StageOutcome::Staged);
        // Undone in reverse, "second" returns to x.gen and "first" then replaces it. In staging
        // order "second" would win and the older content would be lost.
        EXPECT_TRUE(staged.rollback().empty());
        EXPECT_TRUE(staged.empty());
    }
    EXPECT_EQ(readText(file), "first");
    // The whole tree is compared, so a working name left behind fails here too.
    EXPECT_EQ(test::listTree(dir.path()), std::vector<std::string>{"x.gen"});

    {
        StagedRemovals staged;
        ASSERT_EQ(stageForRemoval(staged, file, error), StageOutcome::Staged);
        EXPECT_FALSE(present(file));
    } // an exit without commit or undo
    EXPECT_EQ(readText(file), "first");
    EXPECT_EQ(test::listTree(dir.path()), std::vector<std::string>{"x.gen"});
}

TEST(DeleteStaging, GenomesStayWhenTheInstallFoundThemOrAnotherInstallOwnsThem) {
    TempDir dir;
    GameDirectories c3;
    // The stager tells the games apart by this folder: the same name in beforeC3 keeps C3/a.gen
    // but does not keep DS/a.gen.
    c3.genetics = dir / "C3";
    struct Case {
        const char* what;
        fs::path genome;
        ClaimIndex claims;
        // Bare file names that were already in the DS Genetics folder when the install ran;
        // beforeC3 is the same for C3.
        std::set<std::string> beforeDs;
        std::set<std::string> beforeC3;
        // Expected return value, and also whether both the genome and its notes leave their
        // folder.
        bool staged;
    };
    // A claim protects a genome when key and digest both match. Each file is written as "genome",
    // so a claim with the digest of "older" does not hold it, and a "genetics/" key does not cover
    // a file in the C3 folder.
    const std::vector<Case> cases{
        {"plain", dir / "DS/a.gen", {}, {}, {}, true},
        {"found in place", dir / "DS/a.gen", {}, {"a.gen"}, {}, false},
        {"found in place in the other game", dir / "DS/a.gen", {}, {}, {"a.gen"}, true},
        {"C3 found in place", dir / "C3/a.gen", {}, {}, {"a.gen"}, false},
        {"claimed as it is", dir / "DS/a.gen", {{"genetics/a.gen", {test::sha1Of("genome")}}}, {}, {}, false},
        {"claimed with another digest",
         dir / "DS/a.gen",
         {{"genetics/a.gen", {test::sha1Of("older")}}},
         {},
         {},
         true},
        {"C3 claim under its own key",
         dir / "C3/a.gen",
         {{"genetics/a.gen", {test::sha1Of("genome")}}},
         {},
         {},
         true},
    };
    for (const Case& c : cases) {
        dir.write(fs::relative(c.genome, dir.path()), "genome");
        // The .gno notes share the genome's stem and its fate: they are staged with it and stay
        // with it.
        fs::path notes = c.genome;
        notes.replace_extension(".gno");
        dir.write(fs::relative(notes, dir.path()), "notes");
        ReslotResult result;
        StagedRemovals staged;
        GenomeStager stager(result, staged, c.claims, &c3, c.beforeDs, c.beforeC3);
        EXPECT_EQ(stager(c.genome), c.staged) << c.what;
        EXPECT_EQ(present(c.genome), !c.staged) << c.what;
        EXPECT_EQ(present(notes), !c.staged) << c.what;
        EXPECT_TRUE(result.failures.empty()) << c.what;
        // The cases share one folder, so staged files return to their names before the next case
        // writes its own.
        staged.rollback();
    }
}

TEST(DeleteStaging, NotesGoWithoutTheirGenomeAndFailuresCountAsGenetics) {
    TempDir dir;
    GameDirectories c3;
    c3.genetics = dir / "C3";
    const fs::path notes = dir.write("C3/lone.gno", "notes");
    ReslotResult result;
    StagedRemovals staged;
    GenomeStager stager(result, staged, noClaims, &c3, {}, {});
    // The return value speaks for the genome alone, so it is false although the notes were staged.
    EXPECT_FALSE(stager(dir / "C3/lone.gen")); // the genome itself is missing
    EXPECT_FALSE(present(notes));
    // Puts the notes back and empties the list before the failure half of the test.
    staged.rollback();

    const fs::path genome = dir.write("C3/fail.gen", "genome");
    {
        platform::ScopedFault fault(1);
        EXPECT_FALSE(stager(genome));
    }
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].file, "fail.gen");
    // The place is a fixed label and not the folder's name, which is "C3" here.
    EXPECT_EQ(result.failures[0].where, "Genetics");
    EXPECT_TRUE(present(genome));
}

// A genome may go only once its backup exists. The same call runs twice, first with the backup
// failing and then without a fault, to show that the failed attempt leaves nothing that blocks the
// next one.
TEST(DeleteStaging, AGenomeWhoseBackupFailsStaysWithAWarning) {
    TempDir dir;
    const fs::path genetics = dir / "Genetics";
    const fs::path genome = test::writeGenome(
        genetics, "mine.gen", test::GenomeBuilder().appearance(BodyRegion::Head, 40, Genus::Norn));
    SlotGrid grid;
    ReslotResult result;
    StagedRemovals staged;
    GenomeStager stager(result, staged, noClaims, nullptr, {}, {});
    std::string error;
    std::uint64_t count = 0;
    {
        platform::ScopedFault fault(1); // the backup's folder
        count = deleteGenomesForSlots(genetics, {{Genus::Norn, 40}}, grid, dir / "backup", "Genetics",
                                      result.backupFiles, result.warnings, stager, error);
    }
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(present(genome));
    ASSERT_EQ(result.warnings.size(), 1u);
    // rfind with position 0 matches at the start only, which leaves the system's reason after the
    // bracket unchecked.
    EXPECT_EQ(
        result.warnings[0].rfind("mine.gen could not be removed because a backup could not be created (", 0),
        0u)
        << result.warnings[0];

    count = deleteGenomesForSlots(genetics, {{Genus::Norn, 40}}, grid, dir / "backup", "Genetics",
                                  result.backupFiles, result.warnings, stager, error);
    EXPECT_EQ(count, 1u);
    // Exactly one path although two attempts shared this list: the failed backup was not listed.
    EXPECT_EQ(result.backupFiles, std::vector<fs::path>{dir / "backup/Genetics/mine.gen"});
    EXPECT_FALSE(present(genome));
    staged.clear();
}

TEST(DeleteStaging, RestoreFromBackupFillsInOnlyWhatIsMissingAndNamesUnknownFolders) {
    TempDir dir;
    GameDirectories ds;
    ds.images = dir / "Images";
    ds.genetics = dir / "Genetics";
    // Its content differs from the copy's, so overwriting a file that is already back would be
    // noticed.
    const fs::path back = dir.write("Images/back.c16", "moved back");
    const std::vector<fs::path> copies{
        dir.write("backup/Images/back.c16", "copy"), dir.write("backup/Genetics/lost.gen", "lost genome"),
        dir.write("backup/Worlds/world.sav", "world"), dir / "backup/Images/gone.c16"};
    std::vector<FileFailure> failures;
    platform::DurableBatch batch;
    RestoreStore store("delete", dir / "backup", batch, dir / "state");
    // Discards the syncs counted so far, so that the two checks below measure the restore itself.
    platform::FaultSeam::resetCount();
    restoreFromBackup(copies, ds, nullptr, store, nullptr, failures);
    // The copy put back is durable, its name too, before the rollback reports.
    EXPECT_GE(platform::FaultSeam::fileSyncCount(), 1);
    EXPECT_GE(platform::FaultSeam::folderSyncCount(), 1);
    EXPECT_EQ(readText(back), "moved back");
    EXPECT_EQ(readText(dir / "Genetics/lost.gen"), "lost genome");
    EXPECT_FALSE(present(dir / "Images/gone.c16"));
    // gone.c16 adds no failure: its copy does not exist, so it is passed over, while world.sav is
    // reported because Worlds matches no game folder.
    EXPECT_EQ(failures,
              (std::vector<FileFailure>{
                  {"world.sav", "Worlds", "cannot be restored because its original folder is unknown"}}));
}

// Whichever step of a rollback's put-back fails, the file is back whole, or it is absent and the
// failure says it could not be put back and where its copy is; a put-back whose folder could not
// be synced is back, and the store keeps its copies with a warning that names the copy.
TEST(DeleteStaging, EveryFailedStepOfAPutBackIsReportedWithWhereItsCopyIs) {
    int steps = 0;
    bool unsyncedSeen = false;
    // Pass 0 runs without a failure and counts the operations; pass n then fails the nth. The step
    // == 0 test is needed because steps is still 0 on entry. With a count of 5 the loop makes six
    // passes.
    for (int step = 0; step == 0 || step <= steps; ++step) {
        TempDir dir;
        GameDirectories ds;
        ds.genetics = dir / "Genetics";
        const fs::path moved = dir.write("backup/Genetics/lost.gen", "lost genome");
        const fs::path original = ds.genetics / "lost.gen";
        std::vector<FileFailure> failures;
        platform::DurableBatch batch;
        RestoreStore store("delete", dir / "backup", batch, dir / "state");
        platform::FaultSeam::failAt(step);
        platform::FaultSeam::resetCount();
        restoreFromBackup({moved}, ds, nullptr, store, nullptr, failures);
        const std::string failed = step == 0 ? std::string() : platform::FaultSeam::lastFailedStep();
        if (step == 0) {
            steps = platform::FaultSeam::operationCount();
            // A tiny count would let the loop finish having tested almost nothing.
            ASSERT_GT(steps, 3);
        }
        // Disarmed before the checks, which read files themselves, and before the next pass builds
        // its folder.
        platform::FaultSeam::disarm();
        SCOPED_TRACE("step " + std::to_string(step) + " (" + failed + ")");
        EXPECT_EQ(readText(moved), "lost genome");
        if (failures.empty()) {
            EXPECT_EQ(readText(original), "lost genome");
            // A failed sync is the operation folder's (another folder is used, and said) or the
            // put-back's.
            const std::string said = ::testing::PrintToString(store.warnings());
            // The same step name can come from two places, so the warning text separates them:
            // "could not be used" belongs to the operation folder.
            if (failed == "sync folder" && said.find("could not be used") == std::string::npos) {
                unsyncedSeen = true;
                EXPECT_TRUE(store.kept());
                EXPECT_NE(said.find(original.string() + " was put back, but its folder could not be synced"),
                          std::string::npos)
                    << said;
                EXPECT_NE(said.find("its copy is kept at "), std::string::npos) << said;
            }
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].file, "lost.gen");
        EXPECT_NE(failures[0].reason.find("could not be put back: "), std::string::npos)
            << failures[0].reason;
        EXPECT_NE(failures[0].reason.find("; its copy is " + moved.string()), std::string::npos)
            << failures[0].reason;
        EXPECT_FALSE(present(original));
    }
    // Guards against the unsynced branch never being reached, in which case its checks would pass
    // by not running.
    EXPECT_TRUE(unsyncedSeen);
}

TEST(DeleteStaging, ReportsFilesLeftUnderTheirWorkingNames) {
    TempDir dir;
    const fs::path kept = dir.write("Images/a.c16", "restored");
    ReslotResult result;
    // Neither working name exists on disk, so the choice rests on the original: a.c16 is there and
    // gives a warning, b.c16 is not and gives a failure.
    reportUnstaged({{kept, dir / "Images/a.c16.qrl-removing"},
                    {dir / "Images/b.c16", dir / "Images/b.c16.qrl-removing"}},
                   result);
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{
                  "a.c16 was restored, but an extra copy remains at Images as a.c16.qrl-removing."});
    EXPECT_EQ(result.failures,
              (std::vector<FileFailure>{
                  {"b.c16", "Images",
                   "Could not restore the original filename. Rename 'b.c16.qrl-removing' manually."}}));
}

// A file staged by moving it into its backup's place goes back by the same rename; one that
// cannot is named with the place in the backup folder where it is, whether or not the copy from
// the backups then put it back.
TEST(DeleteStaging, AFileMovedIntoItsBackupThatCannotBeMovedBackIsNamedWhereItIs) {
    for (const bool copiedBack : {false, true}) {
        SCOPED_TRACE(copiedBack ? "copied back" : "not copied back");
        TempDir dir;
        GameDirectories ds;
        ds.genetics = dir / "Genetics";
        const fs::path genome = dir.write("Genetics/a.gen", "genome");
        const fs::path backup = dir / "backup/Genetics/a.gen";
        platform::DurableBatch batch;
        BackupCopies copies(batch, BackupCopies::Mode::deferred);
        std::vector<fs::path> listed;
        // In deferred mode the backup path is listed at once, and the staging below can supply the
        // file by renaming it there.
        ASSERT_TRUE(copies.copy(genome, backup, listed));
        StagedRemovals staged;
        staged.throughBatch(batch);
        // Without this link the genome would be staged beside itself under a working name, as in
        // the tests above.
        staged.movingInto(copies);
        std::string error;
        ASSERT_EQ(stageForRemoval(staged, genome, error), StageOutcome::Staged) << error;
        EXPECT_FALSE(present(genome));
        EXPECT_EQ(readText(backup), "genome");
        EXPECT_EQ(listed, std::vector<fs::path>{backup});
        ASSERT_EQ(staged.entries().size(), 1u);
        // Marks that the staged path is the backup itself, so the report names a place in the
        // backup folder and suggests no rename.
        EXPECT_TRUE(staged.entries()[0].inBackup);

        std::vector<StagedRemovals::Entry> unstaged;
        {
            platform::ScopedFault fault(1); // the move back
            // Returns the entries that could not be moved back; they are what reportUnstaged
            // needs.
            unstaged = staged.rollback();
        }
        ASSERT_EQ(unstaged.size(), 1u);
        ReslotResult result;
        if (copiedBack) {
            RestoreStore store("delete", dir / "backup", batch, dir / "state");
            restoreFromBackup(listed, ds, nullptr, store, &copies, result.failures);
            EXPECT_EQ(readText(genome), "genome");
        }
        // Called after the restore: once the genome has been copied back this is a warning,
        // otherwise a failure.
        reportUnstaged(unstaged, result);
        EXPECT_EQ(readText(backup), "genome");
        if (copiedBack) {
            EXPECT_TRUE(result.failures.empty());
            EXPECT_EQ(result.warnings,
                      std::vector<std::string>{"a.gen could not be moved back and was copied back; it also "
                                               "remains in the backup folder as Genetics/a.gen."});
        } else {
            EXPECT_EQ(result.failures,
                      (std::vector<FileFailure>{
                          {"a.gen", "Genetics",
                           "could not be moved back; it remains in the backup folder as Genetics/a.gen."}}));
        }
    }
}

// A file whose backup is kept under two names (a genome of a Genetics folder both games share) is
// not moved into one of them: both copies are made before it is staged.
TEST(DeleteStaging, AFileBackedUpUnderTwoNamesIsCopiedToBoth) {
    // Moving the genome into one backup place would leave the other without a source, so it gets
    // an ordinary working name and inBackup stays false.
    TempDir dir;
    const fs::path genome = dir.write("Genetics/a.gen", "genome");
    platform::DurableBatch batch;
    BackupCopies copies(batch, BackupCopies::Mode::deferred);
    std::vector<fs::path> listed;
    ASSERT_TRUE(copies.copy(genome, dir / "backup/Genetics/a.gen", listed));
    ASSERT_TRUE(copies.copy(genome, dir / "backup/C3_Genetics/a.gen", listed));
    StagedRemovals staged;
    staged.throughBatch(batch);
    staged.movingInto(copies);
    std::string error;
    ASSERT_EQ(stageForRemoval(staged, genome, error), StageOutcome::Staged) << error;
    // Has the deferred copies finished before the two backup files are read.
    ASSERT_TRUE(copies.placeAll());
    ASSERT_EQ(staged.entries().size(), 1u);
    EXPECT_FALSE(staged.entries()[0].inBackup);
    EXPECT_EQ(readText(dir / "backup/Genetics/a.gen"), "genome");
    EXPECT_EQ(readText(dir / "backup/C3_Genetics/a.gen"), "genome");
    EXPECT_EQ(listed.size(), 2u);
    staged.clear();
}

} // namespace
} // namespace quorbel
