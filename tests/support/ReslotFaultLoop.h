#pragma once
// The reslot that the fault loops run, and the loop itself: Norn 40 ("mover") with its linked slot
// 41, an egg agent carrying a sprite of the slot, an exported creature, a saved world's genome and
// an install record, moved to 42 and 43. Header only: it needs the reslot library, which only the
// reslot tests link.

#include "game/formats/Genome.h"
#include "records/InstallRecord.h"
#include "reslot/BreedReslotter.h"
#include "reslot/ReslotFixture.h"
#include "settings/AppSettings.h"
#include "support/FaultLoop.h"
#include "support/LinkedFolder.h"
#include "support/PrayBuilder.h"
#include "support/ResultText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace quorbel::test {

// The bytes of the player's own file that the moving breed's install replaced.
inline constexpr const char* kPlayersSprite = "the player's own a0028.c16";

// Lays out the breed (one sprite and one body-data file per slot keep the loops short), names it
// "Mover" and adds the links asked for.
inline void addMovingPair(ReslotFixture& fx, Linked linked = Linked::none) {
    placeBackups(linked, fx.game, fx.policy);
    fx.artLetters = "a";
    fx.artSexes = {0};
    BreedInfo& breed = fx.addBreed(Genus::Norn, 40, "mover");
    breed.links.push_back({Genus::Norn, 41, true, false});
    fx.addBreed(Genus::Norn, 41, "mover-part").primary = false;
    breed.agents.push_back({"mover.agents", "Mover", true, true});
    fx.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents",
                    PrayBuilder().plain("FILE", "a0028.c16", "carried").bytes());
    fx.game.addFile(
        Game::Ds, GameFolder::Exports, "moe.exp",
        PrayBuilder().plain("GENE", "moe", GenomeBuilder::forBreed(Genus::Norn, 40).bytes()).bytes());
    fx.game.addFile(Game::Ds, GameFolder::Worlds, "Albia/Genetics/w.gen",
                    GenomeBuilder::forBreed(Genus::Norn, 41).bytes());
    InstallRecord record;
    record.loaded = true;
    record.source = "mover.agents";
    record.slots = {{Genus::Norn, 40}, {Genus::Norn, 41}};
    // The install replaced the player's own a0028.c16, kept in an older backup: once the sprite
    // has moved to the new slot's name, the reslot puts the player's file back under its name.
    const fs::path replaced = fx.policy.folder / "2020-01-01_00-00-00" / "Images" / "a0028.c16";
    fs::create_directories(replaced.parent_path());
    std::ofstream(replaced, std::ios::binary) << kPlayersSprite;
    record.files = {{"Images", "a0028.c16", "", true, replaced.string(), "", ""}};
    writeInstallRecord(record, fx.policy, Genus::Norn, 40);
    AppSettings::instance().resetForTesting();
    AppSettings::instance().setBreedName(Genus::Norn, 40, "Mover");
    addLinks(linked, fx.game, fx.dir.path());
}

// The reslot's folder of the state folder (its journal and undo copies) goes when the reslot
// ends whole or is rolled back whole; one that stays is named in the result.
inline void expectStateFolderGoneOrNamed(const ReslotFixture& fx, const ReslotResult& result) {
    const std::string said = resultText(result);
    std::error_code ec;
    for (fs::directory_iterator it(fx.state(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        EXPECT_NE(said.find(it->path().string()), std::string::npos) << it->path() << " left unnamed";
    }
}

// Moves the pair to 42 and 43, saved worlds included.
inline ReslotResult reslotMovingPair(ReslotFixture& fx) {
    return BreedReslotter::reslotBreed(
        40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 42, {}}, {Genus::Norn, 41, Genus::Norn, 43, {}}},
        fx.game.ds(), nullptr, fx.policy, fx.grid, AppSettings::instance(), {}, true);
}

// Every file step of the reslot fails in turn, with backups on and off (the copies of the files it
// rewrites in place, the genome and the agent, are the reslot's store's either way). Afterwards
// the reslot is complete, or every game file is as it was, the grid, records and names are
// unchanged and no working name is left; a run that reports success after a fault says what it
// left undone; the reslot's folder of the state folder is gone or named; with backups a complete
// reslot's backups hold the bytes of every file it rewrote. `linked`: none or both.
inline void reslotFaultLoop(bool backups, Linked linked) {
    SCOPED_TRACE(std::string(backups ? "with backups, " : "without backups, ") + describe(linked));
    std::unique_ptr<ReslotFixture> fx;
    Snapshot gamesBefore;
    Snapshot recordsBefore;
    ReslotResult result;
    std::set<std::string> failedKinds; // the kinds of step whose failure failed the reslot
    int journalRefusals = 0;           // runs stopped because the journal could not be written
    int playersFileBack = 0;           // complete runs that put the player's sprite back
    auto installFolders = [&] { return snapshotOf(fx->game.installFolder(Game::Ds)); };
    const auto loop = failEachStep(
        [&] {
            fx.reset();
            fx = std::make_unique<ReslotFixture>();
            fx->policy.enabled = backups;
            addMovingPair(*fx, linked);
            gamesBefore = installFolders();
            recordsBefore = fx->records();
        },
        [&] {
            result = reslotMovingPair(*fx);
            return result.success;
        },
        [&](int step) {
            const std::string failed = platform::FaultSeam::lastFailedStep();
            SCOPED_TRACE("step " + std::to_string(step) + " (" + failed + ")");
            EXPECT_TRUE(workingNamesIn(installFolders()).empty());
            EXPECT_TRUE(workingNamesIn(fx->records()).empty());
            if (result.success) {
                // Complete: the breed's files and model moved; anything left undone is a warning.
                EXPECT_TRUE(fs::exists(fx->game.folder(Game::Ds, GameFolder::Images) / "a002a.c16"));
                EXPECT_TRUE(fs::exists(fx->game.folder(Game::Ds, GameFolder::Images) / "a002b.c16"));
                // The old name is free, or holds the player's own file put back.
                const fs::path old = fx->game.folder(Game::Ds, GameFolder::Images) / "a0028.c16";
                EXPECT_TRUE(!fs::exists(old) || readText(old) == kPlayersSprite);
                playersFileBack += fs::exists(old) ? 1 : 0;
                EXPECT_TRUE(fx->grid.cell(Genus::Norn, 42) && fx->grid.cell(Genus::Norn, 43));
                // Part b's missing sprites are warned in every run: success after a fault needs
                // a word of its own (a failed sync of a renamed folder fails the reslot instead).
                const auto said =
                    std::count_if(result.warnings.begin(), result.warnings.end(),
                                  [](const std::string& w) { return !w.starts_with("No sprites"); });
                // The journal's removal and the store's close are the last steps: one may fail
                // without a word when the next removes what it left.
                const bool closing =
                    step > platform::FaultSeam::operationCount() - 3 && test::listTree(fx->state()).empty();
                EXPECT_TRUE(said > 0 || closing) << "success without a word";
                EXPECT_TRUE(result.failures.empty());
                if (backups) {
                    std::set<std::string> backedUp;
                    for (const fs::path& copy : result.backupFiles) {
                        backedUp.insert(readText(copy));
                    }
                    const Snapshot now = installFolders();
                    for (const auto& [name, content] : gamesBefore) {
                        const auto there = now.find(name);
                        if (content != "<dir>" && there != now.end() && there->second != content) {
                            EXPECT_TRUE(backedUp.contains(content)) << name << " rewritten without a backup";
                        }
                    }
                }
            } else {
                failedKinds.insert(failed);
                if (result.message.starts_with("The reslot's journal could not be written (")) {
                    ++journalRefusals; // before any change, with the file layer's reason
                    EXPECT_TRUE(result.backupFiles.empty());
                }
                if (failed == "sync folder" &&
                    result.message.find("could not be moved") != std::string::npos) {
                    failedKinds.insert("sync of a renamed folder");
                }
                EXPECT_EQ(installFolders(), gamesBefore);
                Snapshot records = fx->records();
                // The write probe of the record folder is not ours to clean up after a fault.
                records.erase(".write-test");
                EXPECT_EQ(records, recordsBefore);
                EXPECT_TRUE(fx->grid.cell(Genus::Norn, 40) && fx->grid.cell(Genus::Norn, 41));
                EXPECT_FALSE(fx->grid.cell(Genus::Norn, 42));
                EXPECT_EQ(AppSettings::instance().breedName(Genus::Norn, 40), "Mover");
                EXPECT_FALSE(result.message.empty());
                EXPECT_EQ(result.genomesChanged + result.filesChanged + result.agentsUpdated, 0u);
            }
            expectStateFolderGoneOrNamed(*fx, result);
        });
    EXPECT_GT(loop.steps, 40);
    // A failed sync of a written file and of a renamed folder are among the faults that undo it.
    EXPECT_TRUE(failedKinds.contains("sync") && failedKinds.contains("sync of a renamed folder"));
    EXPECT_GT(journalRefusals, 0);
    EXPECT_GT(playersFileBack, 0);
    fx.reset();
    AppSettings::instance().resetForTesting();
}

} // namespace quorbel::test
