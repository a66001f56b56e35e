// A delete killed at any point (SIGKILL in a child process, as its N-th file step begins or after
// a random delay) loses no original byte: every file of the installation as it was before is
// still there under its name, a working name or in the backup folder. The one exception is the
// sound the breed's install had replaced: the delete puts the player's original back over it.

#include "DeleteFixture.h"
#include "settings/AppSettings.h"
#include "support/KillTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::Snapshot;

TEST(DeleteKill, AKilledDeleteLosesNoOriginalBytes) {
    std::unique_ptr<DeleteFixture> d;
    Snapshot before;
    const auto prepare = [&] {
        d.reset();
        d = std::make_unique<DeleteFixture>();
        d->addFullBreed();
        AppSettings::instance().resetForTesting();
        before = d->gameFiles();
    };
    const auto operation = [&] { d->deleteBreed({test::linkTo(42)}); };
    const auto check = [&](const test::KillRun&) {
        // The game folders and the backups, working names included.
        const std::set<std::string> kept = test::fileContents(test::snapshotOf(d->fx.dir.path()));
        std::string problem;
        for (const auto& [name, content] : before) {
            if (content != "<dir>" && !kept.count(content)) {
                problem += " " + name + " lost its bytes;";
            }
        }
        return problem;
    };
    const test::KillTestResult result =
        test::killAtRandomPoints(prepare, operation, check, {30, std::chrono::milliseconds(10000), 0});
    EXPECT_GT(result.steps, 10);
    EXPECT_GT(result.killedEarly, 0);
    EXPECT_TRUE(result.failures.empty())
        << "seed " << result.seed << ": " << ::testing::PrintToString(result.failures);
    d.reset();
    AppSettings::instance().resetForTesting();
}

} // namespace
} // namespace quorbel
