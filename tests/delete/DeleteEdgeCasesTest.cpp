// Delete cases that the main tests pass by the way: a failed backup of a linked slot, and folders
// and FIFOs that carry the names of the breed's files.

#include "DeleteFixture.h"
#include "platform/FaultSeam.h"
#include "settings/AppSettings.h"
#include "support/Fifo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::GameFolder;
namespace fs = std::filesystem;

// Invariant: when the backup of a linked slot's file fails, the delete stops with the slot named
// and no game file or record has changed. (The copies of files the delete removes wait until each
// file is moved into its backup's place; the backup folder of a game folder only the linked slot
// uses is made at once.)
TEST(DeleteEdgeCases, ALinkedSlotWhoseBackupFailsStopsTheDeleteBeforeAnyChange) {
    bool reached = false;
    for (int step = 1; step < 1000 && !reached; ++step) {
        DeleteFixture d;
        d.addFullBreed();
        test::writeNamedFiles(d.folder(GameFolder::OverlayData), {"d002a.c16"}, "linked overlay");
        const test::Snapshot files = d.gameFiles();
        const test::Snapshot records = d.records();
        platform::FaultSeam::failAt(step);
        const ReslotResult result = d.deleteBreed({test::linkTo(42)});
        platform::FaultSeam::disarm();
        AppSettings::instance().resetForTesting();
        if (!result.message.starts_with("Failed to create backup for slot ")) {
            continue;
        }
        reached = true;
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_FALSE(result.success);
        EXPECT_NE(result.message.find("(Input/output error)"), std::string::npos) << result.message;
        EXPECT_EQ(d.gameFiles(), files);
        EXPECT_EQ(d.records(), records);
        EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 42));
    }
    EXPECT_TRUE(reached) << "no step failed the linked slot's backup";
}

// A folder or FIFO in place of the breed's agent, genome or notes is not the breed's file: with
// backups or without, it stays as it is, the delete succeeds, and with backups it is named.
TEST(DeleteEdgeCases, AnEntryThatIsNoFileUnderTheNameOfABreedFileIsLeftAlone) {
    struct Case {
        GameFolder folder;
        const char* name;
        bool fifo;
    };
    for (const bool backups : {true, false}) {
        for (const Case& c :
             {Case{GameFolder::Agents, "mover.agents", false}, Case{GameFolder::Genetics, "mover.gen", false},
              Case{GameFolder::Agents, "mover.agents", true},
              Case{GameFolder::Genetics, "mover.gno", true}}) {
            SCOPED_TRACE(std::string(c.name) + (c.fifo ? " FIFO" : " folder") +
                         (backups ? ", backups on" : ", backups off"));
            DeleteFixture d;
            d.addFullBreed();
            d.fx.policy.enabled = backups;
            const fs::path path = d.folder(c.folder) / c.name;
            fs::remove(path);
            if (c.fifo) {
                test::makeFifo(path);
            } else {
                test::writeNamedFiles(path, {"inside.txt"}, "kept");
            }
            ReslotResult result;
            EXPECT_TRUE(test::returnsPromptly(path, [&] { result = d.deleteBreed({}); }));
            AppSettings::instance().resetForTesting();
            EXPECT_TRUE(result.success) << result.message;
            EXPECT_EQ(fs::symlink_status(path).type(),
                      c.fifo ? fs::file_type::fifo : fs::file_type::directory);
            if (!c.fifo) {
                EXPECT_EQ(test::readText(path / "inside.txt"), "kept");
            }
            EXPECT_FALSE(fs::exists(d.folder(GameFolder::Images) / "a0028.c16")) << "the breed went";
            const std::string named = std::string(c.name) + " in " +
                                      (c.folder == GameFolder::Agents ? "My Agents" : "Genetics") +
                                      " was left in place because it is not a regular file.";
            EXPECT_EQ(std::count(result.warnings.begin(), result.warnings.end(), named), backups ? 1 : 0);
        }
    }
}

} // namespace
} // namespace quorbel
