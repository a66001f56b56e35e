// One installation with the cases that the scan's fast paths must treat exactly as a plain walk
// and a plain inflation did: art folders with upper-case slot letters (renamed, removed as an
// identical twin, kept beside a different twin), stock names that are no breed files, links,
// agents with and without eggs, a damaged art block, a plain block of the wrong size, and genomes
// in both games. The expected grid and warnings are those the scan gave before its work was
// spread over a worker pool and libdeflate.

#include "game/model/BreedNames.h"
#include "scan/BreedScanner.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include "EggAgents.h"
#include "GridLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::PrayBuilder;
using test::slotArt;
using ::testing::ElementsAre;

// Sprite-like bytes that zlib packs into many codes.
test::Bytes pixels(int seed, std::size_t size) {
    test::Bytes bytes(size);
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<std::uint8_t>((state >> 24) & 0x1F);
    }
    return bytes;
}

std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ScanOutcome, MixedInstallationGivesTheSameGridWarningsAndFolderChanges) {
    BreedNameMap names;
    test::TempDir dir;
    FakeInstallation game(dir.path(), true);
    const fs::path images = game.folder(Game::Ds, GameFolder::Images);
    const fs::path c3Images = game.folder(Game::C3, GameFolder::Images);

    // A breed in both games: genome, notes, art, and an egg agent that carries all of it.
    const GenomeBuilder fancy = GenomeBuilder::forBreed(Genus::Norn, 40);
    game.addGenome(Game::Ds, "norn.fancy.gen", fancy);
    game.addGno(Game::Ds, "norn.fancy.gen");
    game.addGenome(Game::C3, "norn.fancy.gen", fancy);
    game.addBreedArt(Game::Ds, slotArt(0, 40, "abcd"));
    game.addBreedArt(Game::C3, slotArt(0, 40, "ab"));
    PrayBuilder fancyAgent;
    fancyAgent.compressed("EGGS", "Fancy Norn", test::eggTags("norn.fancy", {"a042a.c16"}))
        .compressed("FILE", "norn.fancy.gen", fancy.bytes());
    for (int i = 0; i < 40; ++i) {
        fancyAgent.compressed(
            "FILE", test::breedFileName(static_cast<char>('a' + i % 17), i / 17 % 2 * 4, i % 7, 40, "c16"),
            pixels(i, 3000 + 700 * i));
    }
    fancyAgent.compressed("FILE", "a00s.att", test::bytesOf("body data"));
    game.addFile(Game::Ds, GameFolder::Agents, "fancy.agents", fancyAgent.bytes());
    game.addBreedArt(Game::Ds, slotArt(0, 42, "a"));

    // An agent whose art block does not inflate: its agent warning, and nothing of it in the grid.
    test::Bytes broken = test::zlibStream(pixels(99, 20000));
    broken[broken.size() / 2] ^= 0x55;
    game.addFile(
        Game::Ds, GameFolder::Agents, "broken.agents",
        PrayBuilder()
            .compressed("EGGS", "Broken Ettin", test::eggTags("ettin.broken"))
            .compressed("FILE", "ettin.broken.gen", GenomeBuilder::forBreed(Genus::Ettin, 60).bytes())
            .header("FILE", "c060a.c16", static_cast<std::uint32_t>(broken.size()), 20000, 1)
            .append(broken)
            .bytes());
    // A plain block whose sizes disagree is skipped; the agent's eggs still count.
    game.addFile(
        Game::C3, GameFolder::Agents, "odd.agents",
        PrayBuilder()
            .compressed("EGGS", "Odd Grendel", test::eggTags("grendel.odd"))
            .compressed("FILE", "grendel.odd.gen", GenomeBuilder::forBreed(Genus::Grendel, 70).bytes())
            .header("FILE", "b170a.c16", 4, 9, 0)
            .append("abcd")
            .bytes());
    // Agents without eggs, one cut short, and a file that is no agent at all.
    game.addFile(Game::Ds, GameFolder::Agents, "toy.agents",
                 PrayBuilder().compressed("DSAG", "Toy", test::bytesOf("script")).bytes());
    game.addFile(Game::Ds, GameFolder::Agents, "cut.agents",
                 PrayBuilder().compressed("DSAG", "Cut", pixels(5, 4000)).cutBy(10));
    game.addFile(Game::Ds, GameFolder::Agents, "notes.agent", "not a PRAY file");

    // Upper-case slot letters: renamed when free, removed beside an identical twin, kept and
    // listed beside a different one; a two-letter slot text is never renamed.
    game.addFile(Game::Ds, GameFolder::Images, "a04P.c16", "renamed");
    game.addFile(Game::Ds, GameFolder::Images, "b04p.c16", "same");
    game.addFile(Game::Ds, GameFolder::Images, "b04P.c16", "same");
    game.addFile(Game::Ds, GameFolder::Images, "c04p.c16", "lower");
    game.addFile(Game::Ds, GameFolder::Images, "c04P.c16", "upper, other content");
    game.addFile(Game::Ds, GameFolder::Images, "over_d04P.c16", "overlay");
    game.addFile(Game::Ds, GameFolder::BodyData, "a04P.att", "body data");
    game.addFile(Game::Ds, GameFolder::Images, "a011A.c16", "two-letter slot text");
    game.addFile(Game::C3, GameFolder::Images, "e04Q.c16", "c3 upper");
    game.addFile(Game::C3, GameFolder::Images, "e04q.c16", "c3 lower");
    // Stock files that are no breed files, a sprite of the wrong folder kind, a link to a sprite,
    // a dangling link and a sub-folder with a breed file name.
    for (int i = 0; i < 30; ++i) {
        game.addFile(Game::Ds, GameFolder::Images, "stock_" + std::to_string(i) + ".s16", "stock");
    }
    game.addFile(Game::Ds, GameFolder::Images, "a01a.bmp", "not a sprite format");
    game.addFile(Game::Ds, GameFolder::BodyData, "b050a.c16", "sprite in body data");
    fs::create_symlink(images / "a04P.c16", images / "f04p.c16"); // the target is renamed: dangling
    game.addFile(Game::C3, GameFolder::Images, "g050a.c16", "linked");
    fs::create_symlink(c3Images / "g050a.c16", images / "g050a.c16");
    fs::create_directory(images / "h050a.c16");
    game.addFile(Game::Ds, GameFolder::Images, "x0028.c16", "no body part");

    const BreedScanResult result = BreedScanner::scan(game.ds(), game.c3(), {}, game.backupDir(), names);
    EXPECT_THAT(test::describeGrid(result.grid),
                ElementsAre("Norn K (10) Official 'Fallow' inDs inC3 art=1",
                            "Norn P (15) Third-Party inDs primary art=6",
                            "Norn Q (16) Third-Party inC3 primary art=1",
                            "Norn 1A (26) Third-Party inDs primary art=1",
                            "Norn 28 (40) Third-Party 'Fancy Norn' ds=norn.fancy.gen+norn.fancy.gno "
                            "c3=norn.fancy.gen inDs inC3 primary genes=6 genus=Norn art=9 "
                            "agent=ds:fancy.agents/Fancy Norn* link=Norn 2A (42)[dependency]",
                            "Norn 2A (42) Third-Party inDs primary art=2 link=Norn 28 (40)[dependency]",
                            "Grendel 46 (70) Third-Party 'Odd Grendel' genes=6 genus=Grendel "
                            "agent=c3:odd.agents/Odd Grendel*"));
    const fs::path agents = game.folder(Game::Ds, GameFolder::Agents);
    EXPECT_THAT(
        result.warnings,
        ElementsAre("Could not read agent " + (agents / "cut.agents").string() +
                        " (incomplete agent file). Breeds from this agent may be missing from the scan.",
                    "Could not read agent " + (agents / "notes.agent").string() +
                        " (invalid agent file). Breeds from this agent may be missing from the scan.",
                    "Failed to parse agent: " + (agents / "broken.agents").string() +
                        " (Failed to decompress block: c060a.c16)",
                    "Creatures skips these files because their filenames use invalid body-part names.\n"
                    "  - x0028.c16",
                    "Creatures skips these files because their slot letters are uppercase.\n"
                    "Change the slot letter to lowercase in each filename below.\n"
                    "  - c04P.c16\n  - e04Q.c16"));
    std::vector<std::string> breedImages;
    for (const std::string& name : sortedNames(images)) {
        if (name.rfind("stock_", 0) != 0) {
            breedImages.push_back(name);
        }
    }
    EXPECT_THAT(breedImages,
                ElementsAre("a0028.c16", "a002a.c16", "a011A.c16", "a01a.bmp", "a04p.c16", "b0028.c16",
                            "b04p.c16", "c0028.c16", "c04P.c16", "c04p.c16", "d0028.c16", "f04p.c16",
                            "g050a.c16", "h050a.c16", "over_d04p.c16", "x0028.c16"));
    EXPECT_EQ(sortedNames(images).size(), breedImages.size() + 30);
    EXPECT_THAT(sortedNames(c3Images),
                ElementsAre("a0028.c16", "b0028.c16", "e04Q.c16", "e04q.c16", "g050a.c16"));
    EXPECT_THAT(sortedNames(game.folder(Game::Ds, GameFolder::BodyData)),
                ElementsAre("a0028.att", "a002a.att", "a04p.att", "b0028.att", "b050a.c16", "c0028.att",
                            "d0028.att"));
}

} // namespace
} // namespace quorbel
