// The install writer: working files, spelling reuse, one copy per replaced file, record entries.

#include "install/InstallWriter.h"
#include "game/formats/Digest.h"
#include "install/WorkingFiles.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;

// The vector holds just the characters of the text, with no terminating null, so an empty text
// gives an empty buffer and sizes match what the tests wrote.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Expected digests come from the text a test wrote, through the same sha1Hex the tests rely on
// throughout, so no hash has to be spelled out.
std::string sha(std::string_view text) {
    return sha1Hex(bytes(text));
}

// The member order matters: images and backup are built from dir, so dir has to be declared first.
// Both are only paths, and neither folder exists until a test or the writer makes it. Writers get
// failures at construction and append to it, so a test can read it while the writer is still
// alive.
struct WriterFixture : ::testing::Test {
    TempDir dir;
    fs::path images = dir / "Images";
    fs::path backup = dir / "backup" / "2024-05-01_13-45-07";
    std::vector<FileFailure> failures;
};

TEST(WorkingFiles, TakesTheFirstFreeNumberAndNeverFollowsALink) {
    TempDir dir;
    const fs::path target = dir / "a00a.c16";
    fs::path reserved;
    // The target does not exist here. Reserving only makes a file beside it, named by appending
    // the suffix to the whole target name, and hands that path back in the last argument.
    ASSERT_TRUE(reserveWorkingFile(target, ".qrl-part", reserved));
    EXPECT_EQ(reserved, dir / "a00a.c16.qrl-part");

    // The first name is taken by the file just made, the second by a dangling link: the link is
    // left alone and what it points at is never created.
    fs::create_symlink(dir / "victim", dir / "a00a.c16.qrl-part-2");
    fs::path next;
    ASSERT_TRUE(reserveWorkingFile(target, ".qrl-part", next));
    EXPECT_EQ(next, dir / "a00a.c16.qrl-part-3");
    // fs::exists follows links, so it would be true if a file had been made through the dangling
    // link. The next check looks at the link itself.
    EXPECT_FALSE(fs::exists(dir / "victim"));
    EXPECT_TRUE(fs::is_symlink(dir / "a00a.c16.qrl-part-2"));
}

TEST(Atomically, AFailedWriterLeavesTheTargetAndNoWorkingFile) {
    TempDir dir;
    const fs::path target = dir.write("a00a.c16", "old");
    // This takes the plain suffix, so the writer below must be given the name ending in -2.
    dir.write("a00a.c16.qrl-part", "left by a crash");
    fs::path seen;
    // The writer fails only after putting text on disk, so there is a half-written file to clean
    // up. The stream is a temporary, closed at the end of its statement, so the text is in the
    // file before false is returned.
    FileWriter failing = [&](const fs::path& path, std::string& error) {
        seen = path;
        std::ofstream(path) << "half";
        error = "disk full";
        return false;
    };
    std::string error;
    // atomically wraps one writer in another: the outer one is called with the real target, the
    // inner one receives the reserved working path. The inner error text comes back to the caller
    // unchanged.
    EXPECT_FALSE(InstallWriter::atomically(failing)(target, error));
    EXPECT_EQ(error, "disk full");
    EXPECT_EQ(seen, dir / "a00a.c16.qrl-part-2");
    EXPECT_EQ(readText(target), "old");
    // The crash leftover is not ours to remove; our own working file is gone.
    EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"a00a.c16", "a00a.c16.qrl-part"}));
}

TEST_F(WriterFixture, ReusesTheSpellingOnDiskAndBacksUpWhatItReplaces) {
    // The file on disk is in capitals and the write below asks for lower case. The disk spelling
    // has to win, or the folder would end up with two files differing only in case.
    dir.write("Images/A00A.C16", "original");
    InstallWriter writer(backup, failures);
    ASSERT_TRUE(writer.writeBytes(images, "Images", "a00a.c16", bytes("new")));
    EXPECT_EQ(readText(images / "A00A.C16"), "original") << "nothing changes before commitFiles";
    ASSERT_TRUE(writer.commitFiles());

    EXPECT_EQ(listTree(images), (std::vector<std::string>{"A00A.C16"}));
    EXPECT_EQ(readText(images / "A00A.C16"), "new");
    ASSERT_EQ(writer.entries.size(), 1u);
    const InstallRecordEntry& entry = writer.entries[0];
    EXPECT_EQ(entry.category, "Images");
    EXPECT_EQ(entry.name, "A00A.C16");
    EXPECT_EQ(entry.sha1, sha("new"));
    EXPECT_TRUE(entry.replaced);
    EXPECT_EQ(entry.previousSha1, sha("original"));
    // The copy lies at backup folder, category, then the spelling found on disk, not the spelling
    // asked for.
    EXPECT_EQ(entry.backupPath, (backup / "Images" / "A00A.C16").string());
    EXPECT_EQ(readText(entry.backupPath), "original");
    EXPECT_EQ(writer.backupsMade, (std::vector<fs::path>{backup / "Images" / "A00A.C16"}));
    // Entries are indexed by category and name joined with a slash and put in lower case, so a
    // later write under another spelling finds the same entry. installRecordKey, checked below,
    // forms keys in this way.
    EXPECT_EQ(writer.entryIndex.count("images/a00a.c16"), 1u);
    EXPECT_EQ(writer.writtenPaths, (std::vector<fs::path>{images / "A00A.C16"}));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(installRecordKey("C3_Body Data", "B12X.ATT"), "c3_body data/b12x.att");
}

// A file replaced by new content of another size is read once, by its backup copy, and a source
// file once, by its copy in; content of the same size is compared first, and identical content
// leaves the file alone. Either way the entry records the digests of what was copied.
TEST_F(WriterFixture, AReplacedFileAndItsSourceAreEachReadOnceUnlessTheyMayBeTheSame) {
    struct Case {
        const char* label;
        const char* now;
        const char* next;
        bool fromFile;
        int reads; // of the target, and of the source when copied in
    };
    // "original" and "changed!" both have eight characters, so size cannot tell them apart: one
    // open compares and a second one copies, which makes two. "a longer sprite" has fifteen, so
    // the comparison is skipped and only the copy opens the file. Identical content is opened for
    // the comparison and then not copied.
    const Case cases[] = {
        {"other size, bytes", "original", "a longer sprite", false, 1},
        {"other size, file", "original", "a longer sprite", true, 1},
        {"same size, bytes", "original", "changed!", false, 2},
        {"same size, file", "original", "changed!", true, 2},
        {"identical, file", "original", "original", true, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has its own name, a00a.c16, a01a.c16 and so on, because the cases share one
        // image folder and one backup folder and opens are counted by path.
        const std::string name = "a0" + std::to_string(n++) + "a.c16";
        const fs::path target = dir.write("Images/" + name, c.now);
        const fs::path source = dir.write("source/" + name, c.next);
        std::vector<FileFailure> failed;
        InstallWriter writer(backup, failed);
        platform::InputFile::countOpens();
        ASSERT_TRUE(c.fromFile ? writer.copyIn(source, images, "Images", name)
                               : writer.writeBytes(images, "Images", name, bytes(c.next)));
        // The counts are read before commitFiles and readText, so that only the opens made by the
        // write itself are compared.
        EXPECT_EQ(platform::InputFile::opensOf(target), c.reads);
        // In the cases that write bytes the source file still lies on disk, but the writer was not
        // told of it, so its count must be zero.
        EXPECT_EQ(platform::InputFile::opensOf(source), c.fromFile ? c.reads : 0);
        ASSERT_TRUE(writer.commitFiles());
        ASSERT_EQ(writer.entries.size(), 1u);
        EXPECT_EQ(writer.entries[0].sha1, sha(c.next));
        EXPECT_EQ(writer.entries[0].previousSha1, sha(c.now));
        EXPECT_EQ(readText(target), c.next);
        // Making one side a string_view compares the characters. Two plain const char pointers
        // would be compared by address.
        const bool same = std::string_view(c.now) == c.next;
        EXPECT_EQ(writer.backupsMade.size(), same ? 0u : 1u);
        if (!same) {
            EXPECT_EQ(readText(writer.entries[0].backupPath), c.now);
        }
        writer.undo.commit();
        EXPECT_TRUE(failed.empty());
    }
}

TEST_F(WriterFixture, KeepsTheFirstSpellingOfANameForTheWholeInstall) {
    dir.write("Images/Gone.c16", "x");
    dir.write("Images/Long.Genome.gen", "x");
    InstallWriter writer(backup, failures);
    // Few letters: every case form is probed; many: the folder's index is made once.
    EXPECT_EQ(writer.existingNameIn(images, "long.genome.GEN"), "Long.Genome.gen");
    // No such file exists, so the spelling asked for comes back and is remembered. That is why
    // NEW.C16 on the next line is answered with New.c16.
    EXPECT_EQ(writer.existingNameIn(images, "New.c16"), "New.c16");
    EXPECT_EQ(writer.existingNameIn(images, "NEW.C16"), "New.c16");
    // This lookup has to come before the file is removed: it fixes the spelling that the last
    // check still expects once the disk no longer has it.
    EXPECT_EQ(writer.existingNameIn(images, "GONE.C16"), "Gone.c16");
    fs::remove(images / "Gone.c16");
    EXPECT_EQ(writer.existingNameIn(images, "gone.C16"), "Gone.c16"); // chosen once, not looked up again
}

TEST_F(WriterFixture, WritingAFileTwiceKeepsOneCopyOfTheOriginal) {
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        TempDir state;
        // The original is written afresh in each round, since the round before left "second" in
        // the file.
        dir.write("Images/a.c16", "original");
        fs::path storeFolder;
        {
            // An empty backup path turns backups off. The original is then still copied, but into
            // a folder of the install's own below the state folder given as the last argument.
            InstallWriter writer(backups ? backup : fs::path(), failures, nullptr, state.path());
            ASSERT_TRUE(writer.writeBytes(images, "Images", "a.c16", bytes("first")));
            // The other spelling must join the first entry instead of adding one. The entry's
            // digest moves on to "second", while previousSha1 and the kept copy stay with
            // "original", because "first" was only this install's own content.
            ASSERT_TRUE(writer.writeBytes(images, "Images", "A.C16", bytes("second")));
            ASSERT_TRUE(writer.commitFiles());
            EXPECT_EQ(readText(images / "a.c16"), "second");
            ASSERT_EQ(writer.entries.size(), 1u);
            const InstallRecordEntry& entry = writer.entries[0];
            EXPECT_EQ(entry.sha1, sha("second"));
            EXPECT_TRUE(entry.replaced);
            EXPECT_EQ(entry.previousSha1, sha("original"));
            // copies runs parallel to entries: the element at an index is set when a copy of that
            // entry's original is kept, and it leads to the copy's path through the store.
            ASSERT_TRUE(writer.copies[0]);
            const fs::path copy = writer.store.path(*writer.copies[0]);
            EXPECT_EQ(readText(copy), "original");
            if (backups) {
                EXPECT_EQ(writer.backupsMade, (std::vector<fs::path>{copy}));
                EXPECT_EQ(fs::path(entry.backupPath), copy);
            } else {
                // The copy lies in the category's folder of the install's folder in the state folder.
                EXPECT_EQ(entry.backupPath, "");
                EXPECT_TRUE(writer.backupsMade.empty());
                // The path is taken out of the block so that the folder's absence can be checked
                // after the writer has been destroyed.
                storeFolder = writer.store.folder();
                EXPECT_EQ(copy, storeFolder / "Images" / "a.c16");
                EXPECT_EQ(storeFolder.parent_path(), state.path());
                EXPECT_TRUE(storeFolder.filename().string().starts_with("install-"));
            }
        }
        if (!backups) {
            EXPECT_FALSE(fs::exists(storeFolder)); // gone with the writer
        }
        EXPECT_TRUE(failures.empty());
        fs::remove_all(backup);
    }
}

TEST_F(WriterFixture, IdenticalContentKeepsNoCopyButCountsAsReplaced) {
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        TempDir state;
        dir.write("Images/a.c16", "same");
        InstallWriter writer(backups ? backup : fs::path(), failures, nullptr, state.path());
        ASSERT_TRUE(writer.writeBytes(images, "Images", "a.c16", bytes("same")));
        // The entry is there as soon as writeBytes returns, without commitFiles.
        const InstallRecordEntry& entry = writer.entries.at(0);
        EXPECT_TRUE(entry.replaced);
        // Equal digests are how the entry shows a file that was there and whose content did not
        // change. With nothing to restore, the backup path stays empty and neither the backup
        // folder nor the state folder gains a file.
        EXPECT_EQ(entry.previousSha1, entry.sha1);
        EXPECT_EQ(entry.backupPath, "");
        EXPECT_FALSE(writer.copies[0]);
        EXPECT_TRUE(writer.backupsMade.empty());
        EXPECT_TRUE(listTree(backup / "Images").empty());
        EXPECT_TRUE(listTree(state.path()).empty());
    }
}

TEST_F(WriterFixture, ASecondDifferentWriteAfterAnIdenticalOneCopiesTheOriginalAgain) {
    dir.write("Images/a.c16", "same");
    InstallWriter writer(backup, failures);
    ASSERT_TRUE(writer.writeBytes(images, "Images", "a.c16", bytes("same")));
    // The first write kept no copy because the content was identical. This one does change the
    // file, so the copy must be made now, although the entry already exists; skipping it for a
    // known entry would lose "same" for good.
    ASSERT_TRUE(writer.writeBytes(images, "Images", "a.c16", bytes("changed")));
    ASSERT_TRUE(writer.commitFiles());
    EXPECT_EQ(readText(images / "a.c16"), "changed");
    const InstallRecordEntry& entry = writer.entries.at(0);
    EXPECT_EQ(entry.sha1, sha("changed"));
    EXPECT_EQ(entry.previousSha1, sha("same"));
    ASSERT_FALSE(entry.backupPath.empty());
    EXPECT_EQ(readText(entry.backupPath), "same");
}

TEST_F(WriterFixture, RefusesNamesThatAreNotBareFileNames) {
    const struct {
        // The name is a std::string with an explicit length because one case holds a null
        // character: "a.c16", the null and ".txt" make ten. Built without the length it would end
        // at the null and become the acceptable name a.c16.
        std::string name;
        const char* reason;
    } cases[] = {
        {"", "the file name is not a file's name"},
        {".", "the file name is not a file's name"},
        {"..", "the file name is not a file's name"},
        {"sub/a.c16", "the file name contains a folder separator"},
        {"/etc/a.c16", "the file name contains a folder separator"},
        {"..\\a.c16", "the file name contains a folder separator"},
        {std::string("a.c16\0.txt", 10), "the file name contains a control character"},
        {"a\t.c16", "the file name contains a control character"},
        {"a\n.c16", "the file name contains a control character"},
        {"a\r.c16", "the file name contains a control character"},
        // Names the games' platform reads as another file: whatever their source, never written.
        {"CON.agents", "the file name is a device name on Windows"},
        {"P.agents.", "the file name ends in a dot or a space, which Windows drops"},
        {"a:b.c16", "the file name contains ':', which names a drive or stream on Windows"},
    };
    InstallWriter writer(backup, failures);
    for (const auto& c : cases) {
        // One writer serves every case, so the list is emptied each time and the refusal under
        // test is its only element. A refusal carries the name exactly as given, even when it
        // holds control characters.
        failures.clear();
        EXPECT_FALSE(writer.writeBytes(images, "Images", c.name, bytes("x")));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], (FileFailure{c.name, "Images", c.reason}));
    }
    EXPECT_TRUE(writer.entries.empty());
    // Names are checked before anything is made on disk, so not even the category folder appears.
    EXPECT_FALSE(fs::exists(images));
}

TEST_F(WriterFixture, WritesAnEmptyBuffer) {
    InstallWriter writer(backup, failures);
    ASSERT_TRUE(writer.writeBytes(images, "Images", "empty.att", {}));
    ASSERT_TRUE(writer.commitFiles());
    // An empty buffer is still a file: it is created with size zero and gets an entry, with
    // replaced false because nothing was there before.
    EXPECT_EQ(fs::file_size(images / "empty.att"), 0u);
    EXPECT_EQ(writer.entries.at(0).sha1, sha(""));
    EXPECT_FALSE(writer.entries[0].replaced);
}

TEST_F(WriterFixture, ATargetWhoseStatusCannotBeReadIsAFailureNotAFreeName) {
    // A name too long to query: the system cannot say whether a file is there.
    const std::string name(300, 'a');
    InstallWriter writer(backup, failures);
    // Three hundred characters exceed the 255 bytes that common file systems allow for one name,
    // so the status query ends in an error other than "not found". Taking that for a free name
    // would risk replacing a file without a copy.
    EXPECT_FALSE(writer.writeBytes(images, "Images", name, bytes("x")));
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests for a prefix. The rest of the
    // reason is left open and shown if the check fails.
    EXPECT_EQ(failures[0].reason.rfind("could not examine the existing file: ", 0), 0u) << failures[0].reason;
    EXPECT_TRUE(writer.entries.empty());
}

TEST_F(WriterFixture, AWriteThatFailsPartWayIsNeverRecorded) {
    dir.write("Images/a.c16", "original");
    // The source is twice the limit set below and has to be written before the limit is lowered.
    const fs::path source = dir.write("source.c16", std::string(8192, 's'));
    // Writes past 4 KiB fail, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal would
    // end the test process. The old limits are kept here to be put back.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges could not raise it again.
    rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    InstallWriter writer(backup, failures);
    // Both results are stored and checked only after the limit is restored, so a failed assertion
    // cannot leave the small limit in force for later tests.
    const bool wrote = writer.writeBytes(images, "Images", "a.c16", std::vector<std::uint8_t>(8192, 'n'));
    const bool copied = writer.copyIn(source, images, "Images", "b.c16");
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(wrote);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(writer.entries.empty());
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].reason, "File too large");
    // The original is only eight bytes, so copying it stays below the limit and it is the 8192 new
    // bytes that fail. The target keeps its old content, and neither a working file nor b.c16 is
    // left in the folder.
    EXPECT_EQ(readText(images / "a.c16"), "original");
    EXPECT_EQ(listTree(images), (std::vector<std::string>{"a.c16"}));
    EXPECT_TRUE(writer.backupsMade.empty()); // the copy made for the failed write went again
}

TEST_F(WriterFixture, CopiesOnlyRegularFilesAndNeverWaitsOnAFifo) {
    const fs::path fifo = dir / "pipe.c16";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. A copy that opened it that way would hang the test instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    InstallWriter writer(backup, failures);
    EXPECT_FALSE(writer.copyIn(fifo, images, "Images", "a.c16"));
    EXPECT_FALSE(writer.copyIn(dir.path(), images, "Images", "b.c16"));
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_TRUE(listTree(images).empty());

    // The same writer still takes a proper file after two refusals, and its entry is the first
    // one, since the refused sources left none.
    const fs::path source = dir.write("ok.c16", "content");
    ASSERT_TRUE(writer.copyIn(source, images, "Images", "ok.c16"));
    EXPECT_EQ(writer.entries.at(0).sha1, sha("content"));
}

TEST_F(WriterFixture, AgentWritersGoThroughThePrayWriter) {
    const std::vector<PrayBlock> blocks{{"AGNT", "Egg", {1, 2, 3}, 0}};
    InstallWriter writer(backup, failures);
    ASSERT_TRUE(writer.writePray(dir / "My Agents", "My Agents", "egg.agents", blocks));
    ASSERT_TRUE(writer.commitFiles());
    // The expected digest is read from the finished file, because the bytes come from the PRAY
    // writer and not from a text in this test. Reading the file back then shows that the one block
    // survived.
    EXPECT_EQ(writer.entries.at(0).sha1, fileSha1(dir / "My Agents" / "egg.agents"));
    EXPECT_EQ(readPrayFile(dir / "My Agents" / "egg.agents").blocks.size(), 1u);
}

} // namespace
} // namespace quorbel
