/*
 * Pins the text format of install records, the way they are written, read and removed on disk, and
 * the rules for merging them in memory. A record lives in "manifests/<genus>-<slot>.manifest" as a
 * header line followed by tab-separated lines, with Norn, Grendel, Ettin and Geat written as 0 to
 * 3. Writer tests compare exact bytes, reader tests feed hand-written text, and fault tests fail
 * one file step after another to show that a record is replaced whole or not at all. The last
 * tests repeat reads, writes and removals inside a RecordReadScope, whose view must keep matching
 * the disk.
 */
#include "records/InstallRecord.h"
#include "game/model/InstallServices.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"
#include "records/RecordReadScope.h"

#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/Fifo.h"
#include "support/TempDir.h"

#include "RecordPrinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;
using namespace std::string_literals;

// Holds one newly added file and one that replaced an older file, so both forms of a "file" line
// are written. Slot 254 is the highest the reader accepts, since 255 is refused.
InstallRecord sampleRecord() {
    InstallRecord r;
    r.source = "C:\\Packages\\Tabby.agents";
    r.installed = "2024-05-01_13-45-07";
    r.hasPrimary = true;
    r.primaryGenus = Genus::Norn;
    r.primarySlot = 26;
    r.slots = {{Genus::Norn, 26}, {Genus::Geat, 254}};
    // The regions stay unset because the file format has no column for them; a set value would be
    // lost and break the comparison after reading back.
    r.mappings = {{Genus::Norn, 0, Genus::Norn, 26, std::nullopt}};
    r.files = {
        {"Genetics", "tabby.gen", "aaaa", false, "", "", ""},
        {"Images", "a01q.c16", "bbbb", true, "D:\\B\\2024\\Images\\a01q.c16", "", "cccc"},
    };
    return r;
}

TEST(InstallRecordFile, WritesTheExactLinesAndReadsThemBack) {
    TempDir dir;
    const InstallRecord record = sampleRecord();
    ASSERT_TRUE(writeInstallRecord(record, dir.path(), Genus::Norn, 26));
    const fs::path file = dir / "manifests" / "0-26.manifest";
    // The columns of a "file" line do not follow the order of the struct: after the digest come
    // the path, the replaced flag, the digest of the replaced file and last the backup name. The
    // trailing tab matters, because it marks an empty backup name as present, and a line without
    // that column is read as a legacy line.
    EXPECT_EQ(readText(file), "Quorbel install manifest 1\r\n"
                              "source\tC:\\Packages\\Tabby.agents\r\n"
                              "installed\t2024-05-01_13-45-07\r\n"
                              "filecount\t2\r\n"
                              "primary\t0\t26\r\n"
                              "slot\t0\t26\r\n"
                              "slot\t3\t254\r\n"
                              "map\t0\t0\t0\t26\r\n"
                              "file\tGenetics\ttabby.gen\taaaa\t\t0\t\t\r\n"
                              "file\tImages\ta01q.c16\tbbbb\tD:\\B\\2024\\Images\\a01q.c16\t1\tcccc\t\r\n");
    InstallRecord expected = record;
    // This flag is not stored in the file; the reader sets it once the header has been accepted.
    expected.loaded = true;
    EXPECT_EQ(readInstallRecord(dir.path(), Genus::Norn, 26), expected);
    // Also shows that no working file is left beside the record after a successful write.
    EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"manifests", "manifests/0-26.manifest"}));
}

TEST(InstallRecordFile, FieldBreaksBecomeSpacesAndRegionsAreNotKept) {
    TempDir dir;
    InstallRecord record;
    // A tab would start a new field and a line break a new line, so each such character becomes
    // one space. CR LF therefore turns into two spaces, giving "a b  c".
    record.source = "a\tb\r\nc";
    record.mappings = {{Genus::Ettin, 3, Genus::Ettin, 40, RegionSet{BodyRegion::Head}}};
    record.files = {{"Images\t", "x.c16", "s\n", false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(record, dir.path(), Genus::Ettin, 40));
    const InstallRecord back = readInstallRecord(dir.path(), Genus::Ettin, 40);
    EXPECT_EQ(back.source, "a b  c");
    // The space that replaced the tab is kept, so neither writer nor reader trims fields.
    EXPECT_EQ(back.files.at(0).category, "Images ");
    EXPECT_EQ(back.files.at(0).sha1, "s ");
    ASSERT_EQ(back.mappings.size(), 1u);
    EXPECT_FALSE(back.mappings[0].regions.has_value());
    EXPECT_EQ(back.mappings[0].toSlot, 40);
}

TEST(InstallRecordFile, PathNamesGenusAndSlotInDecimal) {
    EXPECT_EQ(installRecordPath("/b", Genus::Norn, 26), fs::path("/b/manifests/0-26.manifest"));
    EXPECT_EQ(installRecordPath("/b", Genus::Geat, 254), fs::path("/b/manifests/3-254.manifest"));
    // An empty folder gives an empty path rather than a relative "manifests/3-1.manifest", which
    // would point into the current directory.
    EXPECT_EQ(installRecordPath("", Genus::Geat, 1), fs::path());
}

TEST(InstallRecordFile, EmptyBackupFolderMeansNoRecords) {
    // The three calls treat a missing folder differently: reading finds no record, writing fails
    // because the record would be lost, and removal succeeds because there is nothing to remove.
    EXPECT_FALSE(readInstallRecord(fs::path(), Genus::Norn, 1).loaded);
    EXPECT_FALSE(writeInstallRecord(sampleRecord(), fs::path(), Genus::Norn, 1));
    EXPECT_TRUE(removeInstallRecord(fs::path(), Genus::Norn, 1));
}

// What the reader makes of a file; `check` runs on the parsed record.
struct ReaderCase {
    const char* what;
    // A std::string rather than a C string, because one case contains a NUL character that would
    // otherwise cut the text short.
    std::string text;
    std::function<void(const InstallRecord&)> check;
};

// The header has to match exactly: the cases below show that a trailing space or a leading
// byte-order mark makes the whole file unreadable. Cases about the header spell it out themselves.
const std::string kHead = "Quorbel install manifest 1\r\n";

std::vector<ReaderCase> readerCases() {
    return {
        {"header with a trailing space", "Quorbel install manifest 1 \r\nsource\tx\r\n",
         [](const InstallRecord& r) { EXPECT_EQ(r, InstallRecord{}); }},
        {"header after a byte-order mark", "\xEF\xBB\xBFQuorbel install manifest 1\r\nsource\tx\r\n",
         [](const InstallRecord& r) { EXPECT_EQ(r, InstallRecord{}); }},
        {"empty file", "", [](const InstallRecord& r) { EXPECT_FALSE(r.loaded); }},
        {"bare LF ends read like CR LF", "Quorbel install manifest 1\nsource\tp\ninstalled\tt\n",
         [](const InstallRecord& r) {
             // A line ends at LF, and a CR directly before it is dropped, so files with either
             // line ending read alike.
             EXPECT_TRUE(r.loaded);
             EXPECT_EQ(r.source, "p");
             EXPECT_EQ(r.installed, "t");
         }},
        {"a CR at the end without LF stays in the line", kHead + "source\tp\r\nfilecount\t1\r",
         [](const InstallRecord& r) {
             // The last line has no LF, so its CR stays part of the value. Read as 1, the count
             // would mark this record without file lines as incomplete.
             EXPECT_EQ(r.source, "p");
             EXPECT_FALSE(r.incomplete); // "1\r" is no count
         }},
        {"a header cut off after its CR", "Quorbel install manifest 1\r",
         [](const InstallRecord& r) { EXPECT_FALSE(r.loaded); }},
        {"count below the file lines",
         kHead + "filecount\t2\r\nfile\tA\ta\t1\r\nfile\tA\tb\t2\r\nfile\tA\tc\t3\r\n",
         [](const InstallRecord& r) {
             // The count must equal the number of entries kept, so a surplus counts as damage just
             // like a shortfall: 2 declared, 3 read.
             EXPECT_TRUE(r.incomplete);
             EXPECT_EQ(r.files.size(), 3u);
         }},
        {"no count is never incomplete", kHead + "file\tA\ta\t1\r\n",
         [](const InstallRecord& r) { EXPECT_FALSE(r.incomplete); }},
        {"a bad count forgets the good one", kHead + "filecount\t5\r\nfilecount\tfive\r\nfile\tA\ta\t1\r\n",
         [](const InstallRecord& r) { EXPECT_FALSE(r.incomplete); }},
        {"count of ten digits is no count", kHead + "filecount\t1234567890\r\n",
         [](const InstallRecord& r) { EXPECT_FALSE(r.incomplete); }},
        {"slot numbers: range, zeros, sign, field count",
         kHead + "slot\t4\t1\r\nslot\t0\t255\r\nslot\t00\t007\r\nslot\t+1\t2\r\nslot\t1\r\nslot\t1\t 2\r\n"
                 "slot\t0\t007\r\n",
         [](const InstallRecord& r) {
             // Genus 4 and slot 255 are out of range, and a sign, a missing field or a leading
             // space spoils a line. Leading zeros are accepted in a slot, so 007 is 7. Equal pairs
             // merge in the set, so the "00" line would not show as a second entry.
             EXPECT_EQ(r.slots, (SlotSet{{Genus::Norn, 7}}));
         }},
        {"map lines: four fields or slot 255 are dropped",
         kHead + "map\t0\t1\t0\r\nmap\t0\t1\t0\t255\r\nmap\t1\t2\t3\t4\textra\r\n",
         [](const InstallRecord& r) {
             // The first line lacks the target slot and the second names slot 255. The third is
             // kept with its extra column ignored: 1, 2, 3, 4 reads as Grendel 2 to Geat 4.
             ASSERT_EQ(r.mappings.size(), 1u);
             EXPECT_EQ(r.mappings[0], (GenusSlotMapping{Genus::Grendel, 2, Genus::Geat, 4, std::nullopt}));
         }},
        {"a bad primary keeps the earlier one", kHead + "primary\t2\t9\r\nprimary\t9\t9\r\n",
         [](const InstallRecord& r) {
             // Genus 9 is out of range, so the second line is ignored as a whole instead of
             // clearing or partly overwriting the first.
             EXPECT_TRUE(r.hasPrimary);
             EXPECT_EQ(r.primaryGenus, Genus::Ettin);
             EXPECT_EQ(r.primarySlot, 9);
         }},
        {"file line of four fields", kHead + "file\tImages\ta01a.c16\tabc\r\n",
         [](const InstallRecord& r) {
             // Category, name and digest are the least a "file" line needs; the columns that are
             // absent take their empty defaults.
             ASSERT_EQ(r.files.size(), 1u);
             EXPECT_EQ(r.files[0], (InstallRecordEntry{"Images", "a01a.c16", "abc", false, "", "", ""}));
         }},
        {"replaced only for exactly 1",
         kHead + "file\tA\ta\ts\tp\t0\r\nfile\tA\tb\ts\tp\ttrue\r\nfile\tA\tc\ts\tp\t "
                 "1\r\nfile\tA\td\ts\tp\t1\r\n",
         [](const InstallRecord& r) {
             // An unrecognised flag does not drop the line: the four entries are kept, and "0",
             // "true" and " 1" merely read as not replaced.
             ASSERT_EQ(r.files.size(), 4u);
             EXPECT_FALSE(r.files[0].replaced || r.files[1].replaced || r.files[2].replaced);
             EXPECT_TRUE(r.files[3].replaced);
         }},
        {"legacy lines derive the backup name",
         kHead + "file\tImages\ta.c16\ts\tD:\\x\\A.C16\t1\tp\r\nfile\tImages\tb.c16\ts\tD:/x/A.C16\t1\tp\r\n"
                 "file\tImages\tc.c16\ts\tD:/x/A.C16\t1\tp\t\r\n",
         [](const InstallRecord& r) {
             // A line without the eighth column takes its backup name from the path, but only "/"
             // separates folders there: "D:/x/A.C16" gives "A.C16", while the same path with
             // backslashes gives no name.
             ASSERT_EQ(r.files.size(), 3u);
             EXPECT_EQ(r.files[0].backupName, "");
             EXPECT_EQ(r.files[1].backupName, "A.C16");
             EXPECT_EQ(r.files[2].backupName, ""); // an eighth column is taken as it stands
         }},
        {"names that could leave their folder are dropped",
         kHead +
             "filecount\t8\r\nfile\tImages\t\ts\r\nfile\tImages\t.\ts\r\nfile\tImages\t..\ts\r\n"
             "file\tImages\t../"
             "a01a.c16\ts\r\nfile\tImages\tx\\a01a.c16\ts\r\nfile\tImages\tC:a01a.c16\ts\r\n" +
             "file\tImages\ta01a.c16\0x\ts\r\n"s + "file\tImages\tok..c16\ts\r\n",
         [](const InstallRecord& r) {
             // Seven of the eight names are empty, are "." or "..", or contain a slash, backslash,
             // drive prefix or NUL. Dots inside a name are harmless, so "ok..c16" stays. Dropped
             // lines do not count towards the 8 declared, which marks the record incomplete.
             ASSERT_EQ(r.files.size(), 1u);
             EXPECT_EQ(r.files[0].name, "ok..c16");
             EXPECT_TRUE(r.incomplete);
         }},
        {"backup names that could leave their folder drop the line",
         kHead +
             "filecount\t7\r\nfile\tImages\ta.c16\ts\t/b/x\t1\tp\t../a.c16\r\n"
             "file\tImages\tb.c16\ts\t/b/x\t1\tp\tx\\a.c16\r\nfile\tImages\tc.c16\ts\t/b/x\t1\tp\tC:a.c16\r\n"
             "file\tImages\td.c16\ts\t/b/x\t1\tp\t..\r\nfile\tImages\te.c16\ts\tD:\\x\\..\t1\tp\r\n"
             "file\tImages\tf.c16\ts\t/b/x\t1\tp\torig.c16\r\nfile\tImages\tg.c16\ts\tD:\\x\\G.C16\t1\tp\r\n",
         [](const InstallRecord& r) {
             // Five of the seven lines are dropped. One of them has no backup name column at all
             // but a path ending in "..", so the name check covers legacy lines too. The line for
             // "G.C16" is kept, with an empty backup name.
             ASSERT_EQ(r.files.size(), 2u);
             EXPECT_EQ(r.files[0].backupName, "orig.c16");
             EXPECT_EQ(r.files[1].backupName, "");
             EXPECT_TRUE(r.incomplete);
         }},
        {"unknown kinds, short lines and blank lines count for nothing",
         kHead + "\r\nSource\tx\r\nsource\r\nwhatever\t1\r\nfile\tA\tb\r\nsource\tkept\tmore\r\n",
         [](const InstallRecord& r) {
             // None of the odd lines spoils the record as a whole. A "file" line with just two
             // values yields no entry, and of "source" with two values the first is taken.
             EXPECT_TRUE(r.loaded);
             EXPECT_EQ(r.source, "kept");
             EXPECT_TRUE(r.files.empty());
         }},
    };
}

TEST(InstallRecordFile, ReaderToleranceTable) {
    TempDir dir;
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.what);
        // Every case overwrites the same file, whose name 1-2 is the record of Grendel slot 2 read
        // on the next line.
        dir.write("manifests/1-2.manifest", c.text);
        c.check(readInstallRecord(dir.path(), Genus::Grendel, 2));
    }
}

TEST(InstallRecordFile, FailedWriteLeavesTheOldRecordWhole) {
    // Invariant: whichever file step fails, the old record keeps its bytes and no ".qrl-new" is left.
    TempDir dir;
    // Differs from what sampleRecord would write, so a partly or wholly replaced file cannot pass
    // for the old one.
    const std::string old = kHead + "source\told\r\n";
    const fs::path file = dir / "manifests" / "0-26.manifest";
    platform::FsResult written;
    // The old record is put back before each run, then the write is repeated with a different file
    // step failing. Whatever step that is, the checks after it demand the same state on disk.
    const auto result = test::failEachStep(
        [&] { dir.write("manifests/0-26.manifest", old); },
        [&] { return bool(written = writeInstallRecord(sampleRecord(), dir.path(), Genus::Norn, 26)); },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            EXPECT_EQ(readText(file), old);
            EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{"0-26.manifest"});
            // The failure names the record (or its folder), not its working file, with the system's error.
            const bool folderStep = platform::FaultSeam::lastFailedStep() == "mkdirs";
            EXPECT_EQ(written.path, folderStep ? file.parent_path() : file);
            EXPECT_EQ(written.errorCode, EIO);
        });
    // Guards against a loop that passes because too few steps were failed; a writer that went
    // around the fault seam would show up here.
    EXPECT_GE(result.steps, 4);
    // No failed step may be swallowed: a write that reports success has to have stored the record.
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

TEST(InstallRecordFile, FailedFirstWriteLeavesNoRecord) {
    // Invariant: a record that did not exist before either exists whole or not at all.
    TempDir dir;
    const auto result = test::failEachStep(
        [&] { fs::remove_all(dir / "manifests"); },
        [&] { return bool(writeInstallRecord(sampleRecord(), dir.path(), Genus::Norn, 26)); },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            // The empty folder may remain if it was made before the failure. A record or working
            // file inside it would be listed as "manifests/..." and fail the comparison.
            for (const std::string& entry : listTree(dir.path())) {
                EXPECT_EQ(entry, "manifests");
            }
            EXPECT_FALSE(readInstallRecord(dir.path(), Genus::Norn, 26).loaded);
        });
    EXPECT_GE(result.steps, 3);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

TEST(InstallRecordFile, WriteFailsWhenTheRecordFolderCannotBeMade) {
    TempDir dir;
    dir.write("manifests", "a file where the folder should be");
    const platform::FsResult written = writeInstallRecord(sampleRecord(), dir.path(), Genus::Norn, 26);
    EXPECT_FALSE(written);
    // Names the folder that could not be made, not the record file that would have gone into it.
    EXPECT_EQ(written.path, dir / "manifests");
    EXPECT_EQ(written.kind, platform::FailureKind::system);
    EXPECT_EQ(readText(dir / "manifests"), "a file where the folder should be");
}

// An entry the reader would drop is refused at write time, with the entry named, and the record
// already on disk stays as it was.
TEST(InstallRecordFile, EntriesTheReaderWouldDropAreRefusedAtWriteTime) {
    struct Case {
        const char* name;
        const char* backupName;
        // The text the refusal has to quote: the file name or the backup name, whichever of the
        // two is at fault.
        const char* named;
    };
    for (const Case& c : {Case{"../../x", "", "../../x"}, Case{"a0028.c16", "..\\x.c16", "..\\x.c16"},
                          Case{"C:x.gen", "", "C:x.gen"}, Case{"..", "", ".."}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(writeInstallRecord(sampleRecord(), dir.path(), Genus::Norn, 26));
        const std::string before = readText(dir / "manifests" / "0-26.manifest");
        InstallRecord record = sampleRecord();
        // The bad entry comes after valid ones, so the writer has to check the entire list before
        // it touches the file on disk.
        record.files.push_back({"Images", c.name, "dddd", false, "", c.backupName, ""});
        const platform::FsResult refused = writeInstallRecord(record, dir.path(), Genus::Norn, 26);
        EXPECT_FALSE(refused);
        EXPECT_NE(refused.reason.find("\""s + c.named + "\""), std::string::npos) << refused.reason;
        EXPECT_EQ(readText(dir / "manifests" / "0-26.manifest"), before);
        EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{"0-26.manifest"});
    }
}

// A FIFO where a record is expected reads as no record, at once.
TEST(InstallRecordFile, AFifoAtTheRecordNameIsNoRecord) {
    TempDir dir;
    // Opening a FIFO for reading normally waits until something opens it for writing, so a reader
    // that does not look at the file type first would hang here.
    const auto fifo = test::makeFifo(dir / "manifests" / "0-26.manifest");
    InstallRecord record;
    EXPECT_TRUE(
        test::returnsPromptly(fifo, [&] { record = readInstallRecord(dir.path(), Genus::Norn, 26); }));
    EXPECT_FALSE(record.loaded);
}

TEST(InstallRecordFile, RecordNamedInAnotherCaseIsTheSameRecord) {
    TempDir dir;
    // Only the extension differs in case. On a case-sensitive file system, a lookup by the exact
    // name would miss this file.
    dir.write("manifests/0-5.MANIFEST", kHead + "source\tupper\r\n");
    EXPECT_EQ(readInstallRecord(dir.path(), Genus::Norn, 5).source, "upper");
    InstallRecord record;
    record.source = "new";
    ASSERT_TRUE(writeInstallRecord(record, dir.path(), Genus::Norn, 5));
    // The write goes to the existing file under its existing spelling. A second file named
    // "0-5.manifest" would leave two records for one slot.
    EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{"0-5.MANIFEST"});
    EXPECT_EQ(readInstallRecord(dir.path(), Genus::Norn, 5).source, "new");
    EXPECT_TRUE(removeInstallRecord(dir.path(), Genus::Norn, 5));
    EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{});
}

TEST(InstallRecordFile, RemovalReportsWhyTheFileStayed) {
    TempDir dir;
    // A missing record counts as removed, so a caller can repeat a removal without checking first.
    EXPECT_TRUE(removeInstallRecord(dir.path(), Genus::Norn, 3)); // nothing to remove
    dir.write("manifests/0-3.manifest", kHead);
    platform::FsResult refused;
    {
        platform::ScopedFault fault(1);
        refused = removeInstallRecord(dir.path(), Genus::Norn, 3);
    }
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.reason, "Input/output error");
    EXPECT_EQ(refused.errorCode, EIO);
    EXPECT_EQ(refused.path, dir / "manifests" / "0-3.manifest") << "the record file, not its folder";
    // The failed attempt left the file in place, so trying again without the fault succeeds.
    EXPECT_TRUE(removeInstallRecord(dir.path(), Genus::Norn, 3));
    EXPECT_FALSE(fs::exists(dir / "manifests" / "0-3.manifest"));
}

TEST(InstallRecordFile, SlotKeyTextIsReadOnlyInItsCanonicalForm) {
    struct Case {
        const char* text;
        bool ok;
        SlotKey key;
    };
    // Each key has exactly one accepted spelling, so leading zeros, signs, spaces and trailing
    // text are refused. The two large numbers check for overflow: 4294967296 is 2^32 and
    // 4294967301 is 2^32 + 5, which would wrap in 32 bits to the valid keys 0-1 and 0-5.
    const Case cases[] = {
        {"0-5", true, {Genus::Norn, 5}},
        {"3-254", true, {Genus::Geat, 254}},
        {"2-0", true, {Genus::Ettin, 0}},
        {"0-5abc", false, {}},
        {"+0-5", false, {}},
        {" 0-5", false, {}},
        {"00-5", false, {}},
        {"0-05", false, {}},
        {"4-1", false, {}},
        {"0-255", false, {}},
        {"4294967296-1", false, {}},
        {"0-4294967301", false, {}},
        {"0-", false, {}},
        {"-5", false, {}},
        {"0--5", false, {}},
        {"05", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as a key that no case expects, so a successful parse that forgets to store its
        // result is noticed. What the key holds after a refusal is not checked.
        SlotKey key{Genus::Grendel, 99};
        EXPECT_EQ(parseSlotKeyText(c.text, key), c.ok);
        if (c.ok) {
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(InstallRecordEntries, MergingKeepsOneEntryPerFileAndGrowsTheSource) {
    InstallRecord record;
    // The record starts out empty and was not read from disk; adding an install is enough to mark
    // it as loaded.
    record.addInstall("C:\\p\\Foo.agents", "t1",
                      {{"Images", "a01q.c16", "d1", true, "/b/x/a01q.c16", "", "old"}});
    EXPECT_TRUE(record.loaded);
    EXPECT_EQ(record.source, "C:\\p\\Foo.agents");
    // The same package is installed again, with the file spelled in other letter case. It has to
    // match the existing entry instead of adding a second one, and the source must not be listed
    // twice.
    record.addInstall(
        "C:\\p\\Foo.agents", "t2",
        {{"IMAGES", "A01Q.C16", "d2", false, "", "", ""}, {"Genetics", "foo.gen", "g", false, "", "", ""}});
    EXPECT_EQ(record.source, "C:\\p\\Foo.agents");
    EXPECT_EQ(record.installed, "t2");
    ASSERT_EQ(record.files.size(), 2u);
    // The first install's knowledge of the replaced file stays; only the digest follows.
    EXPECT_EQ(record.files[0],
              (InstallRecordEntry{"Images", "a01q.c16", "d2", true, "/b/x/a01q.c16", "", "old"}));
    // A source not yet listed is appended after " + ", even when the install brings no files.
    record.addInstall("D:\\Bar.agents", "t3", {});
    EXPECT_EQ(record.source, "C:\\p\\Foo.agents + D:\\Bar.agents");
}

TEST(InstallRecordEntries, MappingsMergeBySourceAndSlotMovesFollowTheFirstMatch) {
    InstallRecord record;
    record.mappings = {{Genus::Norn, 1, Genus::Norn, 40, RegionSet{BodyRegion::Head}}};
    // Entries match by source genus and slot. Norn 1 is already known, so its target changes from
    // 40 to 41, and its regions stay because the new mapping has none. Norn 2 is new and is added
    // as it is.
    record.mergeMappings({{Genus::Norn, 1, Genus::Norn, 41, std::nullopt},
                          {Genus::Norn, 2, Genus::Norn, 60, RegionSet{BodyRegion::Tail}}});
    ASSERT_EQ(record.mappings.size(), 2u);
    EXPECT_EQ(record.mappings[0],
              (GenusSlotMapping{Genus::Norn, 1, Genus::Norn, 41, RegionSet{BodyRegion::Head}}));
    EXPECT_EQ(record.mappings[1],
              (GenusSlotMapping{Genus::Norn, 2, Genus::Norn, 60, RegionSet{BodyRegion::Tail}}));

    record.slots = {{Genus::Norn, 40}, {Genus::Norn, 60}, {Genus::Geat, 1}};
    record.hasPrimary = true;
    record.primarySlot = 60;
    // Every value is looked up once, by its old slot. 40 becomes 60 and is not carried on to 70 by
    // the next move, and 60 becomes 70 because the first matching move wins over the one to 80.
    record.applySlotMoves({{Genus::Norn, 40, Genus::Norn, 60, std::nullopt},
                           {Genus::Norn, 60, Genus::Norn, 70, std::nullopt},
                           {Genus::Norn, 60, Genus::Norn, 80, std::nullopt}});
    EXPECT_EQ(record.slots, (SlotSet{{Genus::Norn, 60}, {Genus::Norn, 70}, {Genus::Geat, 1}}));
    EXPECT_EQ(record.mappings[1].toSlot, 70);
    // Moves change where a slot was installed to, not the slot it came from in the package.
    EXPECT_EQ(record.mappings[1].fromSlot, 2);
    // The merge changed this target to 41, which no move names, so it stays.
    EXPECT_EQ(record.mappings[0].toSlot, 41);
    EXPECT_EQ(record.primarySlot, 70);

    record.applySlotMoves({{Genus::Norn, 60, Genus::Norn, 70, std::nullopt}});
    EXPECT_EQ(record.slots, (SlotSet{{Genus::Norn, 70}, {Genus::Geat, 1}})); // equal pairs merge
}

// Within one operation's record view, the records read follow every write and removal made
// through the records layer, a record spelled in other letter case included.
TEST(RecordReadScope, TheViewFollowsWritesAndRemovals) {
    TempDir dir;
    ASSERT_TRUE(writeInstallRecord(sampleRecord(), dir.path(), Genus::Norn, 26));
    dir.write("manifests/0-27.MANIFEST", kHead + "source\tupper\r\n");
    const RecordReadScope scope;
    using Keys = std::vector<SlotKey>;
    // The listing leaves out 0-27.MANIFEST, while reading slot 27 by its key on the next line does
    // find it.
    EXPECT_EQ(listInstallRecords(dir.path()), (Keys{{Genus::Norn, 26}}));
    EXPECT_EQ(readInstallRecord(dir.path(), Genus::Norn, 27).source, "upper");
    InstallRecord next = sampleRecord();
    next.source = "next";
    // The slots cover three situations for the view: a record already read, one stored under
    // another spelling, and one that did not exist when the view was opened.
    for (const std::uint8_t slot : {26, 27, 28}) {
        ASSERT_TRUE(writeInstallRecord(next, dir.path(), Genus::Norn, slot));
        EXPECT_EQ(readInstallRecord(dir.path(), Genus::Norn, slot).source, "next") << int(slot);
    }
    // Slot 28 has joined the list, while 27 is still absent because rewriting it kept the
    // upper-case file name.
    EXPECT_EQ(listInstallRecords(dir.path()), (Keys{{Genus::Norn, 26}, {Genus::Norn, 28}}));
    EXPECT_EQ(listTree(dir / "manifests"),
              (std::vector<std::string>{"0-26.manifest", "0-27.MANIFEST", "0-28.manifest"}));
    ASSERT_TRUE(removeInstallRecord(dir.path(), Genus::Norn, 26));
    ASSERT_TRUE(removeInstallRecord(dir.path(), Genus::Norn, 27));
    EXPECT_FALSE(readInstallRecord(dir.path(), Genus::Norn, 26).loaded);
    EXPECT_FALSE(readInstallRecord(dir.path(), Genus::Norn, 27).loaded);
    EXPECT_EQ(listInstallRecords(dir.path()), (Keys{{Genus::Norn, 28}}));
    EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{"0-28.manifest"});
}

// A write that fails inside a record view leaves the view showing what the disk holds.
TEST(RecordReadScope, AFailedWriteLeavesTheViewAsTheDisk) {
    TempDir dir;
    const fs::path file = dir / "manifests" / "0-26.manifest";
    InstallRecord before;
    InstallRecord after;
    platform::FsResult written;
    const auto result = test::failEachStep(
        [&] { dir.write("manifests/0-26.manifest", kHead + "source\told\r\n"); },
        [&] {
            // Opened inside the repeated operation, so each run starts with a new view; the setup
            // writes the file directly, which an older view would not know about.
            const RecordReadScope scope;
            // Reading first brings the old record into the view. Without this, the read after the
            // failed write could go straight to the disk and prove nothing about the view.
            before = readInstallRecord(dir.path(), Genus::Norn, 26);
            written = writeInstallRecord(sampleRecord(), dir.path(), Genus::Norn, 26);
            after = readInstallRecord(dir.path(), Genus::Norn, 26);
            return bool(written);
        },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                         platform::FaultSeam::lastFailedStep());
            EXPECT_EQ(before.source, "old");
            EXPECT_EQ(written.errorCode, EIO);
            // Had the view taken the new record before the write was complete, this would show the
            // sample's source although the disk still holds "old".
            EXPECT_EQ(after.source, "old");
            EXPECT_EQ(listTree(dir / "manifests"), std::vector<std::string>{"0-26.manifest"});
        });
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
}

} // namespace
} // namespace quorbel
