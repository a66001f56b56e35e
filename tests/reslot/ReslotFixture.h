#pragma once
// A fake installation with breeds put into the slot grid by hand, and snapshots of every file
// below it, for the reslot tests.

#include "game/config/GameConfig.h"
#include "game/formats/Genome.h"
#include "game/model/SlotGrid.h"
#include "platform/DurableBatch.h"
#include "records/BackupFolders.h"
#include "records/RestoreStore.h"
#include "support/FakeInstallation.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::test {

// relative path -> content ("<dir>" for folders, "-> target" for links).
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshotOf(const fs::path& root) {
    Snapshot shot;
    if (!fs::exists(root)) {
        return shot;
    }
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_symlink()) {
            shot[rel] = "-> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            shot[rel] = "<dir>";
        } else {
            shot[rel] = readText(it->path());
        }
    }
    return shot;
}

// Names that only a half-finished step leaves behind.
inline std::vector<std::string> workingNamesIn(const Snapshot& shot) {
    std::vector<std::string> found;
    for (const auto& [name, content] : shot) {
        for (const char* suffix : {".qrl-moving", ".qrl-undo", ".qrl-part", ".qrl-new", ".new"}) {
            if (name.find(suffix) != std::string::npos) {
                found.push_back(name);
            }
        }
    }
    return found;
}

class ReslotFixture {
public:
    explicit ReslotFixture(bool withC3 = false)
        : game(dir.path() / "games", withC3), temp_("TMPDIR", (dir.path() / "tmp").string()),
          state_("XDG_STATE_HOME", (dir.path() / "state").string()) {
        fs::create_directories(dir.path() / "tmp");
        policy.folder = game.backupDir();
        policy.enabled = true;
    }

    fs::path tmp() const { return dir.path() / "tmp"; }
    // The program's state folder, where the operations keep their journals and undo copies.
    fs::path state() const { return dir.path() / "state" / "quorbel"; }

    // A third-party breed with a DS genome "<name>.gen" whose Head and Body genes name its slot,
    // sprites a and b (age 0, both sexes) and their body data.
    BreedInfo& addBreed(Genus genus, std::uint8_t slot, const std::string& name, Game where = Game::Ds) {
        const GenomeBuilder genome = GenomeBuilder()
                                         .genusGene(genus)
                                         .appearance(BodyRegion::Head, slot, genus)
                                         .appearance(BodyRegion::Body, slot, genus);
        const fs::path path = game.addGenome(where, name + ".gen", genome);
        BreedSlotFiles art = artOf(genus, slot);
        art.letters = artLetters;
        art.sexes = artSexes;
        game.addBreedArt(where, art);
        BreedInfo info;
        info.slot = slot;
        info.genus = genus;
        info.kind = BreedKind::ThirdParty;
        info.name = name;
        (where == Game::Ds ? info.dsGenome : info.c3Genome) = name + ".gen";
        info.genes = readGenomeFile(path).genes;
        (where == Game::Ds ? info.inDs : info.inC3) = true;
        info.primary = true;
        grid.put(genus, slot, info);
        return *grid.cell(genus, slot);
    }

    static BreedSlotFiles artOf(Genus genus, std::uint8_t slot) {
        BreedSlotFiles files;
        files.genus = static_cast<std::uint8_t>(genus);
        files.slot = slot;
        files.letters = "ab";
        files.ages = {0};
        return files;
    }

    Snapshot games() const { return snapshotOf(game.root()); }
    Snapshot records() const { return snapshotOf(game.backupDir() / "manifests"); }

    TempDir dir;
    FakeInstallation game;
    std::string artLetters = "ab";
    std::vector<std::uint8_t> artSexes = {0, 1};
    SlotGrid grid;
    BackupPolicy policy;

private:
    ScopedEnv temp_;
    ScopedEnv state_; // the operations' journals and copies

public:
    // A store for the undo copies of a test that makes a ReslotUndo of its own (in state()).
    platform::DurableBatch undoBatch;
    RestoreStore undoStore{"reslot", {}, undoBatch};
};

} // namespace quorbel::test
