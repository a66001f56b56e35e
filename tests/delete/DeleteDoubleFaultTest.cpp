// A delete whose file step fails and then one of the undo steps that failure set off, with backups
// on and off: no original byte may be lost (it is in the game folders, the backups or the copies
// the delete keeps in its state folder), a failed delete must say so, and every file that is not
// back under its own name must be named in the result; a delete that completes with backups on
// has a backup of every file it removed.

#include "DeleteFixture.h"
#include "platform/UserFolders.h"
#include "settings/AppSettings.h"
#include "support/FaultLoop.h"
#include "support/ResultText.h"

#include <gtest/gtest.h>

#include <iostream>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::resultText;
using test::Snapshot;
namespace fs = std::filesystem;

class DeleteDoubleFault : public ::testing::TestWithParam<bool> {
protected:
    ~DeleteDoubleFault() override { AppSettings::instance().resetForTesting(); }

    void prepare() {
        d_.reset();
        d_ = std::make_unique<DeleteFixture>();
        d_->addFullBreed(); // the extra files, removed after the commit, are left to the single-fault loop
        d_->fx.policy.enabled = GetParam();
        AppSettings::instance().resetForTesting();
        before_ = d_->gameFiles();
    }

    bool run() {
        result_ = d_->deleteBreed({test::linkTo(42)});
        return result_.success;
    }

    void verify(const test::FaultPair& pair) {
        SCOPED_TRACE(pair.label() + ": " + result_.message);
        const Snapshot after = d_->gameFiles();
        const std::set<std::string> backedUp = test::fileContents(test::snapshotOf(d_->fx.policy.folder));
        const std::string said = resultText(result_);
        for (const std::string& working : test::removingNamesIn(after)) {
            EXPECT_NE(said.find(fs::path(working).filename().string()), std::string::npos)
                << working << " left unnamed";
        }
        if (result_.success) {
            if (!GetParam()) {
                return;
            }
            // A file replaced by name (the player's original put back) counts as removed too.
            const std::set<std::string> left = test::fileContents(after);
            for (const auto& [name, content] : before_) {
                if (content != "<dir>" && !left.count(content)) {
                    EXPECT_TRUE(backedUp.count(content)) << name << " removed without a backup";
                }
            }
            return;
        }
        EXPECT_FALSE(result_.message.empty());
        std::set<std::string> kept = test::fileContents(after);
        kept.insert(backedUp.begin(), backedUp.end());
        const std::set<std::string> stateCopies =
            test::fileContents(test::snapshotOf(platform::stateFolder()));
        kept.insert(stateCopies.begin(), stateCopies.end());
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
    }

    std::unique_ptr<DeleteFixture> d_;
    Snapshot before_;
    ReslotResult result_;
};

TEST_P(DeleteDoubleFault, AFailedStepAndAFailedUndoLoseNothingAndNameWhatIsLeft) {
    const test::FaultPairResult runs = test::failEachStepThenEachLater(
        [&] { prepare(); }, [&] { return run(); }, [&](const test::FaultPair& pair) { verify(pair); });
    EXPECT_GT(runs.runs, 0);
    EXPECT_LT(runs.reportedSuccessDespiteFault, runs.runs);
    std::cout << (GetParam() ? "backups on: " : "backups off: ") << runs.runs << " double-fault runs, "
              << runs.reportedSuccessDespiteFault << " of them after the commit\n";
}

INSTANTIATE_TEST_SUITE_P(Backups, DeleteDoubleFault, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

} // namespace
} // namespace quorbel
