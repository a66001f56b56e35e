#pragma once
// A breed laid out for the delete tests: Norn 40 ("28") with genome and notes, sprites, body
// data, an egg agent naming two egg images, an install record that also lists a sound it
// overwrote (its original kept in the backup folder) and a genome it found in place with the
// same content; a linked slot 41 that stays, with files of its own in the same record, and a
// linked slot 42 that goes with the breed.

#include "delete/BreedDeleter.h"
#include "game/formats/Digest.h"
#include "records/InstallRecord.h"
#include "reslot/ReslotFixture.h"
#include "settings/AppSettings.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorbel::test {

// Every entry below the folder, as snapshotOf gives them, without following any link (a link
// to itself included).
inline Snapshot entriesBelow(const fs::path& root) {
    Snapshot shot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).generic_string();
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

inline std::string sha1Of(std::string_view text) {
    return sha1Hex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline UninstallLinkedSlot linkTo(std::uint8_t slot, Genus genus = Genus::Norn) {
    UninstallLinkedSlot linked;
    linked.genus = genus;
    linked.slot = slot;
    return linked;
}

inline UninstallExtra extraFile(const std::string& category, const std::string& name) {
    UninstallExtra extra;
    extra.category = category;
    extra.name = name;
    return extra;
}

class DeleteFixture {
public:
    DeleteFixture() {
        GameDirectories& ds = fx.game.dirs(Game::Ds);
        ds.sounds = fx.game.installFolder(Game::Ds) / "Sounds";
        fs::create_directories(ds.sounds);
    }

    const GameDirectories& ds() { return fx.game.ds(); }
    fs::path folder(GameFolder kind) const { return fx.game.folder(Game::Ds, kind); }
    fs::path sounds() const { return fx.game.ds().sounds; }

    // The egg agent "mover.agents": an EGGS block naming the glyph "moveregg.c16" and the gallery
    // "movergal".
    static Bytes eggAgent() {
        const Bytes tags = TagBuilder()
                               .string("Egg Glyph File", "moveregg.c16")
                               .string("Egg Gallery male", "movergal")
                               .bytes();
        return PrayBuilder().plain("EGGS", "mover egg", tags).bytes();
    }

    void addFullBreed() {
        BreedInfo& breed = fx.addBreed(Genus::Norn, 40, "mover");
        fx.game.addGno(Game::Ds, "mover.gen");
        breed.agents.push_back({"mover.agents", "Mover", true, true});
        breed.links = {{Genus::Norn, 41, true, false}, {Genus::Norn, 42, true, false}};
        fx.game.addFile(Game::Ds, GameFolder::Agents, "mover.agents", eggAgent());
        fx.game.addFile(Game::Ds, GameFolder::Images, "moveregg.c16", "egg glyph");
        fx.game.addFile(Game::Ds, GameFolder::Images, "movergal.c16", "egg gallery");
        // Found in place with the same content by the install: it stays.
        fx.game.addGenome(Game::Ds, "common.gen",
                          GenomeBuilder().appearance(BodyRegion::Legs, 40, Genus::Norn));
        const std::string common = readText(folder(GameFolder::Genetics) / "common.gen");

        fx.game.addFile(Game::Ds, GameFolder::Images, "c0029.c16", "kept slot sprite");
        BreedInfo kept;
        kept.genus = Genus::Norn;
        kept.slot = 41;
        kept.kind = BreedKind::ThirdParty;
        kept.links = {{Genus::Norn, 40, true, false}};
        fx.grid.put(Genus::Norn, 41, kept);

        writeNamedFiles(folder(GameFolder::Images), {"d002a.c16", "d402a.c16"});
        BreedInfo gone;
        gone.genus = Genus::Norn;
        gone.slot = 42;
        gone.kind = BreedKind::ThirdParty;
        gone.links = {{Genus::Norn, 40, true, false}};
        fx.grid.put(Genus::Norn, 42, gone);

        // The sound the install overwrote: the breed's version in place, the original in the backup.
        writeNamedFiles(sounds(), {"shared.wav"}, "breed sound");
        originalSound = writeNamedFiles(fx.policy.folder / "2020-01-01_00-00-00" / "Sounds", {"shared.wav"},
                                        "original sound")
                            .front();

        InstallRecord record;
        record.loaded = true;
        record.source = "mover.agents";
        record.installed = "2024-01-01_00-00-00";
        record.slots = {{Genus::Norn, 40}, {Genus::Norn, 41}, {Genus::Norn, 42}};
        record.files = {
            {"Genetics", "mover.gen", sha1Of(readText(folder(GameFolder::Genetics) / "mover.gen")), false, "",
             "", ""},
            {"Genetics", "common.gen", sha1Of(common), true, "", "", sha1Of(common)},
            {"Images", "a0028.c16", sha1Of("a0028.c16"), false, "", "", ""},
            {"Images", "c0029.c16", sha1Of("kept slot sprite"), false, "", "", ""},
            {"My Agents", "mover.agents", "", false, "", "", ""},
            {"Sounds", "shared.wav", sha1Of("breed sound"), true, originalSound.string(), "",
             sha1Of("original sound")},
        };
        ASSERT_TRUE(writeInstallRecord(record, fx.policy, Genus::Norn, 40));
    }

    ReslotResult deleteBreed(const std::vector<UninstallLinkedSlot>& linked = {linkTo(42)},
                             const std::vector<UninstallExtra>& extras = {}) {
        progress.clear();
        return BreedDeleter::deleteBreed(
            Genus::Norn, 40, fx.game.ds(), fx.game.c3(), fx.policy, fx.grid, AppSettings::instance(),
            [&](const std::string& text, int step, int total) {
                progress.push_back(text + " " + std::to_string(step) + "/" + std::to_string(total));
            },
            extras, linked);
    }

    // Every file of the DS installation, and the install records.
    Snapshot gameFiles() const { return entriesBelow(fx.game.installFolder(Game::Ds)); }
    Snapshot records() const { return fx.records(); }

    ReslotFixture fx;
    fs::path originalSound;
    std::vector<std::string> progress;
};

// The contents of the files of a snapshot.
inline std::set<std::string> fileContents(const Snapshot& shot) {
    std::set<std::string> out;
    for (const auto& [name, content] : shot) {
        if (content != "<dir>") {
            out.insert(content);
        }
    }
    return out;
}

// Names below a snapshot that only a delete's staging leaves.
inline std::vector<std::string> removingNamesIn(const Snapshot& shot) {
    std::vector<std::string> found;
    for (const auto& [name, content] : shot) {
        if (name.find(".qrl-removing") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

} // namespace quorbel::test
