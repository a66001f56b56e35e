#pragma once
// What the tests of the three installs share: a fake installation of both games with backups on,
// the slot grid and names an install fills, the request that installs a source into Norn slot 40
// (from slot 10), snapshots of the game folders, and the checks that a faulted install lost
// nothing and named every file it left. Header only: it needs the install library, which only the
// install tests link.

#include "game/formats/SlotKey.h"
#include "install/BreedInstaller.h"
#include "platform/FaultSeam.h"
#include "platform/FileSystem.h"
#include "records/InstallRecord.h"
#include "support/FakeInstallation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::test {

// Every file below a folder with its content ("<dir>" for a folder), by relative path.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshotOf(const std::filesystem::path& folder) {
    Snapshot shot;
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        return shot;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        shot[relative] = entry.is_regular_file() ? readText(entry.path()) : std::string("<dir>");
    }
    return shot;
}

// The name is one of the file layer's working names (a part, a removal, an undo copy, a PRAY
// replacement), with or without a "-N" of a taken name.
inline bool isWorkingName(std::string_view name) {
    for (const std::string_view suffix : {platform::kPartSuffix, platform::kRemovingSuffix,
                                          platform::kUndoSuffix, platform::kReplacingSuffix}) {
        if (name.find(suffix) != std::string_view::npos) {
            return true;
        }
    }
    return name.ends_with(platform::kNewSuffix);
}

inline bool hasWorkingName(const Snapshot& shot) {
    return std::any_of(shot.begin(), shot.end(),
                       [](const auto& entry) { return isWorkingName(entry.first); });
}

// The snapshot without the backup folder, which a failed install may leave (empty or with copies).
inline Snapshot withoutBackups(Snapshot shot) {
    std::erase_if(shot, [](const auto& entry) { return entry.first.starts_with("Backups"); });
    return shot;
}

// The game and backup folders as a kill test compares them: files only (an empty folder holds
// nothing of the player's), without the games' configuration (it names the fixture's folder), the
// backup folder's time stamp written "<stamp>", and an install record's content (it holds the
// install's time) left out.
inline Snapshot comparable(const Snapshot& shot) {
    Snapshot out;
    for (const auto& [relative, content] : shot) {
        if (content == "<dir>" || relative.ends_with(".cfg")) {
            continue;
        }
        std::vector<std::string> parts;
        for (const fs::path& part : fs::path(relative)) {
            parts.push_back(part.string());
        }
        if (parts.size() > 2 && parts[0] == "Backups" &&
            std::isdigit(static_cast<unsigned char>(parts[1][0]))) {
            parts[1] = "<stamp>";
        }
        fs::path key;
        for (const std::string& part : parts) {
            key /= part;
        }
        out[key.string()] = relative.ends_with(".manifest") ? "<record>" : content;
    }
    return out;
}

// What a kill test counts of the runs that stopped neither as before nor as after.
struct InstallKillTally {
    int named = 0;  // the scan named the interrupted install
    int probes = 0; // only the records folder's write probe was left, and the scan named it
};

// After a kill: what is wrong when `now` (comparable) is neither as `before` nor as after the
// install, given the next scan's `warnings`. They must name the interrupted install of `slot` (or
// a journal cut short as it was written) and every game file that is not as before; or the kill
// came as the install checked that the records' folder takes a file, and they name the probe.
inline std::string interruptedInstallNamed(const Snapshot& before, const Snapshot& now,
                                           const std::vector<std::string>& warnings, const SlotKey& slot,
                                           InstallKillTally& tally) {
    const Snapshot was = comparable(before);
    if (now == was) {
        return {};
    }
    const auto says = [&](const std::string& text) {
        return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& warning) {
            return warning.find(text) != std::string::npos;
        });
    };
    if (says("An interrupted install of " + slotLabel(slot)) ||
        says(" of an interrupted operation could not be read (")) {
        ++tally.named;
        std::string problem;
        for (const auto& [relative, content] : now) {
            const auto old = was.find(relative);
            if (!relative.starts_with("Backups") && (old == was.end() || old->second != content) &&
                !says(std::filesystem::path(relative).filename().string())) {
                problem += relative + " is out of place and not named; ";
            }
        }
        return problem;
    }
    if (now.size() == was.size() + 1 && now.contains("Backups/manifests/.write-test") &&
        says("manifests/.write-test, written to check")) {
        ++tally.probes;
        return {};
    }
    return "neither as before nor as after, and the scan names no interrupted install: " +
           ::testing::PrintToString(now) + " " + ::testing::PrintToString(warnings);
}

// After a crash: what is wrong with `after` (every file below the same root, backups included)
// when a file of `before` lost its bytes. Each must still be there under its own name, a working
// name of it, or a backup copy of that name; a file under its own name holds either its original
// bytes or the whole content `written` gives for its name (when it names one).
inline std::string originalsKept(const Snapshot& before, const Snapshot& after,
                                 const std::map<std::string, std::string>& written = {}) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    std::string problems;
    for (const auto& [relative, content] : before) {
        if (content == "<dir>") {
            continue;
        }
        const std::string name = lower(std::filesystem::path(relative).filename().string());
        const bool kept = std::any_of(after.begin(), after.end(), [&](const auto& entry) {
            return entry.second == content &&
                   lower(std::filesystem::path(entry.first).filename().string()).starts_with(name);
        });
        if (!kept) {
            problems += relative + " lost its bytes; ";
        }
        const auto now = after.find(relative);
        const auto full = written.find(std::filesystem::path(relative).filename().string());
        if (now != after.end() && now->second != content && full != written.end() &&
            now->second != full->second) {
            problems += relative + " holds a part of a file; ";
        }
    }
    return problems;
}

// Whether an install that reported success despite the `failed` steps lost nothing by going on:
// clearing up after itself (a copy no longer needed, the store's folder, and then the journal in a
// store's folder that stays and is named), or opening its store in the state folder, when the
// store then went to the backup folder's file system and said so.
inline bool aSuccessMayFollow(const std::vector<std::string>& failed, const InstallResult& result) {
    const auto warned = [&](std::string_view begins, std::string_view has) {
        return std::any_of(result.warnings.begin(), result.warnings.end(), [&](const std::string& warning) {
            return warning.starts_with(begins) && warning.find(has) != std::string::npos;
        });
    };
    bool folderStays = false;
    for (const std::string& step : failed) {
        if (step == "remove all") {
            folderStays = true;
        } else if (step != "remove" &&
                   !((step == "mkdir" || step == "sync folder") &&
                     warned("The state folder ", " could not be used (")) &&
                   !(step == "sync folder" && folderStays)) {
            return false;
        }
    }
    return true;
}

struct InstallSetup {
    TempDir dir;
    FakeInstallation game{dir / "games", true};
    BackupPolicy policy{game.backupDir(), true};
    SlotGrid grid;
    BreedNameMap names;
    std::vector<GenusSlotMapping> mappings{{Genus::Norn, 10, Genus::Norn, 40, {}}};

    // Each fixture's install keeps its own copies in a state folder of its own, so that installs
    // of tests run side by side never meet in one (a taken folder name adds a step). Not restored:
    // the next fixture sets its own.
    InstallSetup() { ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1); }

    // The install of `source` into the main game (the second game's folders asked too).
    InstallRequest request(const std::filesystem::path& source) {
        return InstallRequest{.source = source,
                              .dirs = game.ds(),
                              .secondDirs = game.c3(),
                              .policy = policy,
                              .grid = grid,
                              .mappings = mappings,
                              .names = &names};
    }
    // Both games' folders ("Docking Station/...", "Creatures 3/..."), each followed when it is
    // reached through a link.
    Snapshot games() const {
        Snapshot shot;
        for (const std::filesystem::path& folder :
             {game.installFolder(Game::Ds), game.installFolder(Game::C3)}) {
            for (auto& [relative, content] : snapshotOf(folder)) {
                shot[(folder.filename() / relative).string()] = std::move(content);
            }
        }
        return shot;
    }

    // After an install run under injected faults that reported failure: the games are as they
    // were, except for files the result names as left behind; a replaced file that was not put
    // back has its original in a kept backup; no record, grid cell or name was added; the message
    // says what happened. After a run that reported success only clearing up may have failed.
    void expectNothingLost(const Snapshot& before, const InstallResult& result) const {
        const Snapshot after = withoutBackups(games());
        const auto named = [&](const std::string& relative) {
            const std::string file = std::filesystem::path(relative).filename().string();
            return std::any_of(result.failures.begin(), result.failures.end(),
                               [&](const FileFailure& failure) { return failure.file == file; });
        };
        for (const auto& [name, content] : after) {
            EXPECT_FALSE(isWorkingName(name)) << name << " is left under a working name";
        }
        if (result.success) {
            EXPECT_TRUE(aSuccessMayFollow(platform::FaultSeam::failedSteps(), result))
                << ::testing::PrintToString(platform::FaultSeam::failedSteps());
            EXPECT_TRUE(readInstallRecord(policy, result.genus, result.slot).loaded);
            return;
        }
        for (const auto& [name, content] : withoutBackups(before)) {
            const auto now = after.find(name);
            if (now != after.end() && now->second == content) {
                continue;
            }
            EXPECT_TRUE(named(name)) << name << " changed and is not named";
            const bool kept =
                std::any_of(result.backups.begin(), result.backups.end(), [&](const auto& copy) {
                    return std::filesystem::exists(copy) && readText(copy) == content;
                });
            EXPECT_TRUE(kept || content == "<dir>") << name << " lost its original";
        }
        for (const auto& [name, content] : after) {
            if (!before.contains(name) && content != "<dir>") {
                EXPECT_TRUE(named(name)) << name << " is left and not named";
            }
        }
        EXPECT_FALSE(readInstallRecord(policy, Genus::Norn, 40).loaded);
        EXPECT_FALSE(grid.cell(Genus::Norn, 40));
        EXPECT_EQ(names.breedName(Genus::Norn, 40), "");
        EXPECT_FALSE(result.message.empty());
        if (!result.failures.empty()) {
            const bool complete = result.message.ends_with(" Nothing was installed.");
            const bool incomplete =
                result.message.find(" The install was rolled back, but ") != std::string::npos;
            EXPECT_TRUE(complete != incomplete) << result.message;
            EXPECT_TRUE(result.installedFiles.empty());
        }
    }
};

} // namespace quorbel::test
