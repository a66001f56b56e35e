#include "delete/BreedDeleter.h"

#include "DeleteFixture.h"
#include "platform/FaultSeam.h"
#include "platform/FolderListing.h"
#include "platform/UserFolders.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RecordReadScope.h"
#include "settings/AppSettings.h"
#include "support/DeleteFaultLoop.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::readText;
namespace fs = std::filesystem;

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool anyWarningHas(const ReslotResult& result, const std::string& text) {
    return std::any_of(result.warnings.begin(), result.warnings.end(),
                       [&](const std::string& w) { return w.find(text) != std::string::npos; });
}

class BreedDeleteTest : public ::testing::Test {
protected:
    ~BreedDeleteTest() override {
        platform::FaultSeam::disarm();
        AppSettings::instance().resetForTesting();
    }

    // Runs the delete on fresh fixtures with one file step failing, from the last step of a clean
    // run backwards (the steps looked for lie late), until `wanted` holds for a result.
    void findFailingStep(const std::function<void(DeleteFixture&)>& prepare,
                         const std::function<bool(const ReslotResult&)>& wanted,
                         const std::function<void(DeleteFixture&, const ReslotResult&)>& check) {
        int steps = 0;
        {
            DeleteFixture clean;
            prepare(clean);
            platform::FaultSeam::failAt(0);
            platform::FaultSeam::resetCount();
            ASSERT_TRUE(clean.deleteBreed().success);
            steps = platform::FaultSeam::operationCount();
            AppSettings::instance().resetForTesting();
        }
        for (int step = steps; step > 0; --step) {
            DeleteFixture d;
            prepare(d);
            platform::FaultSeam::failAt(step);
            const ReslotResult result = d.deleteBreed();
            platform::FaultSeam::disarm();
            if (wanted(result)) {
                check(d, result);
                return;
            }
            AppSettings::instance().resetForTesting();
        }
        FAIL() << "no failing step gives the wanted result";
    }
};

TEST_F(BreedDeleteTest, RefusesASlotWithoutAThirdPartyBreed) {
    struct Case {
        const char* what;
        std::uint8_t slot;
    };
    for (const Case& c : {Case{"free", 40}, Case{"official", 1}}) {
        DeleteFixture d;
        d.fx.grid.addOfficialBreeds();
        const test::Snapshot before = d.gameFiles();
        const ReslotResult result = BreedDeleter::deleteBreed(
            Genus::Norn, c.slot, d.ds(), nullptr, d.fx.policy, d.fx.grid, AppSettings::instance(),
            [&](const std::string&, int, int) { ADD_FAILURE() << "progress for a " << c.what << " slot"; },
            {}, {});
        EXPECT_FALSE(result.success) << c.what;
        EXPECT_EQ(result.message, "Slot does not contain a third-party breed") << c.what;
        EXPECT_TRUE(result.warnings.empty()) << c.what;
        EXPECT_FALSE(result.installRecordHandled) << c.what;
        EXPECT_EQ(d.gameFiles(), before) << c.what;
        EXPECT_EQ(fs::is_empty(d.fx.game.backupDir()), true) << c.what;
    }
}

TEST_F(BreedDeleteTest, DeletesTheBreedAndItsChosenLinkedSlotAndKeepsWhatIsNotItsOwn) {
    DeleteFixture d;
    d.addFullBreed();
    test::writeNamedFiles(d.sounds(), {"mover.wav"}, "extra sound");
    AppSettings& names = AppSettings::instance();
    names.setBreedName(Genus::Norn, 40, "Mover");
    names.setBreedName(Genus::Norn, 41, "Kept");
    names.setBreedName(Genus::Norn, 42, "Gone");

    const ReslotResult result =
        d.deleteBreed({test::linkTo(42), test::linkTo(99)}, {test::extraFile("Sounds", "mover.wav")});

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(d.progress,
              (std::vector<std::string>{"Creating backup... 0/5", "Deleting genome files... 1/5",
                                        "Deleting breed files... 2/5", "Deleting agent files... 3/5",
                                        "Updating slot grid... 4/5", "Complete 5/5"}));
    const fs::path genetics = d.folder(GameFolder::Genetics);
    const fs::path images = d.folder(GameFolder::Images);
    const fs::path bodyData = d.folder(GameFolder::BodyData);
    for (const fs::path& gone :
         {genetics / "mover.gen", genetics / "mover.gno", images / "a0028.c16", images / "a4028.c16",
          images / "b0028.c16", images / "b4028.c16", bodyData / "a0028.att", bodyData / "b4028.att",
          images / "d002a.c16", images / "d402a.c16", d.folder(GameFolder::Agents) / "mover.agents",
          images / "moveregg.c16", images / "movergal.c16", d.sounds() / "mover.wav"}) {
        EXPECT_FALSE(present(gone)) << gone;
    }
    EXPECT_TRUE(present(genetics / "common.gen")); // the install found it in place
    EXPECT_EQ(readText(images / "c0029.c16"), "kept slot sprite");
    EXPECT_EQ(readText(d.sounds() / "shared.wav"), "original sound");
    EXPECT_TRUE(test::removingNamesIn(d.gameFiles()).empty());

    EXPECT_EQ(result.genomesChanged, 1u);
    EXPECT_EQ(result.filesChanged, 10u);
    EXPECT_EQ(result.agentsRemoved, 1u);
    EXPECT_EQ(result.eggImagesRemoved, 2u);
    EXPECT_EQ(result.restoredFiles, std::vector<fs::path>{d.sounds() / "shared.wav"});
    EXPECT_EQ(result.removedExtras, std::vector<fs::path>{d.sounds() / "mover.wav"});
    EXPECT_TRUE(result.installRecordHandled);
    for (const fs::path& copy : result.backupFiles) {
        EXPECT_TRUE(present(copy)) << copy;
    }
    // The breed's version of the file it had overwritten is backed up like every removed file.
    EXPECT_TRUE(std::any_of(result.backupFiles.begin(), result.backupFiles.end(), [](const fs::path& copy) {
        return copy.filename() == "shared.wav" && readText(copy) == "breed sound";
    }));

    // The breed's record is gone; the kept slot's file is recorded under that slot.
    EXPECT_FALSE(readInstallRecord(d.fx.policy, Genus::Norn, 40).loaded);
    const InstallRecord kept = readInstallRecord(d.fx.policy, Genus::Norn, 41);
    ASSERT_TRUE(kept.loaded);
    ASSERT_EQ(kept.files.size(), 1u);
    EXPECT_EQ(kept.files[0].name, "c0029.c16");

    EXPECT_FALSE(d.fx.grid.cell(Genus::Norn, 40));
    EXPECT_FALSE(d.fx.grid.cell(Genus::Norn, 42));
    ASSERT_TRUE(d.fx.grid.cell(Genus::Norn, 41));
    EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 41)->links.empty());
    EXPECT_EQ(names.breedName(Genus::Norn, 40), "");
    EXPECT_EQ(names.breedName(Genus::Norn, 42), "");
    EXPECT_EQ(names.breedName(Genus::Norn, 41), "Kept");
}

// An egg image the install overwrote is put back by the delete; the file put back is the
// player's, not the breed's egg image, so the same delete never removes it again: over the
// breed's version, or where none was under its original name in another letter case.
TEST_F(BreedDeleteTest, AnEggImageItPutsBackIsNotRemovedAgain) {
    struct Case {
        const char* what;
        bool breedsVersionThere;
        const char* backupName; // the original's name when it differs from the record's
    };
    for (const Case& c : {Case{"over the breed's version", true, ""},
                          Case{"where none was, in another case", false, "MoverEgg.c16"}}) {
        SCOPED_TRACE(c.what);
        DeleteFixture d;
        d.addFullBreed();
        const fs::path images = d.folder(GameFolder::Images);
        fs::remove(images / "moveregg.c16");
        if (c.breedsVersionThere) {
            test::writeNamedFiles(images, {"moveregg.c16"}, "breed glyph");
        }
        const fs::path copy = test::writeNamedFiles(d.fx.game.backupDir() / "2020-01-01_00-00-00" / "Images",
                                                    {"moveregg.c16"}, "player glyph")
                                  .front();
        InstallRecord record = readInstallRecord(d.fx.policy, Genus::Norn, 40);
        record.files.push_back({"Images", "moveregg.c16", test::sha1Of("breed glyph"), true, copy.string(),
                                c.backupName, test::sha1Of("player glyph")});
        ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));
        const fs::path original = images / (*c.backupName ? c.backupName : "moveregg.c16");

        const ReslotResult result = d.deleteBreed({});

        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(readText(original), "player glyph");
        EXPECT_TRUE(std::find(result.restoredFiles.begin(), result.restoredFiles.end(), original) !=
                    result.restoredFiles.end());
        EXPECT_EQ(result.removedEggImages, std::vector<fs::path>{images / "movergal.c16"});
        EXPECT_EQ(result.eggImagesRemoved, 1u);
    }
}

// The games ignore letter case: the breed's files spelled on disk in another case than in the
// slot grid (or in capitals) go with the breed, each backed up first with its bytes.
TEST_F(BreedDeleteTest, BreedFilesSpelledInAnotherCaseAreBackedUpAndGo) {
    struct Case {
        GameFolder folder;
        const char* grid; // as the fixture lays it out and the grid or the listing names it
        const char* disk;
    };
    for (const Case& c : {Case{GameFolder::Agents, "mover.agents", "Mover.AGENTS"},
                          Case{GameFolder::Images, "a0028.c16", "A0028.C16"},
                          Case{GameFolder::Images, "d002a.c16", "D002A.C16"},
                          Case{GameFolder::BodyData, "b4028.att", "B4028.ATT"}}) {
        SCOPED_TRACE(c.disk);
        DeleteFixture d;
        d.addFullBreed();
        const fs::path folder = d.folder(c.folder);
        const std::string bytes = readText(folder / c.grid);
        fs::rename(folder / c.grid, folder / c.disk);

        const ReslotResult result = d.deleteBreed();

        ASSERT_TRUE(result.success) << result.message;
        EXPECT_FALSE(present(folder / c.disk));
        EXPECT_FALSE(present(folder / c.grid));
        EXPECT_TRUE(std::any_of(result.backupFiles.begin(), result.backupFiles.end(),
                                [&](const fs::path& copy) {
                                    return copy.filename() == c.disk && present(copy) &&
                                           readText(copy) == bytes;
                                }))
            << "no backup of " << c.disk;
    }
}

// An egg agent that another breed of the grid also has as its own stays, with a warning that
// names that breed, whichever letter case either spells it in; so do the egg images it names.
TEST_F(BreedDeleteTest, AnEggAgentAnotherBreedOfTheGridUsesIsKept) {
    for (const char* spelling : {"mover.agents", "MOVER.agents"}) {
        SCOPED_TRACE(spelling);
        DeleteFixture d;
        d.addFullBreed();
        BreedInfo& other = d.fx.addBreed(Genus::Norn, 50, "other");
        other.agents.push_back({spelling, "Other", true, true});
        const fs::path agent = d.folder(GameFolder::Agents) / "mover.agents";
        const std::string bytes = readText(agent);

        const ReslotResult result = d.deleteBreed();

        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(readText(agent), bytes);
        EXPECT_EQ(result.agentsRemoved, 0u);
        EXPECT_EQ(std::count(result.warnings.begin(), result.warnings.end(),
                             "mover.agents was left in place because other also uses it. The removed breed's "
                             "egg may no longer hatch correctly; remove other to remove the shared agent."),
                  1)
            << ::testing::PrintToString(result.warnings);
        EXPECT_TRUE(present(d.folder(GameFolder::Images) / "moveregg.c16"));
        EXPECT_EQ(result.eggImagesRemoved, 0u);
    }
}

// A breed file the install found already in place with the same content was not the install's to
// take away: it stays, with the record's spelling or another one.
TEST_F(BreedDeleteTest, AnArtFileTheInstallFoundInPlaceStays) {
    struct Case {
        GameFolder folder;
        const char* key;
        const char* disk;
        const char* recorded;
    };
    for (const Case& c : {Case{GameFolder::Images, "Images", "b0028.c16", "b0028.c16"},
                          Case{GameFolder::BodyData, "Body Data", "a0028.att", "A0028.ATT"}}) {
        SCOPED_TRACE(c.recorded);
        DeleteFixture d;
        d.addFullBreed();
        const fs::path file = d.folder(c.folder) / c.disk;
        const std::string bytes = readText(file);
        InstallRecord record = readInstallRecord(d.fx.policy, Genus::Norn, 40);
        record.files.push_back({c.key, c.recorded, test::sha1Of(bytes), true, "", "", test::sha1Of(bytes)});
        ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));

        const ReslotResult result = d.deleteBreed();

        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(readText(file), bytes);
        EXPECT_FALSE(present(d.folder(GameFolder::Images) / "a4028.c16")) << "the rest went";
    }
}

TEST_F(BreedDeleteTest, NamesTheBreedsThatStillDrawOnTheRemovedSlot) {
    struct Case {
        std::vector<std::string> users; // breed names at Norn 26, 27, ...; empty for none
        std::string warning;
    };
    const std::vector<Case> cases{
        {{""},
         "The following breed still uses the removed slot: Norn 1A (26). Reslot it or reinstall the removed "
         "breed."},
        {{"U1", "U2", "U3", "U4", "U5", "U6", "U7"},
         "The following breeds still use the removed slot: U1 (Norn 1A (26)), U2 (Norn 1B (27)), U3 (Norn 1C "
         "(28)), "
         "U4 (Norn 1D (29)), U5 (Norn 1E (30)), U6 (Norn 1F (31)), and 1 more. Reslot them or reinstall the "
         "removed "
         "breed."},
    };
    for (const Case& c : cases) {
        DeleteFixture d;
        d.fx.addBreed(Genus::Norn, 40, "mover");
        for (std::size_t i = 0; i < c.users.size(); ++i) {
            BreedInfo user;
            user.kind = BreedKind::ThirdParty;
            user.name = c.users[i];
            user.genes = {{0, BodyRegion::Head, 40, Genus::Norn}};
            d.fx.grid.put(Genus::Norn, static_cast<std::uint8_t>(26 + i), user);
        }
        const ReslotResult result = d.deleteBreed({});
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(result.warnings, std::vector<std::string>{c.warning});
    }
}

// With backups off the art folders are not walked before the staging, so the listing fails there:
// on a file where the folder should be, and on a folder whose state cannot be read at all.
TEST_F(BreedDeleteTest, AFolderThatCannotBeReadRollsTheDeleteBackWithEveryFileInPlace) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"a file",
         [](const fs::path& folder) {
             test::writeNamedFiles(folder.parent_path(), {folder.filename().string()}, "not a folder");
         },
         "the folder could not be read: Not a directory"},
        {"a link to itself", [](const fs::path& folder) { fs::create_symlink(folder.filename(), folder); },
         "the folder could not be read: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        DeleteFixture d;
        d.addFullBreed();
        d.fx.policy.enabled = false;
        const fs::path overlays = d.folder(GameFolder::OverlayData);
        fs::remove_all(overlays);
        c.spoil(overlays);
        const test::Snapshot files = d.gameFiles();
        const test::Snapshot records = d.records();

        const ReslotResult result = d.deleteBreed({});

        EXPECT_FALSE(result.success) << c.what;
        EXPECT_EQ(result.message,
                  "1 file could not be removed. The delete was rolled back. The breed is still installed.")
            << c.what;
        EXPECT_EQ(result.failures, (std::vector<FileFailure>{{"Overlay Data", "DS/Overlay Data", c.reason}}))
            << c.what;
        EXPECT_EQ(result.genomesChanged + result.filesChanged + result.agentsRemoved, 0u) << c.what;
        EXPECT_TRUE(result.removedAgents.empty()) << c.what;
        EXPECT_EQ(d.gameFiles(), files) << c.what;
        EXPECT_EQ(d.records(), records) << c.what;
        EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40)) << c.what;
        EXPECT_EQ(d.progress.size(), 4u) << c.what; // no "Updating slot grid..."
    }
}

// Whatever ends the delete before its commit, the staged files go back and the result says so.
TEST_F(BreedDeleteTest, AnExitBeforeTheCommitPutsEveryStagedFileBack) {
    DeleteFixture d;
    d.addFullBreed();
    const test::Snapshot files = d.gameFiles();
    const ReslotResult result = BreedDeleter::deleteBreed(Genus::Norn, 40, d.ds(), nullptr, d.fx.policy,
                                                          d.fx.grid, AppSettings::instance(),
                                                          [](const std::string&, int step, int) {
                                                              if (step == 3) {
                                                                  throw std::runtime_error("interrupted");
                                                              }
                                                          },
                                                          {}, {test::linkTo(42)});
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message,
              "The delete stopped (interrupted). The delete was rolled back. The breed is still installed.");
    EXPECT_EQ(d.gameFiles(), files);
    EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
}

// A rolled-back delete whose staged files do not all move back fills each of them in from its
// backup copy: whether the delete stopped, or a file of its staging could not be staged.
TEST_F(BreedDeleteTest, ARollbackFillsInFromTheBackupEveryFileThatDidNotMoveBack) {
    struct Case {
        const char* what;
        std::vector<int> failing; // steps failed from the start of the agent step
        bool stop;                // the delete stops there (else the first failing step stages the agent)
    };
    for (const Case& c : {Case{"stopped", {1, 2, 3}, true}, Case{"a file not staged", {1, 2, 3, 4}, false}}) {
        SCOPED_TRACE(c.what);
        DeleteFixture d;
        d.addFullBreed();
        const test::Snapshot files = d.gameFiles();
        const ReslotResult result = BreedDeleter::deleteBreed(
            Genus::Norn, 40, d.ds(), nullptr, d.fx.policy, d.fx.grid, AppSettings::instance(),
            [&](const std::string&, int step, int) {
                if (step == 3) {
                    platform::FaultSeam::failAtSteps(c.failing);
                    if (c.stop) {
                        throw std::runtime_error("interrupted");
                    }
                }
            },
            {}, {test::linkTo(42)});
        platform::FaultSeam::disarm();

        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.failures.size(), c.stop ? 0u : 1u) << "only the file that was not staged";
        EXPECT_NE(result.message.find("The delete was rolled back. The breed is still installed."),
                  std::string::npos)
            << result.message;
        EXPECT_EQ(std::count_if(result.warnings.begin(), result.warnings.end(),
                                [](const std::string& w) {
                                    return w.find(" could not be moved back and was copied back;") !=
                                           std::string::npos;
                                }),
                  3)
            << ::testing::PrintToString(result.warnings);
        EXPECT_EQ(d.gameFiles(), files);
        EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
    }
}

TEST_F(BreedDeleteTest, APutBackThatFailsUndoesThePutBacksBeforeIt) {
    auto prepare = [](DeleteFixture& d) {
        d.addFullBreed();
        // A second overwritten sound, put back after shared.wav.
        test::writeNamedFiles(d.sounds(), {"second.wav"}, "breed second");
        const fs::path copy = test::writeNamedFiles(d.fx.game.backupDir() / "2020-01-01_00-00-00" / "Sounds",
                                                    {"second.wav"}, "original second")
                                  .front();
        InstallRecord record = readInstallRecord(d.fx.policy, Genus::Norn, 40);
        record.files.push_back({"Sounds", "second.wav", test::sha1Of("breed second"), true, copy.string(), "",
                                test::sha1Of("original second")});
        ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));
    };
    test::Snapshot files;
    findFailingStep(
        [&](DeleteFixture& d) {
            prepare(d);
            files = d.gameFiles();
        },
        [](const ReslotResult& r) { return !r.failures.empty() && r.failures[0].file == "second.wav"; },
        [&](DeleteFixture& d, const ReslotResult& result) {
            EXPECT_FALSE(result.success);
            EXPECT_EQ(result.message,
                      "1 overwritten file could not be restored. The breed remains installed.");
            EXPECT_EQ(result.failures[0].where, "Sounds");
            // shared.wav had been put back; the breed's version is in place again.
            EXPECT_EQ(readText(d.sounds() / "shared.wav"), "breed sound");
            EXPECT_EQ(result.restoredFiles, std::vector<fs::path>{d.sounds() / "shared.wav"});
            EXPECT_EQ(d.gameFiles(), files);
            EXPECT_TRUE(readInstallRecord(d.fx.policy, Genus::Norn, 40).loaded);
            EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
        });
}

TEST_F(BreedDeleteTest, AStagedFileThatCannotBeRemovedAtTheCommitStaysUnderItsWorkingName) {
    findFailingStep([](DeleteFixture& d) { d.addFullBreed(); },
                    [](const ReslotResult& r) { return anyWarningHas(r, " could not be deleted ("); },
                    [](DeleteFixture& d, const ReslotResult& result) {
                        EXPECT_TRUE(result.success);
                        const std::vector<std::string> left = test::removingNamesIn(d.gameFiles());
                        ASSERT_EQ(left.size(), 1u);
                        const fs::path staged = d.fx.game.installFolder(Game::Ds) / left[0];
                        std::string original = staged.filename().string();
                        original.erase(original.find(".qrl-removing"));
                        const std::string warning = original + " could not be deleted (";
                        const std::string tail = "). It remains at " +
                                                 staged.parent_path().filename().string() + " as " +
                                                 staged.filename().string() + ".";
                        EXPECT_TRUE(anyWarningHas(result, warning)) << warning;
                        EXPECT_TRUE(anyWarningHas(result, tail)) << tail;
                        EXPECT_FALSE(d.fx.grid.cell(Genus::Norn, 40));
                    });
}

// The removals are made durable by a folder sync after the commit; when it fails, the files are
// gone all the same, so the delete succeeds and says that the removals may not be on disk yet.
TEST_F(BreedDeleteTest, AFailedSyncAfterTheRemovalsIsWarned) {
    findFailingStep([](DeleteFixture& d) { d.addFullBreed(); },
                    [](const ReslotResult& r) {
                        return anyWarningHas(r, "The removal of the breed's files may not be on disk yet");
                    },
                    [](DeleteFixture& d, const ReslotResult& result) {
                        EXPECT_TRUE(result.success) << result.message;
                        EXPECT_TRUE(anyWarningHas(result,
                                                  "The removal of the breed's files may not be on disk "
                                                  "yet (Input/output error)."))
                            << ::testing::PrintToString(result.warnings);
                        EXPECT_FALSE(present(d.folder(GameFolder::Images) / "a0028.c16"));
                        EXPECT_TRUE(test::removingNamesIn(d.gameFiles()).empty());
                        EXPECT_FALSE(d.fx.grid.cell(Genus::Norn, 40));
                    });
}

TEST_F(BreedDeleteTest, AnotherBreedsGenomeSpelledInAnotherCaseOnDiskIsKept) {
    DeleteFixture d;
    d.fx.addBreed(Genus::Norn, 40, "mover");
    d.fx.game.addGenome(Game::Ds, "foo.gen", GenomeBuilder().appearance(BodyRegion::Head, 40, Genus::Norn));
    BreedInfo other;
    other.kind = BreedKind::ThirdParty;
    other.dsGenome = "Foo.gen";
    d.fx.grid.put(Genus::Norn, 50, other);

    const ReslotResult result = d.deleteBreed({});

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(present(d.folder(GameFolder::Genetics) / "foo.gen"));
    EXPECT_FALSE(present(d.folder(GameFolder::Genetics) / "mover.gen"));
}

TEST_F(BreedDeleteTest, RecordsThatNameFilesOutsideTheGameFoldersAreRefused) {
    DeleteFixture d;
    d.fx.addBreed(Genus::Norn, 40, "mover");
    const fs::path victim = test::writeNamedFiles(d.fx.dir.path(), {"victim.txt"}, "keep me").front();
    const fs::path foreignCopy =
        test::writeNamedFiles(d.fx.dir.path() / "elsewhere", {"x.wav"}, "foreign").front();
    test::writeNamedFiles(d.sounds(), {"ok.wav"}, "breed ok");
    InstallRecord record;
    record.loaded = true;
    record.slots = {{Genus::Norn, 40}};
    record.files = {
        {"Sounds", "ok.wav", test::sha1Of("breed ok"), true, foreignCopy.string(), "", "y"},
    };
    ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));

    const ReslotResult result = d.deleteBreed({}, {test::extraFile("Sounds", "../../../victim.txt")});

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(readText(victim), "keep me");
    EXPECT_EQ(readText(d.sounds() / "ok.wav"), "breed ok");
    EXPECT_EQ(readText(foreignCopy), "foreign");
    EXPECT_TRUE(result.restoredFiles.empty());
    EXPECT_TRUE(result.removedExtras.empty());
    EXPECT_TRUE(anyWarningHas(result, "ok.wav in Sounds was not put back"));
    EXPECT_TRUE(anyWarningHas(result, "../../../victim.txt was kept"));
}

// Invariant: whichever file step fails, either the delete is complete and says so (a file the
// commit could not remove is named in a warning), or every game file and record is as before, no
// working name is left and the result says the delete failed.
TEST_F(BreedDeleteTest, EveryFailingFileStepLeavesACompleteDeleteOrTheBreedUntouched) {
    for (const bool backups : {true, false}) {
        test::deleteFaultLoop(test::Linked::none, backups);
    }
}

// A journal that cannot be written stops the delete before any game file or install record
// changes, and says why; one that cannot take the backups copied rather than moved rolls the
// delete back. Either way the breed is still installed and no journal stays behind.
TEST_F(BreedDeleteTest, AJournalThatCannotBeWrittenStopsTheDeleteWithItsReason) {
    struct Case {
        const char* begins;
        const char* ends;
    };
    for (const Case& c :
         {Case{"The delete did not start because its journal ",
               "No game file or install record was changed."},
          Case{"The delete's journal ", "The delete was rolled back. The breed is still installed."}}) {
        SCOPED_TRACE(c.begins);
        test::Snapshot files;
        test::Snapshot records;
        findFailingStep(
            [&](DeleteFixture& d) {
                d.addFullBreed();
                files = d.gameFiles();
                records = d.records();
            },
            [&](const ReslotResult& r) { return r.message.starts_with(c.begins); },
            [&](DeleteFixture& d, const ReslotResult& result) {
                EXPECT_FALSE(result.success);
                EXPECT_NE(result.message.find(" could not be written ("), std::string::npos)
                    << result.message;
                EXPECT_TRUE(result.message.ends_with(c.ends)) << result.message;
                EXPECT_EQ(d.gameFiles(), files);
                EXPECT_EQ(d.records(), records);
                EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
                EXPECT_TRUE(readInterruptedOperations(platform::stateFolder()).empty());
            });
    }
}

// Called before every file step of a delete (FaultSeam::setStepHook takes a plain function).
std::function<void()>* beforeEachStep = nullptr;
void runBeforeEachStep(int) {
    if (beforeEachStep) {
        (*beforeEachStep)();
    }
}

// The journal is on disk before the first game file or install record changes, and before the
// commit it names every file the delete takes away (moved into the backups or staged), the install
// record it removes and where each backup copied rather than moved is.
TEST_F(BreedDeleteTest, TheJournalIsOnDiskBeforeTheFirstChangeAndNamesWhatTheDeleteDoes) {
    DeleteFixture d;
    d.addFullBreed();
    const test::Snapshot files = d.gameFiles();
    const test::Snapshot records = d.records();
    const fs::path stateFolder = platform::stateFolder();
    OperationPlan last;
    std::string changedFirst;
    std::function<void()> look = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(stateFolder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::ifstream in(it->path() / std::string(kJournalFileName), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            OperationPlan plan;
            std::string error;
            if (in && parseOperationJournal(text.str(), plan, error)) {
                last = plan;
            }
        }
        if (last.operation.empty() && changedFirst.empty() &&
            (d.gameFiles() != files || d.records() != records)) {
            changedFirst = "a game file or record changed before the journal was written";
        }
    };
    beforeEachStep = &look;
    platform::FaultSeam::setStepHook(&runBeforeEachStep);
    const ReslotResult result = d.deleteBreed();
    platform::FaultSeam::setStepHook(nullptr);
    beforeEachStep = nullptr;

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(changedFirst, "");
    EXPECT_EQ(last.operation, "delete");
    EXPECT_EQ(last.slots, (std::vector<SlotKey>{{Genus::Norn, 40}, {Genus::Norn, 42}}));
    const fs::path root = d.fx.game.installFolder(Game::Ds);
    const test::Snapshot after = d.gameFiles();
    for (const auto& [name, content] : files) {
        if (content != "<dir>" && !after.contains(name)) {
            // Moved into the backups or staged before the commit, or removed after it once its
            // copy is named.
            const bool stepped =
                std::any_of(last.steps.begin(), last.steps.end(),
                            [&](const JournalStep& step) { return step.from == root / name; });
            const bool copied =
                std::any_of(last.copies.begin(), last.copies.end(),
                            [&](const JournalCopy& copy) { return copy.original == root / name; });
            EXPECT_TRUE(stepped || copied) << name << " went without the journal naming it";
        }
    }
    EXPECT_TRUE(std::any_of(last.steps.begin(), last.steps.end(),
                            [](const JournalStep& step) { return step.kind == JournalStep::Kind::move; }));
    const JournalRecord removed{JournalRecord::Change::remove,
                                installRecordPath(d.fx.policy.folder, Genus::Norn, 40)};
    EXPECT_NE(std::find(last.records.begin(), last.records.end(), removed), last.records.end());
    for (const fs::path& backup : result.backupFiles) {
        const bool moved = std::any_of(last.steps.begin(), last.steps.end(),
                                       [&](const JournalStep& step) { return step.to == backup; });
        const bool copied = std::any_of(last.copies.begin(), last.copies.end(),
                                        [&](const JournalCopy& copy) { return copy.copy == backup; });
        EXPECT_TRUE(moved || copied) << backup << " is not in the journal";
    }
    // Once the delete ended whole its journal is gone.
    EXPECT_TRUE(readInterruptedOperations(stateFolder).empty());
}

// A delete with a linked slot and backups lists each folder and reads each install record once:
// the backups of both slots and the staging share one listing of every art folder.
TEST_F(BreedDeleteTest, ListsEachFolderAndReadsEachRecordOnce) {
    DeleteFixture d;
    d.addFullBreed();
    platform::ListingSeam::countFolders();
    RecordReadLog::reset();
    const ReslotResult result = d.deleteBreed({test::linkTo(42)});
    const std::map<std::string, int> listed = platform::ListingSeam::listedFolders();
    const std::map<std::pair<std::string, SlotKey>, int> reads = RecordReadLog::reads();
    platform::ListingSeam::disarm();

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_FALSE(result.backupFiles.empty());
    EXPECT_TRUE(listed.contains(d.folder(GameFolder::Images).lexically_normal().string()));
    EXPECT_TRUE(listed.contains((d.fx.policy.folder / "manifests").lexically_normal().string()));
    for (const auto& [folder, times] : listed) {
        EXPECT_EQ(times, 1) << folder;
    }
    EXPECT_TRUE(reads.contains({d.fx.policy.folder.lexically_normal().string(), SlotKey{Genus::Norn, 40}}));
    for (const auto& [record, times] : reads) {
        EXPECT_EQ(times, 1) << record.first << " " << slotLabel(record.second);
    }
}

} // namespace
} // namespace quorbel
