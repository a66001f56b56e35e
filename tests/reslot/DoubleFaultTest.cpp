// A reslot whose file step fails and then one of the undo steps that failure set off: no original
// byte may be lost, the result must say failure, and every file that is not back under its own
// name must be named in the result.

#include "ReslotFixture.h"
#include "records/InstallRecord.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"
#include "support/FaultLoop.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/ReslotFaultLoop.h"

#include <gtest/gtest.h>

#include <set>

namespace quorbel {
namespace {

using test::resultText;
using test::Snapshot;
namespace fs = std::filesystem;

std::set<std::string> contents(const Snapshot& shot) {
    std::set<std::string> out;
    for (const auto& [name, content] : shot) {
        if (content != "<dir>") {
            out.insert(content);
        }
    }
    return out;
}

struct Setup {
    const char* name;
    bool backups;
};

class ReslotDoubleFault : public ::testing::TestWithParam<Setup> {
protected:
    ~ReslotDoubleFault() override { AppSettings::instance().resetForTesting(); }

    void prepare() {
        // The old fixture goes first: it puts TMPDIR back as it found it, and the new one then
        // points it at its own folder.
        fx_.reset();
        fx_ = std::make_unique<test::ReslotFixture>();
        fx_->artLetters = "a";
        fx_->addBreed(Genus::Norn, 40, "mover");
        // An exported creature of the breed: its rewrite is one more working file that may stay.
        fx_->game.addFile(test::Game::Ds, test::GameFolder::Exports, "moe.creature",
                          test::PrayBuilder()
                              .plain("GENE", "moe", test::GenomeBuilder::forBreed(Genus::Norn, 40).bytes())
                              .plain("CREA", "moe", "creature data")
                              .bytes());
        // A saved world's genome of the breed: a player's file rewritten in place, with backups
        // or without (then its undo copy in the reslot's folder is its only other copy).
        fx_->game.addFile(test::Game::Ds, test::GameFolder::Worlds, "Albia/Genetics/w.gen",
                          test::GenomeBuilder::forBreed(Genus::Norn, 40).bytes());
        fx_->policy.enabled = GetParam().backups;
        if (!GetParam().backups) {
            fx_->policy.folder.clear();
        }
        AppSettings::instance().resetForTesting();
        before_ = fx_->games();
    }

    bool run() {
        result_ = BreedReslotter::reslotBreed(40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 41, {}}},
                                              fx_->game.ds(), fx_->game.c3(), fx_->policy, fx_->grid,
                                              AppSettings::instance(), {}, true);
        return result_.success;
    }

    void verify(const test::FaultPair& pair) {
        SCOPED_TRACE(pair.label() + ": " + result_.message);
        const std::string said = resultText(result_);
        // The reslot's folder of the state folder, with its journal and undo copies, and the record
        // folder's probe file are named whenever they stay; the temporary folder is not used.
        test::expectStateFolderGoneOrNamed(*fx_, result_);
        EXPECT_TRUE(test::listTree(fx_->tmp()).empty());
        if (const fs::path probe = fx_->game.backupDir() / "manifests" / ".write-test"; fs::exists(probe)) {
            EXPECT_NE(said.find(probe.string()), std::string::npos) << "the probe file left unnamed";
        }
        // A working file of the writers of creatures and records is named, whatever the outcome.
        Snapshot written = fx_->games();
        written.merge(fx_->records());
        for (const std::string& name : test::workingNamesIn(written)) {
            if (name.ends_with(".qrl-new")) {
                EXPECT_NE(said.find(fs::path(name).filename().string()), std::string::npos)
                    << name << " left unnamed";
            }
        }
        if (result_.success) {
            // A step after the files all moved (the records, the names): the reslot stands and
            // a warning says what did not follow.
            EXPECT_FALSE(result_.warnings.empty());
            return;
        }
        const Snapshot after = fx_->games();
        Snapshot everywhere = after;
        everywhere.merge(test::snapshotOf(fx_->state()));
        const std::set<std::string> kept = contents(everywhere);
        for (const auto& [name, content] : before_) {
            if (content == "<dir>") {
                continue;
            }
            EXPECT_TRUE(kept.count(content)) << name << " lost its bytes";
            const auto now = after.find(name);
            if (now == after.end() || now->second != content) {
                EXPECT_NE(said.find(fs::path(name).filename().string()), std::string::npos)
                    << name << " is not back and the result does not name it";
            }
        }
        for (const std::string& working : test::workingNamesIn(after)) {
            EXPECT_NE(said.find(fs::path(working).filename().string()), std::string::npos)
                << working << " left unnamed";
        }
        if (result_.message.ends_with("The breed is still in its original slot.")) {
            for (const auto& [name, content] : before_) {
                EXPECT_TRUE(after.count(name)) << name;
            }
        }
    }

    std::unique_ptr<test::ReslotFixture> fx_;
    Snapshot before_;
    ReslotResult result_;
};

TEST_P(ReslotDoubleFault, AFailedStepAndAFailedUndoLoseNothingAndNameWhatIsLeft) {
    const test::FaultPairResult runs = test::failEachStepThenEachLater(
        [&] { prepare(); }, [&] { return run(); }, [&](const test::FaultPair& pair) { verify(pair); });
    EXPECT_GT(runs.runs, 0);
    EXPECT_LT(runs.reportedSuccessDespiteFault, runs.runs);
    std::cout << GetParam().name << ": " << runs.runs << " double-fault runs, "
              << runs.reportedSuccessDespiteFault << " of them after the files had all moved\n";
}

INSTANTIATE_TEST_SUITE_P(Backups, ReslotDoubleFault,
                         ::testing::Values(Setup{"with backups", true}, Setup{"without backups", false}),
                         [](const auto& param) { return std::string(param.param.backups ? "On" : "Off"); });

} // namespace
} // namespace quorbel
