/*
 * Checks how the records of other breeds are rewritten when a breed that shared files with them is
 * deleted. Each test stores records in a temporary backup folder, passes the deleted breed's
 * entries for Norn 40 to reassignOverwrittenFiles, and reads the records back from disk. The
 * digests are short labels such as "dA" for the deleted breed's version and "dOrig" for what it
 * replaced, so a chain of overwrites can be followed by matching one entry's previous digest to
 * another's own. Entries are written by position: category, name, digest, replaced, backup path,
 * backup name, previous digest.
 */
#include "records/RecordHandOver.h"
#include "records/BackupFolders.h"

#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include "RecordPrinters.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempDir;

constexpr Genus kNorn = Genus::Norn;

struct HandOverFixture {
    // Members are initialised in the order of declaration, and policy builds its folder from dir,
    // so dir has to stay first.
    TempDir dir;
    BackupPolicy policy{dir / "backups", true};

    // Returns void because ASSERT_TRUE can only be used in such a function. A failed assertion
    // leaves just this helper, and the calling test runs on.
    void store(Genus genus, std::uint8_t slot, const std::string& installed,
               std::vector<InstallRecordEntry> files) {
        InstallRecord r;
        r.source = "pkg" + std::to_string(slot);
        r.installed = installed;
        r.files = std::move(files);
        ASSERT_TRUE(writeInstallRecord(r, policy, genus, slot));
    }
    // Reads the record from disk on each call, so it shows what was saved and not a cached value.
    // at throws if the record holds fewer entries, for instance because it could not be loaded.
    InstallRecordEntry entryOf(Genus genus, std::uint8_t slot, std::size_t i = 0) const {
        return readInstallRecord(policy, genus, slot).files.at(i);
    }
    // Raw bytes tell an untouched record from one rewritten with changed fields, which the tests
    // on failing steps depend on.
    std::string bytesOf(Genus genus, std::uint8_t slot) const {
        return readText(installRecordPath(policy.folder, genus, slot));
    }
};

// The deleted breed A lives in Norn 40, installed at t2.
const std::string kDeletedAt = "2024-05-01_12-00-00";

TEST(RecordHandOver, FileTheDeletedBreedCreatedIsNoLongerAReplacement) {
    HandOverFixture f;
    // A did not replace anything, so before A there was no such file. B's entry says it replaced
    // dA, which is A's version; with A gone, B counts as the creator, and its replaced flag and
    // backup fields are cleared.
    const InstallRecordEntry a{"Images", "a0028.c16", "dA", false, "", "", ""};
    f.store(kNorn, 60, "2024-05-02_00-00-00",
            {{"Images", "a0028.c16", "dB", true, "/b/x/a0028.c16", "", "dA"}});
    reassignOverwrittenFiles(f.policy, kNorn, 40, {a}, kDeletedAt);
    EXPECT_EQ(f.entryOf(kNorn, 60), (InstallRecordEntry{"Images", "a0028.c16", "dB", false, "", "", ""}));
}

TEST(RecordHandOver, OriginalBackupPassesToTheLaterRecord) {
    struct Case {
        const char* what;
        std::string deletedName;
        std::string deletedBackupName;
        std::string laterName;
        std::string expectedBackupName;
    };
    // The hand-over keeps the name the original had: the deleted entry's backup name if it has
    // one, otherwise its file name. It is stored only when it differs from the later entry's name,
    // compared with case. "A0028.c16" against "a0028.c16" is therefore stored, while the backup
    // name "a0028.c16" in the last case equals the later name and leaves the field empty. Matching
    // the two entries ignores case.
    const Case cases[] = {
        {"same name, no backup name", "a0028.c16", "", "a0028.c16", ""},
        {"name differs in case only", "A0028.c16", "", "a0028.c16", "A0028.c16"},
        {"the deleted entry's backup name", "a0028.c16", "orig.c16", "a0028.c16", "orig.c16"},
        {"backup name equal to the later name", "A0028.C16", "a0028.c16", "a0028.c16", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandOverFixture f;
        const InstallRecordEntry a{"Images",    c.deletedName,       "dA",   true,
                                   "/b/P/orig", c.deletedBackupName, "dOrig"};
        f.store(kNorn, 60, "", {{"Images", c.laterName, "dB", true, "/b/Q/a0028.c16", "", "dA"}});
        reassignOverwrittenFiles(f.policy, kNorn, 40, {a}, kDeletedAt);
        EXPECT_EQ(f.entryOf(kNorn, 60), (InstallRecordEntry{"Images", c.laterName, "dB", true, "/b/P/orig",
                                                            c.expectedBackupName, "dOrig"}));
    }
}

TEST(RecordHandOver, ReplacedWithoutBackupDropsTheCopyOfTheDeletedBreed) {
    // A replaced a file but kept no copy; B's copy is A's version, which must never come back.
    HandOverFixture f;
    const InstallRecordEntry a{"Images", "a0028.c16", "dA", true, "", "", "dOrig"};
    f.store(kNorn, 60, "", {{"Images", "a0028.c16", "dB", true, "/b/Q/a0028.c16", "copyname.c16", "dA"}});
    reassignOverwrittenFiles(f.policy, kNorn, 40, {a}, kDeletedAt);
    // The replaced flag stays true, since a file did exist before both breeds. All three backup
    // fields are emptied, so a later delete of B finds no copy to restore.
    EXPECT_EQ(f.entryOf(kNorn, 60), (InstallRecordEntry{"Images", "a0028.c16", "dB", true, "", "", ""}));
}

TEST(RecordHandOver, RankingChoosesOneReceiverPerFile) {
    const InstallRecordEntry a{"Images", "a0028.c16", "dA", true, "/b/P/a0028.c16", "", "dOrig"};
    // Its previous digest is dA, so it shows that this breed overwrote A's version. The next entry
    // merely has the same content as A, which is weaker evidence.
    const InstallRecordEntry proves{"Images", "a0028.c16", "dX", true, "/b/Q1/a0028.c16", "", "dA"};
    const InstallRecordEntry sameContent{"Images", "a0028.c16", "dA", true, "", "", ""};
    struct Record {
        std::uint8_t slot;
        std::string installed;
        InstallRecordEntry entry;
    };
    struct Case {
        const char* what;
        std::vector<Record> records;
        std::uint8_t winner;
    };
    // The deletion stamp is 2024-05-01, so stamps from June and July are not older than it, and a
    // record without a stamp does not count as older either. That is why slot 70 without a stamp
    // beats slot 50 from January in the last case, although in the case before it a stamp beats
    // none. Slot order decides only when all else is equal.
    const Case cases[] = {
        {"previous digest beats equal content",
         {{50, "2024-06-01_00-00-00", sameContent}, {70, "2024-07-01_00-00-00", proves}},
         70},
        {"earlier time stamp at equal flags",
         {{50, "2024-07-01_00-00-00", proves}, {70, "2024-06-01_00-00-00", proves}},
         70},
        {"lower slot at equal times",
         {{70, "2024-06-01_00-00-00", proves}, {50, "2024-06-01_00-00-00", proves}},
         50},
        {"a time stamp beats none", {{50, "", proves}, {70, "2024-06-01_00-00-00", proves}}, 70},
        {"not older beats older", {{50, "2024-01-01_00-00-00", sameContent}, {70, "", sameContent}}, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandOverFixture f;
        for (const Record& r : c.records) {
            f.store(kNorn, r.slot, r.installed, {r.entry});
        }
        reassignOverwrittenFiles(f.policy, kNorn, 40, {a}, kDeletedAt);
        for (const Record& r : c.records) {
            const InstallRecordEntry now = f.entryOf(kNorn, r.slot);
            // The path under "/b/P" belongs to the deleted entry alone, so it marks the receiver.
            // Comparing two truth values checks both sides: the winner has it and the loser does
            // not.
            EXPECT_EQ(now.backupPath == "/b/P/a0028.c16", r.slot == c.winner) << int(r.slot);
        }
    }
}

TEST(RecordHandOver, OlderRecordWhoseVersionTheDeletedBreedOverwroteGetsNothing) {
    HandOverFixture f;
    // C (older) replaced an original, then A overwrote C's version (A's previous digest is C's).
    const InstallRecordEntry a{"Images", "a0028.c16", "dA", true, "/b/P/a0028.c16", "", "dC"};
    f.store(kNorn, 30, "2024-01-01_00-00-00",
            {{"Images", "a0028.c16", "dC", true, "/b/O/a0028.c16", "", "dA"}});
    const std::string before = f.bytesOf(kNorn, 30);
    reassignOverwrittenFiles(f.policy, kNorn, 40, {a}, kDeletedAt);
    EXPECT_EQ(f.bytesOf(kNorn, 30), before);
}

TEST(RecordHandOver, NothingToHandOverWritesNothing) {
    HandOverFixture f;
    const InstallRecordEntry a{"Images", "a0028.c16", "dA", false, "", "", ""};
    // Neither entry qualifies: the first has the matching digest but another file name, the second
    // has the right name but replaced nothing, so it has no backup fields to correct.
    f.store(kNorn, 60, "",
            {{"Images", "other.c16", "dB", true, "", "", "dA"},
             {"Images", "a0028.c16", "dB", false, "", "", ""}});
    f.store(kNorn, 40, kDeletedAt, {a}); // the deleted record itself is not a receiver
    // The time stamp is compared because rewriting a record with identical content would leave its
    // bytes equal and go unnoticed.
    const auto stamp = fs::last_write_time(installRecordPath(f.policy.folder, kNorn, 60));
    std::vector<std::string> unsaved;
    reassignOverwrittenFiles(f.policy, kNorn, 40, {a}, kDeletedAt, &unsaved);
    EXPECT_TRUE(unsaved.empty());
    EXPECT_EQ(fs::last_write_time(installRecordPath(f.policy.folder, kNorn, 60)), stamp);
    EXPECT_EQ(f.entryOf(kNorn, 40), a);
}

TEST(RecordHandOver, UnsavedRecordsAreNamedAndTheOthersStillWritten) {
    HandOverFixture f;
    const InstallRecordEntry a1{"Images", "a0028.c16", "dA", false, "", "", ""};
    const InstallRecordEntry a2{"Body Data", "a0028.att", "dA2", false, "", "", ""};
    f.store(Genus::Geat, 26, "", {{"Images", "a0028.c16", "dB", true, "/b/Q/a", "", "dA"}});
    f.store(kNorn, 60, "", {{"Body Data", "a0028.att", "dC", true, "/b/Q/b", "", "dA2"}});
    // The records are written in key order, so the last file step is the Geat record's; it fails.
    const auto prepare = [&] {
        fs::remove_all(f.policy.folder);
        f.store(Genus::Geat, 26, "", {{"Images", "a0028.c16", "dB", true, "/b/Q/a", "", "dA"}});
        f.store(kNorn, 60, "", {{"Body Data", "a0028.att", "dC", true, "/b/Q/b", "", "dA2"}});
    };
    // A run without faults counts the file steps, and that count is the number of the last step.
    // prepare then restores the same records, so the numbering holds for the second run.
    platform::FaultSeam::resetCount();
    reassignOverwrittenFiles(f.policy, kNorn, 40, {a1, a2}, kDeletedAt);
    const int steps = platform::FaultSeam::operationCount();
    prepare();
    std::vector<std::string> unsaved;
    {
        // The inner scope ends the fault before the checks below read the records back.
        const platform::ScopedFault fault(steps);
        reassignOverwrittenFiles(f.policy, kNorn, 40, {a1, a2}, kDeletedAt, &unsaved);
    }
    // The name gives the genus, then the slot in hexadecimal and decimal: 1A is 16 + 10 = 26.
    EXPECT_EQ(unsaved, std::vector<std::string>{"Geat 1A (26)"});
    // The Geat record keeps its old content, still marked as a replacement, while the Norn record
    // written before it has the new one.
    EXPECT_TRUE(f.entryOf(Genus::Geat, 26).replaced);
    EXPECT_FALSE(f.entryOf(kNorn, 60).replaced);
}

TEST(RecordHandOver, EveryFailedStepLeavesEachRecordWholeOldOrNew) {
    HandOverFixture f;
    const InstallRecordEntry a1{"Images", "a0028.c16", "dA", false, "", "", ""};
    // The two entries match different records, a1 the one in slot 50 and a2 the one in slot 60, so
    // a single call has two files to write.
    const InstallRecordEntry a2{"Body Data", "a0028.att", "dA2", false, "", "", ""};
    std::string old50, old60, new50, new60;
    auto prepare = [&] {
        fs::remove_all(f.policy.folder);
        f.store(kNorn, 50, "", {{"Images", "a0028.c16", "dB", true, "/b/Q/a", "", "dA"}});
        f.store(kNorn, 60, "", {{"Body Data", "a0028.att", "dC", true, "/b/Q/b", "", "dA2"}});
        old50 = f.bytesOf(kNorn, 50);
        old60 = f.bytesOf(kNorn, 60);
    };
    prepare();
    reassignOverwrittenFiles(f.policy, kNorn, 40, {a1, a2}, kDeletedAt);
    // The bytes of a run without faults serve as the reference for a complete new record.
    new50 = f.bytesOf(kNorn, 50);
    new60 = f.bytesOf(kNorn, 60);
    // If the call changed nothing, old and new would be equal and the checks below could not tell
    // them apart.
    ASSERT_NE(new50, old50);
    std::vector<std::string> unsaved;
    const auto result = test::failEachStep(
        [&] {
            prepare();
            // The list outlives a single run, so it is emptied here; names from an earlier step
            // would spoil the count below.
            unsaved.clear();
        },
        [&] {
            reassignOverwrittenFiles(f.policy, kNorn, 40, {a1, a2}, kDeletedAt, &unsaved);
            return unsaved.empty();
        },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            const std::string now50 = f.bytesOf(kNorn, 50);
            const std::string now60 = f.bytesOf(kNorn, 60);
            EXPECT_TRUE(now50 == old50 || now50 == new50);
            EXPECT_TRUE(now60 == old60 || now60 == new60);
            // Each record still old adds one, so with slot 50 written and slot 60 not, exactly one
            // name is expected. A record must be reported as unsaved when it was not rewritten,
            // and not otherwise.
            EXPECT_EQ(unsaved.size(), std::size_t(now50 == old50) + std::size_t(now60 == old60));
            // No working file may remain beside the two records, whichever step failed.
            EXPECT_EQ(test::listTree(f.policy.folder / "manifests"),
                      (std::vector<std::string>{"0-50.manifest", "0-60.manifest"}));
        });
    EXPECT_GE(result.steps, 6);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

} // namespace
} // namespace quorbel
