// Who owns a My Agents file of the egg agent's name: the grid's breeds, then the install records.

#include "install/EggAgentOwnership.h"
#include "game/formats/Digest.h"
#include "install/BreedInstaller.h"
#include "records/InstallRecord.h"
#include "support/FakeInstallation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::Game;
using test::GameFolder;

// Sets up one game's My Agents folder in a temporary directory, gives its files owners through
// grid cells or install records, and compares what the ownership lookup reports. Tests add files
// and owners first and then ask, because the answer combines the folder, the grid, the records and
// the mappings as they stand at the call. The resulting owner is also passed to the two message
// functions, where an empty text means there is nothing to say.
struct OwnershipFixture : ::testing::Test {
    test::TempDir dir;
    test::FakeInstallation game{dir.path()};
    BackupPolicy policy{game.backupDir(), true};
    SlotGrid grid;
    // Norn 40 is the one target slot. Owners at other slots, such as Norn 41 or Grendel 26,
    // therefore count as non-targets.
    std::vector<GenusSlotMapping> mappings{{Genus::Norn, 10, Genus::Norn, 40, std::nullopt}};

    fs::path agents() const { return game.folder(Game::Ds, GameFolder::Agents); }

    void gridOwner(Genus genus, std::uint8_t slot, const std::string& name, const std::string& file,
                   bool isDs = true, bool primary = true) {
        BreedInfo info;
        info.kind = BreedKind::ThirdParty;
        info.name = name;
        info.agents.push_back({file, "egg", isDs, primary});
        grid.put(genus, slot, info);
    }
    // The assertion inside returns from this helper only, so a record that fails to write marks
    // the test as failed but the test runs on.
    void recordOwner(Genus genus, std::uint8_t slot, const std::string& category, const std::string& file,
                     const std::string& sha1, bool replaced = false) {
        InstallRecord record;
        // The source is a Windows path. The breed name later expected from it is only its last
        // part, "Bengal.agents", so the backslashes must be treated as separators.
        record.source = "C:\\Packages\\old\\" + file;
        record.hasPrimary = true;
        record.primaryGenus = genus;
        record.primarySlot = slot;
        record.files.push_back({category, file, sha1, replaced, "", "", ""});
        ASSERT_TRUE(writeInstallRecord(record, policy, genus, slot));
    }
    EggAgentOwner ask(const std::string& name) {
        // No test creates the "somewhere" folder: the lookup goes by the file name alone, and the
        // package file need not exist.
        return findEggAgentOwner(dir / "somewhere" / name, game.ds(), grid, mappings, policy);
    }
};

TEST_F(OwnershipFixture, FreeNameAndUnownedFile) {
    EXPECT_EQ(ask("bengal.agents"), EggAgentOwner{});
    game.addFile(Game::Ds, GameFolder::Agents, "Bengal.Agents", "someone's");
    // The query, the file on disk and the grid or record entry may differ in letter case. The
    // reported name is the spelling on disk, which the messages then quote.
    const EggAgentOwner owner = ask("BENGAL.agents");
    EXPECT_TRUE(owner.inMyAgents);
    EXPECT_EQ(owner.fileName, "Bengal.Agents");
    EXPECT_FALSE(owner.owned);
    // An unowned file does not block the install. It only earns the replacement warning, whose
    // flag decides whether a backup is mentioned.
    EXPECT_EQ(eggAgentConflictMessage(owner), "");
    EXPECT_EQ(replacedAgentWarning(owner, true),
              "An existing My Agents file named 'Bengal.Agents' was replaced. A backup was kept.");
    EXPECT_EQ(replacedAgentWarning(owner, false),
              "An existing My Agents file named 'Bengal.Agents' was replaced.");
}

TEST_F(OwnershipFixture, AnotherBreedsAgentIsAConflictNamingItsSlot) {
    game.addFile(Game::Ds, GameFolder::Agents, "Bengal.Agents", "egg");
    // Slot 26 is 1A in hexadecimal, and the message shows both forms.
    gridOwner(Genus::Grendel, 26, "Bengal", "bengal.agents");
    const EggAgentOwner owner = ask("bengal.agents");
    EXPECT_TRUE(owner.owned);
    EXPECT_FALSE(owner.allOwnersAreTargets);
    EXPECT_EQ(owner.genus, Genus::Grendel);
    EXPECT_EQ(owner.slot, 26);
    EXPECT_EQ(
        eggAgentConflictMessage(owner),
        "'Bengal.Agents' is the egg agent for \"Bengal\" at Grendel 1A (26). Installing would overwrite it. "
        "If you're updating that breed, choose Grendel 1A (26) as the destination.");
    EXPECT_EQ(replacedAgentWarning(owner, true), "");

    // An owner without a name is "another breed"; a genus outside 0-3 is "Unknown".
    EggAgentOwner nameless = owner;
    nameless.breedName.clear();
    nameless.genus = static_cast<Genus>(7);
    EXPECT_NE(eggAgentConflictMessage(nameless).find("for another breed at Unknown 1A (26)."),
              std::string::npos);
}

TEST_F(OwnershipFixture, RecordsOwnOnlyWhileTheFileIsAsInstalled) {
    const fs::path file = game.addFile(Game::Ds, GameFolder::Agents, "bengal.agents", "as installed");
    // The digest is taken from the file just written, so record and file agree until the content
    // changes below.
    recordOwner(Genus::Norn, 41, "My Agents", "Bengal.agents", fileSha1(file));
    EggAgentOwner owner = ask("bengal.agents");
    EXPECT_TRUE(owner.owned);
    EXPECT_EQ(owner.slot, 41);
    EXPECT_EQ(owner.breedName, "Bengal.agents"); // the record's source name; no grid cell there

    // Grid and record name the same slot: the grid's name stays.
    gridOwner(Genus::Norn, 41, "Tiger", "other.agents");
    EXPECT_EQ(ask("bengal.agents").breedName, "Tiger");

    // New bytes under the same name give another digest. The record no longer matches, and the
    // file becomes an unowned clash.
    game.addFile(Game::Ds, GameFolder::Agents, "bengal.agents", "overwritten by another package");
    owner = ask("bengal.agents");
    EXPECT_TRUE(owner.inMyAgents);
    EXPECT_FALSE(owner.owned);
}

// A pipe of the agent's name in My Agents is never opened (reading it would wait for a writer).
TEST_F(OwnershipFixture, APipeOfTheNameIsNotRead) {
    ASSERT_EQ(::mkfifo((agents() / "bengal.agents").c_str(), 0600), 0);
    // Forty characters is the length of a hexadecimal SHA-1, so the record does hold a digest to
    // compare. Only the check of the file's type prevents a read that would block.
    recordOwner(Genus::Norn, 41, "My Agents", "bengal.agents", std::string(40, 'a'));
    const EggAgentOwner owner = ask("bengal.agents");
    EXPECT_TRUE(owner.inMyAgents);
    EXPECT_FALSE(owner.owned);
}

TEST_F(OwnershipFixture, EntriesThatNeverMakeAnOwner) {
    const fs::path file = game.addFile(Game::Ds, GameFolder::Agents, "bengal.agents", "egg");
    // Each entry here has its own slot and misses one condition: a different category, a file
    // marked as replaced, no digest, an agent that is not flagged isDs, and one that is not
    // primary.
    recordOwner(Genus::Norn, 41, "C3_My Agents", "bengal.agents", fileSha1(file));
    recordOwner(Genus::Norn, 42, "My Agents", "bengal.agents", fileSha1(file), true);
    recordOwner(Genus::Norn, 43, "My Agents", "bengal.agents", "");
    gridOwner(Genus::Norn, 44, "C3 copy", "bengal.agents", false, true);
    gridOwner(Genus::Norn, 45, "Not its egg", "bengal.agents", true, false);
    EXPECT_FALSE(ask("bengal.agents").owned);

    // Without a backup folder only the grid names owners.
    recordOwner(Genus::Norn, 46, "My Agents", "bengal.agents", fileSha1(file));
    policy.folder.clear();
    EXPECT_FALSE(ask("bengal.agents").owned);
}

TEST_F(OwnershipFixture, AnUpdateOfTheTargetBreedIsNoConflictUnlessAnotherOwnerRemains) {
    game.addFile(Game::Ds, GameFolder::Agents, "bengal.agents", "egg");
    gridOwner(Genus::Norn, 40, "Bengal", "bengal.agents");
    EggAgentOwner owner = ask("bengal.agents");
    EXPECT_TRUE(owner.owned);
    EXPECT_TRUE(owner.allOwnersAreTargets);
    EXPECT_EQ(eggAgentConflictMessage(owner), "");
    EXPECT_EQ(replacedAgentWarning(owner, true), "");

    // A second owner that is not a target is reported, though the target sorts first.
    gridOwner(Genus::Grendel, 3, "Other", "bengal.agents");
    owner = ask("bengal.agents");
    EXPECT_FALSE(owner.allOwnersAreTargets);
    EXPECT_EQ(owner.genus, Genus::Grendel);
    EXPECT_EQ(owner.breedName, "Other");

    mappings.clear(); // with no mappings every owner is a non-target
    // The Grendel cell now lists another file, which leaves Norn 40 as the owner. It was a target
    // above and is none once the mappings are gone.
    gridOwner(Genus::Grendel, 3, "Other", "none.agents");
    EXPECT_FALSE(ask("bengal.agents").allOwnersAreTargets);
}

TEST_F(OwnershipFixture, FolderSourcesReportTheFirstClash) {
    const fs::path source = dir / "package";
    game.addFile(Game::Ds, GameFolder::Agents, "own.agents", "egg");
    gridOwner(Genus::Norn, 40, "Bengal", "own.agents");
    dir.write("package/sub/OWN.AGENT", "x"); // not the same name: ".agent" against ".agents"
    dir.write("package/readme.agent.txt", "x");
    game.addFile(Game::Ds, GameFolder::Agents, "own.agent", "egg");
    // This name is in both places, but its extension is ".txt", so it is not an agent file. If it
    // counted, the target-only result further down would turn into an unowned clash.
    game.addFile(Game::Ds, GameFolder::Agents, "readme.agent.txt", "x");

    EggAgentOwner owner = findFolderEggAgentOwner(source, game.ds(), grid, mappings, policy);
    EXPECT_TRUE(owner.inMyAgents); // own.agent in the sub-folder, upper-case extension: an unowned clash
    EXPECT_EQ(owner.fileName, "own.agent");
    EXPECT_FALSE(owner.owned);

    fs::remove(source / "sub" / "OWN.AGENT");
    // The search goes into sub-folders. This file belongs to Norn 40, the target, so it is an
    // update and no conflict.
    dir.write("package/deeper/own.agents", "x");
    owner = findFolderEggAgentOwner(source, game.ds(), grid, mappings, policy);
    EXPECT_TRUE(owner.allOwnersAreTargets);

    dir.write("package/clash.agents", "x");
    game.addFile(Game::Ds, GameFolder::Agents, "clash.agents", "x");
    // The package now holds an update of the target's agent and an unowned clash. The clash must
    // be the one reported, or the update would hide it.
    owner = findFolderEggAgentOwner(source, game.ds(), grid, mappings, policy);
    EXPECT_EQ(owner.fileName, "clash.agents");
    EXPECT_FALSE(owner.allOwnersAreTargets);

    // A source folder that does not exist gives the empty result instead of an error.
    EXPECT_EQ(findFolderEggAgentOwner(dir / "missing", game.ds(), grid, mappings, policy), EggAgentOwner{});
}

} // namespace
} // namespace quorbel
