// The reslot's preview against what the reslot then does on disk: every rename it lists happens,
// and nothing else of the art folders moves.
#include "reslot/ReslotPreview.h"

#include "ReslotFixture.h"
#include "game/model/BreedNames.h"
#include "reslot/BreedReslotter.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

#include <set>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
namespace fs = std::filesystem;

struct Case {
    const char* what;
    // Body-data letters of Norn 40 beyond those of its sprites.
    const char* extraAttachments;
    // A slot that no breed in the fixture holds, so no file has to move out of the way.
    std::uint8_t target;
};

class ReslotPreviewTest : public ::testing::TestWithParam<Case> {};

// The preview and the reslot get the same mappings. Snapshots around the reslot are then compared
// both ways: each listed rename must have happened, and each art file that vanished must have been
// listed.
TEST_P(ReslotPreviewTest, ListsExactlyTheRenamesTheReslotMakes) {
    const Case& c = GetParam();
    test::ReslotFixture fx;
    // The reference points at the cell inside fx.grid, so the agent added next is seen by both the
    // preview and the reslot.
    BreedInfo& breed = fx.addBreed(Genus::Norn, 40, "mover");
    breed.agents.push_back({"mover.agents", "Mover", true, true});
    fx.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                    test::PrayBuilder().plain("FILE", "a0028.c16", "carried head").bytes());
    // One file per letter: "cd" gives c0028.att and d0028.att, and the empty string gives none.
    for (const char* letter = c.extraAttachments; *letter != '\0'; ++letter) {
        fx.game.addFile(Game::Ds, GameFolder::BodyData, std::string(1, *letter) + "0028.att", "legs");
    }
    const std::vector<GenusSlotMapping> mappings = {{Genus::Norn, 40, Genus::Norn, c.target, std::nullopt}};
    // Has to run before the reslot, which moves the very files the preview lists.
    const ReslotPreview preview =
        previewBreedReslot(Genus::Norn, 40, mappings, fx.game.ds(), nullptr, fx.policy, fx.grid);
    ASSERT_TRUE(preview.hasBreed);
    EXPECT_EQ(preview.moving, (std::vector<SlotKey>{{Genus::Norn, 40}}));
    EXPECT_EQ(preview.genomes, 1u);
    EXPECT_EQ(preview.agents, 1u);

    const test::Snapshot before = fx.games();
    // A name map local to the test takes the place of the settings singleton, so there is nothing
    // to reset afterwards.
    BreedNameMap names;
    const ReslotResult result = BreedReslotter::reslotBreed(40, Genus::Norn, mappings, fx.game.ds(), nullptr,
                                                            fx.policy, fx.grid, names, {}, false);
    ASSERT_TRUE(result.success) << result.message;
    const test::Snapshot after = fx.games();
    // Turns a heading and a file name into a snapshot key. Headings without "Body Data" count as
    // Images, which is why other kinds of change are skipped before this is called.
    const auto artPath = [&](const std::string& label, const std::string& name) {
        const GameFolder folder =
            label.find("Body Data") != std::string::npos ? GameFolder::BodyData : GameFolder::Images;
        return fs::relative(fx.game.folder(Game::Ds, folder) / name, fx.game.root()).generic_string();
    };
    std::set<std::string> renamedAway;
    std::size_t sprites = 0;
    std::size_t attachments = 0;
    for (const ReslotFileChange& change : preview.changes) {
        if (change.kind != "rename") {
            continue;
        }
        SCOPED_TRACE(change.name + " -> " + change.newName);
        const std::string from = artPath(change.heading, change.name);
        const std::string to = artPath(change.heading, change.newName);
        // The old name stays empty because nothing moves into slot 40. The new name is asserted
        // before at(), which throws on a missing key, and equal content shows that the file itself
        // moved.
        EXPECT_FALSE(after.contains(from));
        ASSERT_TRUE(after.contains(to));
        EXPECT_EQ(after.at(to), before.at(from));
        renamedAway.insert(from);
        ++(change.heading.find("Body Data") != std::string::npos ? attachments : sprites);
    }
    // Ties the preview's totals to its own list, counted rename by rename.
    EXPECT_EQ(sprites, preview.sprites);
    EXPECT_EQ(attachments, preview.attachments);
    // Without this, an empty list would pass the loop above unnoticed.
    EXPECT_GT(renamedAway.size(), 0u);
    // Nothing else of the art folders went: a file left in place is not listed.
    for (const auto& [path, content] : before) {
        const bool art =
            path.find("/Images/") != std::string::npos || path.find("/Body Data/") != std::string::npos;
        if (art && content != "<dir>" && !after.contains(path)) {
            EXPECT_TRUE(renamedAway.contains(path)) << path << " moved unlisted";
        }
    }
}

// Sprites exist for parts a and b only, so c and d in the second case have body data with no
// sprite beside it.
INSTANTIATE_TEST_SUITE_P(Cases, ReslotPreviewTest,
                         ::testing::Values(Case{"sprites and body data of two parts", "", 50},
                                           Case{"body data of parts without sprites", "cd", 51}));

} // namespace
} // namespace quorbel
