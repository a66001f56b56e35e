// An install looks a long name up in a listing of its folder (a short one by its case forms): a
// folder whose listing failed may hold the name under another spelling, so nothing is written
// into it.

#include "install/BreedInstaller.h"
#include "platform/FolderListing.h"
#include "support/FakeInstallation.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/InstallSetup.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

#include <set>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::Game;
using test::GameFolder;

// A breed of Norn slot 10 with an egg image and a hatching sound, both named with more letters
// than a lookup of every case form would try.
test::PrayBuilder packageWithLongNames() {
    test::TagBuilder tags;
    tags.string("Genetics File", "bengal");
    tags.integer("Dependency Count", 2);
    tags.string("Dependency 1", "bengal.gen");
    tags.integer("Dependency Category 1", 3);
    tags.string("Dependency 2", "bengalegg.c16");
    tags.integer("Dependency Category 2", 2);
    test::PrayBuilder package;
    package.plain("EGGS", "Bengal egg", tags.bytes());
    package.plain("FILE", "bengal.gen", test::GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
    package.plain("FILE", "a04k.c16", "head sprite");
    package.plain("FILE", "bengalegg.c16", "egg image");
    package.plain("FILE", "bengalhatch.wav", "hatching sound");
    return package;
}

struct ListingFixture : ::testing::Test, test::InstallSetup {
    void TestBody() override {}

    ListingFixture() {
        dir.write("downloads/Bengal.agents", packageWithLongNames().bytes());
        fs::path& sounds = game.dirs(Game::Ds).sounds;
        sounds = game.installFolder(Game::Ds) / "Sounds";
        fs::create_directories(sounds);
    }
    InstallResult install() {
        return BreedInstaller::installFromPray(request(dir / "downloads/Bengal.agents"));
    }
};

// Each listing fails in turn: the install stops, every game folder is as it was, and the folder
// and the reason are named. The Images and Sounds folders are among those listed, for the names
// of the egg image and the sound.
TEST(InstallListing, AFolderThatCouldNotBeListedGetsNoLongName) {
    std::unique_ptr<ListingFixture> fx;
    test::Snapshot before;
    InstallResult result;
    std::set<fs::path> failedFolders; // below the game root: each run has a root of its own
    const int listings = test::failEachListing(
        [&] {
            fx = std::make_unique<ListingFixture>();
            before = fx->games();
        },
        [&] {
            result = fx->install();
            return result.success;
        },
        [&](int listing) {
            const std::string folder = platform::ListingSeam::lastFailedFolder();
            failedFolders.insert(fs::path(folder).lexically_relative(fx->game.root()));
            SCOPED_TRACE("listing " + std::to_string(listing) + " of " + folder);
            EXPECT_FALSE(result.success);
            EXPECT_EQ(test::withoutBackups(fx->games()), test::withoutBackups(before));
            std::string said = result.message;
            for (const FileFailure& failure : result.failures) {
                said += " " + failure.reason;
            }
            EXPECT_NE(said.find(folder), std::string::npos) << said;
        });
    EXPECT_GT(listings, 0);
    ASSERT_TRUE(fx);
    for (const fs::path& folder : {fx->game.folder(Game::Ds, GameFolder::Images), fx->game.ds().sounds}) {
        EXPECT_TRUE(failedFolders.contains(folder.lexically_relative(fx->game.root()))) << folder;
    }

    // Unfaulted, both are written under their names.
    fx = std::make_unique<ListingFixture>();
    result = fx->install();
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(test::readText(fx->game.folder(Game::Ds, GameFolder::Images) / "bengalegg.c16"), "egg image");
    EXPECT_EQ(test::readText(fx->game.ds().sounds / "bengalhatch.wav"), "hatching sound");
}

} // namespace
} // namespace quorbel
