// A reslot with a folder or a FIFO where the breed's genome notes should be: that entry is not
// the breed's file and stays as it is, with backups or without, and the breed moves.

#include "ReslotFixture.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"
#include "support/Fifo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
namespace fs = std::filesystem;

// Four runs cover folder and FIFO, each with backups on and off. Each run builds its own fixture,
// so a moved breed never carries over into the next.
TEST(ReslotLeftAlone, AnEntryThatIsNoFileUnderTheNameOfABreedFileIsLeftAlone) {
    struct Case {
        GameFolder folder;
        const char* name;
        const char* folderKey;
        bool fifo;
    };
    for (const bool backups : {true, false}) {
        for (const Case& c : {Case{GameFolder::Genetics, "mover.gno", "Genetics", false},
                              Case{GameFolder::Genetics, "mover.gno", "Genetics", true}}) {
            SCOPED_TRACE(std::string(c.name) + (c.fifo ? " FIFO" : " folder") +
                         (backups ? ", backups on" : ", backups off"));
            test::ReslotFixture fx;
            fx.addBreed(Genus::Norn, 40, "mover");
            fx.policy.enabled = backups;
            const fs::path path = fx.game.folder(Game::Ds, c.folder) / c.name;
            // Frees the name for the entry made below. fs::remove only returns false when nothing
            // is there, so this holds whether or not addBreed wrote a notes file.
            fs::remove(path);
            if (c.fifo) {
                test::makeFifo(path);
            } else {
                fs::create_directories(path);
            }
            ReslotResult result;
            // Opening a FIFO for reading normally blocks until a writer appears, so a reslot that
            // tried to read this entry could hang the test run.
            EXPECT_TRUE(test::returnsPromptly(path, [&] {
                result = BreedReslotter::reslotBreed(
                    40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 41, {}}}, fx.game.ds(), nullptr,
                    fx.policy, fx.grid, AppSettings::instance(), {}, true);
            }));
            AppSettings::instance().resetForTesting();
            EXPECT_TRUE(result.success) << result.message;
            // symlink_status looks at the entry without opening it, so this check cannot block on
            // the FIFO.
            EXPECT_EQ(fs::symlink_status(path).type(),
                      c.fifo ? fs::file_type::fifo : fs::file_type::directory);
            // Sprite names carry the slot in hexadecimal: 40 is 28 and 41 is 29, so a0028.c16
            // becomes a0029.c16.
            EXPECT_TRUE(fs::exists(fx.game.folder(Game::Ds, GameFolder::Images) / "a0029.c16"))
                << "the breed moved";
            const std::string named = std::string(c.name) + " in " + c.folderKey +
                                      " was left in place because it is not a regular file.";
            // The exact sentence must appear once with backups on and not at all with them off.
            EXPECT_EQ(std::count(result.warnings.begin(), result.warnings.end(), named), backups ? 1 : 0)
                << ::testing::PrintToString(result.warnings);
        }
    }
}

} // namespace
} // namespace quorbel
