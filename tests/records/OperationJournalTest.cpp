/*
 * Builds operation plans, turns them into journal text and back, and checks what a journal on disk
 * tells after an operation stops halfway. A plan goes through formatOperationJournal into a file
 * by way of OperationJournal::begin, grows through addCopies or addSteps, and goes away with
 * finish. readInterruptedOperations then takes the folder above the operation folders and compares
 * each journal it finds with the files present. The write tests lean on the counters and injected
 * faults of platform::FaultSeam, which are shared state, so counts are reset right before the call
 * being measured.
 */
#include "records/OperationJournal.h"

#include "platform/FaultSeam.h"
#include "support/FaultLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::listTree;
using test::readText;
using test::TempDir;

// A small delete plan that several tests share: one move, one record removal and no copies. It
// only builds paths and touches no disk, so made-up roots such as "/g" and "/b" work as well as
// real folders.
OperationPlan deletePlan(const fs::path& game, const fs::path& backups) {
    OperationPlan plan;
    plan.operation = "delete";
    plan.slots = {{Genus::Norn, 40}, {Genus::Geat, 255}};
    plan.steps = {{JournalStep::Kind::move, game / "a040a.c16", backups / "a040a.c16"}};
    plan.records = {{JournalRecord::Change::remove, backups / "manifests" / "0-40.manifest"}};
    return plan;
}

TEST(OperationJournal, TheTextHasOneFactALineAndEveryPathReadsBack) {
    OperationPlan plan;
    plan.operation = "reslot";
    plan.slots = {{Genus::Ettin, 7}};
    // Tab separates the fields and newline ends a fact, so a path holding either would break the
    // line apart unless escaped. The paths here carry a tab, a backslash, a newline and a carriage
    // return; in the text each becomes a backslash pair, so "/g/back\slash" is written with two
    // backslashes.
    plan.steps = {
        {JournalStep::Kind::rename, "/g/My Agents/a\tb.agents", "/g/My Agents/a\tb.agents.qrl-moving"},
        {JournalStep::Kind::move, "/g/back\\slash", "/b/line\nfeed\rreturn"}};
    plan.records = {{JournalRecord::Change::write, "/b/manifests/2-7.manifest"}};
    // A copy pairs the place of the kept copy with the original path. Spaces and non-ASCII letters
    // pass through unescaped, as neither clashes with the tab and newline framing.
    plan.copies = {{"/state/reslot-1/1 copy", "/g/Genetics/ünïcode.gen"}};
    const std::string text = formatOperationJournal(plan);
    EXPECT_EQ(text, "quorbel-journal\t1\n"
                    "operation\treslot\n"
                    "slot\t2-7\n"
                    "rename\t/g/My Agents/a\\tb.agents\t/g/My Agents/a\\tb.agents.qrl-moving\n"
                    "move\t/g/back\\\\slash\t/b/line\\nfeed\\rreturn\n"
                    "record\twrite\t/b/manifests/2-7.manifest\n"
                    "copy\t/state/reslot-1/1 copy\t/g/Genetics/ünïcode.gen\n"
                    "end\n");
    // Reading the text back must give an equal plan, which shows that the escapes undo exactly and
    // that no fact is lost or reordered.
    OperationPlan back;
    std::string error;
    ASSERT_TRUE(parseOperationJournal(text, back, error)) << error;
    EXPECT_EQ(back, plan);
}

// A journal cut anywhere, or with any fact bent out of shape, is refused with the line named:
// never half a plan.
TEST(OperationJournal, ADamagedOrCutJournalIsRefusedWithItsLine) {
    const std::string whole = formatOperationJournal(deletePlan("/g", "/b"));
    OperationPlan plan;
    std::string error;
    // Tries each proper prefix, from the empty text up to the whole text without its last newline.
    // Even that last one is refused, so an "end" without its line ending does not count as
    // complete.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        EXPECT_FALSE(parseOperationJournal(std::string_view(whole).substr(0, length), plan, error)) << length;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        // The operation line is near the top, so most prefixes contain it in full. The field must
        // still be empty, since a caller that saw a name there could take the refused plan for a
        // usable one.
        EXPECT_TRUE(plan.operation.empty());
    }
    // Each text breaks one rule: 256 is one past the largest slot a byte holds, a rename needs two
    // paths, and a backslash before x is no known escape. A missing operation shows only once the
    // text has ended properly, so that error names no line. The last text has no newline and is
    // reported as cut short before its header is judged.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"quorbel-journal\t2\noperation\tdelete\nend\n", "line 1: not a journal of this version"},
        {"quorbel-journal\t1\noperation\tdelete\nslot\t0-256\nend\n", "line 3: not a slot"},
        {"quorbel-journal\t1\noperation\tdelete\nrename\t/a\nend\n", "line 3: an unknown or malformed fact"},
        {"quorbel-journal\t1\noperation\tdelete\nmove\t/a\\x\t/b\nend\n", "line 3: a broken escape"},
        {"quorbel-journal\t1\noperation\tdelete\nend\nslot\t0-1\n", "line 4: text after the end"},
        {"quorbel-journal\t1\nslot\t0-1\nend\n", "no operation is named"},
        {"\x01garbage", "line 1: the line is cut short"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parseOperationJournal(c.text, plan, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The journal costs one synced file and its folder's sync at the start, the same for each
// growth and for its removal; each version on disk is whole.
TEST(OperationJournal, BeginGrowAndFinishEachWriteAWholeJournalDurably) {
    TempDir dir;
    const fs::path folder = dir / "delete-2024-01-01_00-00-00";
    fs::create_directories(folder);
    const fs::path file = folder / "journal.txt";
    OperationPlan plan = deletePlan("/g", "/b");
    OperationJournal journal;
    platform::FaultSeam::resetCount();
    ASSERT_TRUE(OperationJournal::begin(folder, plan, journal));
    EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 1);
    EXPECT_EQ(platform::FaultSeam::folderSyncCount(), 1);
    EXPECT_EQ(journal.path(), file);
    EXPECT_EQ(readText(file), formatOperationJournal(plan));

    // A second begin in the same folder must fail and leave the bytes alone, because overwriting
    // would lose the facts needed to undo the first operation.
    OperationJournal second;
    EXPECT_FALSE(OperationJournal::begin(folder, plan, second)) << "a journal is never written over";
    EXPECT_EQ(readText(file), formatOperationJournal(plan));

    platform::FaultSeam::resetCount();
    ASSERT_TRUE(journal.addCopies({{folder / "a040a.c16", "/g/a040a.c16"}}));
    EXPECT_EQ(platform::FaultSeam::fileSyncCount(), 1);
    EXPECT_EQ(platform::FaultSeam::folderSyncCount(), 1);
    // addCopies changes the journal's own plan, not this local one, so the same copy is set here
    // by hand to work out the expected text. Comparing the whole file shows that growth rewrites
    // the journal in full.
    plan.copies = {{folder / "a040a.c16", "/g/a040a.c16"}};
    EXPECT_EQ(readText(file), formatOperationJournal(plan));
    // The working file used for the rewrite must be gone once the growth has succeeded.
    EXPECT_EQ(listTree(folder), std::vector<std::string>{"journal.txt"});

    platform::FaultSeam::resetCount();
    ASSERT_TRUE(journal.finish());
    EXPECT_EQ(platform::FaultSeam::folderSyncCount(), 1);
    EXPECT_TRUE(listTree(folder).empty());
    EXPECT_FALSE(journal.active());
    // The scan starts from the parent folder, one level above the folder that held journal.txt.
    EXPECT_TRUE(readInterruptedOperations(dir.path()).empty()) << "a finished operation leaves no journal";
}

// Whichever step of a growth fails, the journal on disk is the old whole one or the new whole
// one, never a working file beside it unless the failure names it.
TEST(OperationJournal, AFailedGrowthLeavesAWholeJournal) {
    TempDir dir;
    const fs::path folder = dir / "reslot-1";
    const OperationPlan plan = deletePlan("/g", "/b");
    OperationPlan grown = plan;
    grown.steps.push_back({JournalStep::Kind::rename, "/g/x", "/g/y"});
    OperationJournal journal;
    platform::FsResult added;
    // The three callables run for each failing step: the first restores the starting state, the
    // second is the action under fault and returns whether it claims success, the third inspects
    // the disk.
    const auto runs = test::failEachStep(
        [&] {
            // begin refuses a folder that already holds a journal, so each run starts from an
            // emptied folder and a fresh handle.
            fs::remove_all(folder);
            fs::create_directories(folder);
            journal = {};
            ASSERT_TRUE(OperationJournal::begin(folder, plan, journal));
        },
        [&] {
            // The result is kept outside the lambda because the check after the fault needs
            // leftBehind from it, not just success or failure.
            return bool(added = journal.addSteps({{JournalStep::Kind::rename, "/g/x", "/g/y"}}));
        },
        [&](int step) {
            SCOPED_TRACE(step);
            const std::string text = readText(folder / "journal.txt");
            // Both texts are allowed because a step can fail before or after the new journal has
            // taken the old one's name. A mix of the two, or a cut text, matches neither.
            EXPECT_TRUE(text == formatOperationJournal(plan) || text == formatOperationJournal(grown));
            std::vector<std::string> expected{"journal.txt"};
            // A working file may stay behind only if the result names it. It is expected ahead of
            // journal.txt in the listing, hence the insertion at the front.
            if (!added.leftBehind.empty()) {
                expected.insert(expected.begin(), added.leftBehind.filename().string());
            }
            EXPECT_EQ(listTree(folder), expected);
        });
    // The lower bound shows that faults were really injected; with no steps run the checks above
    // would pass without testing anything. The second count says that no run claimed success while
    // a step had failed.
    EXPECT_GE(runs.steps, 3);
    EXPECT_EQ(runs.reportedSuccessDespiteFault, 0);
}

// The disk against the plan: the steps made are named last first with the name to give back, a
// step not made (or whose old name is taken again) is not, and only the copies that are there count.
TEST(OperationJournal, TheScanOfAJournalNamesTheStepsMadeInTheOrderToUndoThem) {
    TempDir dir;
    const fs::path state = dir / "state";
    const fs::path g = dir / "Images";
    const fs::path b = dir / "Backups";
    fs::create_directories(state / "reslot-1");
    fs::create_directories(g);
    fs::create_directories(b);
    // A swap of slots 40 and 50 through a working name, then the old record's removal.
    const fs::path a40 = g / "a040a.c16";
    const fs::path a50 = g / "a050a.c16";
    const fs::path aside = g / "a040a.c16.qrl-moving";
    OperationPlan plan;
    plan.operation = "reslot";
    plan.slots = {{Genus::Norn, 40}, {Genus::Norn, 50}};
    plan.steps = {{JournalStep::Kind::rename, a40, aside},
                  {JournalStep::Kind::rename, a50, a40},
                  {JournalStep::Kind::rename, aside, a50}};
    // Two copies are planned but only the file "1" is written below, so the scan has to report a
    // single copy, the one whose original is a40.
    plan.copies = {{state / "reslot-1" / "1", a40}, {state / "reslot-1" / "2", a50}};
    plan.records = {{JournalRecord::Change::remove, b / "0-40.manifest"}};
    OperationJournal journal;
    ASSERT_TRUE(OperationJournal::begin(state / "reslot-1", plan, journal));
    const auto write = [](const fs::path& path) { std::ofstream(path) << "x"; };
    write(state / "reslot-1" / "1");

    using Kind = MisplacedFile::Kind;
    struct Case {
        const char* what;
        std::vector<fs::path> present;
        std::vector<std::pair<fs::path, fs::path>> named; // at -> belongs
        std::vector<Kind> kinds;
        bool unsure = false;
    };
    // With two steps made, a40 has moved to aside and a50 to a40. Undoing goes backwards: a40
    // returns to a50 first, which frees a40 for aside. The other order would put aside onto the
    // file still sitting at a40. A file at the working name is staged, one at a real name is
    // renamed. In the last case every old name is occupied, so no step can be given back.
    const Case cases[] = {
        // Before the first step and after the last the names are the same: the disk cannot tell.
        {"nothing or everything made", {a40, a50}, {}, {}, true},
        {"the first step made", {aside, a50}, {{aside, a40}}, {Kind::staged}},
        {"two steps made", {aside, a40}, {{a40, a50}, {aside, a40}}, {Kind::renamed, Kind::staged}},
        {"all made, the old slot's name taken again", {a40, a50, aside}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The journal stays the same for all cases and only these three files vary. Removing them
        // first keeps one case's files out of the next; removing a missing file is no error.
        for (const fs::path& p : {a40, a50, aside}) {
            fs::remove(p);
        }
        for (const fs::path& p : c.present) {
            write(p);
        }
        const std::vector<InterruptedOperation> found = readInterruptedOperations(state);
        ASSERT_EQ(found.size(), 1u);
        const InterruptedOperation& op = found[0];
        EXPECT_FALSE(op.damaged) << op.error;
        EXPECT_EQ(op.plan, plan);
        std::vector<std::pair<fs::path, fs::path>> named;
        std::vector<Kind> kinds;
        for (const MisplacedFile& file : op.misplaced) {
            named.emplace_back(file.at, file.belongs);
            kinds.push_back(file.kind);
        }
        // The vectors compare in order, so the right files in the wrong undo order fail too.
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(op.unsure, c.unsure);
        ASSERT_EQ(op.copies.size(), 1u);
        EXPECT_EQ(op.copies[0].original, a40);
        EXPECT_TRUE(op.staleRecords.empty());
    }
    // The plan removes this record. It was absent during the cases above, so nothing was stale;
    // once it exists, the removal counts as not done and the record is reported.
    write(b / "0-40.manifest");
    EXPECT_EQ(readInterruptedOperations(state).at(0).staleRecords,
              std::vector<fs::path>{b / "0-40.manifest"});

    // A damaged journal beside it is reported as damaged, the whole one still read.
    fs::create_directories(state / "delete-2");
    std::ofstream(state / "delete-2" / "journal.txt") << "quorbel-journal\t1\noperation\tdel";
    const std::vector<InterruptedOperation> both = readInterruptedOperations(state);
    // Results come in folder name order, "delete-2" before "reslot-1", so the damaged journal is
    // the first entry.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(both[0].damaged);
    EXPECT_EQ(both[0].journal, state / "delete-2" / "journal.txt");
    EXPECT_EQ(both[0].error, "line 2: the line is cut short");
    EXPECT_FALSE(both[1].damaged);
    // A folder that does not exist gives an empty list, unlike the unreadable one below.
    EXPECT_TRUE(readInterruptedOperations(dir / "missing").empty());

    // A state folder that exists but cannot be listed is named, not taken for one without journals.
    write(dir / "not-a-folder");
    const std::vector<InterruptedOperation> unlisted = readInterruptedOperations(dir / "not-a-folder");
    // With no journal to point at, the single entry carries the folder's own path in its journal
    // field and the system's message as its error.
    ASSERT_EQ(unlisted.size(), 1u);
    EXPECT_TRUE(unlisted[0].damaged && unlisted[0].unlisted);
    EXPECT_EQ(unlisted[0].journal, dir / "not-a-folder");
    EXPECT_EQ(unlisted[0].error, "Not a directory");
}

} // namespace
} // namespace quorbel
