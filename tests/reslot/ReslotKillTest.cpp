// A reslot killed at any point (SIGKILL in a child process, as its N-th file step begins or after
// a random delay) loses no original byte: every file of the installation as it was before is
// still there under its name, a working name, in the reslot's folder of the state folder or in a
// backup. And the game folders with the backup folder are as before or as after the reslot, or the
// next scan names the interrupted reslot (its journal) and every file that is not where it was:
// renamed straight to the new slot's name, under a working name, or rewritten with its copy kept.

#include "ReslotFixture.h"
#include "records/OperationJournal.h"
#include "reslot/BreedReslotter.h"
#include "scan/Leftovers.h"
#include "settings/AppSettings.h"
#include "support/KillTest.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <string>

namespace quorbel {
namespace {

using test::Game;
using test::GameFolder;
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

// The files of a snapshot without the game's configuration (it names the fixture's own folder),
// nor the record folder's write probe, with every time stamp (of a backup folder, in a record) made
// one, so that two runs compare.
Snapshot comparable(const Snapshot& shot) {
    static const std::regex stamp(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}(-\d+)?)");
    Snapshot out;
    for (const auto& [name, content] : shot) {
        // The record folder's write probe holds nothing of the player's.
        if (content != "<dir>" && !name.ends_with(".cfg") && !name.ends_with("/.write-test")) {
            out.emplace(std::regex_replace(name, stamp, "<stamp>"),
                        std::regex_replace(content, stamp, "<stamp>"));
        }
    }
    return out;
}

// What the kills found.
struct KillFigures {
    int asBeforeOrAfter = 0;
    int interruptedNamed = 0;
};

TEST(ReslotKill, AKilledReslotLosesNoOriginalBytesAndTheScanNamesWhatIsOutOfPlace) {
    // The breed moves to a free slot (each file straight to its new name), or trades places with
    // its linked slot (every file through a working name).
    struct Setup {
        bool backups;
        bool swap;
    };
    for (const auto [backups, swap] :
         {Setup{true, false}, Setup{false, false}, Setup{true, true}, Setup{false, true}}) {
        const std::string label =
            std::string(backups ? "backups on" : "backups off") + (swap ? ", a swap" : "");
        SCOPED_TRACE(label);
        std::unique_ptr<test::ReslotFixture> fx;
        Snapshot before;
        KillFigures figures;
        const auto prepare = [&] {
            fx.reset(); // the old fixture puts TMPDIR back before the new one points it at its folder
            fx = std::make_unique<test::ReslotFixture>();
            fx->artLetters = "ab";
            fx->policy.enabled = backups;
            if (!backups) {
                fx->policy.folder.clear();
            }
            BreedInfo& breed = fx->addBreed(Genus::Norn, 40, "mover");
            if (swap) {
                breed.links.push_back({Genus::Norn, 41, true, false});
                BreedInfo& linked = fx->addBreed(Genus::Norn, 41, "mover-part");
                linked.primary = false;
                linked.links.push_back({Genus::Norn, 40, true, false});
            }
            BreedInfo& mover = *fx->grid.cell(Genus::Norn, 40);
            mover.agents.push_back({"mover.agents", "Mover", true, true});
            fx->game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                             test::PrayBuilder().plain("FILE", "a0028.c16", "carried").bytes());
            // A player's exported creature, rewritten in place.
            fx->game.addFile(Game::Ds, GameFolder::Exports, "moe.exp",
                             test::PrayBuilder()
                                 .plain("GENE", "moe", test::GenomeBuilder::forBreed(Genus::Norn, 40).bytes())
                                 .bytes());
            AppSettings::instance().resetForTesting();
            before = fx->games();
        };
        const auto operation = [&] {
            std::vector<GenusSlotMapping> mappings{{Genus::Norn, 40, Genus::Norn, 41, {}}};
            if (swap) {
                mappings.push_back({Genus::Norn, 41, Genus::Norn, 40, {}});
            }
            BreedReslotter::reslotBreed(40, Genus::Norn, mappings, fx->game.ds(), fx->game.c3(), fx->policy,
                                        fx->grid, AppSettings::instance(), {}, false);
        };
        // The installation as a complete reslot leaves it.
        prepare();
        operation();
        const Snapshot done = comparable(fx->games());
        ASSERT_TRUE(readInterruptedOperations(fx->state()).empty());
        const auto check = [&](const test::KillRun&) {
            const Snapshot nowShot = fx->games();
            const Snapshot now = comparable(nowShot);
            if (now == done) {
                ++figures.asBeforeOrAfter; // complete: the rewritten files replace the old ones
                return std::string();
            }
            std::string problem;
            // The games, the backups and the state folder with the undo copies.
            const std::set<std::string> kept = contents(test::snapshotOf(fx->dir.path()));
            for (const auto& [name, content] : before) {
                if (content != "<dir>" && !kept.count(content)) {
                    problem += " " + name + " lost its bytes;";
                }
            }
            if (now == comparable(before)) {
                ++figures.asBeforeOrAfter;
                return problem;
            }
            // Neither: the next scan must name the interrupted reslot and each file out of place.
            const std::vector<InterruptedOperation> interrupted = readInterruptedOperations(fx->state());
            const bool named = std::any_of(interrupted.begin(), interrupted.end(), [](const auto& op) {
                return op.damaged || op.plan.operation == "reslot";
            });
            if (!named) {
                return problem + " neither as before nor as after, and no interrupted reslot is named;";
            }
            ++figures.interruptedNamed;
            std::string said;
            for (const std::string& warning : leftoverWarnings(fx->game.ds(), fx->game.c3(),
                                                               {fx->tmp(), fx->state(), fx->policy.folder})) {
                said += warning + "\n";
            }
            const fs::path root = fx->game.root();
            const std::string backupPrefix =
                backups ? fs::relative(fx->policy.folder, root).generic_string() + "/" : std::string("\x01");
            // A file gone from its name or changed, and a file under a name it did not have (the new
            // slot's name, a working name): the scan names it, unless it is a backup copy.
            for (const auto& [name, content] : before) {
                const auto there = nowShot.find(name);
                if (content != "<dir>" && !name.ends_with(".cfg") &&
                    (there == nowShot.end() || there->second != content) &&
                    said.find((root / name).filename().string()) == std::string::npos) {
                    problem += " " + name + " is not as it was and the scan does not name it;";
                }
            }
            for (const auto& [name, content] : nowShot) {
                if (content != "<dir>" && !before.count(name) && !name.starts_with(backupPrefix) &&
                    said.find((root / name).filename().string()) == std::string::npos) {
                    problem += " " + name + " is new and the scan does not name it;";
                }
            }
            return problem;
        };
        const test::KillTestResult result =
            test::killAtRandomPoints(prepare, operation, check, {24, std::chrono::milliseconds(8000), 0});
        EXPECT_GT(result.steps, 10);
        EXPECT_GT(result.killedEarly, 0);
        EXPECT_GT(figures.interruptedNamed, 0);
        EXPECT_TRUE(result.failures.empty())
            << "seed " << result.seed << ": " << ::testing::PrintToString(result.failures);
        std::cout << label << ": " << result.runs << " kills (" << result.killedEarly << " before the end), "
                  << result.runs - static_cast<int>(result.failures.size()) << " kept both invariants, "
                  << figures.asBeforeOrAfter << " as before or as after, " << figures.interruptedNamed
                  << " named by the scan as an interrupted reslot\n";
        fx.reset();
        AppSettings::instance().resetForTesting();
    }
}

} // namespace
} // namespace quorbel
