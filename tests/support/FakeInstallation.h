#pragma once
// A fake Docking Station installation below a folder, optionally with a Creatures 3 installation
// docked into it, for the scanner, the engines and the window tests:
//   FakeInstallation game(dir.path(), true);
//   game.addGenome(Game::Ds, "norn.fancy.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
//   game.addBreedArt(Game::C3, {.genus = 0, .slot = 40});
//   BreedScanner::scan(game.ds(), game.c3(), {}, game.backupDir(), names);

#include "game/config/GameConfig.h"
#include "support/BreedFiles.h"
#include "support/GenomeBuilder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::test {

namespace fs = std::filesystem;

enum class Game { Ds, C3 };

enum class GameFolder { Genetics, Images, BodyData, Agents, OverlayData, Exports, Worlds };

class FakeInstallation {
public:
    // Makes the folders of DS below root / "Docking Station" and, with `withC3`, those of C3
    // below root / "Creatures 3", plus an empty backup folder root / "Backups"; writes a
    // machine.cfg for each game (the DS one names C3 as auxiliary game 1 when it is there).
    explicit FakeInstallation(const fs::path& root, bool withC3 = false);

    bool hasC3() const { return withC3_; }
    const fs::path& root() const { return root_; }
    fs::path installFolder(Game game) const;
    fs::path folder(Game game, GameFolder kind) const;
    fs::path backupDir() const { return root_ / "Backups"; }

    // The folders as the scanner takes them; c3() is null without a C3 installation.
    const GameDirectories& ds() const { return ds_; }
    const GameDirectories* c3() const { return withC3_ ? &c3_ : nullptr; }
    // Mutable access, to point a folder elsewhere (a shared folder, a missing one).
    GameDirectories& dirs(Game game) { return game == Game::Ds ? ds_ : c3_; }

    // Writes a genome into the game's Genetics folder; returns its path.
    fs::path addGenome(Game game, const std::string& fileName, const GenomeBuilder& genome) const;
    // Writes a ".gno" companion for the genome file name (".gen" swapped for ".gno").
    fs::path addGno(Game game, const std::string& genomeFileName, std::string_view notes = "notes") const;
    // Writes the slot's sprites into Images and body data into Body Data; returns the paths.
    std::vector<fs::path> addBreedArt(Game game, const BreedSlotFiles& files) const;
    // Writes any file into one of the game's folders; returns its path.
    fs::path addFile(Game game, GameFolder kind, const std::string& fileName, std::string_view bytes) const;
    fs::path addFile(Game game, GameFolder kind, const std::string& fileName,
                     const std::vector<std::uint8_t>& bytes) const;

private:
    fs::path root_;
    bool withC3_;
    GameDirectories ds_;
    GameDirectories c3_;
};

} // namespace quorbel::test
