#include "platform/FileSystem.h"
#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace quorbel {
namespace {

using platform::FaultSeam;
using test::listTree;
using test::readText;
using test::TempDir;

TEST(WriteFileReplacing, ReplacesContentAndLeavesNoWorkingFile) {
    TempDir dir;
    const auto target = dir.write("a.gen", "old");
    ASSERT_TRUE(platform::writeFileReplacing(target, std::string_view("new content")));
    EXPECT_EQ(readText(target), "new content");
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"a.gen"});
    // A plain leftover of an interrupted write goes, a player's own ".new" file stays; a folder at
    // the working name is left and the next name taken.
    dir.write("a.gen.qrl-new", "stale leftover");
    dir.write("a.gen.new", "the player's");
    ASSERT_TRUE(platform::writeFileReplacing(target, std::string_view("newer")));
    EXPECT_EQ(readText(target), "newer");
    EXPECT_EQ(readText(dir / "a.gen.new"), "the player's");
    EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"a.gen", "a.gen.new"}));
    std::filesystem::create_directories(dir / "a.gen.qrl-new" / "inside");
    ASSERT_TRUE(platform::writeFileReplacing(target, std::string_view("newest")));
    EXPECT_EQ(readText(target), "newest");
    EXPECT_EQ(listTree(dir.path()),
              (std::vector<std::string>{"a.gen", "a.gen.new", "a.gen.qrl-new", "a.gen.qrl-new/inside"}));
}

// A link left at a working name (a symbolic or a hard one, to a file outside the folder) must never
// carry the new bytes outside, nor turn the target into a link.
TEST(WorkingFiles, ALinkAtTheWorkingNameIsNeverWrittenThrough) {
    enum class Link { Symbolic, Hard };
    struct Case {
        const char* name;
        Link link;
        const char* suffix;
        bool copy; // copyFile instead of writeFileReplacing
    };
    for (const Case& c : {Case{"symlink .qrl-new", Link::Symbolic, ".qrl-new", false},
                          Case{"hard link .qrl-new", Link::Hard, ".qrl-new", false},
                          Case{"symlink .qrl-part", Link::Symbolic, ".qrl-part", true},
                          Case{"hard link .qrl-part", Link::Hard, ".qrl-part", true}}) {
        SCOPED_TRACE(c.name);
        TempDir outside;
        TempDir game;
        const auto victim = outside.write("victim.txt", "outside");
        const auto target = game.write("a.gen", "old");
        const auto source = outside.write("source.gen", "new bytes");
        const auto working = game / (std::string("a.gen") + c.suffix);
        if (c.link == Link::Symbolic) {
            std::filesystem::create_symlink(victim, working);
        } else {
            std::filesystem::create_hard_link(victim, working);
        }
        const auto result = c.copy ? platform::copyFile(source, target)
                                   : platform::writeFileReplacing(target, std::string_view("new bytes"));
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(readText(victim), "outside");
        EXPECT_EQ(readText(target), "new bytes");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
        EXPECT_EQ(std::filesystem::hard_link_count(target), 1u);
        // The link itself is left as it was found.
        EXPECT_EQ(std::filesystem::is_symlink(working), c.link == Link::Symbolic);
        EXPECT_EQ(std::filesystem::hard_link_count(victim), c.link == Link::Hard ? 2u : 1u);
    }
}

TEST(WorkingFiles, NamesCountUpPastTakenEntriesWithoutFollowingLinks) {
    TempDir dir;
    const auto target = dir / "x.c16";
    std::filesystem::path name;
    ASSERT_TRUE(platform::freeWorkingName(target, platform::kRemovingSuffix, name));
    EXPECT_EQ(name, dir / "x.c16.qrl-removing");
    dir.write("x.c16.qrl-removing", "");
    std::filesystem::create_symlink(dir / "nowhere", dir / "x.c16.qrl-removing-2"); // dangling
    ASSERT_TRUE(platform::freeWorkingName(target, platform::kRemovingSuffix, name));
    EXPECT_EQ(name, dir / "x.c16.qrl-removing-3");

    // A working file that may hold a player's only copy is never removed to free its name.
    std::filesystem::path created;
    ASSERT_TRUE(platform::createWorkingFile(target, platform::kRemovingSuffix, {}, created));
    EXPECT_EQ(created, dir / "x.c16.qrl-removing-3");
    EXPECT_TRUE(std::filesystem::exists(dir / "x.c16.qrl-removing"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << "the dangling link was not followed";

    // An exclusive create refuses a dangling link too, rather than creating the file it names.
    EXPECT_FALSE(platform::createFileExclusive(dir / "x.c16.qrl-removing-2", "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST(WorkingFiles, TheReplacedFileIsSyncedBeforeItIsMoved) {
    TempDir dir;
    const auto target = dir.write("a.gen", "old");
    FaultSeam::resetCount();
    ASSERT_TRUE(platform::writeFileReplacing(target, std::string_view("new")));
    EXPECT_EQ(FaultSeam::fileSyncCount(), 1);
    EXPECT_EQ(FaultSeam::folderSyncCount(), 1);

    FaultSeam::resetCount();
    ASSERT_TRUE(platform::copyFile(target, dir / "b.gen"));
    EXPECT_EQ(FaultSeam::fileSyncCount(), 1);

    // Failing the move shows the order: the sync had already happened when the move was tried.
    FaultSeam::failAt(4);
    EXPECT_FALSE(platform::writeFileReplacing(target, std::string_view("newer")));
    EXPECT_EQ(FaultSeam::lastFailedStep(), "move");
    EXPECT_EQ(FaultSeam::fileSyncCount(), 1);
    FaultSeam::disarm();
    EXPECT_EQ(readText(target), "new");
}

// A failed step sets off the removal of the working file; when that fails too, the target is
// still untouched and the result names both the failure and the file left behind.
TEST(WorkingFiles, AFailedCleanUpAfterAFailedStepLosesNothingAndSaysSo) {
    struct Op {
        const char* name;
        std::function<platform::FsResult(const TempDir&)> run;
        std::string target;
    };
    const std::vector<Op> ops = {
        {"replace",
         [](const TempDir& d) { return platform::writeFileReplacing(d / "a.gen", std::string_view("new")); },
         "a.gen"},
        {"copy", [](const TempDir& d) { return platform::copyFile(d / "src", d / "a.gen"); }, "a.gen"},
        {"exclusive", [](const TempDir& d) { return platform::createFileExclusive(d / "fresh", "new"); },
         "fresh"},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        TempDir dir;
        platform::FsResult last;
        const auto prepare = [&] {
            std::filesystem::remove_all(dir.path());
            std::filesystem::create_directories(dir.path());
            dir.write("a.gen", "old");
            dir.write("src", "new");
        };
        const auto table = test::faultPairs(prepare, [&] { return bool(last = op.run(dir)); });
        ASSERT_FALSE(table.empty());
        const auto result = test::failStepPairs(
            table, prepare, [&] { return bool(last = op.run(dir)); },
            [&](const test::FaultPair& pair) {
                SCOPED_TRACE(pair.label());
                const auto failed = FaultSeam::failedSteps();
                ASSERT_EQ(failed.size(), 2u);
                EXPECT_EQ(failed[1], "discard");
                EXPECT_EQ(readText(dir / "a.gen"), "old");
                EXPECT_EQ(readText(dir / "src"), "new");
                EXPECT_NE(last.error.find("was left behind"), std::string::npos) << last.error;
            });
        EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
    }
}

TEST(InputFile, SpecialFilesAreRefusedAtOnceAndNamed) {
    TempDir dir;
    const auto fifo = dir / "machine.cfg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    platform::InputFile file;
    const auto opened = platform::InputFile::open(fifo, file);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(opened.error.find(fifo.string()), std::string::npos) << opened.error;
    EXPECT_EQ(opened.reason, "not a regular file");
    EXPECT_EQ(platform::InputFile::open(dir.path(), file).reason, platform::systemErrorText(EISDIR));
    // A copy of a FIFO (a slot backup meeting one) fails the same way and writes nothing.
    const auto copied = platform::copyFile(fifo, dir / "copy");
    EXPECT_EQ(copied.reason, "not a regular file");
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"machine.cfg"});

    const auto regular = dir.write("a.txt", "abc");
    ASSERT_TRUE(platform::InputFile::open(regular, file));
    EXPECT_EQ(file.size(), 3u);
    char buffer[4] = {};
    EXPECT_EQ(file.readAt(1, buffer, 4), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
}

TEST(RemoveFile, AFailedUnlinkIsReported) {
    TempDir dir;
    std::filesystem::create_directories(dir / "folder");
    for (const char* name : {"missing", "folder"}) {
        SCOPED_TRACE(name);
        const auto removed = platform::removeFile(dir / name);
        EXPECT_FALSE(removed);
        EXPECT_NE(removed.error.find(name), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

TEST(WriteFileReplacing, EveryFailedStepLeavesTargetUntouched) {
    // Invariant: the target keeps its old bytes and no ".new" file is left, whichever step fails.
    TempDir dir;
    const auto target = dir / "a.gen";
    std::vector<std::string> steps;
    const auto result = test::failEachStep(
        [&] { dir.write("a.gen", "old"); },
        [&] { return bool(platform::writeFileReplacing(target, std::string_view("new"))); },
        [&](int step) {
            steps.push_back(FaultSeam::lastFailedStep());
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " + steps.back());
            EXPECT_EQ(readText(target), "old");
            EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"a.gen"});
        });
    EXPECT_GE(result.steps, 3);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
    // The working copy reaches the disk before it replaces the target.
    EXPECT_EQ(steps, (std::vector<std::string>{"open", "write", "sync", "move"}));
}

TEST(CopyFile, FailedCopyLeavesNothingUnderTheTargetName) {
    TempDir dir;
    const auto from = dir.write("src.c16", std::string(200000, 'x'));
    const auto to = dir / "backup" / "src.c16";
    std::filesystem::create_directories(to.parent_path());
    const auto result = test::failEachStep(
        [&] { std::filesystem::remove(to); }, [&] { return bool(platform::copyFile(from, to)); },
        [&](int) {
            EXPECT_EQ(listTree(to.parent_path()), std::vector<std::string>{});
            EXPECT_EQ(readText(from).size(), 200000u);
        });
    EXPECT_GE(result.steps, 4);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 0);
    ASSERT_TRUE(platform::copyFile(from, to));
    EXPECT_EQ(readText(to), readText(from));
}

// A failure names the file the caller asked about, with the system's error number: the file moved
// (not its new name), the target of a write or copy (not the working file beside it).
TEST(FsResult, FailureNamesTheCallersFileAndTheErrorNumber) {
    TempDir dir;
    const auto a = dir.write("a.c16", "a");
    const auto b = dir.write("b.c16", "b");
    const auto nowhere = dir / "no" / "x.c16";
    struct Case {
        const char* what;
        std::function<platform::FsResult()> step;
        std::filesystem::path path;
        int errorCode;
    };
    const Case cases[] = {
        {"remove a missing file", [&] { return platform::removeFile(dir / "gone"); }, dir / "gone", ENOENT},
        {"move a missing file", [&] { return platform::moveFileReplacing(dir / "gone", b); }, dir / "gone",
         ENOENT},
        {"move into a missing folder", [&] { return platform::moveFileReplacing(a, nowhere); }, a, ENOENT},
        {"rename onto a taken name", [&] { return platform::renameNoReplace(a, b); }, a, EEXIST},
        {"copy from a missing file", [&] { return platform::copyFile(dir / "gone", b); }, dir / "gone",
         ENOENT},
        {"copy into a missing folder", [&] { return platform::copyFile(a, nowhere); }, nowhere, ENOENT},
        {"replace in a missing folder",
         [&] { return platform::writeFileReplacing(nowhere, std::string_view("x")); }, nowhere, ENOENT},
        {"create a folder that exists", [&] { return platform::createDirectory(dir.path()); }, dir.path(),
         EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::FsResult result = c.step();
        EXPECT_FALSE(result);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.errorCode, c.errorCode);
        EXPECT_EQ(result.kind, platform::FailureKind::system);
        EXPECT_EQ(result.reason, platform::systemErrorText(c.errorCode));
    }
    EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"a.c16", "b.c16"}));
}

TEST(RenameNoReplace, NeverReplacesAnExistingEntry) {
    TempDir dir;
    const auto a = dir.write("A.c16", "upper");
    const auto b = dir.write("a.c16", "lower");
    const auto refused = platform::renameNoReplace(a, b);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("a.c16"), std::string::npos);
    EXPECT_EQ(readText(a), "upper");
    EXPECT_EQ(readText(b), "lower");
    std::filesystem::remove(b);
    ASSERT_TRUE(platform::renameNoReplace(a, b));
    EXPECT_EQ(readText(b), "upper");
}

TEST(MoveFileReplacing, ReplacesTargetAndReportsMissingSource) {
    TempDir dir;
    const auto a = dir.write("x", "one");
    const auto b = dir.write("y", "two");
    ASSERT_TRUE(platform::moveFileReplacing(a, b));
    EXPECT_EQ(readText(b), "one");
    const auto missing = platform::moveFileReplacing(dir / "gone", b);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos);
    EXPECT_EQ(missing.reason, platform::systemErrorText(ENOENT)) << "the reason alone, without the paths";
}

// Across file systems the move copies and then removes the source. As with a replace-existing,
// copy-allowed move, a source that cannot be removed after a complete copy does not undo the move:
// whatever step fails, the target is either as it was (source intact) or replaced and reported so.
TEST(MoveFileReplacing, AcrossFileSystemsEveryStepEndsInOneOfTwoWholeStates) {
    TempDir here;
    std::unique_ptr<TempDir> there;
    {
        const test::ScopedEnv tmp("TMPDIR", "/dev/shm");
        there = std::make_unique<TempDir>();
    }
    struct stat a {
    }, b{};
    if (::stat(here.path().c_str(), &a) != 0 || ::stat(there->path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const auto from = there->path() / "x.gen";
    const auto to = here / "x.gen";
    bool moved = false;
    const auto result = test::failEachStep(
        [&] {
            there->write("x.gen", "new");
            here.write("x.gen", "old");
        },
        [&] { return moved = bool(platform::moveFileReplacing(from, to)); },
        [&](int step) {
            SCOPED_TRACE("failed step " + std::to_string(step) + ": " + FaultSeam::lastFailedStep());
            EXPECT_EQ(readText(to), moved ? "new" : "old");
            if (!moved) {
                EXPECT_EQ(readText(from), "new");
            }
            EXPECT_EQ(listTree(here.path()), std::vector<std::string>{"x.gen"});
        });
    EXPECT_GE(result.steps, 6);
    EXPECT_EQ(result.reportedSuccessDespiteFault, 1) << "only the failed removal of the source";
    there->write("x.gen", "new");
    ASSERT_TRUE(platform::moveFileReplacing(from, to));
    EXPECT_EQ(readText(to), "new");
    EXPECT_FALSE(std::filesystem::exists(from));
}

TEST(CreateFileExclusive, RefusesATakenName) {
    TempDir dir;
    const auto taken = dir.write("probe.tmp", "keep me");
    EXPECT_FALSE(platform::createFileExclusive(taken, "x"));
    EXPECT_EQ(readText(taken), "keep me");
    EXPECT_TRUE(platform::createFileExclusive(dir / "fresh.tmp", "x"));
}

} // namespace
} // namespace quorbel

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempDir;

// Names of 247 to 255 bytes passed the file-name limit with a working suffix: they keep a
// recognisable prefix, gain a short digest tail, and still step aside and come back on disk.
TEST(WorkingNames, ANameTooLongForItsSuffixIsShortenedAndReadsBack) {
    TempDir dir;
    struct Case {
        std::size_t length;
        std::string_view suffix;
        unsigned attempt;
        bool shortened;
    };
    const Case cases[] = {
        {200, platform::kMovingSuffix, 1, false},  {244, platform::kMovingSuffix, 1, false},
        {247, platform::kPartSuffix, 1, true},     {250, platform::kMovingSuffix, 1, true},
        {255, platform::kRemovingSuffix, 1, true}, {255, platform::kMovingSuffix, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + std::string(c.suffix));
        const std::string own = std::string(c.length - 4, 'x') + ".c16";
        const fs::path target = dir / own;
        dir.write(own, "breed sprite");
        const fs::path working = platform::workingName(target, c.suffix, c.attempt);
        const std::string name = working.filename().string();
        EXPECT_LE(name.size(), platform::kMaxFileNameBytes);
        EXPECT_EQ(working.parent_path(), target.parent_path());
        EXPECT_EQ(name.rfind(own.substr(0, 200), 0), 0u);
        platform::WorkingNameParts parts;
        ASSERT_TRUE(platform::parseWorkingName(name, parts));
        EXPECT_EQ(parts.suffix, c.suffix);
        EXPECT_EQ(parts.shortened, c.shortened);
        EXPECT_EQ(own.rfind(parts.original, 0), 0u);
        if (!c.shortened) {
            EXPECT_EQ(parts.original, own);
        }
        ASSERT_TRUE(platform::renameNoReplace(target, working));
        ASSERT_TRUE(platform::renameNoReplace(working, target));
        EXPECT_EQ(readText(target), "breed sprite");
        fs::remove(target);
    }
    // Two long names with one prefix get different working names.
    const std::string prefix(250, 'y');
    EXPECT_NE(platform::workingName(dir / (prefix + "a.c16"), platform::kMovingSuffix).filename(),
              platform::workingName(dir / (prefix + "b.c16"), platform::kMovingSuffix).filename());
    platform::WorkingNameParts parts;
    EXPECT_FALSE(platform::parseWorkingName("a0028.c16", parts));
    EXPECT_FALSE(platform::parseWorkingName("a0028.c16.qrl-movingx", parts));
}

} // namespace
} // namespace quorbel
