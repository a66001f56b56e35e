// Delete cases that the main tests pass by the way: a failed backup of a linked slot, and folders
// that carry the names of the breed's files.

#include "DeleteFixture.h"
#include "platform/FaultSeam.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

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

// A folder in place of the breed's agent or genome is not the breed's file: it stays with what
// it holds.
TEST(DeleteEdgeCases, AFolderUnderTheNameOfABreedFileIsLeftAlone) {
    struct Case {
        GameFolder folder;
        const char* name;
    };
    for (const Case& c :
         {Case{GameFolder::Agents, "mover.agents"}, Case{GameFolder::Genetics, "mover.gen"}}) {
        SCOPED_TRACE(c.name);
        DeleteFixture d;
        d.addFullBreed();
        const fs::path path = d.folder(c.folder) / c.name;
        fs::remove(path);
        test::writeNamedFiles(path, {"inside.txt"}, "kept");
        const ReslotResult result = d.deleteBreed({});
        AppSettings::instance().resetForTesting();
        EXPECT_TRUE(fs::is_directory(path)) << result.message;
        EXPECT_EQ(test::readText(path / "inside.txt"), "kept");
    }
}

} // namespace
} // namespace quorbel
