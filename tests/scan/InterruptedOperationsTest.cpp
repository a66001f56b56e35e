// What the scan says after an operation was cut short, from journals laid out by hand: in the state
// folder and in the backup root's own ".quorbel-state", where an operation keeps its copies when
// the state folder is held in memory.

#include "game/formats/SlotKey.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RestoreStore.h"
#include "scan/Leftovers.h"
#include "support/BreedFiles.h"
#include "support/FakeInstallation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::Game;
using test::GameFolder;

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An install of Norn slot 40 (and, through its mappings, 41) cut short with backups on while the
// state folder was held in memory: its journal and copies are in "<backups>/.quorbel-state". It
// had written a sprite over the player's own (whose copy is there) and a new genome, not yet the
// body data, whose working file is still beside its target; its record was written.
struct InterruptedInstall : ::testing::Test {
    test::TempDir dir;
    test::FakeInstallation game{dir / "games"};
    fs::path state = dir / "state";
    fs::path images = game.folder(Game::Ds, GameFolder::Images);
    fs::path genetics = game.folder(Game::Ds, GameFolder::Genetics);
    fs::path body = game.folder(Game::Ds, GameFolder::BodyData);
    fs::path folder = game.backupDir() / kFallbackStateFolderName / "install-2026-12-31_18-00-00";
    fs::path copy = folder / "Images" / "a0428.c16";
    fs::path record = installRecordPath(game.backupDir(), Genus::Norn, 40);
    OperationJournal journal;

    void SetUp() override {
        fs::create_directories(state);
        OperationPlan plan;
        plan.operation = "install";
        plan.slots = {{Genus::Norn, 40}, {Genus::Norn, 41}};
        plan.steps = {{JournalStep::Kind::rename, images / "a0428.c16.qrl-part", images / "a0428.c16"},
                      {JournalStep::Kind::rename, genetics / "bengal.gen.qrl-part", genetics / "bengal.gen"},
                      {JournalStep::Kind::rename, body / "a0428.att.qrl-part", body / "a0428.att"}};
        plan.records = {{JournalRecord::Change::write, record}};
        plan.copies = {{copy, images / "a0428.c16"},
                       {folder / "Genetics" / "gone.gen", genetics / "gone.gen"}};
        fs::create_directories(folder);
        ASSERT_TRUE(OperationJournal::begin(folder, plan, journal));
        writeText(copy, "the player's head");
        writeText(images / "a0428.c16", "the install's head");
        writeText(genetics / "bengal.gen", "the install's genome");
        writeText(body / "a0428.att.qrl-part", "the install's body data");
        writeText(record, "a record");
    }
    std::vector<std::string> warnings() const {
        return leftoverWarnings(game.ds(), nullptr, {{}, state, game.backupDir()});
    }
};

TEST_F(InterruptedInstall, TheScanNamesTheInstallItsFilesTheRecordAndTheCopies) {
    const std::vector<std::string> said = warnings();
    ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
    // The body data never reached its name: an unfinished working file, named on its own.
    EXPECT_EQ(said[0], "An interrupted operation left a file in DS/Body Data. a0428.att.qrl-part: an "
                       "unfinished copy of a0428.att; it can be deleted.");
    // Newest first: each file put in place with what undoes it; the copy that is gone is not named.
    EXPECT_EQ(
        said[1],
        "An interrupted install of " + slotLabel({Genus::Norn, 40}) + ", " + slotLabel({Genus::Norn, 41}) +
            " did not finish (its journal is " + (folder / "journal.txt").string() +
            "). Put these right, in this order: " + (genetics / "bengal.gen").string() +
            ": a new file the install wrote; to undo it, delete it; " + (images / "a0428.c16").string() +
            ": written by the install over the file that was there; to undo it, put the copy " +
            copy.string() + " back under the name a0428.c16; " + record.string() +
            ": an install record it was changing, which may not match the game folders. Complete "
            "copies of the originals: " +
            copy.string() + " (of " + (images / "a0428.c16").string() + "). Then delete " + folder.string() +
            ".");

    // Once the journal goes, only the working file is named.
    ASSERT_TRUE(journal.finish());
    EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(InterruptedInstall, BothPlacesAreReadTheStateFolderFirst) {
    // A reslot in the state folder that renamed a sprite straight to its new slot's name.
    const fs::path reslot = state / "reslot-2026-12-31_17-00-00";
    fs::create_directories(reslot);
    OperationPlan plan;
    plan.operation = "reslot";
    plan.slots = {{Genus::Norn, 50}, {Genus::Norn, 51}};
    plan.steps = {{JournalStep::Kind::rename, images / "a0432.c16", images / "a0433.c16"}};
    OperationJournal other;
    ASSERT_TRUE(OperationJournal::begin(reslot, plan, other));
    writeText(images / "a0433.c16", "moved sprite");

    const std::vector<InterruptedOperation> found = interruptedOperations({{}, state, game.backupDir()});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].plan.operation, "reslot");
    ASSERT_EQ(found[0].misplaced.size(), 1u);
    EXPECT_EQ(found[0].misplaced[0].at, images / "a0433.c16");
    EXPECT_EQ(found[0].misplaced[0].belongs, images / "a0432.c16");
    EXPECT_EQ(found[1].plan.operation, "install");
    EXPECT_EQ(found[1].misplaced.size(), 2u);
    EXPECT_EQ(found[1].staleRecords, std::vector<fs::path>{record});

    // Without a backup folder only the state folder is looked in; the same folder is read once.
    EXPECT_EQ(interruptedOperations({{}, state, {}}).size(), 1u);
    EXPECT_EQ(
        interruptedOperations({{}, game.backupDir() / kFallbackStateFolderName, game.backupDir()}).size(),
        1u);
}

// An operation killed as it checked that the records' folder takes a file leaves the probe: named,
// with what to do, only where it is.
TEST_F(InterruptedInstall, ALeftRecordFolderProbeIsNamed) {
    ASSERT_TRUE(journal.finish());
    fs::remove(body / "a0428.att.qrl-part");
    const fs::path probe = record.parent_path() / ".write-test";
    writeText(probe, "probe");
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"An interrupted operation left its test file " + probe.string() +
                                       ", written to check that install records can be saved; it "
                                       "can be deleted."});
    EXPECT_TRUE(leftoverWarnings(game.ds(), nullptr, {{}, state, {}}).empty());
}

// A reslot or delete waits while the interrupted install names one of its slots or files, also
// when the journal is only in the backup root.
TEST_F(InterruptedInstall, AReslotOrDeleteOfAnAffectedSlotWaits) {
    const std::vector<InterruptedOperation> found = interruptedOperations({{}, state, game.backupDir()});
    struct Case {
        SlotSet slots;
        std::vector<std::string> ownNames;
        bool waits;
    };
    const Case cases[] = {
        {{{Genus::Norn, 40}}, {}, true},             // the install's own slot
        {{{Genus::Norn, 41}}, {}, true},             // a slot of its mappings
        {{{Genus::Norn, 60}}, {"bengal.gen"}, true}, // a breed that owns a file the install wrote
        {{{Genus::Norn, 60}}, {"other.gen"}, false},
        {{{Genus::Grendel, 40}}, {}, false},
    };
    for (const Case& c : cases) {
        const std::string text = leftoversBlocking({}, c.slots, c.ownNames, found);
        EXPECT_EQ(!text.empty(), c.waits) << text;
        if (c.waits) {
            EXPECT_NE(text.find("An interrupted install of "), std::string::npos) << text;
            EXPECT_TRUE(text.ends_with(" Put it right first, then try again.")) << text;
        }
    }
    EXPECT_TRUE(leftoversBlocking({}, {{Genus::Norn, 40}}, {}, readInterruptedOperations(state)).empty());
}

} // namespace
} // namespace quorbel
