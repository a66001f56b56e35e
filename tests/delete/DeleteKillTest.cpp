// A delete killed at any point (SIGKILL in a child process, as its N-th file step begins or after
// a random delay), with backups on and off, leaves two things true:
//   - no original byte is lost: with backups on every file of the installation as it was before is
//     still there under its name, a working name, in the backup folder or among the copies in the
//     state folder (the one exception is the sound the breed's install had replaced: the delete
//     puts the player's original back over it); with backups off the same holds for every file a
//     whole delete keeps;
//   - the game folders and the backup folder are as before the delete or as after it, or what the
//     next scan says names the interrupted delete: each file moved into the backup folder with the
//     name to give it back, and the install record it was removing while that record is still there.

#include "DeleteFixture.h"
#include "platform/UserFolders.h"
#include "records/OperationJournal.h"
#include "scan/Leftovers.h"
#include "settings/AppSettings.h"
#include "support/KillTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <string>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::Snapshot;
namespace fs = std::filesystem;

// The time stamps the fixture itself wrote, which stay as they are.
bool fixtureStamp(const std::string& text) {
    return text == "2020-01-01_00-00-00" || text == "2024-01-01_00-00-00";
}

// `text` with each time stamp but the fixture's own spelled "<stamp>".
std::string withoutStamps(const std::string& text) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?)");
    std::string out;
    std::size_t from = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp); it != std::sregex_iterator();
         ++it) {
        out += text.substr(from, static_cast<std::size_t>(it->position()) - from);
        out += fixtureStamp(it->str()) ? it->str() : "<stamp>";
        from = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + text.substr(from);
}

// The files of the game folders and the backup folder, spelled alike in every run: the delete's
// own time-stamp folder and the fixture's folder are placeholders, folders (an empty one made is no
// change) and the game's configuration (which names the fixture's folder) are left out.
Snapshot installation(const DeleteFixture& d) {
    const std::string root = d.fx.dir.path().string();
    Snapshot out;
    for (const auto& [name, content] : test::entriesBelow(d.fx.game.root())) {
        if (content == "<dir>" || name.ends_with(".cfg")) {
            continue;
        }
        std::string text = content;
        for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
            text.replace(at, root.size(), "<root>");
        }
        out[withoutStamps(name)] = withoutStamps(text);
    }
    return out;
}

struct Figures {
    int asBefore = 0;
    int asAfter = 0;
    int named = 0; // neither, and the scan named the interrupted delete
};

// What the next scan says about leftovers and interrupted operations, as one text.
std::string scanText(DeleteFixture& d) {
    std::string text;
    for (const std::string& warning : leftoverWarnings(
             d.fx.game.ds(), d.fx.game.c3(), {d.fx.tmp(), platform::stateFolder(), d.fx.policy.folder})) {
        text += warning + "\n";
    }
    return text;
}

// The second invariant for a delete left neither as before nor as after: "" when the scan names
// it, each file moved into the backup folder and the install record still there.
std::string unnamed(DeleteFixture& d, const Snapshot& before) {
    const std::string said = scanText(d);
    if (said.find("An interrupted delete of ") == std::string::npos) {
        return " left neither as before nor as after, and the scan does not name the delete: " + said;
    }
    std::string problem;
    const fs::path games = d.fx.game.root();
    const fs::path backups = d.fx.policy.folder;
    bool breedFileGone = false;
    for (const auto& [name, content] : before) {
        const fs::path original = games / name;
        std::error_code ec;
        if (content == "<dir>" || name.starts_with("Backups/") ||
            fs::symlink_status(original, ec).type() != fs::file_type::not_found) {
            continue;
        }
        breedFileGone = true;
        // In the delete's own backup folder: the scan gives the name to move it back to, or names
        // it among the complete copies.
        for (const auto& entry : fs::recursive_directory_iterator(backups)) {
            const fs::path& at = entry.path();
            if (!entry.is_regular_file() || at.filename() != original.filename() ||
                fixtureStamp(at.parent_path().parent_path().filename().string()) ||
                test::readText(at) != content) {
                continue;
            }
            const bool moved = said.find(at.string() + ": moved into the backup folder; move it back to " +
                                         original.string()) != std::string::npos;
            const bool copied =
                said.find(at.string() + " (of " + original.string() + ")") != std::string::npos;
            if (!moved && !copied) {
                problem += " " + at.string() + " is not named as " + name + ";";
            }
        }
    }
    const fs::path record = installRecordPath(backups, Genus::Norn, 40);
    if (breedFileGone && fs::exists(record) &&
        said.find(record.string() + ": an install record it was changing") == std::string::npos) {
        problem += " the stale install record " + record.string() + " is not named;";
    }
    return problem.empty() ? problem : problem + " the scan said: " + said;
}

TEST(DeleteKill, AKilledDeleteLosesNoOriginalBytesAndIsNamedWhenLeftHalfDone) {
    for (const bool backups : {true, false}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        std::unique_ptr<DeleteFixture> d;
        Snapshot before;
        Snapshot beforeFiles;
        const auto prepare = [&] {
            d.reset();
            d = std::make_unique<DeleteFixture>();
            d->addFullBreed();
            d->fx.policy.enabled = backups;
            AppSettings::instance().resetForTesting();
            before = installation(*d);
            beforeFiles = test::snapshotOf(d->fx.game.root());
        };
        const auto operation = [&] { d->deleteBreed({test::linkTo(42)}); };
        prepare();
        operation();
        const Snapshot after = installation(*d);
        ASSERT_NE(after, before);
        const std::set<std::string> keptByAWholeDelete = test::fileContents(after);
        Figures figures;
        const auto check = [&](const test::KillRun&) {
            // Every file below the fixture: the games, the backups and the state folder's copies.
            const std::set<std::string> kept = test::fileContents(test::snapshotOf(d->fx.dir.path()));
            std::string problem;
            for (const auto& [name, content] : beforeFiles) {
                // The install records are the delete's to change: the scan names one it was removing.
                if (content != "<dir>" && !name.ends_with(".cfg") &&
                    !name.starts_with("Backups/manifests/") && !kept.count(content) &&
                    (backups || keptByAWholeDelete.count(content))) {
                    problem += " " + name + " lost its bytes;";
                }
            }
            const Snapshot now = installation(*d);
            if (now == before) {
                ++figures.asBefore;
            } else if (now == after) {
                ++figures.asAfter;
            } else if (std::string left = unnamed(*d, beforeFiles); left.empty()) {
                ++figures.named;
            } else {
                problem += left;
            }
            return problem;
        };
        const test::KillTestResult result =
            test::killAtRandomPoints(prepare, operation, check, {40, std::chrono::milliseconds(15000), 0});
        EXPECT_GT(result.steps, 10);
        EXPECT_GT(result.killedEarly, 0);
        EXPECT_GT(figures.named, 0);
        EXPECT_TRUE(result.failures.empty())
            << "seed " << result.seed << ": " << ::testing::PrintToString(result.failures);
        std::cout << (backups ? "backups on: " : "backups off: ") << result.runs << " kills ("
                  << result.killedEarly << " before the end), " << result.runs - result.failures.size()
                  << " kept both invariants: " << figures.asBefore << " as before, " << figures.asAfter
                  << " as after, " << figures.named << " named by the scan as an interrupted delete\n";
        d.reset();
        AppSettings::instance().resetForTesting();
    }
}

} // namespace
} // namespace quorbel
