#pragma once
// The delete that the fault loops run, and the loop itself: the full breed of DeleteFixture with
// its linked slot 42 and an extra sound, each file step failing in turn. Header only: it needs the
// delete library, which only the delete tests link.

#include "delete/DeleteFixture.h"
#include "platform/FaultSeam.h"
#include "settings/AppSettings.h"
#include "support/LinkedFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quorbel::test {

// The full breed and a sound of its own for the delete to take as an extra file, and the links
// asked for.
inline void addDeletedBreed(DeleteFixture& d, Linked linked = Linked::none) {
    placeBackups(linked, d.fx.game, d.fx.policy);
    d.addFullBreed();
    writeNamedFiles(d.sounds(), {"mover.wav"}, "extra sound");
    addLinks(linked, d.fx.game, d.fx.dir.path());
}

// Deletes the breed with its linked slot 42 and the extra sound.
inline ReslotResult deleteBreedAndExtra(DeleteFixture& d) {
    return d.deleteBreed({linkTo(42)}, {extraFile("Sounds", "mover.wav")});
}

// Whichever file step fails, either the delete is complete and says so (a file the commit could
// not remove is named in a warning, every removed file has its backup copy), or every game file
// and record is as before, no working name is left and the result says the delete failed. The
// breed's install overwrote a sound of the player's, which the delete puts back. A failed sync of
// the folders the egg images and the extra sound go from after the commit, and with backups on of
// the backup's time-stamp folder, are each reported. `linked`: none or both.
inline void deleteFaultLoop(Linked linked, bool backups = true) {
    SCOPED_TRACE(std::string(describe(linked)) + (backups ? ", backups on" : ", backups off"));
    const auto present = [](const fs::path& path) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(path, ec));
    };
    const auto warned = [](const ReslotResult& result, const std::string& text) {
        return std::any_of(result.warnings.begin(), result.warnings.end(),
                           [&](const std::string& w) { return w.find(text) != std::string::npos; });
    };
    int steps = 0;
    {
        DeleteFixture d;
        addDeletedBreed(d, linked);
        d.fx.policy.enabled = backups;
        platform::FaultSeam::failAt(0);
        platform::FaultSeam::resetCount();
        ASSERT_TRUE(deleteBreedAndExtra(d).success);
        steps = platform::FaultSeam::operationCount();
        AppSettings::instance().resetForTesting();
    }
    ASSERT_GT(steps, 20);
    int completed = 0;
    std::set<std::string> failedKinds; // the kinds of step whose failure failed the delete
    std::set<std::string> unsynced;    // the folders whose failed sync a result named
    for (int step = 1; step <= steps; ++step) {
        DeleteFixture d;
        addDeletedBreed(d, linked);
        d.fx.policy.enabled = backups;
        const Snapshot files = d.gameFiles();
        const Snapshot records = d.records();
        platform::FaultSeam::failAt(step);
        const ReslotResult result = deleteBreedAndExtra(d);
        const std::string failedStep = platform::FaultSeam::lastFailedStep();
        platform::FaultSeam::disarm();
        const Snapshot after = d.gameFiles();
        if (failedStep == "sync folder") {
            for (const fs::path& folder :
                 {d.folder(GameFolder::Images), d.sounds(), fs::path(d.fx.policy.folder)}) {
                const std::string said = result.message + ::testing::PrintToString(result.warnings);
                if (said.find(folder.string()) != std::string::npos &&
                    (said.find("durable") != std::string::npos ||
                     said.find("may not be on disk") != std::string::npos)) {
                    unsynced.insert(folder.filename().string());
                }
            }
        }
        if (result.success) {
            ++completed;
            EXPECT_TRUE(result.failures.empty()) << "step " << step << " (" << failedStep << ")";
            EXPECT_FALSE(d.fx.grid.cell(Genus::Norn, 40)) << "step " << step;
            EXPECT_FALSE(present(d.folder(GameFolder::Genetics) / "mover.gen")) << "step " << step;
            for (const std::string& left : removingNamesIn(after)) {
                EXPECT_TRUE(warned(result, fs::path(left).filename().string()))
                    << "step " << step << ": " << left << " left unreported";
            }
            // Every file the delete removed, the linked slot's included, has its copy in the backups;
            // so has a file the player's original replaced by name.
            const std::set<std::string> backedUp = fileContents(snapshotOf(d.fx.policy.folder));
            const std::set<std::string> left = fileContents(after);
            for (const auto& [name, content] : files) {
                if (backups && content != "<dir>" && !left.count(content)) {
                    EXPECT_TRUE(backedUp.count(content))
                        << "step " << step << ": " << name << " has no backup";
                }
            }
            EXPECT_EQ(readText(d.sounds() / "shared.wav"), "original sound") << "step " << step;
        } else {
            failedKinds.insert(failedStep);
            if (failedStep == "sync folder" && result.message.find("rolled back") != std::string::npos) {
                failedKinds.insert("sync of a renamed folder");
            }
            EXPECT_FALSE(result.message.empty()) << "step " << step;
            EXPECT_EQ(after, files) << "step " << step << " (" << failedStep << "): " << result.message;
            EXPECT_EQ(d.records(), records) << "step " << step << " (" << failedStep << ")";
            EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40)) << "step " << step;
            if (!result.failures.empty()) {
                EXPECT_TRUE(result.message.ends_with("The breed is still installed.") ||
                            result.message.ends_with("The breed remains installed."))
                    << "step " << step << ": " << result.message;
            }
        }
        AppSettings::instance().resetForTesting();
    }
    EXPECT_GT(completed, 0);
    EXPECT_LT(completed, steps);
    // A failed sync of the backup copies and of a folder are among the faults that undo it.
    EXPECT_TRUE(failedKinds.contains("sync") && failedKinds.contains("sync of a renamed folder"));
    const std::set<std::string> reported = backups ? std::set<std::string>{"Images", "Sounds", "Backups"}
                                                   : std::set<std::string>{"Images", "Sounds"};
    EXPECT_EQ(unsynced, reported);
}

} // namespace quorbel::test
