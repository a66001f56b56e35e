/*
 * Checks that install records follow their breed when its slot changes: the record is filed under
 * the new slot, its file names are rewritten, and files the breed had overwritten return to the
 * old slot where possible. Each test stores records through the fixture, runs moveInstallRecords
 * by way of move(), and reads the records back from disk. Warnings collect in one vector that the
 * fixture shares between calls. The last test repeats chains and cycles with a fault at successive
 * steps to show that no record gets lost.
 */
#include "reslot/RecordMoves.h"

#include "ReslotFixture.h"
#include "game/formats/Digest.h"
#include "platform/FaultSeam.h"
#include "records/InstallRecord.h"
#include "support/FaultLoop.h"

#include <gtest/gtest.h>

#include "game/formats/SlotCode.h"
#include <fstream>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
namespace fs = std::filesystem;

GenusSlotMapping shift(std::uint8_t from, std::uint8_t to) {
    return {Genus::Norn, from, Genus::Norn, to, {}};
}

// Builds a record with one sprite whose name carries the slot as a letter: slot 5 gives 'a' + 5 =
// 'f', hence a00f.c16. No primary slot is set here, so tests can see that the stored record gains
// one.
InstallRecord recordFrom(const std::string& source, std::uint8_t slot) {
    InstallRecord record;
    record.loaded = true;
    record.source = source;
    record.installed = "2024-01-01_00-00-00";
    record.slots = {{Genus::Norn, slot}};
    record.files.push_back(
        {"Images", "a00" + std::string(1, char('a' + slot)) + ".c16", "", false, "", "", ""});
    return record;
}

class RecordMovesTest : public ::testing::Test {
protected:
    // The slot argument chooses the key the record is filed under and may differ from the slots
    // listed inside it. A failed ASSERT leaves only this helper, not the test that called it.
    void store(const InstallRecord& record, std::uint8_t slot) const {
        ASSERT_TRUE(writeInstallRecord(record, fx_.policy, Genus::Norn, slot));
    }
    // An empty string stands for "no record at this slot", so the records in these tests need a
    // non-empty source.
    std::string sourceAt(std::uint8_t slot) const {
        const InstallRecord record = readInstallRecord(fx_.policy, Genus::Norn, slot);
        return record.loaded ? record.source : "";
    }
    // A false result is not an error in these tests: it means that no existing record was found to
    // move, even when a fresh one was written instead.
    bool move(const std::vector<GenusSlotMapping>& mappings,
              const std::vector<std::pair<std::string, std::string>>& genomes = {},
              const ChangedFiles& changed = {}) {
        return moveInstallRecords(fx_.policy, mappings, genomes, fx_.game.ds(), fx_.game.c3(), changed,
                                  warnings_);
    }
    test::ReslotFixture fx_;
    std::vector<std::string> warnings_;
};

TEST_F(RecordMovesTest, SwapAndIdentity) {
    store(recordFrom("A", 5), 5);
    store(recordFrom("B", 6), 6);
    store(recordFrom("C", 9), 9);
    // In the swap each target slot is still occupied by the other record, so writing one straight
    // over the other would lose it. The mapping from 9 to 9 must leave its record in place.
    EXPECT_TRUE(move({shift(5, 6), shift(6, 5), shift(9, 9)}));
    EXPECT_EQ(sourceAt(5), "B");
    EXPECT_EQ(sourceAt(6), "A");
    EXPECT_EQ(sourceAt(9), "C");
    const InstallRecord a = readInstallRecord(fx_.policy, Genus::Norn, 6);
    EXPECT_EQ(a.slots, (SlotSet{{Genus::Norn, 6}}));
    EXPECT_EQ(a.files.at(0).name, "a00g.c16");
    EXPECT_TRUE(a.hasPrimary);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(RecordMovesTest, IncompleteRecordMovesWithAWarningAndLoadsCompleteAfterwards) {
    std::string text = formatInstallRecord(recordFrom("A", 5));
    const auto count = text.find("filecount\t1");
    ASSERT_NE(count, std::string::npos) << text;
    // The 11 characters are "filecount", a tab and the digit. The header now promises three files
    // while one is listed, and this mismatch is what makes the record incomplete.
    text.replace(count, 11, "filecount\t3");
    // An output stream does not create folders, and this text bypasses writeInstallRecord, so the
    // folder has to be made first.
    fs::create_directories(fx_.policy.folder / "manifests");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(installRecordPath(fx_.policy.folder, Genus::Norn, 5)) << text;
    ASSERT_TRUE(readInstallRecord(fx_.policy, Genus::Norn, 5).incomplete);
    EXPECT_TRUE(move({shift(5, 7)}));
    EXPECT_EQ(warnings_,
              (std::vector<std::string>{
                  "The install record for Norn F (5) is incomplete. Some files may keep their old names or "
                  "fail to restore when the breed is removed."}));
    const InstallRecord moved = readInstallRecord(fx_.policy, Genus::Norn, 7);
    EXPECT_TRUE(moved.loaded);
    // The moved record is written anew with a count that matches its entries, so the warning above
    // is the only trace of the gap.
    EXPECT_FALSE(moved.incomplete);
    EXPECT_EQ(sourceAt(5), "");
}

TEST_F(RecordMovesTest, ABreedWithoutRecordGetsAFreshOneListingItsGenomes) {
    const fs::path genome =
        fx_.game.addGenome(Game::Ds, "norn.gen", test::GenomeBuilder::forBreed(Genus::Norn, 5));
    // Of the three genomes listed, only norn.gen exists in an installed game; the others are left
    // out without failing the move.
    EXPECT_FALSE(move({shift(5, 6)},
                      {{"Genetics", "norn.gen"}, {"Genetics", "missing.gen"}, {"C3_Genetics", "x.gen"}}));
    const InstallRecord fresh = readInstallRecord(fx_.policy, Genus::Norn, 6);
    ASSERT_TRUE(fresh.loaded);
    EXPECT_TRUE(fresh.hasPrimary);
    EXPECT_EQ(fresh.primarySlot, 6);
    EXPECT_TRUE(fresh.slots.empty());
    ASSERT_EQ(fresh.files.size(), 1u);
    EXPECT_EQ(fresh.files[0].sha1, fileSha1(genome));
    EXPECT_FALSE(moveInstallRecords({}, {shift(5, 6)}, {}, fx_.game.ds(), nullptr, {}, warnings_));
}

TEST_F(RecordMovesTest, OverwrittenFilesComeBackAtTheOldSlotWhenItIsFree) {
    const fs::path images = fx_.game.folder(Game::Ds, GameFolder::Images);
    const fs::path copy = fx_.dir.write("games/Backups/2024/Images/a00f.c16", "the original a00f");
    fx_.game.addFile(Game::Ds, GameFolder::Images, "a00g.c16", "the breed's sprite, moved");
    // Occupies the old name of the second entry, so nothing may be put back there.
    fx_.game.addFile(Game::Ds, GameFolder::Images, "b00f.c16", "somebody's file");
    const fs::path genome =
        fx_.game.addGenome(Game::Ds, "norn.gen", test::GenomeBuilder::forBreed(Genus::Norn, 6));
    InstallRecord record = recordFrom("A", 5);
    record.files = {
        {"Images", "a00f.c16", "s1", true, copy.string(), "", "p1"},
        {"Images", "b00f.c16", "s2", true, "", "",
         "s2"}, // overwrote an identical file; the old name is taken
        {"Images", "c00f.c16", "s3", true, "", "",
         "s3"}, // identical file, old name free: copied back from the new name
        {"Genetics", "NORN.gen", "stale", false, "", "", ""}, // spelled as the games allow
        {"Images", "readme.txt", "s5", false, "", "", ""},
    };
    fx_.game.addFile(Game::Ds, GameFolder::Images, "c00g.c16", "identical");
    store(record, 5);
    // The genome is listed as changed but with an empty digest. The updater of the record then has
    // to hash the file itself, which replaces "stale", and must match NORN.gen to norn.gen despite
    // the case.
    EXPECT_TRUE(
        move({shift(5, 6)}, {},
             {{(fx_.game.folder(Game::Ds, GameFolder::Genetics) / "norn.gen").lexically_normal(), ""}}));
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(test::readText(images / "a00f.c16"), "the original a00f");
    EXPECT_EQ(test::readText(images / "c00f.c16"), "identical");
    const InstallRecord moved = readInstallRecord(fx_.policy, Genus::Norn, 6);
    ASSERT_EQ(moved.files.size(), 5u);
    // With the original back at a00f.c16 the debt is settled: the overwritten flag, the copy path
    // and the last digest are all cleared.
    EXPECT_EQ(moved.files[0], (InstallRecordEntry{"Images", "a00g.c16", "s1", false, "", "", ""}));
    // The old name was taken, so the entry stays flagged and now remembers b00f.c16, the name its
    // overwritten file belongs to.
    EXPECT_EQ(moved.files[1], (InstallRecordEntry{"Images", "b00g.c16", "s2", true, "", "b00f.c16", "s2"}));
    EXPECT_EQ(moved.files[2], (InstallRecordEntry{"Images", "c00g.c16", "s3", false, "", "", ""}));
    EXPECT_EQ(moved.files[3].sha1, fileSha1(genome));
    // The name carries no slot letter, so it passes through unchanged.
    EXPECT_EQ(moved.files[4].name, "readme.txt");
}

// A genome the reslot rewrote is recorded with the digest of the bytes it wrote, in a moved
// record and in a fresh one alike; the file is not read back for it.
TEST_F(RecordMovesTest, ARewrittenGenomeIsRecordedWithTheDigestOfTheBytesWritten) {
    const fs::path genome =
        fx_.game.addGenome(Game::Ds, "norn.gen", test::GenomeBuilder::forBreed(Genus::Norn, 6));
    // This text cannot be the hash of any file, so finding it in a record proves that the value
    // came from this map.
    const ChangedFiles changed{{genome.lexically_normal(), "digest of the bytes written"}};
    InstallRecord record = recordFrom("A", 5);
    record.files = {{"Genetics", "norn.gen", "before", false, "", "", ""}};
    store(record, 5);
    EXPECT_TRUE(move({shift(5, 6)}, {}, changed));
    EXPECT_EQ(readInstallRecord(fx_.policy, Genus::Norn, 6).files.at(0).sha1, "digest of the bytes written");

    EXPECT_FALSE(move({shift(7, 8)}, {{"Genetics", "norn.gen"}}, changed)); // no record at 7: a fresh one
    EXPECT_EQ(readInstallRecord(fx_.policy, Genus::Norn, 8).files.at(0).sha1, "digest of the bytes written");
}

TEST_F(RecordMovesTest, ARecordUnderAnotherKeyStays) {
    InstallRecord other = recordFrom("O", 9);
    // The record mentions slot 5 but is filed under 9. Records are looked up by their key, so a
    // move from 5 must not pick it up or alter it.
    other.slots.insert({Genus::Norn, 5});
    store(other, 9);
    EXPECT_FALSE(move({shift(5, 6)}));
    EXPECT_EQ(readInstallRecord(fx_.policy, Genus::Norn, 9), other);
}

// When a record write fails, no record is lost: each stays where it was or has moved, and the
// warnings name every record that did not move.
TEST_F(RecordMovesTest, FailedWritesLoseNoRecordInChainsAndCycles) {
    struct Case {
        const char* name;
        std::vector<GenusSlotMapping> mappings;
    };
    const Case cases[] = {
        {"chain", {shift(1, 2), shift(2, 3)}},
        {"swap", {shift(1, 2), shift(2, 1)}},
        {"rotation", {shift(1, 2), shift(2, 3), shift(3, 1)}},
    };
    for (const Case& c : cases) {
        const auto loop = test::failEachStep(
            [&] {
                // Each round starts from fresh records; any left from the round before could pass
                // for a successful move.
                fs::remove_all(fx_.policy.folder / "manifests");
                for (const GenusSlotMapping& m : c.mappings) {
                    // The source names the slot a record started in: after the mapping from 1 to
                    // 2, slot 2 should hold "R1".
                    store(recordFrom("R" + std::to_string(m.fromSlot), m.fromSlot), m.fromSlot);
                }
                warnings_.clear();
            },
            [&] {
                move(c.mappings);
                // Success is judged by the absence of warnings, since the return value of move()
                // speaks of records found and not of failed writes.
                return warnings_.empty();
            },
            [&](int step) {
                for (const GenusSlotMapping& m : c.mappings) {
                    const std::string mine = "R" + std::to_string(m.fromSlot);
                    const bool moved = sourceAt(m.toSlot) == mine;
                    const bool stayed = sourceAt(m.fromSlot) == mine;
                    // A record may be present at both slots after a fault; only its absence from
                    // both counts as lost.
                    EXPECT_TRUE(moved || stayed) << c.name << ": record " << mine << " lost at step " << step;
                    bool named = false;
                    for (const std::string& w : warnings_) {
                        // The label together with " could not" ties the match to the warning about
                        // this very record, so a warning about its neighbour in the chain does not
                        // count.
                        named = named || w.find("record for Norn " + slotCodeLabel(m.fromSlot) +
                                                " could not") != std::string::npos;
                    }
                    EXPECT_TRUE(moved || named)
                        << c.name << ": " << mine << " did not move, unnamed, step " << step;
                }
                EXPECT_TRUE(test::workingNamesIn(fx_.records()).empty()) << c.name << " step " << step;
            });
        // Guards against a loop that reached no step at all, in which case the checks above would
        // not have run.
        EXPECT_GT(loop.steps, 0) << c.name;
    }
}

} // namespace
} // namespace quorbel
