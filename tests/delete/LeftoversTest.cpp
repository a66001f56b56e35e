// Files left under working names by an interrupted reslot or delete: the scan names each with
// what to do, and a new reslot or delete of that breed refuses to start.

#include "scan/Leftovers.h"
#include "DeleteFixture.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::GameFolder;
namespace fs = std::filesystem;

TEST(Leftovers, TheScanNamesEachWorkingFileAndUndoFolderWithWhatToDo) {
    DeleteFixture d;
    d.addFullBreed();
    const fs::path images = d.folder(GameFolder::Images);
    fs::rename(images / "a0028.c16", images / "a0028.c16.qrl-moving");
    fs::rename(d.folder(GameFolder::Genetics) / "mover.gen",
               d.folder(GameFolder::Genetics) / "mover.gen.qrl-removing-2");
    test::writeNamedFiles(d.folder(GameFolder::Agents), {"mover.agents.qrl-part", "notes.new"});
    fs::create_directories(d.fx.tmp() / "Quorbel-undo-2024-01-01_00-00-00");

    const std::vector<std::string> warnings = leftoverWarnings(d.ds(), nullptr, {d.fx.tmp(), {}, {}});
    const std::vector<std::string> expected = {
        "An interrupted operation left a file in DS/Genetics. mover.gen.qrl-removing-2: rename it back to "
        "mover.gen.",
        "An interrupted operation left a file in DS/Images. a0028.c16.qrl-moving: rename it back to "
        "a0028.c16.",
        "An interrupted operation left a file in DS/My Agents. mover.agents.qrl-part: an unfinished copy of "
        "mover.agents; it can be deleted.",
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
            const ReslotResult result =
                reslot
                    ? BreedReslotter::reslotBreed(40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 50, {}}},
                                                  d.ds(), nullptr, d.fx.policy, d.fx.grid,
                                                  AppSettings::instance(), {}, false)
                    : d.deleteBreed();
            EXPECT_FALSE(result.success);
            EXPECT_NE(result.message.find(left.said), std::string::npos) << result.message;
            EXPECT_EQ(d.gameFiles(), files);
            EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
            AppSettings::instance().resetForTesting();
        }
    }
}

} // namespace
} // namespace quorbel
