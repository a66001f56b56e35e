/*
 * Runs whole reslots against a throwaway game installation and compares files, slot grid, install
 * records, settings and the returned result before and after. The success tests follow a move or a
 * swap through backup, genomes, renames, agents, saved worlds and grid. The failure tests expect
 * refusals to touch nothing and failed runs to be undone. The fault tests repeat a reslot with one
 * file operation failing at a time, so each run needs a fresh fixture. Later tests read the
 * operation journal from inside the progress callback, because it is gone once a reslot ends
 * whole. AppSettings is one shared instance and must be reset between tests.
 */
#include "reslot/BreedReslotter.h"

#include "ReslotFixture.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "platform/FaultSeam.h"
#include "platform/FolderListing.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RecordReadScope.h"
#include "scan/Leftovers.h"
#include "settings/AppSettings.h"
#include "support/FaultLoop.h"
#include "support/MemoryLimit.h"
#include "support/PrayBuilder.h"
#include "support/ReslotFaultLoop.h"

#include <gtest/gtest.h>

#include <set>

#include <fstream>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;
namespace fs = std::filesystem;

GenusSlotMapping shift(std::uint8_t from, std::uint8_t to) {
    return {Genus::Norn, from, Genus::Norn, to, {}};
}

// Reduces genes to genus and slot, so tests can compare where they point without spelling out the
// other gene fields. Gene order is kept: callers expect the head gene first and the body gene
// second.
std::vector<std::pair<Genus, std::uint8_t>> geneSlots(const std::vector<AppearanceGene>& genes) {
    std::vector<std::pair<Genus, std::uint8_t>> out;
    for (const AppearanceGene& gene : genes) {
        out.emplace_back(gene.genus, gene.slot);
    }
    return out;
}

struct Progress {
    std::string text;
    int step;
    int total;
    friend bool operator==(const Progress&, const Progress&) = default;
};

// Lets a failed comparison of progress lists print readable steps such as "(Complete, 6/6)" in
// place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Progress& p) {
    return out << "(" << p.text << ", " << p.step << "/" << p.total << ")";
}

class BreedReslotterTest : public ::testing::Test {
protected:
    // Breed names live in the process-wide settings instance, so a name set by one test would
    // otherwise still be there for the next.
    ~BreedReslotterTest() override { AppSettings::instance().resetForTesting(); }

    // The breed at Norn 40 ("28") with its genome and notes, sprites and body data, an egg agent
    // carrying a sprite of the slot, an exported creature, a saved world's genome and an install record.
    void addFullBreed() {
        // The reference points at the grid's own record, so the agent added through it below is
        // what the reslot will see.
        BreedInfo& breed = fx_.addBreed(Genus::Norn, 40, "mover");
        fx_.game.addGno(Game::Ds, "mover.gen");
        breed.agents.push_back({"mover.agents", "Mover", true, true});
        fx_.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                         PrayBuilder().plain("FILE", "a0028.c16", "carried head").bytes());
        fx_.game.addFile(
            Game::Ds, GameFolder::Exports, "moe.exp",
            PrayBuilder().plain("GENE", "moe", GenomeBuilder::forBreed(Genus::Norn, 40).bytes()).bytes());
        fx_.game.addFile(Game::Ds, GameFolder::Worlds, "Albia/Genetics/w.gen",
                         GenomeBuilder::forBreed(Genus::Norn, 40).bytes());
        InstallRecord record;
        record.loaded = true;
        record.source = "mover.agents";
        record.installed = "2024-01-01_00-00-00";
        record.slots = {{Genus::Norn, 40}};
        // The order matters to MovesEverythingOfTheBreed, which reads entry 1 after the move and
        // expects the sprite's name to have changed from a0028.c16 to a0029.c16.
        record.files = {{"Genetics", "mover.gen", "", false, "", "", ""},
                        {"Images", "a0028.c16", "", false, "", "", ""}};
        ASSERT_TRUE(writeInstallRecord(record, fx_.policy, Genus::Norn, 40));
    }

    // Clears the recorded progress first, so each call leaves only its own steps in progress_. A
    // test that reslots in a loop can then check every refusal separately.
    ReslotResult reslot(const std::vector<GenusSlotMapping>& mappings, bool worlds = true,
                        std::uint8_t slot = 40) {
        progress_.clear();
        return BreedReslotter::reslotBreed(
            slot, Genus::Norn, mappings, fx_.game.ds(), fx_.game.c3(), fx_.policy, fx_.grid,
            AppSettings::instance(),
            [&](const std::string& text, int step, int total) {
                progress_.push_back({text, step, total});
            },
            worlds);
    }

    fs::path dsFile(GameFolder folder, const std::string& name) const {
        return fx_.game.folder(Game::Ds, folder) / name;
    }

    test::ReslotFixture fx_;
    std::vector<Progress> progress_;
};

TEST_F(BreedReslotterTest, RefusalsChangeNothing) {
    fx_.addBreed(Genus::Norn, 40, "mover");
    fx_.addBreed(Genus::Norn, 26, "neighbour");
    fx_.addBreed(Genus::Norn, 30, "stranger");
    BreedInfo official;
    official.kind = BreedKind::Official;
    fx_.grid.put(Genus::Norn, 1, official);
    struct Case {
        std::vector<GenusSlotMapping> mappings;
        std::uint8_t slot;
        std::string message;
    };
    // Each row pairs one rule with its exact message. Slot numbers appear in hex with the decimal
    // in brackets, so 26 reads 1A (26). Slot 255 is refused as source and as target. The rows for
    // slots 30 and 1 add a valid first mapping, to show that one bad mapping refuses the whole
    // request.
    const Case cases[] = {
        {{}, 40, "No slot mappings provided"},
        {{shift(40, 255)}, 40, "This package uses reserved slot FF and cannot be installed."},
        {{shift(255, 41)}, 40, "This package uses reserved slot FF and cannot be installed."},
        {{shift(40, 41)}, 41, "Source slot does not contain a third-party breed"},
        {{shift(1, 41)}, 1, "Source slot does not contain a third-party breed"},
        {{shift(40, 2)}, 40, "Cannot reslot to an official breed slot: C (2)"},
        {{shift(40, 26)}, 40, "Target slot is occupied: 1A (26)"},
        {{shift(40, 41), shift(30, 42)},
         40,
         "Cannot move Norn 1E (30). It is referenced by this breed but belongs to another breed."},
        // However it is called, the engine never moves an official breed's files.
        {{shift(40, 41), shift(1, 42)}, 40, "Cannot move an official breed slot: B (1)"},
    };
    const test::Snapshot before = test::snapshotOf(fx_.game.installFolder(Game::Ds));
    for (const Case& c : cases) {
        const ReslotResult result = reslot(c.mappings, true, c.slot);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(result.backupFiles.empty());
        // No progress at all means the refusal came before even the backup step was announced.
        EXPECT_TRUE(progress_.empty());
    }
    // Only the presence of a message is checked here, not its wording. Two breeds sent to slot 41
    // would end up with the same file names.
    EXPECT_FALSE(reslot({shift(40, 41), shift(26, 41)}).message.empty()); // two sources, one target
    // One snapshot taken before the loop covers all refusals together, so a change made by any of
    // them shows up here.
    EXPECT_EQ(test::snapshotOf(fx_.game.installFolder(Game::Ds)), before);
    EXPECT_TRUE(fx_.grid.cell(Genus::Norn, 40));
    EXPECT_FALSE(fx_.grid.cell(Genus::Norn, 41));
}

TEST_F(BreedReslotterTest, MovesEverythingOfTheBreed) {
    addFullBreed();
    AppSettings::instance().setBreedName(Genus::Norn, 40, "Mover");
    // The target slot starts with a leftover name. The move has to replace it with the moved
    // breed's name, not keep it because one is already set.
    AppSettings::instance().setBreedName(Genus::Norn, 41, "Stale");
    const ReslotResult result = reslot({shift(40, 41)});
    ASSERT_TRUE(result.success) << result.message
                                << (result.failures.empty() ? "" : describeFailure(result.failures[0]));
    // Saved worlds and the slot grid both report step 5, so the count never goes back and reaches
    // 6 only at Complete.
    EXPECT_EQ(progress_, (std::vector<Progress>{{"Creating backup...", 0, 6},
                                                {"Modifying genome files...", 1, 6},
                                                {"Renaming breed files...", 2, 6},
                                                {"Renaming C3 files...", 3, 6},
                                                {"Updating agent files...", 4, 6},
                                                {"Updating saved worlds...", 5, 6},
                                                {"Updating slot grid...", 5, 6},
                                                {"Complete", 6, 6}}));
    EXPECT_EQ(result.genomesChanged, 1u);
    EXPECT_EQ(result.filesChanged, 8u); // parts a and b, both sexes, sprite and body data
    EXPECT_EQ(result.agentsUpdated, 1u);
    EXPECT_EQ(result.creaturesUpdated, 1u);
    EXPECT_EQ(result.worldCreaturesUpdated, 1u);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(result.installRecordHandled);

    // On disk: the files carry slot 29, the genomes name it.
    EXPECT_TRUE(fs::exists(dsFile(GameFolder::Images, "a0029.c16")));
    EXPECT_FALSE(fs::exists(dsFile(GameFolder::Images, "a0028.c16")));
    EXPECT_TRUE(fs::exists(dsFile(GameFolder::BodyData, "b4029.att")));
    // Slot 41 is hex 29, the same number the renamed files carry. A genome left at 40 would look
    // for sprites under names that no longer exist.
    for (const auto& [genus, slot] :
         geneSlots(readGenomeFile(dsFile(GameFolder::Genetics, "mover.gen")).genes)) {
        EXPECT_EQ(slot, 41);
    }
    EXPECT_EQ(readGenomeFile(dsFile(GameFolder::Worlds, "Albia/Genetics/w.gen")).genes.at(0).slot, 41);
    const PrayFile agent = readPrayFile(dsFile(GameFolder::Agents, "mover.agents"));
    EXPECT_EQ(agent.blocks.at(0).name(), "a0029.c16");
    // Renames may go through temporary working names; none of them may be left in the game folders
    // after a success.
    EXPECT_TRUE(test::workingNamesIn(fx_.games()).empty());

    // The model: the record moved with its genes, the install record and the names followed.
    EXPECT_FALSE(fx_.grid.cell(Genus::Norn, 40));
    ASSERT_TRUE(fx_.grid.cell(Genus::Norn, 41));
    EXPECT_EQ(fx_.grid.cell(Genus::Norn, 41)->slot, 41);
    EXPECT_EQ(geneSlots(fx_.grid.cell(Genus::Norn, 41)->genes),
              (std::vector<std::pair<Genus, std::uint8_t>>{{Genus::Norn, 41}, {Genus::Norn, 41}}));
    const InstallRecord record = readInstallRecord(fx_.policy, Genus::Norn, 41);
    ASSERT_TRUE(record.loaded);
    EXPECT_EQ(record.files.at(1).name, "a0029.c16");
    // The record has to move, not be copied. A record left at slot 40 would claim files that are
    // no longer there.
    EXPECT_FALSE(fs::exists(installRecordPath(fx_.policy.folder, Genus::Norn, 40)));
    EXPECT_EQ(AppSettings::instance().breedName(Genus::Norn, 41), "Mover");
    EXPECT_EQ(AppSettings::instance().breedName(Genus::Norn, 40), "");
    EXPECT_FALSE(result.backupFiles.empty());
}

TEST(BreedReslotterC3, BothGamesMoveAndADsAgentIsNeverLookedForInC3) {
    test::ReslotFixture fx(true);
    BreedInfo& breed = fx.addBreed(Genus::Norn, 40, "mover");
    // The same breed record names one genome per game, which is why genomesChanged is 2 below:
    // mover.gen in DS and mover3.gen in C3.
    breed.c3Genome = "mover3.gen";
    fx.game.addGenome(Game::C3, "mover3.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
    fx.game.addBreedArt(Game::C3, test::ReslotFixture::artOf(Genus::Norn, 40));
    // The DS agent folder is unset; a file of the same name in C3 is another game's file.
    breed.agents.push_back({"mover.agents", "Mover", true, true});
    fx.game.dirs(Game::Ds).resourceFiles.clear();
    const auto c3Agent = PrayBuilder().plain("FILE", "a0028.c16", "C3's own").bytes();
    const fs::path c3AgentPath = fx.game.addFile(Game::C3, GameFolder::Agents, "mover.agents", c3Agent);

    const ReslotResult result =
        BreedReslotter::reslotBreed(40, Genus::Norn, {shift(40, 41)}, fx.game.ds(), fx.game.c3(), fx.policy,
                                    fx.grid, AppSettings::instance(), {}, false);
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.genomesChanged, 2u);
    EXPECT_EQ(result.agentsUpdated, 0u);
    // The C3 file does name slot 40, so falling back to the C3 folder would have rewritten it.
    // Comparing bytes shows that it was left alone.
    EXPECT_EQ(test::readBytes(c3AgentPath), c3Agent);
    EXPECT_TRUE(fs::exists(fx.game.folder(Game::C3, GameFolder::Images) / "a0029.c16"));
    EXPECT_TRUE(fs::exists(fx.game.folder(Game::C3, GameFolder::BodyData) / "b4029.att"));
    EXPECT_EQ(readGenomeFile(fx.game.folder(Game::C3, GameFolder::Genetics) / "mover3.gen").genes.at(0).slot,
              41);
    bool c3Renamed = false;
    // The result labels each renamed file with its game and folder, so one C3/Images entry is
    // enough to show that C3 renames are reported too.
    for (const RenamedFile& file : result.renamedFiles) {
        c3Renamed = c3Renamed || file.folder == "C3/Images";
    }
    EXPECT_TRUE(c3Renamed);
    AppSettings::instance().resetForTesting();
}

TEST_F(BreedReslotterTest, OwnSlotAndLinkedSlotTradePlaces) {
    BreedInfo& breed = fx_.addBreed(Genus::Norn, 40, "mover");
    breed.links.push_back({Genus::Norn, 41, true, false});
    BreedInfo& linked = fx_.addBreed(Genus::Norn, 41, "mover-part");
    linked.primary = false;
    linked.links.push_back({Genus::Norn, 40, true, false});
    // Both sprites are read before the move. After the swap both file names still exist, and only
    // their contents can show that the files really traded places.
    const std::string head40 = test::readText(dsFile(GameFolder::Images, "a0028.c16"));
    const std::string head41 = test::readText(dsFile(GameFolder::Images, "a0029.c16"));
    AppSettings::instance().setBreedName(Genus::Norn, 41, "Part");
    // An agent of the breed that names none of the moved slots is neither copied nor written.
    breed.agents.push_back({"plain.agents", "", true, false});
    const fs::path plain = fx_.game.addFile(Game::Ds, GameFolder::Agents, "plain.agents",
                                            PrayBuilder().plain("FILE", "a001e.c16", "slot 30").bytes());
    const auto plainTime = fs::last_write_time(plain);

    // Each target is occupied, but by a slot that moves in the same request, so the
    // occupied-target refusal must not apply. Renaming one file straight onto the other's name
    // would destroy it, which is why a swap needs an intermediate name.
    const ReslotResult result = reslot({shift(40, 41), shift(41, 40)}, false);
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.agentsUpdated, 0u);
    EXPECT_EQ(fs::last_write_time(plain), plainTime);
    EXPECT_EQ(test::readText(dsFile(GameFolder::Images, "a0029.c16")), head40);
    EXPECT_EQ(test::readText(dsFile(GameFolder::Images, "a0028.c16")), head41);
    ASSERT_TRUE(fx_.grid.cell(Genus::Norn, 41) && fx_.grid.cell(Genus::Norn, 40));
    EXPECT_EQ(fx_.grid.cell(Genus::Norn, 41)->name, "mover");
    EXPECT_TRUE(fx_.grid.cell(Genus::Norn, 41)->primary);
    // The link is remapped along with the records. It pointed from 40 to 41, and after the swap
    // the breed at 41 links to 40.
    EXPECT_EQ(fx_.grid.cell(Genus::Norn, 41)->links.at(0).slot, 40);
    EXPECT_EQ(fx_.grid.cell(Genus::Norn, 40)->name, "mover-part");
    EXPECT_EQ(AppSettings::instance().breedName(Genus::Norn, 40), "Part");
    // The mover had no custom name of its own, so its new slot must end up without one. A leftover
    // "Part" there would label the wrong breed.
    EXPECT_EQ(AppSettings::instance().breedName(Genus::Norn, 41), "");
    // Saved worlds were switched off for this call, so their step must not be announced at all.
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), Progress{"Updating saved worlds...", 5, 6}), 0);
}

TEST_F(BreedReslotterTest, HeadGenesWithoutHeadSpritesStayAndAreNamed) {
    BreedInfo& breed = fx_.addBreed(Genus::Norn, 40, "mover");
    (void)breed;
    // Removes the head sprite of both sexes, leaving the genome with a head gene that has no art
    // to move.
    fs::remove(dsFile(GameFolder::Images, "a0028.c16"));
    fs::remove(dsFile(GameFolder::Images, "a4028.c16"));
    const ReslotResult result = reslot({shift(40, 41)}, false);
    ASSERT_TRUE(result.success) << result.message;
    // The body gene moves to 41 and the head gene stays at 40. Pointing the head at 41 would name
    // a slot that has no head sprite of this breed.
    EXPECT_EQ(geneSlots(readGenomeFile(dsFile(GameFolder::Genetics, "mover.gen")).genes),
              (std::vector<std::pair<Genus, std::uint8_t>>{{Genus::Norn, 40}, {Genus::Norn, 41}}));
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_EQ(
        result.warnings[0],
        "No sprites for Head at Norn 28 (40). Those body parts will continue using their current slots.");
}

TEST_F(BreedReslotterTest, ADamagedAgentRollsEverythingBack) {
    addFullBreed();
    const auto whole = PrayBuilder().plain("FILE", "a0028.c16", "carried head").plain("AGNT", "x", "agent");
    // The agent step comes after genomes and renames, so by the time this damaged file is met
    // there is real work to undo.
    fx_.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents", whole.cutBy(3));
    const test::Snapshot before = fx_.games();
    const test::Snapshot records = fx_.records();

    const ReslotResult result = reslot({shift(40, 41)});
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "1 file could not be moved. The breed is still in its original slot.");
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].file, "mover.agents");
    EXPECT_EQ(result.failures[0].where, "My Agents");
    EXPECT_EQ(result.failures[0].reason.rfind("is damaged (", 0), 0u) << result.failures[0].reason;
    // The counters are unsigned, so a single sum of zero covers all five. A reslot that was rolled
    // back must not report work that no longer stands.
    EXPECT_EQ(result.genomesChanged + result.filesChanged + result.agentsUpdated + result.creaturesUpdated +
                  result.worldCreaturesUpdated,
              0u);
    EXPECT_TRUE(result.renamedFiles.empty());
    EXPECT_FALSE(result.backupFiles.empty());
    // The failed agent step stops the reslot: the exported creature and the saved world after it
    // are neither copied nor written.
    for (const fs::path& copy : result.backupFiles) {
        EXPECT_NE(copy.filename(), "moe.exp");
        EXPECT_NE(copy.filename(), "w.gen");
    }
    EXPECT_FALSE(result.installRecordHandled);

    test::Snapshot after = fx_.games();
    // Drops the backup copies this run added, because they are meant to survive a rollback.
    // Anything new below Backups/manifests is kept in the comparison, so an install record left
    // behind would still fail it. Erasing uses the iterator that erase returns, since the old one
    // is no longer valid.
    for (auto it = after.begin(); it != after.end();) {
        it = it->first.rfind("Backups/", 0) == 0 && it->first.rfind("Backups/manifests", 0) != 0 &&
                     !before.count(it->first)
                 ? after.erase(it)
                 : std::next(it);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(fx_.records(), records);
    EXPECT_TRUE(fx_.grid.cell(Genus::Norn, 40));
    EXPECT_FALSE(fx_.grid.cell(Genus::Norn, 41));
    EXPECT_TRUE(test::listTree(fx_.tmp()).empty()); // the undo folder went with the store
}

TEST_F(BreedReslotterTest, AgentsThatCannotBeRewrittenWholeAreNeverWritten) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"not pray", test::bytesOf("junk"), "Invalid PRAY file"},
        // A tag block that names the slot but does not decode: writing would keep the old slot in it.
        {"undecodable tags", PrayBuilder().plain("FILE", "a0028.c16", "x").plain("AGNT", "x", "").bytes(),
         "some of its blocks could not be rewritten"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the outcome of one bad agent from affecting the next.
        test::ReslotFixture fx;
        fx.addBreed(Genus::Norn, 40, "mover").agents.push_back({"mover.agents", "", true, true});
        const fs::path agent = fx.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents", c.bytes);
        const ReslotResult result =
            BreedReslotter::reslotBreed(40, Genus::Norn, {shift(40, 41)}, fx.game.ds(), nullptr, fx.policy,
                                        fx.grid, AppSettings::instance(), {}, false);
        EXPECT_FALSE(result.success) << c.name;
        ASSERT_EQ(result.failures.size(), 1u) << c.name;
        // Searches for the reason as part of the text, since the full message may say more around
        // it.
        EXPECT_NE(result.failures[0].reason.find(c.reason), std::string::npos) << result.failures[0].reason;
        // The bytes must match exactly. An agent that cannot be rewritten completely is left as it
        // was, because a half-converted one would name both the old and the new slot.
        EXPECT_EQ(test::readBytes(agent), c.bytes) << c.name;
        EXPECT_TRUE(fs::exists(fx.game.folder(Game::Ds, GameFolder::Images) / "a0028.c16")) << c.name;
    }
}

// Target names taken by entries that are not the breed's, in another letter case and by a folder:
// the reslot refuses, naming them, before any file changes, so the genome, the agent, the
// exported creature and the saved world are never written (and never written back).
TEST_F(BreedReslotterTest, TakenTargetNamesStopTheReslotBeforeAnyFileChanges) {
    addFullBreed();
    // The breed's own file would become a0029.att. This entry differs only in letter case, so an
    // exact name comparison would miss the clash.
    fx_.game.addFile(Game::Ds, GameFolder::BodyData, "A0029.ATT", "left behind by someone else");
    fs::create_directory(dsFile(GameFolder::Images, "a4029.c16"));
    // A reslot refused for an occupied target takes only the install-record folder's write probe.
    fx_.addBreed(Genus::Norn, 42, "neighbour");
    // Measures how many file operations a reslot takes when it is refused at once. The count is a
    // baseline, so the test does not depend on a fixed number.
    platform::FaultSeam::resetCount();
    ASSERT_EQ(reslot({shift(40, 42)}).message, "Target slot is occupied: 2A (42)");
    const int probeSteps = platform::FaultSeam::operationCount();
    const test::Snapshot before = test::snapshotOf(fx_.game.installFolder(Game::Ds));

    platform::FaultSeam::resetCount();
    const ReslotResult result = reslot({shift(40, 41)});
    // Equal counts are stronger evidence than equal snapshots: a file written and then put back
    // would leave the same snapshot but raise the count.
    EXPECT_EQ(platform::FaultSeam::operationCount(), probeSteps); // nothing else written, copied or renamed
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "2 files could not be moved. The breed is still in its original slot.");
    // Each failure gives the breed's current file name, the folder label and the target name in
    // the breed's own spelling, so the clash with A0029.ATT is reported as a0029.att.
    EXPECT_EQ(result.failures,
              (std::vector<FileFailure>{
                  {"a4028.c16", "DS/Images",
                   "a file named a4029.c16 is already there and does not belong to this breed"},
                  {"a0028.att", "DS/Body Data",
                   "a file named a0029.att is already there and does not belong to this breed"}}));
    EXPECT_TRUE(result.backupFiles.empty());
    EXPECT_EQ(test::snapshotOf(fx_.game.installFolder(Game::Ds)), before);
    EXPECT_TRUE(fx_.grid.cell(Genus::Norn, 40));
    EXPECT_FALSE(fx_.grid.cell(Genus::Norn, 41));
}

TEST_F(BreedReslotterTest, RunningOutOfMemoryOnAnAgentIsAFailureNotAThrow) {
    fx_.addBreed(Genus::Norn, 40, "mover").agents.push_back({"mover.agents", "", true, true});
    // The carried sprite is 4 << 20 bytes, or 4 MiB, against a limit of 1 << 20, or 1 MiB, so
    // reading the agent has to fail.
    fx_.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                     PrayBuilder().plain("FILE", "a0028.c16", std::string(4 << 20, 'x')).bytes());
    const test::Snapshot before = test::snapshotOf(fx_.game.installFolder(Game::Ds));
    ReslotResult result;
    {
        const test::ScopedMemoryLimit limit(1 << 20); // the agent's bytes cannot be held
        EXPECT_NO_THROW(result = reslot({shift(40, 41)}, false));
    }
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.failures.empty());
    EXPECT_EQ(test::snapshotOf(fx_.game.installFolder(Game::Ds)), before);
    EXPECT_TRUE(fx_.grid.cell(Genus::Norn, 40));
}

TEST_F(BreedReslotterTest, AFolderThatCannotBeListedStopsEveryRename) {
    fx_.addBreed(Genus::Norn, 40, "mover");
    fx_.policy.enabled = false; // with backups on, the backup step would meet the folder first
    GameDirectories& ds = fx_.game.dirs(Game::Ds);
    fs::remove_all(ds.overlayData);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the snapshot below is taken.
    std::ofstream(ds.overlayData) << "a file where a folder should be";
    const test::Snapshot before = fx_.games();
    const ReslotResult result = reslot({shift(40, 41)}, false);
    EXPECT_FALSE(result.success);
    // Exactly one failure is expected, for the folder itself. A folder that cannot be listed might
    // hold files of the breed, so renaming in the other folders would risk splitting the breed
    // between two slots.
    ASSERT_EQ(result.failures.size(), 1u) << result.message;
    EXPECT_EQ(result.failures[0].where, "DS/Overlay Data");
    EXPECT_EQ(result.failures[0].reason.rfind("Could not read the entire folder: ", 0), 0u);
    EXPECT_EQ(result.message, "1 file could not be moved. The breed is still in its original slot.");
    test::Snapshot after = fx_.games();
    std::erase_if(after, [&](const auto& entry) { return !before.count(entry.first); }); // the backup copies
    EXPECT_EQ(after, before);
}

TEST(BreedReslotterFaults, EveryFailedStepLeavesTheGameAsItWasOrTheReslotComplete) {
    test::reslotFaultLoop(true, test::Linked::none);
    test::reslotFaultLoop(false, test::Linked::none);
}

// Every fault that fails the backup of the linked breed's files stops the reslot before anything
// of either breed moves.
TEST(BreedReslotterFaults, AFailedBackupOfALinkedBreedStopsTheReslotBeforeAnythingMoves) {
    // Held by pointer so that each run can destroy the old fixture and build a new one, while the
    // lambdas keep referring to the same variable.
    std::unique_ptr<test::ReslotFixture> fx;
    test::Snapshot before;
    ReslotResult result;
    int linkedFailures = 0;
    // Leaves out everything under Backups. The breed's own backup may already have succeeded when
    // the linked one fails, and its copies are no sign that the game changed.
    const auto gameFiles = [&] {
        test::Snapshot shot = fx->games();
        std::erase_if(shot, [](const auto& entry) { return entry.first.starts_with("Backups"); });
        return shot;
    };
    test::failEachStep(
        [&] {
            // Frees the old fixture first. The assignment alone would build the new one while the
            // old one still existed, and its clean-up would then run after the new set-up.
            fx.reset();
            fx = std::make_unique<test::ReslotFixture>();
            // One body part and one sex keep the number of file operations small, and with it the
            // number of times the whole reslot is repeated.
            fx->artLetters = "a";
            fx->artSexes = {0};
            fx->addBreed(Genus::Norn, 40, "mover").links.push_back({Genus::Norn, 41, true, false});
            fx->addBreed(Genus::Norn, 41, "mover-part").primary = false;
            before = gameFiles();
        },
        [&] {
            result = BreedReslotter::reslotBreed(40, Genus::Norn, {shift(40, 42), shift(41, 43)},
                                                 fx->game.ds(), nullptr, fx->policy, fx->grid,
                                                 AppSettings::instance(), {}, false);
            return result.success;
        },
        [&](int step) {
            // Many steps fail somewhere else and end with another message. Only runs that failed
            // while backing up slot 41, hex 29, say anything about this rule; the others are
            // passed over.
            if (!result.message.starts_with("Failed to create backup for slot 29 (41)")) {
                return;
            }
            SCOPED_TRACE("step " + std::to_string(step) + " (" + platform::FaultSeam::lastFailedStep() + ")");
            ++linkedFailures;
            EXPECT_FALSE(result.success);
            EXPECT_EQ(gameFiles(), before);
            EXPECT_TRUE(result.renamedFiles.empty());
            EXPECT_TRUE(fx->grid.cell(Genus::Norn, 40) && fx->grid.cell(Genus::Norn, 41));
        });
    // Without this the test would pass even if no run ever reached the checks above, for example
    // after a change to the message wording.
    EXPECT_GT(linkedFailures, 0);
    fx.reset();
    AppSettings::instance().resetForTesting();
}

// A reslot that must roll back (its agent is damaged) meets a fault in its own undo: the message
// says so, and with backups off the undo folder, holding the only originals, stays and is named.
TEST(BreedReslotterFaults, AnUndoThatFailsKeepsTheOriginalsAndSaysWhere) {
    std::unique_ptr<test::ReslotFixture> fx;
    test::Snapshot before;
    ReslotResult result;
    int lostRuns = 0;
    test::failEachStep(
        [&] {
            fx.reset();
            fx = std::make_unique<test::ReslotFixture>();
            // With no backups, the undo copies are the only originals left, which makes losing
            // them permanent.
            fx->policy.enabled = false;
            fx->artLetters = "a";
            fx->artSexes = {0};
            fx->addBreed(Genus::Norn, 40, "mover").agents.push_back({"mover.agents", "Mover", true, true});
            // The cut agent makes every run fail, even one in which no other step does, so each
            // run has to undo its work and the failing step can fall inside the undo.
            fx->game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                             PrayBuilder().plain("FILE", "a0028.c16", "carried").cutBy(2));
            before = test::snapshotOf(fx->game.installFolder(Game::Ds));
        },
        [&] {
            result = BreedReslotter::reslotBreed(40, Genus::Norn, {shift(40, 42)}, fx->game.ds(), nullptr,
                                                 fx->policy, fx->grid, AppSettings::instance(), {}, false);
            return result.success;
        },
        [&](int step) {
            SCOPED_TRACE("step " + std::to_string(step) + " (" + platform::FaultSeam::lastFailedStep() + ")");
            EXPECT_FALSE(result.success);
            // Without this phrase the undo is taken to have worked, so the game must be exactly as
            // before and the temporary folder empty. With it, the game may differ and the checks
            // below turn to the kept copies.
            if (result.message.find("Could not restore") == std::string::npos) {
                EXPECT_EQ(test::snapshotOf(fx->game.installFolder(Game::Ds)), before);
                // The undo copies and the journal go with the store's folder, unless removing it is
                // the step that failed.
                test::expectStateFolderGoneOrNamed(*fx, result);
                EXPECT_TRUE(test::listTree(fx->tmp()).empty());
                return;
            }
            ++lostRuns;
            const std::string prefix =
                "The original copies of the files that could not be restored are kept in ";
            const auto warning = std::find_if(result.warnings.begin(), result.warnings.end(),
                                              [&](const std::string& w) { return w.starts_with(prefix); });
            ASSERT_NE(warning, result.warnings.end()) << ::testing::PrintToString(result.warnings);
            // "... kept in <folder>: <copy>, <copy>."
            const std::string named = warning->substr(prefix.size());
            // Splits the list at the first ": ". From "/s/r: /s/r/1, /s/r/2." it takes "/s/r" as
            // the folder, while the whole remainder is kept for finding each copy's path.
            const fs::path kept = named.substr(0, named.find(": "));
            // The kept folder must lie directly in the state folder.
            EXPECT_EQ(kept.parent_path(), fx->state());
            EXPECT_FALSE(test::listTree(kept).empty());
            // Every regular file left there has to be named in the warning by its full path. The
            // journal is excepted because it is not a copy of an original.
            for (const std::string& file : test::listTree(kept)) {
                if (fs::is_regular_file(kept / file) && file != "journal.txt") {
                    EXPECT_NE(named.find((kept / file).string()), std::string::npos) << file << " unnamed";
                }
            }
            // The journal stays, so that the next scan names what the reslot left out of place.
            EXPECT_TRUE(fs::exists(kept / "journal.txt"));
        });
    // Guards against a loop in which no undo ever failed; all the checks on kept copies would then
    // have been skipped unnoticed.
    EXPECT_GT(lostRuns, 0);
}

// One reslot lists each folder once and reads each install record once, however many of its
// steps ask about them: the planning, the leftovers check, the genome scan, the slot backups, the
// exported creatures, the saved worlds and the record moves.
TEST_F(BreedReslotterTest, ListsEachFolderAndReadsEachRecordOnce) {
    addFullBreed();
    fx_.addBreed(Genus::Norn, 26, "neighbour");
    // A second record, for a breed that does not move. The reslot may need to look at other
    // breeds' records as well, and these too may be read only once.
    InstallRecord other;
    other.loaded = true;
    other.source = "neighbour.agents";
    other.installed = "2024-01-01_00-00-00";
    other.slots = {{Genus::Norn, 26}};
    other.files = {{"Images", "a001a.c16", "", false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(other, fx_.policy, Genus::Norn, 26));

    // Counting starts after the set-up, so folders listed and records read while building the
    // fixture do not count against the reslot.
    platform::ListingSeam::countFolders();
    RecordReadLog::reset();
    const ReslotResult result = reslot({shift(40, 41)});
    // Both maps are copied before the listing count is switched off.
    const std::map<std::string, int> listed = platform::ListingSeam::listedFolders();
    const std::map<std::pair<std::string, SlotKey>, int> reads = RecordReadLog::reads();
    platform::ListingSeam::disarm();

    ASSERT_TRUE(result.success) << result.message;
    // These presence checks give the loops below their meaning: a count of one for each entry
    // would also hold for an empty map if nothing had been recorded.
    EXPECT_TRUE(listed.contains((fx_.policy.folder / "manifests").lexically_normal().string()));
    for (const fs::path& folder :
         {fx_.game.folder(Game::Ds, GameFolder::Images), fx_.game.folder(Game::Ds, GameFolder::Genetics),
          fx_.game.folder(Game::Ds, GameFolder::Agents), fx_.game.folder(Game::Ds, GameFolder::Exports),
          fx_.game.folder(Game::Ds, GameFolder::Worlds) / "Albia" / "Genetics"}) {
        // Paths are normalised to the same form as the recorded keys, since two spellings of one
        // folder would not match as strings.
        EXPECT_TRUE(listed.contains(folder.lexically_normal().string())) << folder;
    }
    for (const auto& [folder, times] : listed) {
        EXPECT_EQ(times, 1) << folder;
    }
    EXPECT_TRUE(reads.contains({fx_.policy.folder.lexically_normal().string(), SlotKey{Genus::Norn, 40}}));
    for (const auto& [record, times] : reads) {
        EXPECT_EQ(times, 1) << record.first << " " << slotLabel(record.second);
    }
}

} // namespace
} // namespace quorbel

namespace quorbel {
namespace {

// Before the first file changes, the journal in the reslot's folder of the state folder names the
// slots, every rename with both full names (straight to the new slot's name, or through a working
// name when the files trade names), the install records that move and the copies of the files
// rewritten in place; once the reslot ends whole it is gone.
TEST(BreedReslotterJournal, NamesEveryPlannedRenameAndCopyBeforeTheFilesChange) {
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "a swap" : "a move");
        test::ReslotFixture fx;
        // With a single part and sex, each breed has one sprite and one body data file, which
        // keeps the step counts below easy to work out.
        fx.artLetters = "a";
        fx.artSexes = {0};
        BreedInfo& breed = fx.addBreed(Genus::Norn, 40, "mover");
        if (swap) {
            breed.links.push_back({Genus::Norn, 41, true, false});
            BreedInfo& linked = fx.addBreed(Genus::Norn, 41, "mover-part");
            linked.primary = false;
            linked.links.push_back({Genus::Norn, 40, true, false});
        }
        std::vector<GenusSlotMapping> mappings{shift(40, 41)};
        if (swap) {
            mappings.push_back(shift(41, 40));
        }
        AppSettings::instance().resetForTesting();
        std::vector<InterruptedOperation> seen;
        const ReslotResult result = BreedReslotter::reslotBreed(
            40, Genus::Norn, mappings, fx.game.ds(), fx.game.c3(), fx.policy, fx.grid,
            AppSettings::instance(),
            [&](const std::string& text, int, int) {
                // The journal is read when this step is announced, the moment between the genome
                // rewrite and the first rename. Reading it after the reslot would find nothing, as
                // the last check in the loop confirms.
                if (text == "Renaming breed files...") {
                    seen = readInterruptedOperations(fx.state());
                }
            },
            false);
        ASSERT_TRUE(result.success) << result.message;
        ASSERT_EQ(seen.size(), 1u);
        const OperationPlan& plan = seen[0].plan;
        EXPECT_EQ(plan.operation, "reslot");
        // Lists the source and the target slot. For a swap these are the same two slots, so the
        // expected value holds in both runs.
        EXPECT_EQ(plan.slots, (std::vector<SlotKey>{{Genus::Norn, 40}, {Genus::Norn, 41}}));
        const fs::path images = fx.game.folder(Game::Ds, GameFolder::Images);
        const fs::path from = images / "a0028.c16";
        const fs::path to = images / "a0029.c16";
        const auto renamed = [&](const fs::path& a, const fs::path& b) {
            return std::any_of(plan.steps.begin(), plan.steps.end(),
                               [&](const JournalStep& step) { return step.from == a && step.to == b; });
        };
        if (!swap) {
            EXPECT_TRUE(renamed(from, to)) << ::testing::PrintToString(plan.steps.size());
        } else {
            // a0028.c16 steps aside to a working name, which then takes the name a0029.c16.
            const auto aside = std::find_if(plan.steps.begin(), plan.steps.end(),
                                            [&](const JournalStep& step) { return step.from == from; });
            ASSERT_NE(aside, plan.steps.end());
            platform::WorkingNameParts parts;
            EXPECT_TRUE(platform::parseWorkingName(aside->to.filename().string(), parts)) << aside->to;
            EXPECT_TRUE(renamed(aside->to, to));
        }
        // A move renames one sprite and one body data file directly, giving 2 steps. A swap moves
        // two files for each of two slots and takes two steps for each file, aside and then to the
        // final name: 2 x 2 x 2 = 8.
        EXPECT_EQ(plan.steps.size(), swap ? 8u : 2u); // the sprite and the body data of each slot moved
        // The record's new place at slot 41 must be in the plan as a write, so that an interrupted
        // run can be matched with the record it was about to create.
        EXPECT_TRUE(std::any_of(plan.records.begin(), plan.records.end(), [&](const JournalRecord& record) {
            return record.change == JournalRecord::Change::write &&
                   record.path == installRecordPath(fx.policy.folder, Genus::Norn, 41);
        }));
        // The genome, rewritten before the renames, with its copy in the reslot's folder.
        const fs::path genome = fx.game.folder(Game::Ds, GameFolder::Genetics) / "mover.gen";
        const auto copy = std::find_if(plan.copies.begin(), plan.copies.end(),
                                       [&](const JournalCopy& c) { return c.original == genome; });
        ASSERT_NE(copy, plan.copies.end());
        // Going up three levels from the copy, through its own folder and the reslot's folder,
        // reaches the state folder.
        EXPECT_EQ(copy->copy.parent_path().parent_path().parent_path(), fx.state());
        // One genome is rewritten for each breed that moves, so the swap has two copies.
        EXPECT_EQ(plan.copies.size(), swap ? 2u : 1u);
        EXPECT_TRUE(readInterruptedOperations(fx.state()).empty());
        AppSettings::instance().resetForTesting();
    }
}

// A state folder held in memory (tmpfs, ramfs) would lose the undo copies and the journal at a
// power loss: with backups on they go to the backup folder's ".quorbel-state" instead, with a
// warning; with backups off there is nowhere else, and the warning says what a power loss costs.
// Either way the folder goes when the reslot ends whole.
TEST(BreedReslotterStateFolder, AStateFolderHeldInMemoryKeepsNoCopies) {
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        test::ReslotFixture fx;
        fx.policy.enabled = backups;
        BreedInfo& breed = fx.addBreed(Genus::Norn, 40, "mover");
        breed.agents.push_back({"mover.agents", "Mover", true, true});
        fx.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                        PrayBuilder().plain("FILE", "a0028.c16", "carried head").bytes());
        const fs::path fallback = fx.policy.folder / ".quorbel-state";
        // The place where the reslot is expected to keep its copies in this run; the checks on the
        // journal and on the final clean-up both look here.
        const fs::path copiesAt = backups ? fallback : fx.state();
        platform::FaultSeam::reportRamBacked(fx.state());
        AppSettings::instance().resetForTesting();
        std::vector<std::string> seen; // the reslot's folder as the agents are about to change
        std::vector<InterruptedOperation> journals;
        const ReslotResult result = BreedReslotter::reslotBreed(
            40, Genus::Norn, {shift(40, 41)}, fx.game.ds(), fx.game.c3(), fx.policy, fx.grid,
            AppSettings::instance(),
            [&](const std::string& text, int, int) {
                // When this step is announced the genome has been rewritten but no agent has, so
                // mover.gen is the only copy expected even though the agent will change as well.
                if (text == "Updating agent files...") {
                    seen = test::listTree(copiesAt);
                    journals = readInterruptedOperations(copiesAt);
                }
            },
            false);
        // Ends the simulated condition before the first ASSERT. A failed ASSERT leaves the test at
        // once, and later tests would otherwise still see a state folder held in memory.
        platform::FaultSeam::reportRamBacked({});
        ASSERT_TRUE(result.success) << result.message;
        // The genome's undo copy and the journal were in the reslot's folder below copiesAt.
        ASSERT_EQ(journals.size(), 1u);
        EXPECT_EQ(journals[0].plan.operation, "reslot");
        ASSERT_EQ(journals[0].copies.size(), 1u);
        EXPECT_EQ(journals[0].copies[0].original.filename(), "mover.gen");
        EXPECT_EQ(journals[0].copies[0].copy.parent_path().parent_path().parent_path(), copiesAt);
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& entry) {
            return entry.ends_with("journal.txt");
        })) << ::testing::PrintToString(seen);
        // With backups on, the state folder may be absent or present but empty; either way nothing
        // was left in it.
        if (backups) {
            EXPECT_FALSE(fs::exists(fx.state()) && !test::listTree(fx.state()).empty());
        }
        const std::string warning = backups ? "kept in " + fallback.string() : "a power loss before it ends";
        const bool warned =
            std::any_of(result.warnings.begin(), result.warnings.end(), [&](const std::string& w) {
                // Both phrases must occur in the same warning. Two separate warnings, each with
                // one of them, would not tell the user why the copies went elsewhere or what is at
                // risk.
                return w.find("held in memory") != std::string::npos && w.find(warning) != std::string::npos;
            });
        EXPECT_TRUE(warned) << ::testing::PrintToString(result.warnings);
        // Ended whole: the reslot's folder is gone.
        EXPECT_TRUE(test::listTree(copiesAt).empty()) << ::testing::PrintToString(test::listTree(copiesAt));
        AppSettings::instance().resetForTesting();
    }
}

// The journal of a reslot cut short while the state folder was held in memory lies in the backup
// folder's ".quorbel-state": a reslot of one of its slots waits for it as for one in the state
// folder, and changes nothing; the scan names it.
TEST(BreedReslotterStateFolder, AJournalInTheBackupFoldersStateFolderHoldsBackAReslotAndIsNamedByTheScan) {
    test::ReslotFixture fx;
    fx.addBreed(Genus::Norn, 40, "mover");
    const fs::path folder = fx.policy.folder / ".quorbel-state" / "reslot-2020-01-01_00-00-00";
    fs::create_directories(folder);
    OperationJournal journal;
    // The journal is begun and never ended, which is the state an interrupted run leaves behind.
    // It names slot 40 and no steps, records or copies, so the slot alone has to be enough to hold
    // back the reslot.
    ASSERT_TRUE(OperationJournal::begin(folder, {"reslot", {{Genus::Norn, 40}}, {}, {}, {}}, journal));
    AppSettings::instance().resetForTesting();
    const test::Snapshot before = test::snapshotOf(fx.game.installFolder(Game::Ds));
    const ReslotResult result =
        BreedReslotter::reslotBreed(40, Genus::Norn, {shift(40, 41)}, fx.game.ds(), fx.game.c3(), fx.policy,
                                    fx.grid, AppSettings::instance(), {}, false);
    EXPECT_FALSE(result.success);
    EXPECT_NE(result.message.find("An interrupted reslot of "), std::string::npos) << result.message;
    // The message must give the full path of the journal, because it lies outside the usual state
    // folder and would be hard to find without it.
    EXPECT_NE(result.message.find(journal.path().string()), std::string::npos) << result.message;
    EXPECT_EQ(test::snapshotOf(fx.game.installFolder(Game::Ds)), before);
    // The scan names it too.
    const std::vector<std::string> said =
        leftoverWarnings(fx.game.ds(), fx.game.c3(), {fx.tmp(), fx.state(), fx.policy.folder});
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& warning) {
        return warning.find(journal.path().string()) != std::string::npos;
    })) << ::testing::PrintToString(said);
    AppSettings::instance().resetForTesting();
}

} // namespace
} // namespace quorbel
