// A delete with backups on moves each file it removes into the backup folder when that folder is
// on the same file system, and copies it when it is not. Both ways must end in the same files:
// the same bytes under the same names in the backup folder, nothing of the breed left in the game
// folders, the same result.

#include "DeleteFixture.h"
#include "platform/FaultSeam.h"
#include "settings/AppSettings.h"
#include "support/FaultLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::GameFolder;
namespace fs = std::filesystem;

std::uint64_t deviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

std::uint64_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A delete fixture whose backup folder is, when `elsewhere` is set, a link to a folder on another
// file system (its paths stay those of the plain fixture, so the install records read the same).
class BackupSide {
public:
    explicit BackupSide(const fs::path* elsewhere) {
        d.addFullBreed();
        test::writeNamedFiles(d.sounds(), {"mover.wav"}, "extra sound");
        if (elsewhere) {
            // The backup folder, with its install record and its older backups, moves there.
            std::string pattern = (*elsewhere / "qrl-delete-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                ADD_FAILURE() << "cannot make a folder in " << *elsewhere;
                return;
            }
            other_ = pattern;
            fs::copy(d.fx.policy.folder, other_, fs::copy_options::recursive);
            d.fx.policy.folder = other_;
            InstallRecord record = readInstallRecord(d.fx.policy, Genus::Norn, 40);
            for (InstallRecordEntry& entry : record.files) {
                if (!entry.backupPath.empty()) {
                    entry.backupPath =
                        (other_ / fs::path(entry.backupPath).lexically_relative(d.fx.game.backupDir()))
                            .string();
                }
            }
            EXPECT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));
        }
        AppSettings::instance().resetForTesting();
    }
    ~BackupSide() {
        AppSettings::instance().resetForTesting();
        if (!other_.empty()) {
            std::error_code ec;
            fs::remove_all(other_, ec);
        }
    }
    BackupSide(const BackupSide&) = delete;
    BackupSide& operator=(const BackupSide&) = delete;

    ReslotResult run() { return d.deleteBreed({test::linkTo(42)}, {test::extraFile("Sounds", "mover.wav")}); }

    // The game files but machine.cfg (it names the fixture's folders).
    test::Snapshot gameFiles() const {
        test::Snapshot files = d.gameFiles();
        files.erase("machine.cfg");
        return files;
    }

    // The files of the operation's own backup folder (named by the time it ran).
    test::Snapshot backups(const ReslotResult& result) const {
        if (result.backupFiles.empty()) {
            return {};
        }
        return test::entriesBelow(result.backupFiles.front().parent_path().parent_path());
    }

    // Paths of a result list below the fixture, sorted.
    std::vector<std::string> relative(const std::vector<fs::path>& paths, const ReslotResult& result) const {
        const fs::path own =
            result.backupFiles.empty() ? fs::path{} : result.backupFiles.front().parent_path().parent_path();
        std::vector<std::string> out;
        for (const fs::path& path : paths) {
            std::string text =
                path.lexically_relative(d.fx.game.installFolder(test::Game::Ds)).generic_string();
            if (!own.empty() && path.string().starts_with(own.string())) {
                text = "<this>" + path.string().substr(own.string().size());
            }
            out.push_back(text);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    DeleteFixture d;

private:
    fs::path other_; // the backup folder on the other file system
};

const fs::path kOtherFileSystem = "/dev/shm";

bool otherFileSystemThere() {
    std::error_code ec;
    return fs::is_directory(kOtherFileSystem, ec) &&
           deviceOf(kOtherFileSystem) != deviceOf(fs::temp_directory_path());
}

TEST(DeleteMoveBackup, MovedBackupsEndAsTheCopiedOnesOnDisk) {
    if (!otherFileSystemThere()) {
        GTEST_SKIP() << kOtherFileSystem << " is missing or on the same file system as the temporary folder";
    }
    BackupSide moved(nullptr);
    BackupSide copied(&kOtherFileSystem);
    const fs::path genome = moved.d.folder(GameFolder::Genetics) / "mover.gen";
    const std::uint64_t genomeInode = inodeOf(genome);

    const ReslotResult byMove = moved.run();
    const ReslotResult byCopy = copied.run();

    ASSERT_TRUE(byMove.success) << byMove.message;
    ASSERT_TRUE(byCopy.success) << byCopy.message;
    EXPECT_EQ(moved.gameFiles(), copied.gameFiles());
    EXPECT_TRUE(test::removingNamesIn(moved.d.gameFiles()).empty());
    EXPECT_EQ(moved.backups(byMove), copied.backups(byCopy));
    EXPECT_EQ(moved.relative(byMove.backupFiles, byMove), copied.relative(byCopy.backupFiles, byCopy));
    EXPECT_EQ(moved.relative(byMove.removedAgents, byMove), copied.relative(byCopy.removedAgents, byCopy));
    EXPECT_EQ(moved.relative(byMove.removedEggImages, byMove),
              copied.relative(byCopy.removedEggImages, byCopy));
    EXPECT_EQ(moved.relative(byMove.removedExtras, byMove), copied.relative(byCopy.removedExtras, byCopy));
    EXPECT_EQ(byMove.warnings, byCopy.warnings);
    EXPECT_EQ(byMove.message, byCopy.message);
    EXPECT_EQ(byMove.genomesChanged, byCopy.genomesChanged);
    EXPECT_EQ(byMove.filesChanged, byCopy.filesChanged);

    // The genome went by one rename: its backup is the same file, not a copy of it.
    const auto backup = std::find_if(byMove.backupFiles.begin(), byMove.backupFiles.end(),
                                     [](const fs::path& p) { return p.filename() == "mover.gen"; });
    ASSERT_NE(backup, byMove.backupFiles.end());
    EXPECT_EQ(inodeOf(*backup), genomeInode);
    // A genome that stays (found in place by the install) is still copied.
    const fs::path common = moved.d.folder(GameFolder::Genetics) / "common.gen";
    const auto commonBackup = std::find_if(byMove.backupFiles.begin(), byMove.backupFiles.end(),
                                           [](const fs::path& p) { return p.filename() == "common.gen"; });
    ASSERT_NE(commonBackup, byMove.backupFiles.end());
    EXPECT_NE(inodeOf(*commonBackup), inodeOf(common));
}

// A removed file that has another name too is copied into the backups, not moved: an edit made
// through the other name must not reach the backup.
TEST(DeleteMoveBackup, AFileWithAnotherNameIsCopiedNotMoved) {
    BackupSide side(nullptr);
    const fs::path genome = side.d.folder(GameFolder::Genetics) / "mover.gen";
    const fs::path otherName = side.d.fx.game.installFolder(test::Game::Ds) / "mover-link.gen";
    fs::create_hard_link(genome, otherName);
    const std::string bytes = test::readText(genome);

    const ReslotResult result = side.run();

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_FALSE(fs::exists(genome));
    const auto backup = std::find_if(result.backupFiles.begin(), result.backupFiles.end(),
                                     [](const fs::path& p) { return p.filename() == "mover.gen"; });
    ASSERT_NE(backup, result.backupFiles.end());
    EXPECT_NE(inodeOf(*backup), inodeOf(otherName));
    std::ofstream(otherName, std::ios::binary | std::ios::trunc) << "edited through the other name";
    EXPECT_EQ(test::readText(*backup), bytes);
}

// The backups of a result by file name.
std::map<std::string, fs::path> backupsByName(const ReslotResult& result) {
    std::map<std::string, fs::path> backups;
    for (const fs::path& copy : result.backupFiles) {
        backups[copy.filename().string()] = copy;
    }
    return backups;
}

// A breed file that is a link (here a relative one) is backed up as the bytes it leads to: moved
// into the backups as a link, it would lead nowhere from there. The link goes; what it leads to,
// outside the game folder's breed files, stays.
TEST(DeleteMoveBackup, ABreedFileThatIsALinkIsBackedUpAsTheBytesItLeadsTo) {
    BackupSide side(nullptr);
    const fs::path sprite = side.d.folder(GameFolder::Images) / "a0028.c16";
    const std::string spriteBytes = test::readText(sprite);
    const fs::path real = sprite.parent_path().parent_path() / "real-sprite.c16";
    fs::rename(sprite, real);
    fs::create_symlink("../real-sprite.c16", sprite);

    const ReslotResult result = side.run();

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_FALSE(fs::exists(fs::symlink_status(sprite)));
    EXPECT_EQ(test::readText(real), spriteBytes);
    const std::map<std::string, fs::path> backups = backupsByName(result);
    ASSERT_TRUE(backups.contains("a0028.c16"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backups.at("a0028.c16"))));
    EXPECT_EQ(test::readText(backups.at("a0028.c16")), spriteBytes);
}

// The notes of a genome that is already gone are removed with the breed: they are backed up first.
TEST(DeleteMoveBackup, NotesWhoseGenomeIsGoneAreBackedUpBeforeTheyGo) {
    BackupSide side(nullptr);
    const fs::path genetics = side.d.folder(GameFolder::Genetics);
    const std::string notes = test::readText(genetics / "mover.gno");
    fs::remove(genetics / "mover.gen");

    const ReslotResult result = side.run();

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_FALSE(fs::exists(genetics / "mover.gno"));
    const std::map<std::string, fs::path> backups = backupsByName(result);
    ASSERT_TRUE(backups.contains("mover.gno"));
    EXPECT_EQ(test::readText(backups.at("mover.gno")), notes);
}

// The copy taken when the backup folder is on another file system: whichever step fails, the
// delete is complete with every removed file in the backups, or the game files are as before.
TEST(DeleteMoveBackup, EveryFailingStepOfTheCopiesToAnotherFileSystemLosesNothing) {
    if (!otherFileSystemThere()) {
        GTEST_SKIP() << kOtherFileSystem << " is missing or on the same file system as the temporary folder";
    }
    std::unique_ptr<BackupSide> s;
    test::Snapshot before;
    ReslotResult result;
    const test::FaultLoopResult loop = test::failEachStep(
        [&] {
            s.reset();
            s = std::make_unique<BackupSide>(&kOtherFileSystem);
            before = s->d.gameFiles();
        },
        [&] {
            result = s->run();
            return result.success;
        },
        [&](int step) {
            SCOPED_TRACE("step " + std::to_string(step) + " (" + platform::FaultSeam::lastFailedStep() +
                         "): " + result.message);
            const test::Snapshot after = s->d.gameFiles();
            if (!result.success) {
                EXPECT_EQ(after, before);
                EXPECT_FALSE(result.message.empty());
                return;
            }
            const std::set<std::string> backedUp =
                test::fileContents(test::entriesBelow(s->d.fx.policy.folder));
            const std::set<std::string> left = test::fileContents(after);
            for (const auto& [name, content] : before) {
                if (content != "<dir>" && !left.count(content)) {
                    EXPECT_TRUE(backedUp.count(content)) << name << " removed without a backup";
                }
            }
        });
    EXPECT_GT(loop.steps, 20);
    EXPECT_LT(loop.reportedSuccessDespiteFault, loop.steps);
}

} // namespace
} // namespace quorbel
