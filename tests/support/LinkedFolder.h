#pragma once
// Folders reached through links to folders, as a games folder on another disk, the linked
// Documents folder of a Wine prefix or a backup folder elsewhere are: a folder moves below
// "<fixture>/elsewhere" and a link to it takes its place, so that every path the fixture handed out
// still leads to it.

#include "settings/BackupPolicy.h"
#include "support/FakeInstallation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorbel::test {

// Moves `folder` into `realParent` (made when missing) and links its old path to it; returns
// where it now is.
inline std::filesystem::path reachThroughLink(const std::filesystem::path& folder,
                                              const std::filesystem::path& realParent) {
    std::filesystem::create_directories(realParent);
    const std::filesystem::path real = realParent / folder.filename();
    std::filesystem::rename(folder, real);
    std::filesystem::create_directory_symlink(real, folder);
    return real;
}

enum class Linked : std::uint8_t {
    none,
    game,    // the Docking Station folder, with the backup folder in it ("Docking Station/Backups")
    backups, // the backup folder
    both,    // the Docking Station folder and the backup folder beside it, each through its own link
};

// Before the fixture is laid out: where its backups go (in the game folder for Linked::game).
inline void placeBackups(Linked linked, const FakeInstallation& game, BackupPolicy& policy) {
    if (linked == Linked::game) {
        policy.folder = game.installFolder(Game::Ds) / "Backups";
        std::filesystem::create_directories(policy.folder);
    }
}

// Once the fixture is laid out: the links, the real folders below `fixture` / "elsewhere".
inline void addLinks(Linked linked, const FakeInstallation& game, const std::filesystem::path& fixture) {
    if (linked == Linked::game || linked == Linked::both) {
        reachThroughLink(game.installFolder(Game::Ds), fixture / "elsewhere");
    }
    if (linked == Linked::backups || linked == Linked::both) {
        reachThroughLink(game.backupDir(), fixture / "elsewhere");
    }
}

// After the operation: the links are links still.
inline void expectLinksKept(Linked linked, const FakeInstallation& game) {
    EXPECT_EQ(std::filesystem::is_symlink(game.installFolder(Game::Ds)),
              linked == Linked::game || linked == Linked::both);
    EXPECT_EQ(std::filesystem::is_symlink(game.backupDir()),
              linked == Linked::backups || linked == Linked::both);
}

// What a run through links is compared by: each copy's name and bytes, sorted.
inline std::vector<std::string> copiesOf(const std::vector<std::filesystem::path>& copies) {
    std::vector<std::string> found;
    for (const std::filesystem::path& copy : copies) {
        found.push_back(copy.filename().string() + ": " +
                        (std::filesystem::is_regular_file(copy) ? readText(copy) : "missing"));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The Docking Station folder's files as a run through links is compared by: without machine.cfg,
// which names the fixture's own folder, and a backup folder in it, which is compared by its copies.
inline void dropUncompared(std::map<std::string, std::string>& gameFolder) {
    std::erase_if(gameFolder, [](const auto& entry) {
        return entry.first == "machine.cfg" || entry.first.starts_with("Backups");
    });
}

inline const char* describe(Linked linked) {
    switch (linked) {
    case Linked::none:
        return "no link";
    case Linked::game:
        return "the game folder linked, the backups in it";
    case Linked::backups:
        return "the backup folder linked";
    case Linked::both:
        return "the game folder and the backup folder linked";
    }
    return "";
}

} // namespace quorbel::test
