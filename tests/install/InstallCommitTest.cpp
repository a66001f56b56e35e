// Commit of an install into its record, and the rollback of everything it wrote.

#include "install/InstallCommit.h"
#include "game/formats/Digest.h"
#include "support/FaultLoop.h"
#include "support/InstallSetup.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;

// Drives InstallWriter and finishInstall against real files in a temporary folder, and checks what
// a commit or a rollback leaves on disk, in the install record and in the InstallResult. A test
// writes files through a writer that was handed the result's failure list, sets the count of
// installed files itself where it needs one, and lets finishInstall decide between commit and
// rollback. Some tests call commitFiles first, so that the rollback has to undo files already in
// place. The later tests repeat a whole install while file steps are made to fail, so their setup
// has to rebuild the same starting state for each run.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Shared setting of the tests: target folders, a backup policy and one slot mapping. No folder but
// the temporary one is made here; a test creates the player's files it needs.
struct CommitFixture : ::testing::Test {
    // Must stay the first member: the initialisers below build their paths from it, and members
    // are initialised in declaration order.
    TempDir dir;
    fs::path images = dir / "Images";
    fs::path bodyData = dir / "Body Data";
    fs::path genetics = dir / "Genetics";
    BackupPolicy policy{dir / "backups", true};
    // Lies inside the policy's folder, as the folder of a single install; a second install in the
    // same test takes a sibling with another stamp.
    fs::path backupFolder = dir / "backups" / "2024-05-01_13-45-07";
    // Source slot first, then target: Norn 5 goes to Norn 7. The target is what ends up in the
    // record's slots, and it matches the 07 in the file names.
    std::vector<GenusSlotMapping> mappings{{Genus::Norn, 5, Genus::Norn, 7, std::nullopt}};

    // Genus and slot have to agree with the ones record() reads, or a test would look for the
    // record of a different slot.
    InstallResult freshResult() const {
        InstallResult result;
        result.genus = Genus::Norn;
        result.slot = 7;
        return result;
    }
    // Reads the record from disk on each call, so it shows what was really saved; loaded is false
    // when there is none.
    InstallRecord record() const { return readInstallRecord(policy, Genus::Norn, 7); }
};

// The content goes from "original" to "v1" to "v2". The record must end with the hash of "v2" as
// the installed content but still point to "original" as the replaced one; taking "v1" for the
// player's file would lose the way back to it.
TEST_F(CommitFixture, AReinstallKeepsWhatTheFirstInstallKnewOfTheReplacedFile) {
    dir.write("Images/a07a.c16", "original");
    {
        InstallResult result = freshResult();
        InstallWriter writer(backupFolder, result.failures);
        ASSERT_TRUE(writer.writeBytes(images, "Images", "a07a.c16", bytes("v1")));
        // The count is set by hand; the test that leaves it at its default is rolled back as a
        // package without files.
        result.filesInstalled = 1;
        ASSERT_TRUE(finishInstall(result, writer, "first.zip", policy, "/p/first.zip", mappings));
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.backups, (std::vector<fs::path>{backupFolder / "Images" / "a07a.c16"}));
    }
    const fs::path second = dir / "backups" / "2024-05-02_10-00-00";
    {
        InstallResult result = freshResult();
        InstallWriter writer(second, result.failures);
        // The same name in other letter case. The record must treat it as the file of the first
        // install, which is why a single entry is expected below.
        ASSERT_TRUE(writer.writeBytes(images, "Images", "A07A.C16", bytes("v2")));
        result.filesInstalled = 1;
        ASSERT_TRUE(finishInstall(result, writer, "second.zip", policy, "/p/second.zip",
                                  {{Genus::Norn, 5, Genus::Norn, 7, std::nullopt},
                                   {Genus::Norn, 6, Genus::Norn, 8, std::nullopt}}));
    }
    const InstallRecord saved = record();
    ASSERT_TRUE(saved.loaded);
    // Sources are joined in install order, so the record tells that two packages share it.
    EXPECT_EQ(saved.source, "/p/first.zip + /p/second.zip");
    ASSERT_EQ(saved.files.size(), 1u);
    const InstallRecordEntry& entry = saved.files[0];
    EXPECT_EQ(entry.sha1, sha1Hex(bytes("v2")));
    EXPECT_TRUE(entry.replaced);
    EXPECT_EQ(entry.previousSha1, sha1Hex(bytes("original")));
    // The path is in the first install's folder, not in second: that copy holds "original", while
    // a copy made by the second install could only hold "v1".
    EXPECT_EQ(entry.backupPath, (backupFolder / "Images" / "a07a.c16").string());
    EXPECT_TRUE(saved.hasPrimary);
    EXPECT_EQ(saved.primarySlot, 7);
    // One mapping from the first install and two from the second make three, but Norn 5 to 7
    // occurs in both and is kept once. That leaves two mappings, with the target slots 7 and 8.
    EXPECT_EQ(saved.slots, (SlotSet{{Genus::Norn, 7}, {Genus::Norn, 8}}));
    EXPECT_EQ(saved.mappings.size(), 2u);
}

// An empty backup path for the writer and a default policy together mean no copies and no record,
// yet the install still counts as a success.
TEST_F(CommitFixture, WithoutABackupFolderTheInstallStandsWithoutARecord) {
    InstallResult result = freshResult();
    InstallWriter writer({}, result.failures);
    ASSERT_TRUE(writer.writeBytes(images, "Images", "a07a.c16", bytes("v1")));
    result.filesInstalled = 1;
    EXPECT_TRUE(finishInstall(result, writer, "p.zip", BackupPolicy{}, "/p.zip", mappings));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(readText(images / "a07a.c16"), "v1");
    EXPECT_FALSE(fs::exists(dir / "backups"));
}

TEST_F(CommitFixture, APackageThatWroteNoBreedFileIsRolledBackWholly) {
    InstallResult result = freshResult();
    InstallWriter writer(backupFolder, result.failures);
    const std::vector<PrayBlock> egg{{"AGNT", "Egg", {1}, 0}};
    // The agent file is written, but filesInstalled stays untouched, so finishInstall finds a
    // package that brought nothing for the breed and has to take this file away again.
    ASSERT_TRUE(writer.writePray(dir / "My Agents", "My Agents", "egg.agents", egg));
    EXPECT_FALSE(finishInstall(result, writer, "pack.agents", policy, "/pack.agents", mappings));
    // The one file counted here is the package itself: its failure carries the package name and an
    // empty folder.
    EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
    EXPECT_EQ(result.failures,
              (std::vector<FileFailure>{{"pack.agents", "", "the package contained no files to install"}}));
    EXPECT_TRUE(listTree(dir / "My Agents").empty());
    EXPECT_TRUE(writer.entries.empty());
    EXPECT_FALSE(record().loaded);
}

// The message keeps two counts apart: three files that failed to install, and one that the
// rollback could not restore. The latter is also appended to the failures, after the three.
TEST_F(CommitFixture, CountsTheFilesTheRollbackCouldNotUndo) {
    dir.write("Images/a07a.c16", "original");
    InstallResult result = freshResult();
    InstallWriter writer(backupFolder, result.failures);
    ASSERT_TRUE(writer.writeBytes(images, "Images", "a07a.c16", bytes("new")));
    result.filesInstalled = 1;
    ASSERT_TRUE(writer.commitFiles()); // in place, and then the install fails
    for (const char* name : {"x.c16", "y.c16", "z.c16"}) {
        result.failures.push_back({name, "Images", "write failed"});
    }
    // Copied out before finishInstall, because a rollback can empty the writer's entries.
    const std::string copy = writer.entries[0].backupPath;
    fs::remove(copy); // the copy is gone: the original cannot be put back
    EXPECT_FALSE(finishInstall(result, writer, "p.zip", policy, "/p.zip", mappings));
    EXPECT_EQ(result.message, "3 files could not be installed. The install was rolled back, but 1 file could "
                              "not be put back (its copy is " +
                                  copy + ").");
    EXPECT_EQ(result.failures.back(),
              (FileFailure{"a07a.c16", "Images",
                           "could not be put back: No such file or directory; its copy is " + copy}));
    // The count set above is reset even though the new a07a.c16 could not be undone.
    EXPECT_EQ(result.filesInstalled, 0u);
}

// One file was replaced and one was new, so the rollback would restore the first and remove the
// second. Both now differ from what the install wrote, and either action would destroy the
// player's edit.
TEST_F(CommitFixture, LeavesAFileThatSomeoneChangedSinceTheInstallWroteIt) {
    dir.write("Images/a07a.c16", "original");
    InstallResult result = freshResult();
    InstallWriter writer(backupFolder, result.failures);
    ASSERT_TRUE(writer.writeBytes(images, "Images", "a07a.c16", bytes("new")));
    ASSERT_TRUE(writer.writeBytes(images, "Images", "b07a.c16", bytes("new")));
    ASSERT_TRUE(writer.commitFiles());
    // The edits must come after commitFiles, so that they change the installed files and not the
    // ones the install found.
    dir.write("Images/a07a.c16", "edited by the player");
    dir.write("Images/b07a.c16", "edited by the player");
    result.failures.push_back({"x.att", "Body Data", "write failed"});
    EXPECT_FALSE(finishInstall(result, writer, "p.zip", policy, "/p.zip", mappings));
    EXPECT_EQ(readText(images / "a07a.c16"), "edited by the player");
    EXPECT_EQ(readText(images / "b07a.c16"), "edited by the player");
    // Files left alone because of an edit are not reported as failed put-backs, so the message is
    // the plain one.
    EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
    // Its backup stays, and the result says so.
    EXPECT_EQ(result.backups, (std::vector<fs::path>{backupFolder / "Images" / "a07a.c16"}));
}

TEST_F(CommitFixture, NeverRemovesAFileThatWasThereBeforeTheInstall) {
    // Written identically (no copy kept) and then changed by a later write of the same install:
    // the rollback still has the original to put back.
    dir.write("Images/same.c16", "same");
    dir.write("Images/twice.c16", "twice");
    InstallResult result = freshResult();
    InstallWriter writer(backupFolder, result.failures);
    // The content equals what is on disk, so no copy is kept. The rollback must not conclude from
    // the missing copy that the install created this file, and remove it.
    ASSERT_TRUE(writer.writeBytes(images, "Images", "same.c16", bytes("same")));
    ASSERT_TRUE(writer.writeBytes(images, "Images", "twice.c16", bytes("twice")));
    // The second write changes a file that the first left as it was; from here on a copy of
    // "twice" is needed to get back.
    ASSERT_TRUE(writer.writeBytes(images, "Images", "twice.c16", bytes("changed")));
    ASSERT_TRUE(writer.commitFiles());
    result.failures.push_back({"x.att", "Body Data", "write failed"});
    EXPECT_FALSE(finishInstall(result, writer, "p.zip", policy, "/p.zip", mappings));
    EXPECT_EQ(readText(images / "same.c16"), "same");
    EXPECT_EQ(readText(images / "twice.c16"), "twice");
    EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
    // Both files are back to their first content, so no copy is left to report.
    EXPECT_TRUE(result.backups.empty());
}

TEST_F(CommitFixture, AWriterDroppedBeforeTheEndUndoesItsFiles) {
    // An install that returns early, without committing or rolling back, leaves nothing behind.
    dir.write("Images/a07a.c16", "original");
    std::vector<FileFailure> failures;
    {
        InstallWriter writer(backupFolder, failures);
        ASSERT_TRUE(writer.writeBytes(images, "Images", "a07a.c16", bytes("new")));
        ASSERT_TRUE(writer.writeBytes(images, "Images", "b07a.c16", bytes("new")));
        // Putting the files in place does not settle the install. finishInstall is never called
        // here, so the writer's destructor at the end of this scope has to undo both: a07a.c16
        // gets its old content back and b07a.c16 is removed.
        ASSERT_TRUE(writer.commitFiles());
    }
    EXPECT_EQ(listTree(images), (std::vector<std::string>{"a07a.c16"}));
    EXPECT_EQ(readText(images / "a07a.c16"), "original");
    EXPECT_TRUE(listTree(backupFolder / "Images").empty());
}

// An install of five files: two replace files of the player, one with identical content, two
// are new. Each of its file steps fails in turn.
class FiveFileInstall : public CommitFixture, public ::testing::WithParamInterface<bool> {
protected:
    std::map<std::string, std::string> before; // relative path -> content, outside the backups
    // Kept as raw text, so that a rollback which rewrote the record with any difference is
    // noticed.
    std::string recordBefore;
    // Apart from dir, so that a leftover temporary folder can be told from the install's own
    // files.
    TempDir tmp;

    // Runs before each attempt. The previous one may have stopped at any step, so all folders are
    // removed before the starting state is built and recorded anew.
    void prepare() {
        for (const fs::path& folder :
             {images, bodyData, genetics, dir / "backups", dir / "source", dir / "state", tmp.path()}) {
            fs::remove_all(folder);
        }
        fs::create_directories(tmp.path());
        dir.write("Images/a07a.c16", "player sprite");
        dir.write("Body Data/a07a.att", "player body data");
        dir.write("Genetics/norn.gen", "same genome");
        dir.write("source/norn.gno", "notes");
        InstallRecord old;
        old.source = "/earlier.zip";
        // Only an entry in the record, with no file on disk. It must survive the next install,
        // which makes the expected total 1 + 5 = 6 files.
        old.files.push_back({"Images", "z07a.c16", "", false, "", "", ""});
        ASSERT_TRUE(writeInstallRecord(old, policy, Genus::Norn, 7));
        recordBefore = readText(installRecordPath(policy.folder, Genus::Norn, 7));
        before.clear();
        for (const fs::path& folder : {images, bodyData, genetics}) {
            for (const std::string& name : listTree(folder)) {
                before[(folder.filename() / name).string()] = readText(folder / name);
            }
        }
    }

    // With the parameter off, the writer gets an empty backup path, but finishInstall still gets
    // the enabled policy, so a record is written in both variants.
    InstallResult install() {
        InstallResult result = freshResult();
        InstallWriter writer(GetParam() ? backupFolder : fs::path(), result.failures, nullptr, dir / "state");
        int written = 0;
        // Each write adds 1 on success and 0 on failure, and the later writes go ahead regardless;
        // finishInstall judges the whole. The upper-case name has to land on the player's
        // a07a.c16.
        written += writer.writeBytes(images, "Images", "A07A.C16", bytes("new sprite"));
        written += writer.writeBytes(bodyData, "Body Data", "a07a.att", bytes("new body data"));
        written += writer.writeBytes(genetics, "Genetics", "norn.gen", bytes("same genome"));
        written += writer.copyIn(dir / "source" / "norn.gno", genetics, "Genetics", "norn.gno");
        written += writer.writeBytes(images, "Images", "b07a.c16", bytes("new sprite b"));
        result.filesInstalled = static_cast<std::uint64_t>(written);
        // The return value is not needed, as the caller reads success from the result.
        finishInstall(result, writer, "pack.zip", policy, "/pack.zip", mappings);
        return result;
    }

    static bool hasWorkingName(const fs::path& folder) {
        for (const std::string& name : listTree(folder)) {
            if (test::isWorkingName(name)) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(FiveFileInstall, AFailureAtAnyStepLeavesThePlayersFilesAsTheyWere) {
    // Must outlive the whole loop, so that temporary folders made in any run land in tmp, where
    // the check can count them.
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    // Outside the lambdas because the operation fills it and the check reads it.
    InstallResult result;
    const auto loop = test::failEachStep(
        [&] { prepare(); },
        [&] {
            result = install();
            return result.success;
        },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            EXPECT_FALSE(hasWorkingName(dir.path()));
            const std::string failed = platform::FaultSeam::lastFailedStep();
            // When the failed step is the removal of a folder, a leftover is expected, so the
            // check is skipped for it.
            if (failed != "remove all") {
                EXPECT_TRUE(listTree(tmp.path()).empty()); // no temporary install folder is left
            }
            if (result.success) {
                // Only a step whose failure loses nothing may pass: dropping a copy no longer
                // needed (the identical file's backup, the temporary folder).
                EXPECT_TRUE(test::aSuccessMayFollow({failed}, result)) << failed;
                EXPECT_EQ(readText(images / "a07a.c16"), "new sprite");
                EXPECT_EQ(readText(images / "b07a.c16"), "new sprite b");
                EXPECT_EQ(record().files.size(), 6u);
                // The checks below describe a rollback and do not hold for a run that succeeded.
                return;
            }
            std::map<std::string, std::string> after;
            for (const fs::path& folder : {images, bodyData, genetics}) {
                for (const std::string& name : listTree(folder)) {
                    after[(folder.filename() / name).string()] = readText(folder / name);
                }
            }
            // Comparing whole maps catches a file that was changed, lost or added.
            EXPECT_EQ(after, before);
            EXPECT_EQ(readText(installRecordPath(policy.folder, Genus::Norn, 7)), recordBefore);
            // One injected fault must give one failure, not one for each of the five files.
            EXPECT_EQ(result.message, "1 file could not be installed. Nothing was installed.");
            EXPECT_EQ(result.failures.size(), 1u);
            EXPECT_EQ(result.filesInstalled, 0u);
        });
    // Guards against a loop that passes because it hardly reached any file step.
    EXPECT_GT(loop.steps, 20);
    // The clean run committed all five files.
    prepare();
    // This run has to succeed, so no fault may stay armed from the loop.
    platform::FaultSeam::disarm();
    result = install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(record().files.size(), 6u); // the earlier install's file and these five
}

// A rollback drops the backup copies it no longer needs; one that cannot be removed stays a kept
// backup, and a warning names it and the reason. Nothing else of the result changes.
TEST_F(CommitFixture, ABackupCopyTheRollbackCannotRemoveIsNamed) {
    InstallResult result;
    const fs::path copy = backupFolder / "Images" / "a07a.c16";
    auto prepare = [&] {
        for (const fs::path& folder : {images, dir / "backups"}) {
            fs::remove_all(folder);
        }
        dir.write("Images/a07a.c16", "player sprite");
    };
    // Nothing fails on purpose here. The first fault of a pair makes the install roll back, and
    // the later one can then hit the removal of the copy.
    auto operation = [&] {
        result = freshResult();
        InstallWriter writer(backupFolder, result.failures);
        int written = writer.writeBytes(images, "Images", "a07a.c16", bytes("new sprite"));
        written += writer.writeBytes(images, "Images", "b07a.c16", bytes("new file"));
        result.filesInstalled = static_cast<std::uint64_t>(written);
        return finishInstall(result, writer, "pack.zip", policy, "/pack.zip", mappings);
    };
    int strandedCopies = 0;
    test::failEachStepThenEachLater(prepare, operation, [&](const test::FaultPair& pair) {
        SCOPED_TRACE(pair.label());
        // Keeps only the runs this test is about: the install failed, the player's sprite is back,
        // and its copy is still on disk.
        if (result.success || !fs::exists(copy) || readText(images / "a07a.c16") != "player sprite") {
            return;
        }
        // The original is back under its name and its copy is still there: not needed, yet not gone.
        ++strandedCopies;
        EXPECT_NE(std::find(result.backups.begin(), result.backups.end(), copy), result.backups.end());
        ASSERT_EQ(result.warnings.size(), 1u);
        // Kept because the put-back's name may not be on disk, or because removing it failed.
        const std::string synced =
            (images / "a07a.c16").string() +
            " was put back, but its folder could not be synced (Input/output error); its "
            "copy is kept at " +
            copy.string() + ".";
        const std::string removed = "The backup copy " + copy.string() +
                                    " is no longer needed but could not be removed: Input/output error.";
        EXPECT_TRUE(result.warnings.front() == synced || result.warnings.front() == removed)
            << result.warnings.front();
        // The searched text has 23 characters, so finding it at size minus 23 means the message
        // ends with it. For "1 file could not be installed. Nothing was installed." the size is 53
        // and the position 30.
        EXPECT_EQ(result.message.rfind(" Nothing was installed."), result.message.size() - 23)
            << result.message;
    });
    // Without this the test would pass even if no pair of faults ever left a copy behind.
    EXPECT_GT(strandedCopies, 0);
}

TEST_F(CommitFixture, WhenTheRollbackFailsTooNothingIsLostAndTheResultSaysWhich) {
    // A step of the install fails, and then a step of its rollback: a replaced file that could not
    // be put back is named in the result and its original stays in a kept backup; a new file that
    // could not be removed is named too.
    InstallResult result;
    // Covers the three cases a rollback meets: a07a.c16 is replaced, norn.gen is written with
    // identical content, and b07a.c16 is absent beforehand and thus new.
    auto prepare = [&] {
        for (const fs::path& folder : {images, genetics, dir / "backups"}) {
            fs::remove_all(folder);
        }
        dir.write("Images/a07a.c16", "player sprite");
        dir.write("Genetics/norn.gen", "same genome");
    };
    auto operation = [&] {
        result = freshResult();
        InstallWriter writer(backupFolder, result.failures);
        int written = writer.writeBytes(images, "Images", "a07a.c16", bytes("new sprite"));
        written += writer.writeBytes(genetics, "Genetics", "norn.gen", bytes("same genome"));
        written += writer.writeBytes(images, "Images", "b07a.c16", bytes("new file"));
        result.filesInstalled = static_cast<std::uint64_t>(written);
        return finishInstall(result, writer, "pack.zip", policy, "/pack.zip", mappings);
    };
    // Compares only the start of the reason, because the rest can carry the system's error text
    // and the path of the copy.
    auto reported = [&](const std::string& name, const char* reason) {
        for (const FileFailure& failure : result.failures) {
            if (failure.file == name && failure.reason.starts_with(reason)) {
                return true;
            }
        }
        return false;
    };
    // Looks for the content rather than a path: what matters is that a listed copy exists and
    // still holds the player's data.
    auto keptCopyOf = [&](const std::string& content) {
        for (const fs::path& copy : result.backups) {
            if (fs::exists(copy) && readText(copy) == content) {
                return true;
            }
        }
        return false;
    };
    int undoFailures = 0;
    const auto runs = test::failEachStepThenEachLater(prepare, operation, [&](const test::FaultPair& pair) {
        SCOPED_TRACE(pair.label());
        if (result.success) {
            return; // both failed steps only dropped copies no longer needed
        }
        // The file may be in the wrong state after a double fault, but then it has to be named and
        // its old content must be in a kept copy.
        for (const auto& [name, content] : {std::pair{"a07a.c16", "player sprite"}}) {
            if (readText(images / name) != content) {
                EXPECT_TRUE(reported(name, "could not be put back: "));
                EXPECT_TRUE(keptCopyOf(content));
            }
        }
        EXPECT_EQ(readText(genetics / "norn.gen"), "same genome");
        // This file did not exist before the install, so finding it now means that its removal
        // failed.
        if (fs::exists(images / "b07a.c16")) {
            EXPECT_TRUE(reported("b07a.c16", "could not remove the file this install wrote"));
        }
        const bool undoFailed = reported("a07a.c16", "could not be put back: ") ||
                                reported("b07a.c16", "could not remove the file this install wrote");
        // Tests both directions: the sentence must appear when an undo failed and must be absent
        // when none did.
        EXPECT_EQ(result.message.find("The install was rolled back, but ") != std::string::npos, undoFailed)
            << result.message;
        undoFailures += undoFailed;
    });
    EXPECT_GT(runs.runs, 20);
    EXPECT_GT(undoFailures, 0); // some runs did stop the rollback
}

// Bool() yields false and true, so the five-file test runs without and with backup copies, named
// Off and On.
INSTANTIATE_TEST_SUITE_P(Backups, FiveFileInstall, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "On" : "Off"; });

} // namespace
} // namespace quorbel
