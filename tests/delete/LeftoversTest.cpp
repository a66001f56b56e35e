// Files left under working names by an interrupted reslot or delete: the scan names each with
// what to do, and a new reslot or delete of that breed refuses to start.

#include "scan/Leftovers.h"
#include "DeleteFixture.h"
#include "platform/UserFolders.h"
#include "records/OperationJournal.h"
#include "records/RestoreStore.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::GameFolder;
namespace fs = std::filesystem;

// The breed of Norn 40 moved to slot 50, or deleted.
ReslotResult reslotOrDelete(DeleteFixture& d, bool reslot) {
    return reslot ? BreedReslotter::reslotBreed(40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 50, {}}},
                                                d.ds(), nullptr, d.fx.policy, d.fx.grid,
                                                AppSettings::instance(), {}, false)
                  : d.deleteBreed();
}

TEST(Leftovers, TheScanNamesEachWorkingFileAndUndoFolderWithWhatToDo) {
    DeleteFixture d;
    d.addFullBreed();
    const fs::path images = d.folder(GameFolder::Images);
    fs::rename(images / "a0028.c16", images / "a0028.c16.qrl-moving");
    fs::rename(d.folder(GameFolder::Genetics) / "mover.gen",
               d.folder(GameFolder::Genetics) / "mover.gen.qrl-removing-2");
    test::writeNamedFiles(d.folder(GameFolder::Agents), {"mover.agents.qrl-part", "notes.new",
                                                         "mover.agents.qrl-undo", "egg.agents.qrl-new"});
    // The records are written through working names of their own folder.
    const fs::path records = d.fx.game.backupDir() / "manifests";
    test::writeNamedFiles(records, {"0-50.manifest.qrl-new", "0-51.manifest.new"});
    fs::create_directories(d.fx.tmp() / "Quorbel-undo-2024-01-01_00-00-00");

    const std::vector<std::string> warnings =
        leftoverWarnings(d.ds(), nullptr, {d.fx.tmp(), {}, d.fx.game.backupDir()});
    const std::vector<std::string> expected = {
        "An interrupted operation left a file in DS/Genetics. mover.gen.qrl-removing-2: rename it back to "
        "mover.gen.",
        "An interrupted operation left a file in DS/Images. a0028.c16.qrl-moving: rename it back to "
        "a0028.c16.",
        "An interrupted operation left a file in DS/My Agents. egg.agents.qrl-new: an unfinished copy of "
        "egg.agents; it can be deleted.",
        "An interrupted operation left a file in DS/My Agents. mover.agents.qrl-part: an unfinished copy of "
        "mover.agents; it can be deleted.",
        "An interrupted operation left a file in DS/My Agents. mover.agents.qrl-undo: the complete original "
        "of mover.agents; keep it until that file is right, as it may be needed to put it back.",
        "An interrupted operation left a file in " + records.string() +
            ". 0-50.manifest.qrl-new: an unfinished copy of 0-50.manifest; it can be deleted.",
        "An interrupted reslot left its undo folder " +
            (d.fx.tmp() / "Quorbel-undo-2024-01-01_00-00-00").string() +
            ". It holds the original copies of the files it changed; put back any that the game folders "
            "miss, "
            "then delete it.",
    };
    EXPECT_EQ(warnings, expected);
}

// Invariant: with a working file of the breed's slot left, in an art folder or beside its genome
// or egg agent, neither operation changes anything and both say which file to put right.
TEST(Leftovers, AReslotOrDeleteOfTheSlotRefusesToStart) {
    const struct {
        GameFolder folder;
        const char* name;
        const char* said;
    } cases[] = {
        {GameFolder::Images, "a0028.c16", "a0028.c16.qrl-moving: rename it back to a0028.c16 (DS/Images)"},
        {GameFolder::Genetics, "mover.gen",
         "mover.gen.qrl-moving: rename it back to mover.gen (DS/Genetics)"},
        {GameFolder::Agents, "mover.agents",
         "mover.agents.qrl-moving: rename it back to mover.agents (DS/My Agents)"},
    };
    for (const auto& left : cases) {
        for (const bool reslot : {true, false}) {
            SCOPED_TRACE(std::string(reslot ? "reslot, " : "delete, ") + left.name);
            DeleteFixture d;
            d.addFullBreed();
            const fs::path folder = d.folder(left.folder);
            fs::rename(folder / left.name, folder / (std::string(left.name) + ".qrl-moving"));
            const test::Snapshot files = d.gameFiles();
            const ReslotResult result = reslotOrDelete(d, reslot);
            EXPECT_FALSE(result.success);
            EXPECT_NE(result.message.find(left.said), std::string::npos) << result.message;
            EXPECT_EQ(d.gameFiles(), files);
            EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
            AppSettings::instance().resetForTesting();
        }
    }
}

// A delete cut short after moving a sprite into the backup folder and staging its genome, its
// record still there and a copy of the genome in its folder: the scan names each with what to do.
TEST(Leftovers, TheScanNamesAnInterruptedOperationFromItsJournal) {
    DeleteFixture d;
    d.addFullBreed();
    const fs::path images = d.folder(GameFolder::Images);
    const fs::path genetics = d.folder(GameFolder::Genetics);
    const fs::path backups = d.fx.game.backupDir();
    const fs::path state = d.fx.dir / "state";
    const fs::path folder = state / "delete-2024-01-01_00-00-00";
    const fs::path record = backups / "manifests" / "0-40.manifest";
    fs::create_directories(folder);
    fs::create_directories(record.parent_path());
    test::writeNamedFiles(record.parent_path(), {"0-40.manifest"});

    OperationPlan plan;
    plan.operation = "delete";
    plan.slots = {{Genus::Norn, 40}};
    plan.steps = {{JournalStep::Kind::rename, genetics / "mover.gen", genetics / "mover.gen.qrl-removing"},
                  {JournalStep::Kind::move, images / "a0028.c16", backups / "Deleted" / "a0028.c16"},
                  {JournalStep::Kind::move, images / "b0028.c16", backups / "Deleted" / "b0028.c16"}};
    plan.records = {{JournalRecord::Change::remove, record}};
    plan.copies = {{folder / "mover.gen", genetics / "mover.gen"},
                   {folder / "gone.gen", genetics / "gone.gen"}};
    OperationJournal journal;
    ASSERT_TRUE(OperationJournal::begin(folder, plan, journal));
    fs::copy_file(genetics / "mover.gen", folder / "mover.gen");
    fs::rename(genetics / "mover.gen", genetics / "mover.gen.qrl-removing");
    fs::create_directories(backups / "Deleted");
    fs::rename(images / "a0028.c16", backups / "Deleted" / "a0028.c16");

    const std::vector<std::string> warnings = leftoverWarnings(d.ds(), nullptr, {{}, state, {}});
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "An interrupted operation left a file in DS/Genetics. mover.gen.qrl-removing: "
                           "rename it back to mover.gen.");
    EXPECT_EQ(warnings[1],
              "An interrupted delete of " + slotLabel({Genus::Norn, 40}) +
                  " did not finish (its journal is " + (folder / "journal.txt").string() +
                  "). Put these right, in this order: " + (backups / "Deleted" / "a0028.c16").string() +
                  ": moved into the backup folder; move it back to " + (images / "a0028.c16").string() +
                  "; " + (genetics / "mover.gen.qrl-removing").string() +
                  ": staged under a working name; rename it back to mover.gen; " + record.string() +
                  ": an install record it was changing, which may not match the game folders. Complete "
                  "copies of the originals: " +
                  (folder / "mover.gen").string() + " (of " + (genetics / "mover.gen").string() +
                  "). Then delete " + folder.string() + ".");

    // Once it finishes, nothing is said.
    ASSERT_TRUE(journal.finish());
    EXPECT_EQ(leftoverWarnings(d.ds(), nullptr, {{}, state, {}}).size(), 1u);
}

TEST(Leftovers, ADamagedJournalIsNamedWithItsFault) {
    DeleteFixture d;
    const fs::path folder = d.fx.dir / "state" / "reslot-2";
    test::writeNamedFiles(folder, {"journal.txt"}); // "journal.txt" holds its own name: no journal
    const std::vector<std::string> warnings = leftoverWarnings(d.ds(), nullptr, {{}, d.fx.dir / "state", {}});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "The journal " + (folder / "journal.txt").string() +
                               " of an interrupted operation could not be read (line 1: the line is cut "
                               "short). Its folder may hold copies of the files the operation changed; "
                               "check the game folders against them, then delete " +
                               folder.string() + ".");

    // A state folder that cannot be listed is named with its reason.
    const fs::path unreadable = d.fx.dir / "state-file";
    test::writeNamedFiles(d.fx.dir.path(), {"state-file"});
    EXPECT_EQ(leftoverWarnings(d.ds(), nullptr, {{}, unreadable, {}}),
              std::vector<std::string>{"The folder " + unreadable.string() +
                                       ", where operations keep their journals and copies, could not be "
                                       "read (Not a directory). An interrupted operation's files there "
                                       "cannot be checked."});
}

// Invariant: while the journal of an interrupted operation on the breed's slot, or on one of its
// files, remains, neither a reslot nor a delete of it changes anything, and both name it; one of
// another slot and other files lets them run. The journal counts in the state folder and in the
// backup folder's own state folder, where an operation keeps it while the state folder is held in
// memory.
TEST(Leftovers, AReslotOrDeleteWaitsForAnInterruptedOperationOnTheSlot) {
    const struct {
        const char* what;
        SlotKey slot;
        const char* file;
        bool blocks;
    } cases[] = {
        {"its slot", {Genus::Norn, 40}, "other.gen", true},
        {"its genome", {Genus::Norn, 60}, "mover.gen", true},
        {"another breed", {Genus::Norn, 60}, "other.gen", false},
    };
    for (const auto& c : cases) {
        for (const bool reslot : {true, false}) {
            for (const bool inBackups : {false, true}) {
                SCOPED_TRACE(std::string(reslot ? "reslot, " : "delete, ") + c.what +
                             (inBackups ? ", journal in the backup folder" : ""));
                DeleteFixture d;
                d.addFullBreed();
                const test::ScopedEnv state("XDG_STATE_HOME", (d.fx.dir / "xdg").string());
                const fs::path folder =
                    (inBackups ? d.fx.policy.folder / kFallbackStateFolderName : platform::stateFolder()) /
                    "install-1";
                fs::create_directories(folder);
                const fs::path genetics = d.folder(GameFolder::Genetics);
                OperationPlan plan;
                plan.operation = "install";
                plan.slots = {c.slot};
                plan.steps = {{JournalStep::Kind::rename, genetics / c.file, genetics / "x.gen"}};
                OperationJournal journal;
                ASSERT_TRUE(OperationJournal::begin(folder, plan, journal));
                const test::Snapshot files = d.gameFiles();
                const ReslotResult result = reslotOrDelete(d, reslot);
                AppSettings::instance().resetForTesting();
                if (!c.blocks) {
                    EXPECT_TRUE(result.success) << result.message;
                    continue;
                }
                EXPECT_FALSE(result.success);
                EXPECT_NE(result.message.find("An interrupted install of " + slotLabel(c.slot) +
                                              " did not finish (its journal is " +
                                              (folder / "journal.txt").string()),
                          std::string::npos)
                    << result.message;
                EXPECT_NE(result.message.find("Put it right first, then try again."), std::string::npos);
                EXPECT_EQ(d.gameFiles(), files);
                EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
            }
        }
    }
}

} // namespace
} // namespace quorbel
