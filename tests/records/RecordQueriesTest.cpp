/*
 * Checks the questions asked of stored install records: which records exist, which slots and files
 * they claim, which record covers a slot, and where a recorded file belongs. Most tests store
 * records through Fixture and query the same backup folder; others pass hand-made records or paths
 * straight to a function. Slots come from two sources, the names of the recorded files and the
 * slot list stored in the record. The index from buildRecordIndex answers the same questions as
 * the single queries, and the tests hold the two against each other.
 */
#include "records/RecordQueries.h"
#include "records/BackupFolders.h"

#include "game/config/GameConfig.h"
#include "game/formats/Digest.h"
#include "support/TempDir.h"

#include "RecordPrinters.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Leaves the backup path, backup name and previous digest empty, because these queries mostly
// depend on category, name, digest and the replaced flag.
InstallRecordEntry entry(std::string category, std::string name, std::string sha1 = "",
                         bool replaced = false) {
    return {std::move(category), std::move(name), std::move(sha1), replaced, "", "", ""};
}

// Sets the loaded flag by hand, since the record has not come from a file and recordSlots gives
// nothing for one that is not loaded.
InstallRecord loadedRecord(std::vector<InstallRecordEntry> files, SlotSet slots = {}) {
    InstallRecord r;
    r.loaded = true;
    r.files = std::move(files);
    r.slots = std::move(slots);
    return r;
}

// A backup folder and DS game folders in one temporary tree.
struct Fixture {
    // dir has to be declared before policy, whose initialiser uses it.
    TempDir dir;
    BackupPolicy policy{dir / "backups", true};
    GameDirectories ds;

    // Only names the folders; files appear where a test writes them. Folders not set here stay
    // empty paths.
    Fixture() {
        ds.genetics = dir / "ds" / "Genetics";
        ds.images = dir / "ds" / "Images";
        ds.bodyData = dir / "ds" / "Body Data";
        ds.overlayData = dir / "ds" / "Overlay Data";
        ds.resourceFiles = dir / "ds" / "My Agents";
    }
    void store(Genus genus, std::uint8_t slot, const InstallRecord& record) const {
        ASSERT_TRUE(writeInstallRecord(record, policy, genus, slot));
    }
};

TEST(RecordQueries, WithoutABackupFolderThereAreNoRecords) {
    const BackupPolicy none;
    const GameDirectories ds;
    EXPECT_TRUE(listInstallRecords(none).empty());
    EXPECT_TRUE(installedOverlayFiles(none, {{Genus::Norn, 30}}).empty());
    EXPECT_TRUE(filesClaimedByOtherRecords(none, Genus::Norn, 30).empty());
    const InstallRecordIndex index = buildRecordIndex(none, ds, nullptr);
    EXPECT_TRUE(index.presentSlots.empty() && index.coveredSlots.empty());
    EXPECT_TRUE(slotsHeldByOtherRecords(none, Genus::Norn, 30, ds, nullptr).empty());
    // Starting values that differ from the slot asked for show that the outputs are written even
    // when no record is found: they then hold the requested slot itself.
    Genus g = Genus::Geat;
    std::uint8_t s = 0;
    EXPECT_FALSE(findCoveringInstallRecord(none, Genus::Ettin, 30, &g, &s).loaded);
    EXPECT_EQ(g, Genus::Ettin);
    EXPECT_EQ(s, 30);
}

TEST(RecordQueries, OnlyCanonicalRecordNamesAreListedInKeyOrder) {
    TempDir dir;
    const std::string head = "Quorbel install manifest 1\r\n";
    // A name counts only in its exact form. No genus has number 7, and the others fail for upper
    // case in the extension, trailing letters, a plus sign, leading zeros or a further suffix.
    // Slot 255 is not listed either, although it fits in a byte.
    for (const char* name : {"notes.manifest", "7-5.manifest", "1-5.MANIFEST", "0-5abc.manifest",
                             "+0-5.manifest", "01-05.manifest", "0-26.manifest.new", "3-1.manifest",
                             "0-26.manifest", "0-3.manifest", "2-255.manifest", ".manifest"}) {
        dir.write(std::string("manifests/") + name, head);
    }
    // A folder with a proper record name must not be taken for a record.
    fs::create_directories(dir / "manifests" / "2-2.manifest");
    // Keys sort by number, so slot 3 comes before 26, whereas sorting the file names as text would
    // put "0-26" before "0-3".
    EXPECT_EQ(listInstallRecords(dir.path()),
              (std::vector<SlotKey>{{Genus::Norn, 3}, {Genus::Norn, 26}, {Genus::Geat, 1}}));
    EXPECT_TRUE(listInstallRecords(dir / "elsewhere").empty());
}

TEST(RecordQueries, SlotsOfARecordLeaveOutReplacedFilesAndOfficialSlots) {
    // The last digits of a name such as a0029 are the slot in hexadecimal, 0x29 = 41. The file
    // a01ff would give slot 255, which is left out like the official ones, and x.gen names no
    // slot.
    const InstallRecord record = loadedRecord(
        {entry("Images", "a0029.c16"), entry("Images", "a012a.c16", "", true), entry("Body Data", "b41b.att"),
         entry("Images", "over_c52d.c16"), entry("Genetics", "x.gen"), entry("Images", "a01ff.c16")},
        {{Genus::Geat, 9}, {Genus::Grendel, 1}});
    // a0029: Norn 41; a012a: replaced; b41b: genus 4 & 3 = Norn, slot 1 is official; over_c52d: Grendel 3.
    EXPECT_EQ(slotsNamedByFiles(record), (SlotSet{{Genus::Norn, 41}, {Genus::Grendel, 3}}));
    // recordSlots joins the slots from the file names with the stored list. Geat 9 comes from the
    // list; Grendel 1 is in the list too but is dropped as an official slot.
    EXPECT_EQ(recordSlots(record), (SlotSet{{Genus::Norn, 41}, {Genus::Grendel, 3}, {Genus::Geat, 9}}));
    InstallRecord notLoaded = record;
    notLoaded.loaded = false;
    EXPECT_TRUE(recordSlots(notLoaded).empty());
}

TEST(RecordQueries, CoveringRecordAndOwnerPreferTheSlotsOwnRecordThenTheLowestKey) {
    Fixture f;
    // The three records overlap on purpose. Slot 41 is named by files of records 40 and 60, and
    // slot 50 is in the stored lists of records 60 and 70.
    InstallRecord forty = loadedRecord({entry("Images", "a0028.c16"), entry("Images", "a0029.c16")});
    forty.source = "forty";
    f.store(Genus::Norn, 40, forty);
    InstallRecord sixty = loadedRecord({entry("Images", "a0029.c16")}, {{Genus::Norn, 50}});
    sixty.source = "sixty";
    f.store(Genus::Norn, 60, sixty);
    InstallRecord seventy = loadedRecord({}, {{Genus::Norn, 50}});
    seventy.source = "seventy";
    f.store(Genus::Norn, 70, seventy);

    Genus g{};
    std::uint8_t s = 0;
    EXPECT_EQ(findCoveringInstallRecord(f.policy, Genus::Norn, 41, &g, &s).source, "forty");
    EXPECT_EQ((SlotKey{g, s}), (SlotKey{Genus::Norn, 40}));
    // Slot 50 has no record of its own, so of records 60 and 70 the lower key wins. Slot 70 below
    // does have one and is answered by it.
    EXPECT_EQ(findCoveringInstallRecord(f.policy, Genus::Norn, 50, &g, &s).source, "sixty");
    EXPECT_EQ((SlotKey{g, s}), (SlotKey{Genus::Norn, 60}));
    EXPECT_EQ(findCoveringInstallRecord(f.policy, Genus::Norn, 70, &g, &s).source, "seventy");
    EXPECT_EQ((SlotKey{g, s}), (SlotKey{Genus::Norn, 70}));
    EXPECT_FALSE(findCoveringInstallRecord(f.policy, Genus::Norn, 99, &g, &s).loaded);
    EXPECT_EQ((SlotKey{g, s}), (SlotKey{Genus::Norn, 99}));

    const InstallRecordIndex index = buildRecordIndex(f.policy, f.ds, nullptr);
    EXPECT_EQ(index.ownerOf(Genus::Norn, 41), (SlotKey{Genus::Norn, 40}));
    EXPECT_EQ(index.ownerOf(Genus::Norn, 50), (SlotKey{Genus::Norn, 60}));
    EXPECT_EQ(index.ownerOf(Genus::Norn, 70), (SlotKey{Genus::Norn, 70}));
    // A slot that no record covers is its own owner, so callers get a usable key without a
    // separate not-found case.
    EXPECT_EQ(index.ownerOf(Genus::Geat, 5), (SlotKey{Genus::Geat, 5}));
}

TEST(RecordQueries, PresentSlotsNeedAFileStillAsInstalled) {
    Fixture f;
    const fs::path kept = f.dir.write("ds/Images/a0028.c16", "kept");
    f.dir.write("ds/Images/a0029.c16", "changed since");
    f.dir.write("ds/Images/a002a.c16", "renamed by the scan"); // recorded as a002A.c16
    // No C3 folders are passed to the queries below, so this file cannot be looked up. It counts
    // as present in spite of its digest, which gives slot 43 (0x2b).
    InstallRecordEntry c3Entry = entry("C3_Images", "a002b.c16", "no such digest");
    // Without a digest there is nothing to compare, and slot 44 (0x2c) counts as present although
    // no such file was written.
    InstallRecordEntry noDigest = entry("Images", "a002c.c16");
    f.store(Genus::Norn, 40,
            loadedRecord({entry("Images", "a0028.c16", fileSha1(kept)),
                          entry("Images", "a0029.c16", "old digest"),
                          entry("Images", "a002A.c16", fileSha1(f.dir / "ds/Images/a002a.c16")), c3Entry,
                          noDigest, entry("Images", "a002d.c16", "missing file")}));
    f.store(Genus::Norn, 60, loadedRecord({entry("Images", "a003c.c16")}));

    const InstallRecordIndex index = buildRecordIndex(f.policy, f.ds, nullptr);
    // Slot 41 is missing because its file no longer has the recorded digest, and slot 45 because
    // its file is not there. Slot 42 stays, as the recorded a002A.c16 is found as a002a.c16
    // whatever its case.
    const SlotSet present{{Genus::Norn, 40}, {Genus::Norn, 42}, {Genus::Norn, 43}, {Genus::Norn, 44}};
    EXPECT_EQ(index.presentSlots.at({Genus::Norn, 40}), present);
    // The covered slots come from the record alone, so 41 and 45 are included here whatever the
    // disk holds.
    EXPECT_EQ(index.coveredSlots.at({Genus::Norn, 40}), (SlotSet{{Genus::Norn, 40},
                                                                 {Genus::Norn, 41},
                                                                 {Genus::Norn, 42},
                                                                 {Genus::Norn, 43},
                                                                 {Genus::Norn, 44},
                                                                 {Genus::Norn, 45}}));
    // The slot's own record is left out of the answer: asking for 60 gives what record 40 holds,
    // and asking for 40 gives just slot 60.
    EXPECT_EQ(index.slotsHeldByOthers({Genus::Norn, 60}), present);
    EXPECT_EQ(index.slotsHeldByOthers({Genus::Norn, 40}), (SlotSet{{Genus::Norn, 60}}));
    EXPECT_EQ(slotsHeldByOtherRecords(f.policy, Genus::Norn, 60, f.ds, nullptr), present);
}

TEST(RecordQueries, OverlayNamesAndClaimedFilesComeFromEveryRecord) {
    Fixture f;
    f.store(
        Genus::Norn, 40,
        loadedRecord({entry("Overlay Data", "OVER_A0028.C16", "d1"), entry("Overlay Data", "over_a0029.c16"),
                      entry("C3_Overlay Data", "over_b0028.c16", "d2"), entry("Images", "a0028.c16", "d3")}));
    f.store(
        Genus::Geat, 7,
        loadedRecord({entry("Overlay Data", "b3028.c16", "d4", true), entry("Images", "a0028.c16", "d5")}));
    // The slot is read from the file name and not from the record's key: b3028.c16 is genus 3,
    // slot 0x28 = 40, so it answers for Geat 40 though it is stored under Geat 7. A replaced file
    // counts here. over_a0029 is slot 41, and over_b0028 lies in a C3 category, so both are left
    // out.
    EXPECT_EQ(installedOverlayFiles(f.policy, {{Genus::Norn, 40}, {Genus::Geat, 40}}),
              (std::set<std::string>{"b3028.c16", "over_a0028.c16"}));
    EXPECT_TRUE(installedOverlayFiles(f.policy, {}).empty());

    // Keys are the category and name in lower case, and the values are the digests recorded for
    // them.
    EXPECT_EQ(filesClaimedByOtherRecords(f.policy, Genus::Norn, 40),
              (ClaimedFiles{{"images/a0028.c16", {"d5"}}, {"overlay data/b3028.c16", {"d4"}}}));
    // over_a0029.c16 was stored without a digest and is absent, so an entry claims a file only
    // when it records one.
    EXPECT_EQ(filesClaimedByOtherRecords(f.policy, Genus::Geat, 7),
              (ClaimedFiles{{"c3_overlay data/over_b0028.c16", {"d2"}},
                            {"images/a0028.c16", {"d3"}},
                            {"overlay data/over_a0028.c16", {"d1"}}}));
}

TEST(RecordQueries, SourceIncludesMatchesTheLastComponentOfEachPiece) {
    struct Case {
        const char* source;
        const char* name;
        bool expected;
    };
    // The source is split at " + " with its spaces, and of each piece only the part after the last
    // slash or backslash is compared, ignoring case. A folder name such as "Packages" therefore
    // does not match, and an empty source or name matches nothing.
    const Case cases[] = {
        {"C:\\Packages\\Foo.agents + D:\\Bar.agents", "bar.AGENTS", true},
        {"C:\\Packages\\Foo.agents + D:\\Bar.agents", "foo.agents", true},
        {"/home/p/Baz.zip", "baz.zip", true},
        {"Plain.agents", "plain.agents", true},
        {"C:\\Packages\\Foo.agents", "Packages", false},
        {"C:\\Foo.agents+D:\\Bar.agents", "foo.agents", false}, // one piece without " + "
        {"", "x", false},
        {"x", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.name);
        InstallRecord record;
        record.source = c.source;
        EXPECT_EQ(recordSourceIncludes(record, c.name), c.expected);
    }
}

TEST(RecordQueries, EntryRelationByPreviousDigestBackupCopyOrContent) {
    TempDir dir;
    const fs::path copy = dir.write("copy.c16", "the deleted breed's version");
    const std::string copyDigest = fileSha1(copy);
    struct Case {
        const char* what;
        InstallRecordEntry a;
        std::string bSha1;
        int expected;
    };
    // The result is 2 when a provably overwrote b's version, 1 when they merely share content and
    // 0 otherwise. The strongest evidence at hand decides alone: with previous digest "q" the
    // answer is 0, even though a's own digest equals b's "p", and a readable backup copy likewise
    // outranks equal content. A device such as /dev/zero has no end, so hashing it as a copy would
    // not finish.
    const Case cases[] = {
        {"b without digest", {"Images", "x", "s", true, "", "", "p"}, "", 0},
        {"previous digest matches", {"Images", "x", "s", true, "", "", "p"}, "p", 2},
        {"previous digest differs", {"Images", "x", "p", true, copy.string(), "", "q"}, "p", 0},
        {"backup copy matches", {"Images", "x", "s", true, copy.string(), "", ""}, copyDigest, 2},
        {"backup copy missing", {"Images", "x", "s", true, (dir / "gone").string(), "", ""}, "x", 0},
        {"backup copy outranks content", {"Images", "x", "s", true, copy.string(), "", ""}, "s", 0},
        {"backup path naming a device", {"Images", "x", "s", true, "/dev/zero", "", ""}, "x", 0},
        {"same content only", {"Images", "x", "s", true, "", "", ""}, "s", 1},
        {"nothing in common", {"Images", "x", "s", true, "", "", ""}, "t", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallRecordEntry b{"Images", "x", c.bSha1, false, "", "", ""};
        EXPECT_EQ(compareRecordEntries(c.a, b), c.expected);
    }
}

TEST(RecordQueries, RecordKeysNameGameFoldersAndRestoresStayInside) {
    GameDirectories ds;
    ds.genetics = "/ds/Genetics";
    ds.resourceFiles = "/ds/My Agents";
    ds.exportedCreatures = "/ds/My Creatures";
    ds.backgrounds = "/ds/Backgrounds";
    GameDirectories c3;
    c3.images = "/c3/Images";
    c3.sounds = "/c3/Sounds";
    struct Case {
        const char* key;
        bool withC3;
        const char* folder;
    };
    // Keys match with case, so "genetics" finds nothing. "Images" is a known key, but its folder
    // is not set in ds. The C3_ prefix is taken off once and needs the second set of folders; a
    // doubled prefix gives no folder.
    const Case cases[] = {
        {"Genetics", false, "/ds/Genetics"},
        {"My Agents", false, "/ds/My Agents"},
        {"My Creatures", false, "/ds/My Creatures"},
        {"Backgrounds", false, "/ds/Backgrounds"},
        {"Images", false, ""},
        {"genetics", false, ""},
        {"C3_Images", true, "/c3/Images"},
        {"C3_Sounds", true, "/c3/Sounds"},
        {"C3_Images", false, ""},
        {"C3_C3_Images", true, ""},
        {"Worlds", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(folderForRecordKey(c.key, ds, c.withC3 ? &c3 : nullptr), fs::path(c.folder));
    }

    // The target is the folder of the key joined with the file name. A name that climbs out with
    // ".." or a key without a folder gives an empty path, so a restore has nowhere to write
    // outside the game folders.
    EXPECT_EQ(recordEntryTarget(entry("Genetics", "a.gen"), ds, nullptr), fs::path("/ds/Genetics/a.gen"));
    EXPECT_EQ(recordEntryTarget(entry("Genetics", "../a.gen"), ds, nullptr), fs::path());
    EXPECT_EQ(recordEntryTarget(entry("Images", "a01a.c16"), ds, nullptr), fs::path());

    // Dots are resolved before the path is compared with the backup folder: "/b/x/../y/a.gen"
    // becomes "/b/y/a.gen" and stays inside, while "/b/../etc/passwd" leaves it. "/bb" shares only
    // leading letters with "/b", so whole path components have to match. The folder itself and
    // relative paths are refused as well.
    const struct {
        const char* path;
        const char* expected;
    } copies[] = {
        {"/b/2024-05-01_13-45-07/Images/a01a.c16", "/b/2024-05-01_13-45-07/Images/a01a.c16"},
        {"/b/x/../y/a.gen", "/b/y/a.gen"},
        {"/b/../etc/passwd", ""},
        {"/bb/a.gen", ""},
        {"/b", ""},
        {"b/a.gen", ""},
        {"", ""},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(backupCopyInside("/b", c.path), fs::path(c.expected));
        // A trailing slash on the folder must not change the answer.
        EXPECT_EQ(backupCopyInside("/b/", c.path), fs::path(c.expected));
    }
}

} // namespace
} // namespace quorbel
