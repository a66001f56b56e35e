/*
 * Exercises the parts of a delete that put overwritten files back, remove egg images and shorten
 * lists of breed names, calling them directly on temporary folders instead of through a whole
 * delete. RestoreTest gathers the staged files, the result and the restore's own report in
 * members, which the tests read after restore returns and can also roll back. The egg image tests
 * pass their own folders, agent index and claims, and get the backups, removed paths and warnings
 * through output arguments. Claims are keyed by lower-case category and file name, with the hashes
 * other records hold for that file.
 */
#include "delete/DeleteRestore.h"

#include "DeleteFixture.h"
#include "game/config/GameConfig.h"
#include "platform/AsciiCase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::readText;
using test::sha1Of;
using test::TempDir;
namespace fs = std::filesystem;

// Looks at the entry itself without following links, so a link that leads nowhere still counts as
// present.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

class RestoreTest : public ::testing::Test {
protected:
    RestoreTest() {
        ds.sounds = dir / "Sounds";
        ds.resourceFiles = dir / "My Agents";
        fs::create_directories(ds.sounds);
        fs::create_directories(ds.resourceFiles);
    }

    // An entry for a file the install overwrote, its original kept at backup/old/<category>/<name>.
    InstallRecordEntry overwritten(const std::string& category, const std::string& name,
                                   const std::string& installed, const std::string& original,
                                   const std::string& backupName = "") {
        const fs::path copy = dir.write("backup/old/" + category + "/" + name, original);
        // The field order matters: the installed hash shows whether the file on disk is still the
        // breed's, and the last hash describes the copy. An empty backupName means the original
        // had the same name as the installed file.
        return {category, name, sha1Of(installed), true, copy.string(), backupName, sha1Of(original)};
    }

    void restore(const std::vector<InstallRecordEntry>& entries, const ClaimIndex& others = {},
                 const std::set<AgentKey>& agentsInUse = {}) {
        // The batch is declared before the store that is given it, so it outlives the store. All
        // three helpers end with this call; what the tests check stays in the members.
        platform::DurableBatch batch;
        RestoreStore store("delete", {}, batch, dir / "state");
        OperationJournal journal;
        restoreOverwrittenFiles(entries, ds, nullptr, dir / "backup", store, journal, others, agentsInUse,
                                staged, result, done);
        store.close();
    }

    // Members are destroyed in reverse order, so the folder outlives the staged removals that
    // point at files.
    TempDir dir;
    GameDirectories ds;
    StagedRemovals staged;
    ReslotResult result;
    OverwrittenRestore done;
};

TEST_F(RestoreTest, PutsBackOnlyWhatIsStillTheBreedsAndNobodyElseNeeds) {
    dir.write("Sounds/mine.wav", "breed");
    dir.write("Sounds/changed.wav", "edited since");
    dir.write("Sounds/owned.wav", "breed");
    dir.write("My Agents/shared.agents", "breed agent");
    // Just mine.wav passes each check. The text of changed.wav no longer matches the installed
    // hash, owned.wav is claimed by another record with the same hash, and shared.agents is listed
    // as in use. Skipping them is normal, so neither a failure nor a warning is expected.
    restore({overwritten("Sounds", "mine.wav", "breed", "original"),
             overwritten("Sounds", "changed.wav", "breed", "original"),
             overwritten("Sounds", "owned.wav", "breed", "original"),
             overwritten("My Agents", "shared.agents", "breed agent", "original agent")},
            {{"sounds/owned.wav", {sha1Of("breed")}}}, {{true, "shared.agents"}});

    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(readText(dir / "Sounds/mine.wav"), "original");
    EXPECT_EQ(readText(dir / "Sounds/changed.wav"), "edited since");
    EXPECT_EQ(readText(dir / "Sounds/owned.wav"), "breed");
    EXPECT_EQ(readText(dir / "My Agents/shared.agents"), "breed agent");
    EXPECT_EQ(result.restoredFiles, std::vector<fs::path>{dir / "Sounds/mine.wav"});
    EXPECT_EQ(done.restoredKeys, std::set<std::string>{"sounds/mine.wav"});
    // The breed's version is staged, so that a rollback can bring it back.
    ASSERT_EQ(staged.entries().size(), 1u);
    EXPECT_EQ(readText(staged.entries()[0].staged), "breed");
    // Only files put where nothing stood count as created; mine.wav replaced the breed's file.
    EXPECT_TRUE(done.created.empty());
    staged.rollback();
    EXPECT_EQ(readText(dir / "Sounds/mine.wav"), "breed");
}

TEST_F(RestoreTest, AFileOverwrittenUnderAnotherNameReturnsOnlyWhereThatNameIsFree) {
    // Neither new.wav nor new2.wav is on disk, yet the first original still returns as old.wav.
    // The second stays in the backups, because going back to taken.wav would overwrite someone
    // else's file.
    dir.write("Sounds/taken.wav", "someone's");
    restore({overwritten("Sounds", "new.wav", "breed", "original", "old.wav"),
             overwritten("Sounds", "new2.wav", "breed", "original 2", "taken.wav")});
    EXPECT_EQ(readText(dir / "Sounds/old.wav"), "original");
    EXPECT_EQ(readText(dir / "Sounds/taken.wav"), "someone's");
    EXPECT_EQ(done.created, std::vector<fs::path>{dir / "Sounds/old.wav"});
}

TEST_F(RestoreTest, ACopyOutsideTheBackupFolderIsRefusedAndTouchesNothing) {
    dir.write("Sounds/mine.wav", "breed");
    const fs::path foreign = dir.write("elsewhere/mine.wav", "foreign");
    // The first copy has the right hash, so only its location can rule it out. The second path
    // begins with the backup folder but leaves it through "..", so comparing the leading text
    // alone would let it pass.
    restore({{"Sounds", "mine.wav", sha1Of("breed"), true, foreign.string(), "", sha1Of("foreign")},
             {"Sounds", "mine.wav", sha1Of("breed"), true, (dir / "backup/../elsewhere/mine.wav").string(),
              "", ""}});
    EXPECT_EQ(readText(dir / "Sounds/mine.wav"), "breed");
    EXPECT_EQ(result.warnings.size(), 2u);
    EXPECT_TRUE(staged.empty());
    EXPECT_TRUE(result.restoredFiles.empty());
}

TEST(EggImages, RemovesTheImagesOfTheRemovedAgentsThatNothingElseUses) {
    TempDir dir;
    // The glyph is given as a full file name and the gallery without an extension, so eggA covers
    // both eggA.c16 and eggA.s16.
    const EggArtwork art{{"glyph.c16"}, {"eggA"}};
    struct Case {
        const char* what;
        MyAgentsIndex agents;
        std::set<std::string> removed; // DS Images names
        bool warned;
    };
    // The flag beside the agent names says whether the whole folder could be read. When it is
    // false, an unread agent might still use an image, so nothing is removed and a warning is
    // given instead.
    const std::vector<Case> cases{
        {"all free", {{}, true}, {"egga.c16", "egga.s16", "glyph.c16"}, false},
        {"a remaining agent names the gallery",
         {{"egga", "egga.c16", "egga.s16", "egga.s32"}, true},
         {"glyph.c16"},
         false},
        {"My Agents not read whole", {{}, false}, {}, true},
    };
    for (const Case& c : cases) {
        TempDir game;
        test::writeNamedFiles(game / "Images", {"eggA.c16", "eggA.s16", "glyph.c16", "a0028.c16"}, "img");
        test::writeNamedFiles(game / "C3", {"glyph.c16"}, "c3 img");
        const std::vector<EggImageFolder> folders{{game / "Images", "Images", {}, {}, {}},
                                                  {game / "C3", "C3_Images", {}, {}, {}}};
        std::vector<fs::path> backups;
        std::vector<fs::path> removed;
        std::vector<std::string> warnings;
        platform::DurableBatch batch;
        RestoreStore store("delete", {}, batch, game / "state");
        // The second set of artwork names a0028, which is a sprite in the Images folder, to show
        // that being named by an agent isn't enough for removal.
        OperationJournal journal;
        const std::uint64_t count = removeEggImages({art, {{}, {"a0028"}}}, folders, c.agents, {}, store,
                                                    journal, backups, removed, warnings);
        std::set<std::string> names;
        for (const fs::path& path : removed) {
            if (path.parent_path() == game / "Images") {
                names.insert(toLowerAscii(path.filename().string()));
            }
        }
        EXPECT_EQ(names, c.removed) << c.what;
        // The count covers both folders, while the names above are taken from Images alone.
        EXPECT_EQ(count, removed.size()) << c.what;
        EXPECT_TRUE(present(game / "Images/a0028.c16")) << c.what; // a breed sprite is never an egg image
        EXPECT_TRUE(backups.empty()) << c.what;                    // no backup folder
        EXPECT_EQ(!warnings.empty(), c.warned) << c.what;
    }
}

TEST(EggImages, AnImageTheRecordListsUnderC3IsTakenFromC3OnlyAndBackedUpFirst) {
    TempDir game;
    test::writeNamedFiles(game / "Images", {"glyph.c16"}, "ds");
    test::writeNamedFiles(game / "C3", {"glyph.c16", "owned.c16"}, "c3");
    // The C3 folder has glyph.c16 in its recorded names, which is why the file of that name in
    // Images stays.
    const std::vector<EggImageFolder> folders{{game / "Images", "Images", {}, {}, {}},
                                              {game / "C3", "C3_Images", {}, {"glyph.c16"}, {}}};
    const ClaimIndex claims{{"c3_images/owned.c16", {sha1Of("c3")}}};
    std::vector<fs::path> backups;
    std::vector<fs::path> removed;
    std::vector<std::string> warnings;
    platform::DurableBatch batch;
    RestoreStore store("delete", game / "backup", batch, game / "state");
    OperationJournal journal;
    // Of the two images named, owned.c16 is held back by the claim on its hash, which leaves one
    // removal.
    EXPECT_EQ(removeEggImages({{{"glyph.c16", "owned.c16"}, {}}}, folders, {{}, true}, claims, store, journal,
                              backups, removed, warnings),
              1u);
    EXPECT_EQ(removed, std::vector<fs::path>{game / "C3/glyph.c16"});
    EXPECT_EQ(backups, std::vector<fs::path>{game / "backup/C3_Images/glyph.c16"});
    EXPECT_EQ(readText(game / "Images/glyph.c16"), "ds");
    EXPECT_EQ(warnings,
              std::vector<std::string>{"owned.c16 was left in place because another installed package still "
                                       "uses it. Removing that package will remove the egg image."});
}

TEST(JoinBreedNames, ShowsSixNamesAndCountsTheRest) {
    const std::vector<std::string> seven{"a", "b", "c", "d", "e", "f", "g"};
    EXPECT_EQ(joinBreedNames({}), "");
    EXPECT_EQ(joinBreedNames({"a"}), "a");
    // Exactly six names get no tail; the seventh is the first to be counted instead of shown.
    EXPECT_EQ(joinBreedNames({seven.begin(), seven.begin() + 6}), "a, b, c, d, e, f");
    EXPECT_EQ(joinBreedNames(seven), "a, b, c, d, e, f, and 1 more");
}

} // namespace
} // namespace quorbel
