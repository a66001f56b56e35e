// A reslot killed at any point (SIGKILL in a child process, as its N-th file step begins or after
// a random delay) loses no original byte: every file of the installation as it was before is
// still there under its name, a working name, in the undo folder or in a backup; or the reslot
// is complete on disk (with backups off the rewritten genome and agent then replace the old ones,
// and the undo folder goes).

#include "ReslotFixture.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"
#include "support/KillTest.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
using test::Snapshot;

std::set<std::string> contents(const Snapshot& shot) {
    std::set<std::string> out;
    for (const auto& [name, content] : shot) {
        if (content != "<dir>") {
            out.insert(content);
        }
    }
    return out;
}

// The snapshot without the game's configuration, which names the fixture's own folder.
Snapshot breedFiles(Snapshot shot) {
    std::erase_if(shot, [](const auto& entry) { return entry.first.ends_with(".cfg"); });
    return shot;
}

TEST(ReslotKill, AKilledReslotLosesNoOriginalBytes) {
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        std::unique_ptr<test::ReslotFixture> fx;
        Snapshot before;
        const auto prepare = [&] {
            fx.reset(); // the old fixture puts TMPDIR back before the new one points it at its folder
            fx = std::make_unique<test::ReslotFixture>();
            fx->artLetters = "ab";
            fx->policy.enabled = backups;
            if (!backups) {
                fx->policy.folder.clear();
            }
            BreedInfo& breed = fx->addBreed(Genus::Norn, 40, "mover");
            breed.agents.push_back({"mover.agents", "Mover", true, true});
            fx->game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                             test::PrayBuilder().plain("FILE", "a0028.c16", "carried").bytes());
            AppSettings::instance().resetForTesting();
            before = fx->games();
        };
        const auto operation = [&] {
            BreedReslotter::reslotBreed(40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 41, {}}},
                                        fx->game.ds(), fx->game.c3(), fx->policy, fx->grid,
                                        AppSettings::instance(), {}, false);
        };
        // The installation as a complete reslot leaves it.
        prepare();
        operation();
        const Snapshot done = breedFiles(fx->games());
        const auto check = [&](const test::KillRun&) {
            if (breedFiles(fx->games()) == done) {
                return std::string();
            }
            // The games, the backups and the system temporary folder with the undo copies.
            const std::set<std::string> kept = contents(test::snapshotOf(fx->dir.path()));
            std::string problem;
            for (const auto& [name, content] : before) {
                if (content != "<dir>" && !kept.count(content)) {
                    problem += " " + name + " lost its bytes;";
                }
            }
            return problem;
        };
        const test::KillTestResult result =
            test::killAtRandomPoints(prepare, operation, check, {24, std::chrono::milliseconds(8000), 0});
        EXPECT_GT(result.steps, 10);
        EXPECT_GT(result.killedEarly, 0);
        EXPECT_TRUE(result.failures.empty())
            << "seed " << result.seed << ": " << ::testing::PrintToString(result.failures);
        fx.reset();
        AppSettings::instance().resetForTesting();
    }
}

} // namespace
} // namespace quorbel
