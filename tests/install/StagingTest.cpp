// Staging of install sources: ZIP archives, folders holding archives, folders used in place.

#include "install/Staging.h"
#include "install/WorkingFiles.h"
#include "support/FaultLoop.h"
#include "support/MemoryLimit.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;
using test::ZipBuilder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds ZIP files and source folders, stages them, and compares the resulting tree and problem
// list with exact expectations. Sources lie in one temporary folder and staging output in another,
// so a listing of the second shows just what staging made or left behind. A StagedSource that owns
// its folder removes it when destroyed, which is why several tests stage inside an inner scope or
// check for an empty temporary folder before a later staging succeeds. The last tests cover the
// naming and removal of the temporary folders and a failure at each step.
std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t value) {
    return std::vector<std::uint8_t>(size, value);
}

// Every staging below makes its temporary folders inside the test's own temporary folder.
struct StagingFixture : ::testing::Test {
    TempDir dir;
    TempDir tmp;
    // Must stay below tmp: members are initialised in declaration order, and this one reads
    // tmp.path().
    test::ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};

    fs::path zip(const std::string& name, ZipBuilder builder) { return dir.write(name, builder.build()); }
    // Keeps the order in which the problems were recorded, so a match with ElementsAre also checks
    // that order.
    std::vector<std::string> texts(const StagedSource& staged) {
        std::vector<std::string> out;
        for (const UnpackProblem& p : staged.problems) {
            out.push_back(p.text);
        }
        return out;
    }
};

TEST_F(StagingFixture, AFolderWithoutArchivesIsUsedInPlaceAndKept) {
    dir.write("breed/a07a.c16", "x");
    {
        // The scope ends before the file is read again, so the destructor has run by then and must
        // have spared a folder it does not own.
        StagedSource staged = stageInstallSource(dir / "breed");
        EXPECT_TRUE(staged.ok);
        EXPECT_FALSE(staged.ownsFolder);
        EXPECT_EQ(staged.folder, dir / "breed");
        EXPECT_TRUE(listTree(tmp.path()).empty());
    }
    EXPECT_EQ(readText(dir / "breed/a07a.c16"), "x");
}

TEST_F(StagingFixture, AFolderHoldingArchivesIsCopiedWithEachArchiveUnpackedInPlace) {
    dir.write("breed/norn.gen", "genome");
    zip("breed/sub/Pack.ZIP",
        std::move(ZipBuilder().add("a07a.c16", "sprite").add("deep/b.att", "att", true)));
    // Declared outside the scope because the path is still needed once staged, and the folder with
    // it, is gone.
    fs::path folder;
    {
        StagedSource staged = stageInstallSource(dir / "breed");
        ASSERT_TRUE(staged.ok) << staged.error;
        EXPECT_TRUE(staged.ownsFolder);
        EXPECT_TRUE(staged.problems.empty());
        folder = staged.folder;
        EXPECT_EQ(folder.parent_path(), tmp.path());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(folder.filename().string().rfind("qrl_install_", 0), 0u);
        // Pack.ZIP becomes the folder sub/Pack: the extension is recognised in capitals and
        // dropped, and the archive itself is not in the copy.
        EXPECT_EQ(listTree(folder),
                  (std::vector<std::string>{"norn.gen", "sub", "sub/Pack", "sub/Pack/a07a.c16",
                                            "sub/Pack/deep", "sub/Pack/deep/b.att"}));
        EXPECT_EQ(readText(folder / "sub/Pack/deep/b.att"), "att");
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(dir / "breed/sub/Pack.ZIP")); // the source is never changed
}

TEST_F(StagingFixture, UnpacksArchivesInsideAnArchiveOneLevelDeep) {
    // Three levels: outer.zip is the source, middle.zip inside it is unpacked to a folder, and
    // inner.zip inside that stays a plain file.
    const std::vector<std::uint8_t> inner = ZipBuilder().add("x.gen", "x").build();
    const std::vector<std::uint8_t> middle =
        ZipBuilder().add({"inner.zip", inner, false, {}, {}, true}).add("m.att", "m").build();
    const fs::path source =
        zip("outer.zip", std::move(ZipBuilder().add({"middle.zip", middle, true, {}, {}, true})));
    StagedSource staged = stageInstallSource(source);
    ASSERT_TRUE(staged.ok) << staged.error;
    EXPECT_EQ(listTree(staged.folder),
              (std::vector<std::string>{"middle", "middle/inner.zip", "middle/m.att"}));
}

TEST_F(StagingFixture, EntryNamesNeverLeaveTheStagingFolder) {
    // A name with a ".." part is refused even if it would resolve inside the folder, as x/../y.att
    // does. A leading slash, doubled slashes and "." parts are dropped, and backslashes count as
    // separators. The name with a NUL is given its length of 7, since a plain literal would end at
    // the NUL and test just "a".
    const struct {
        std::string name;
        const char* unpackedAs; // nullptr: refused
    } cases[] = {
        {"../evil.gen", nullptr},
        {"x/../y.att", nullptr},
        {"C:/a.c16", nullptr},
        {"C:a.c16", nullptr},
        {"..\\..\\win.gen", nullptr},
        {std::string("a\0b.c16", 7), nullptr},
        {"bell\x07.c16", nullptr},
        {"/abs/a.txt", "abs/a.txt"},
        {"a//./b.txt", "a/b.txt"},
        {"dos\\path.att", "dos/path.att"},
        {"\xe9t\xe9.gen", "\xe9t\xe9.gen"}, // not UTF-8: the bytes are kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that a file from an earlier name cannot satisfy or spoil
        // a later check.
        TempDir out;
        std::vector<UnpackProblem> problems;
        // Names that are not UTF-8 come from archives that do not claim UTF-8.
        const bool utf8 = c.name.find('\xe9') == std::string::npos;
        const fs::path archive = zip(
            "names.zip", std::move(ZipBuilder().add({c.name, {'d', 'a', 't', 'a'}, false, {}, {}, utf8})));
        // A refused name is a problem of that entry, not a failure of the archive, so the call
        // still returns true.
        ASSERT_TRUE(extractZip(archive, out.path() / "stage", problems));
        if (c.unpackedAs) {
            EXPECT_TRUE(problems.empty()) << problems.at(0).text;
            EXPECT_EQ(readText(out.path() / "stage" / c.unpackedAs), "data");
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_THAT(problems[0].text, HasSubstr(" (the filename is not supported by this filesystem)"));
            EXPECT_TRUE(problems[0].required);
            EXPECT_TRUE(listTree(out.path() / "stage").empty());
        }
        // Lists the parent of the staging folder, where an entry that climbed one level up would
        // appear.
        for (const std::string& written : listTree(out.path())) {
            EXPECT_EQ(written.rfind("stage", 0), 0u) << written; // nothing beside the staging folder
        }
    }
}

TEST_F(StagingFixture, SkipsMacMetadataAndMakesNothingForFolderEntries) {
    const fs::path source = zip("pack.zip", std::move(ZipBuilder()
                                                          .add("__MACOSX/._a.c16", "junk")
                                                          .add("sub/.DS_Store", "junk")
                                                          .addDirectory("empty/")
                                                          .add("a.c16", "a")));
    StagedSource staged = stageInstallSource(source);
    ASSERT_TRUE(staged.ok);
    EXPECT_TRUE(staged.problems.empty());
    // Neither "sub" nor "empty" appears: a folder is made only when a file is unpacked into it, so
    // a skipped file and a bare folder entry leave no trace.
    EXPECT_EQ(listTree(staged.folder), (std::vector<std::string>{"a.c16"}));
}

TEST_F(StagingFixture, AnEntryThatInflatesBeyondTheLimitIsRefusedWithoutBeingHeldInMemory) {
    StagingLimits limits;
    limits.maxEntryBytes = 1024 * 1024;
    // A few kilobytes that claim 100 bytes and inflate to 8 MiB; and one that says 2 MiB outright.
    const fs::path source =
        zip("bomb.zip", std::move(ZipBuilder()
                                      .add({"bomb.gen", filled(8 << 20, 0), true, 100u, {}, true})
                                      .add({"big.c16", filled(2 << 20, 1), true, {}, {}, true})
                                      .add("fine.att", "fine")));
    // Shows that the fixture really is a bomb: over 10 MiB of content in less than 64 KiB.
    ASSERT_LT(fs::file_size(source), 64u * 1024);
    // Set only after the archive is built, because the builder's own buffers take 8 and 2 MiB. At
    // 256 KiB it lies below the 1 MiB allowed for an entry, so output has to be written or dropped
    // as it comes.
    test::ScopedMemoryLimit memory(256 * 1024);
    StagedSource staged = stageInstallSource(source, limits);
    ASSERT_TRUE(staged.ok) << staged.error;
    EXPECT_EQ(listTree(staged.folder), (std::vector<std::string>{"fine.att"}));
    ASSERT_EQ(staged.problems.size(), 2u);
    // Both entries get the same text, though bomb.gen declares only 100 bytes: what counts is the
    // output reaching the limit, not the declared size alone.
    EXPECT_EQ(staged.problems[0].text, "bomb.gen (larger than 1 MiB, the limit for one file)");
    EXPECT_EQ(staged.problems[1].text, "big.c16 (larger than 1 MiB, the limit for one file)");
    EXPECT_TRUE(staged.problems[0].required && staged.problems[1].required);
}

TEST_F(StagingFixture, StreamsALargeEntryInSmallPieces) {
    const fs::path source = zip(
        "large.zip", std::move(ZipBuilder().add({"large.c16", filled(16 << 20, 7), false, {}, {}, true})));
    // The entry is sixteen times this limit, so it cannot pass through memory as a whole; the
    // default entry limit must let it through.
    test::ScopedMemoryLimit memory(1024 * 1024);
    StagedSource staged = stageInstallSource(source);
    ASSERT_TRUE(staged.ok) << staged.error;
    EXPECT_TRUE(staged.problems.empty());
    EXPECT_EQ(fs::file_size(staged.folder / "large.c16"), 16u << 20);
}

TEST_F(StagingFixture, StopsAtTheLimitsOfAWholePackage) {
    StagingLimits limits;
    // One entry of 600 KiB fits into 1024 KiB, but two make 1200 KiB. So a.c16 is kept, b.c16 is
    // reported, and staging stops there: c.c16 is neither unpacked nor reported.
    limits.maxTotalBytes = 1024 * 1024;
    ZipBuilder sizes;
    for (const char* name : {"a.c16", "b.c16", "c.c16"}) {
        sizes.add({name, filled(600 * 1024, 2), true, {}, {}, true});
    }
    StagedSource bySize = stageInstallSource(zip("sizes.zip", std::move(sizes)), limits);
    ASSERT_TRUE(bySize.ok);
    EXPECT_EQ(listTree(bySize.folder), (std::vector<std::string>{"a.c16"}));
    EXPECT_THAT(texts(bySize),
                ElementsAre("b.c16 (the archive unpacks to more than 1 MiB, the limit for one package)"));
    EXPECT_TRUE(bySize.problems[0].required);

    // 100,000 empty entries: the default limit stops them.
    ZipBuilder many;
    for (int i = 0; i < 100000; ++i) {
        many.add("e" + std::to_string(i), "");
    }
    // Called without limits, so this pins the default of 20000 entries. The remaining 80,000 give
    // one problem under the archive's name, not one each.
    StagedSource byCount = stageInstallSource(zip("many.zip", std::move(many)));
    ASSERT_TRUE(byCount.ok);
    EXPECT_THAT(
        texts(byCount),
        ElementsAre(
            "many.zip (more than 20000 entries, the limit for one package; the rest were not unpacked)"));
    EXPECT_EQ(listTree(byCount.folder).size(), 20000u);
}

TEST_F(StagingFixture, DamagedArchivesAreReportedNotTakenAsComplete) {
    // Cut before its directory: not readable as an archive at all, and no folder is left.
    std::vector<std::uint8_t> whole = ZipBuilder().add("a.gen", "genome").add("b.att", "att").build();
    whole.resize(whole.size() / 2);
    StagedSource cut = stageInstallSource(dir.write("cut.zip", whole));
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.error, "Could not read cut.zip as a ZIP archive.");
    EXPECT_TRUE(cut.folder.empty());
    // This has to come before the stagings below, whose results stay alive to the end of the test
    // and keep their folders in tmp.
    EXPECT_TRUE(listTree(tmp.path()).empty());

    // A broken entry header in the middle: that entry is reported, the others are unpacked.
    ZipBuilder three;
    three.add("a.gen", "genome").add("b.att", "att").add("c.c16", "sprite");
    std::vector<std::uint8_t> broken = three.build();
    // Overwrites the first signature byte of the local header of b.att. The directory at the end
    // is intact, so c.c16 can still be found through it.
    broken[three.localOffsets()[1]] = 'X';
    StagedSource entry = stageInstallSource(dir.write("entry.zip", broken));
    ASSERT_TRUE(entry.ok) << entry.error;
    EXPECT_EQ(listTree(entry.folder), (std::vector<std::string>{"a.gen", "c.c16"}));
    EXPECT_THAT(texts(entry), ElementsAre("b.att (archive entry could not be read)"));

    // A directory that breaks off after its first record: the break is a problem of the archive.
    std::vector<std::uint8_t> directory = three.build();
    // Counts back from the end of the file: 22 bytes for the end record without a comment, and for
    // each of the three entries 46 fixed bytes plus a name of 5. That is 22 + 153 = 175 bytes. A
    // name of another length, or another number of entries, needs a new sum here.
    const std::size_t centralStart = directory.size() - 22 - 3 * (46 + 5);
    // Spoils the signature of the second directory record. The records are read one after another,
    // so b.att and c.c16 are both lost although their data is whole.
    directory[centralStart + three.centralOffsets()[1]] = 'X';
    StagedSource partial = stageInstallSource(dir.write("broken.zip", directory));
    ASSERT_TRUE(partial.ok) << partial.error;
    EXPECT_EQ(listTree(partial.folder), (std::vector<std::string>{"a.gen"}));
    EXPECT_THAT(texts(partial), ElementsAre(HasSubstr("broken.zip (the archive is damaged")));
    EXPECT_TRUE(partial.problems.back().required);

    // A wrong checksum: the entry is refused and no part of it is left.
    StagedSource crc = stageInstallSource(zip(
        "crc.zip",
        std::move(
            ZipBuilder().add({"a.gen", filled(1000, 3), true, {}, 0x12345678u, true}).add("ok.att", "ok"))));
    ASSERT_TRUE(crc.ok);
    EXPECT_EQ(texts(crc).at(0), "a.gen (archive entry could not be read)");
    // A size that lies: more comes out than the archive declares.
    StagedSource lies = stageInstallSource(
        zip("lies.zip", std::move(ZipBuilder().add({"a.gen", filled(4096, 0), true, 10u, {}, true}))));
    ASSERT_TRUE(lies.ok);
    EXPECT_THAT(texts(lies), ElementsAre("a.gen (archive entry could not be read)"));
    EXPECT_TRUE(listTree(lies.folder).empty());
    EXPECT_EQ(listTree(crc.folder), (std::vector<std::string>{"ok.att"}));
}

TEST_F(StagingFixture, SourcesThatAreNoArchivesFailWithTheirName) {
    StagedSource text = stageInstallSource(dir.write("notes.txt", "hello, not a zip"));
    EXPECT_EQ(text.error, "Could not read notes.txt as a ZIP archive.");
    const fs::path fifo = dir / "pipe.zip";
    // The pipe has no writer, so a plain blocking open for reading would hang the whole test run.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    StagedSource pipe = stageInstallSource(fifo); // returns at once, never waits for a writer
    EXPECT_EQ(pipe.error, "Could not read pipe.zip as a ZIP archive.");
    // Both results are still alive here, so the empty listing means that a failed staging keeps no
    // folder, not that a destructor tidied up.
    EXPECT_TRUE(listTree(tmp.path()).empty());
}

TEST_F(StagingFixture, FolderStagingCopiesOnlyRegularFilesAndFollowsNoLink) {
    const fs::path outside = dir.write("outside/secret.gen", "not part of the breed");
    dir.write("breed/a.c16", "a");
    // The archive is what makes staging copy the folder; without one the folder would be used in
    // place and the copy rules would not run.
    zip("breed/p.zip", std::move(ZipBuilder().add("b.att", "b")));
    fs::create_symlink(outside, dir / "breed" / "link.gen");
    // If this link were followed, secret.gen would turn up in the copy under linkdir.
    fs::create_directory_symlink(outside.parent_path(), dir / "breed" / "linkdir");
    ASSERT_EQ(::mkfifo((dir / "breed" / "pipe.c16").c_str(), 0600), 0);
    StagedSource staged = stageInstallSource(dir / "breed");
    ASSERT_TRUE(staged.ok);
    EXPECT_EQ(listTree(staged.folder), (std::vector<std::string>{"a.c16", "p", "p/b.att"}));
    // Unordered, because directory iteration gives the entries in no fixed order.
    EXPECT_THAT(texts(staged),
                ::testing::UnorderedElementsAre("link.gen (a link; it was not copied)",
                                                "linkdir (a link; it was not copied)",
                                                "pipe.c16 (not a regular file; it was not copied)"));
}

TEST(InstallTempFolders, MakesTenAttemptsAndTakesOnlyFoldersAsTaken) {
    TempDir parent;
    fs::create_directory(parent / "qrl_install_123456");
    int draws = 0;
    // The generator counts its calls and keeps returning the number of an existing folder, so each
    // attempt collides until the tenth, and the result is an empty path.
    EXPECT_EQ(makeInstallTempFolderIn(parent.path(), [&] { return ++draws, 123456u; }), fs::path());
    EXPECT_EQ(draws, 10);

    // A plain file under the wanted name is not a taken folder but an error, so the search ends
    // after one draw instead of trying new numbers.
    parent.write("qrl_install_222222", "a file");
    draws = 0;
    EXPECT_EQ(makeInstallTempFolderIn(parent.path(), [&] { return ++draws, 222222u; }), fs::path());
    EXPECT_EQ(draws, 1);

    // The first draw, 123455, is free and is used at once, although its neighbour 123456 is taken.
    std::uint32_t next = 123455;
    EXPECT_EQ(makeInstallTempFolderIn(parent.path(), [&] { return next++; }), parent / "qrl_install_123455");
}

TEST(InstallTempFolders, RemovesOnlyItsOwnFolders) {
    TempDir tmp;
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    TempDir elsewhere;
    // This folder has a valid name but lies outside the temporary folder, so its place alone must
    // protect it.
    const fs::path outside = elsewhere.write("qrl_install_111111/keep", "x");
    const fs::path target = tmp.write("target/keep", "x");
    // The first name lacks the prefix, the second also the last underscore, and the third has the
    // full prefix but no number after it.
    for (const char* name : {"install_123456", "qrl_install", "qrl_install_"}) {
        tmp.write(std::string(name) + "/keep", "x");
        removeInstallTempFolder(tmp / name);
        EXPECT_TRUE(fs::exists(tmp / name / "keep")) << name;
    }
    // Right name and right place, but a link: removal must not reach through it and empty the
    // target.
    fs::create_directory_symlink(target.parent_path(), tmp / "qrl_install_333333");
    removeInstallTempFolder(tmp / "qrl_install_333333");
    removeInstallTempFolder(outside.parent_path());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::exists(outside));

    // The counterpart to the refusals above: a folder that was really made here goes, together
    // with nested content. Writing through tmp works because the new folder lies directly in it.
    const fs::path own = makeInstallTempFolder();
    ASSERT_FALSE(own.empty());
    tmp.write(own.filename() / "a/b", "x");
    removeInstallTempFolder(own);
    EXPECT_FALSE(fs::exists(own));
}

TEST_F(StagingFixture, AFailureAtAnyStepIsReportedAndLeavesNoFolderBehind) {
    const std::vector<std::uint8_t> nested = ZipBuilder().add("n.att", "n").build();
    const fs::path source = zip("pack.zip", std::move(ZipBuilder()
                                                          .add("a.gen", "genome")
                                                          .add({"inner.zip", nested, false, {}, {}, true})
                                                          .add("sub/b.c16", "sprite")));
    const std::vector<std::uint8_t> sourceBytes = test::readBytes(source);
    // The tree of the run without a fault, against which the later runs are compared.
    std::vector<std::string> clean;
    bool reported = true;
    int runs = 0; // the first run is the clean one (an earlier test may have left a failed step named)
    // The first callback has nothing to prepare, the second does one staging and returns whether
    // it was clean, and the third checks the state after a failed step.
    test::failEachStep([] {},
                       [&] {
                           // Lives only inside this callback, so its folder should already be gone
                           // when the third callback lists tmp. For the same reason reported is
                           // worked out here, while the tree still exists.
                           StagedSource staged = stageInstallSource(source);
                           // The counter goes up on every run, even when staging fails, so only
                           // the very first run can fill clean.
                           if (runs++ == 0 && staged.ok) {
                               clean = listTree(staged.folder);
                           }
                           // A failed step shows as an error or as a problem; never as a full tree.
                           reported =
                               !staged.ok || !staged.problems.empty() || listTree(staged.folder) != clean;
                           return staged.ok && staged.problems.empty();
                       },
                       [&](int step) {
                           SCOPED_TRACE("failed step " + std::to_string(step) + ": " +
                                        platform::FaultSeam::lastFailedStep());
                           // Only the removal of the staging folder at the end may pass unseen.
                           EXPECT_TRUE(reported || platform::FaultSeam::lastFailedStep() == "remove all");
                           EXPECT_TRUE(listTree(tmp.path()).empty() ||
                                       platform::FaultSeam::lastFailedStep() == "remove all");
                           // Whatever step failed, the source archive must be byte for byte the
                           // same.
                           EXPECT_EQ(test::readBytes(source), sourceBytes);
                       });
    // Also guards the comparisons above: had the first run failed, clean would be empty, and any
    // tree with files would have counted as a reported failure.
    EXPECT_EQ(clean, (std::vector<std::string>{"a.gen", "inner", "inner/n.att", "sub", "sub/b.c16"}));
}

} // namespace
} // namespace quorbel
