/*
 * Checks how creatures are collected from genome files in worlds and from GENE blocks of exported
 * PRAY files. Both scans list their sources in path order first, then read them one by one and
 * report progress before each and once at the end. The result keeps three kinds of trouble apart:
 * an unusable genome adds to its source's skipped, an unreadable source stays listed with ok
 * false, and an entry that cannot be examined becomes a line in problems. The fixtures are written
 * to a temporary folder.
 */
#include "game/model/SavedCreatures.h"

#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::GenomeBuilder;
using test::PrayBuilder;
using test::TempDir;
using test::writeGenome;

// One progress call with its arguments. The defaulted comparison lets a test check the whole
// sequence of calls at once.
struct Report {
    std::string message;
    std::uint64_t step;
    std::uint64_t total;
    friend bool operator==(const Report&, const Report&) = default;
};

// Keeps the order of the scan, so a comparison checks the sorting too. Failed sources are
// included.
std::vector<std::string> sourceNames(const SavedCreatureScan& scan) {
    std::vector<std::string> names;
    for (const auto& source : scan.sources)
        names.push_back(source.name);
    return names;
}

std::vector<std::string> creatureNames(const CreatureSource& source) {
    std::vector<std::string> names;
    for (const auto& creature : source.creatures)
        names.push_back(creature.name);
    return names;
}

// Makes a world with a single Norn genome for slot 30, so each such world adds one creature, named
// like "alpha2-kid". The folder name is a parameter because a scan recognises a world by that
// sub-folder.
void writeWorld(const fs::path& worlds, const std::string& world, const std::string& genetics = "Genetics") {
    writeGenome(worlds / world / genetics, world + "-kid.gen", GenomeBuilder::forBreed(Genus::Norn, 30));
}

TEST(MakeSavedCreature, CopiesEveryAppearanceGeneInOrder) {
    GenomeBuilder genome;
    genome.genusGene(Genus::Norn);
    // Twelve genes go through the six regions twice and take the index beyond the four genera,
    // where the genus wraps around. Gene 5 is expected as region 5, genus 1 (5 & 3), slot 45.
    for (int i = 0; i < 12; ++i)
        genome.appearance(static_cast<BodyRegion>(i % 6), static_cast<std::uint8_t>(40 + i),
                          genusFromIndex(i));
    test::TempDir dir;
    const GenomeInfo info = readGenomeFile(writeGenome(dir.path(), "mother.gen", genome));
    ASSERT_TRUE(info.ok);
    const SavedCreature creature = makeSavedCreature(info.genes, "mother", "mother.gen");
    EXPECT_EQ(creature.name, "mother");
    EXPECT_EQ(creature.source, "mother.gen");
    // ASSERT, because the loop below indexes up to 11.
    ASSERT_EQ(creature.appearance.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const SavedAppearance expected{static_cast<std::uint8_t>(i % 6), static_cast<std::uint8_t>(i & 3),
                                       static_cast<std::uint8_t>(40 + i)};
        EXPECT_EQ(creature.appearance[i], expected) << i;
    }
}

TEST(ScanWorldGenetics, ReadsWorldsInPathOrderAndReportsProgress) {
    TempDir dir;
    const fs::path worlds = dir / "My Worlds";
    writeWorld(worlds, "Beta");
    writeWorld(worlds, "Alpha");
    writeWorld(worlds, "alpha2", "genetics"); // the sub-folder's case does not matter
    // This entry and the next two must not count in the reported total of 3: the sub-folder is
    // absent, it is a file, or the entry itself is no folder.
    fs::create_directories(worlds / "NoGenetics" / "Images");
    dir.write("My Worlds/FileGenetics/Genetics", "a file, not a folder");
    dir.write("My Worlds/stray.txt", "not a world");

    std::vector<Report> reports;
    const auto scan =
        scanWorldGenetics(worlds, [&](const std::string& message, std::uint64_t step, std::uint64_t total) {
            reports.push_back({message, step, total});
        });
    EXPECT_EQ(sourceNames(scan), (std::vector<std::string>{"Alpha", "Beta", "alpha2"}))
        << "path order, case-sensitive";
    // The total is right in the first report already, so all worlds are listed before one is read.
    // The step is the number of worlds finished: 0 before Alpha, 3 with "Complete".
    EXPECT_EQ(reports, (std::vector<Report>{{"Reading: Alpha", 0, 3},
                                            {"Reading: Beta", 1, 3},
                                            {"Reading: alpha2", 2, 3},
                                            {"Complete", 3, 3}}));
    EXPECT_EQ(scan.sourceCount, 3u);
    EXPECT_EQ(scan.creatureCount, 3u);
    EXPECT_EQ(scan.failedCount, 0u);
    EXPECT_TRUE(scan.problems.empty());
    ASSERT_EQ(scan.sources.size(), 3u);
    EXPECT_EQ(scan.sources[0].path, worlds / "Alpha");
    EXPECT_TRUE(scan.sources[2].ok);
    EXPECT_EQ(creatureNames(scan.sources[2]), std::vector<std::string>{"alpha2-kid"});

    // Without a progress function nothing is called, and the scan is the same.
    EXPECT_EQ(sourceNames(scanWorldGenetics(worlds)), sourceNames(scan));
}

TEST(ScanWorldGenetics, UsesTheGivenGeneticsFolderName) {
    TempDir dir;
    writeWorld(dir.path(), "One", "Genomes");
    writeWorld(dir.path(), "Two", "Genetics");
    EXPECT_EQ(sourceNames(scanWorldGenetics(dir.path(), {}, "Genomes")), std::vector<std::string>{"One"});
    // The folder name is matched ignoring case. An empty name in the next line stands for the
    // default "Genetics", so there only Two is a world.
    EXPECT_EQ(sourceNames(scanWorldGenetics(dir.path(), {}, "GENOMES")), std::vector<std::string>{"One"});
    EXPECT_EQ(sourceNames(scanWorldGenetics(dir.path(), {}, "")), std::vector<std::string>{"Two"});
}

TEST(ScanWorldGenetics, CountsUnusableGenomesAndTakesOnlyGenFiles) {
    TempDir dir;
    const fs::path genetics = dir / "World" / "Genetics";
    writeGenome(genetics, "good.gen", GenomeBuilder::forBreed(Genus::Ettin, 50));
    // Two files end up in skipped: this one cannot be read as a genome, and plain.gen has a genus
    // gene but no appearance genes.
    dir.write("World/Genetics/damaged.gen", "dna");
    writeGenome(genetics, "plain.gen", GenomeBuilder().genusGene(Genus::Norn));
    // The extension is compared ignoring case. The next two files hold good genomes but end in
    // another extension, and folder.gen is a directory, so these three are passed over without
    // counting as skipped.
    writeGenome(genetics, "LOUD.GEN", GenomeBuilder::forBreed(Genus::Norn, 60));
    writeGenome(genetics, "old.gen.bak", GenomeBuilder::forBreed(Genus::Norn, 61));
    writeGenome(genetics, "notes.gno", GenomeBuilder::forBreed(Genus::Norn, 62));
    fs::create_directories(genetics / "folder.gen");

    const auto scan = scanWorldGenetics(dir.path());
    ASSERT_EQ(scan.sources.size(), 1u);
    const CreatureSource& world = scan.sources[0];
    // Skipped genomes do not make the world fail, nor do they set its problem text.
    EXPECT_TRUE(world.ok);
    EXPECT_EQ(world.problem, "");
    EXPECT_EQ(world.skipped, 2u);
    auto names = creatureNames(world);
    // Sorted here so that the test does not depend on the order of genomes within a world.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LOUD", "good"}));
    for (const auto& creature : world.creatures) {
        // The source keeps the file name as it is on disk, with the case of its extension; the
        // name is the part before it.
        EXPECT_EQ(creature.source, creature.name + (creature.name == "LOUD" ? ".GEN" : ".gen"));
        EXPECT_EQ(creature.appearance.size(), 6u);
    }
    EXPECT_EQ(scan.creatureCount, 2u);
}

TEST(ScanWorldGenetics, MissingRootIsSilentAndOtherFailuresAreProblems) {
    TempDir dir;
    // dir.write creates the file and returns its path, so the list holds two missing folders and
    // one plain file. The check after the loop uses that same file as a parent folder.
    for (const fs::path& root : {dir / "missing", dir / "missing" / "deeper", dir.write("file", "x")}) {
        const auto scan = scanWorldGenetics(root, [](const std::string&, std::uint64_t, std::uint64_t) {
            ADD_FAILURE() << "no report for a folder that is not there";
        });
        EXPECT_TRUE(scan.sources.empty() && scan.problems.empty()) << root;
    }
    const auto underFile = scanWorldGenetics(dir / "file" / "sub");
    EXPECT_TRUE(underFile.problems.empty()) << "a file in the path means the folder is missing";

    // A root that cannot be examined (a link loop) is a problem naming the root.
    fs::create_symlink(dir / "loop", dir / "loop");
    // The link points to itself, so resolving it ends in an error that differs from "not found".
    // That difference decides between a problem and silence.
    const auto looped = scanWorldGenetics(dir / "loop");
    ASSERT_EQ(looped.problems.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks that the text begins with
    // the path and an opening bracket, without fixing the system's own error message.
    EXPECT_EQ(looped.problems[0].rfind((dir / "loop").string() + " (", 0), 0u) << looped.problems[0];
    EXPECT_TRUE(looped.sources.empty());
}

TEST(ScanWorldGenetics, EntriesThatCannotBeExaminedAreProblemsAndTheScanGoesOn) {
    TempDir dir;
    writeWorld(dir.path(), "Good");
    fs::create_symlink(dir / "Looping", dir / "Looping"); // the entry itself
    fs::create_directories(dir / "BadGenetics");
    fs::create_symlink(dir / "BadGenetics" / "Genetics", dir / "BadGenetics" / "Genetics"); // its sub-folder
    fs::create_symlink(dir / "nowhere", dir / "Dangling"); // a missing target is no problem

    const auto scan = scanWorldGenetics(dir.path());
    EXPECT_EQ(sourceNames(scan), std::vector<std::string>{"Good"});
    // A sorted copy makes the indexes below independent of the order in which problems were met;
    // BadGenetics sorts before Looping.
    auto problems = scan.problems;
    std::sort(problems.begin(), problems.end());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind((dir / "BadGenetics" / "Genetics").string() + " (", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind((dir / "Looping").string() + " (", 0), 0u) << problems[1];
    EXPECT_EQ(problems[1].back(), ')');
}

TEST(ScanWorldGenetics, WorldWhoseGeneticsWentBeforeReadingFails) {
    TempDir dir;
    writeWorld(dir.path(), "Alpha");
    writeWorld(dir.path(), "Beta");
    const auto scan =
        scanWorldGenetics(dir.path(), [&](const std::string& message, std::uint64_t, std::uint64_t) {
            // The callback runs after the worlds are listed and before Beta is read. Beta is part
            // of the total by then, so it has to appear as a failed source instead of dropping out
            // of the result.
            if (message == "Reading: Alpha")
                fs::remove_all(dir / "Beta" / "Genetics");
        });
    ASSERT_EQ(scan.sources.size(), 2u);
    EXPECT_TRUE(scan.sources[0].ok);
    EXPECT_FALSE(scan.sources[1].ok);
    EXPECT_EQ(scan.sources[1].problem, "World has no Genetics directory");
    // sourceCount includes the failed world, so 2 sources with 1 failure means 1 was read.
    EXPECT_EQ(scan.sourceCount, 2u);
    EXPECT_EQ(scan.failedCount, 1u);
    EXPECT_EQ(scan.creatureCount, 1u) << "a failed world's creatures are not counted";
}

TEST(WorldsDirectory, ConfiguredFolderElseMyWorldsOfTheGame) {
    TempDir dir;
    GameDirectories dirs;
    dirs.worlds = dir / "Saved";
    EXPECT_EQ(worldsDirectory(&dirs, dir / "DS"), dir / "Saved");
    // A GameDirectories whose worlds path is empty is treated like a null pointer: both fall back
    // to the game folder.
    GameDirectories none;
    EXPECT_EQ(worldsDirectory(&none, dir / "DS"), dir / "DS" / "My Worlds") << "built even when not there";
    EXPECT_EQ(worldsDirectory(nullptr, dir / "DS"), dir / "DS" / "My Worlds");
    // With no configured folder and no game folder the result is empty. A relative "My Worlds"
    // would point into the current directory.
    EXPECT_EQ(worldsDirectory(nullptr, {}), fs::path());
    EXPECT_EQ(worldsDirectory(&none, {}), fs::path());

    fs::create_directories(dir / "C3" / "my worlds");
    EXPECT_EQ(worldsDirectory(nullptr, dir / "C3"), dir / "C3" / "my worlds") << "found ignoring case";
    // Now both spellings exist side by side, which takes a case-sensitive file system. The search
    // ignoring case is only the second choice.
    fs::create_directories(dir / "C3" / "My Worlds");
    EXPECT_EQ(worldsDirectory(nullptr, dir / "C3"), dir / "C3" / "My Worlds") << "the exact spelling first";
}

TEST(ScanSavedCreatures, ScansEachWorldsFolderOnceWithItsGeneticsName) {
    TempDir dir;
    GameDirectories ds;
    // The empty last part adds a trailing separator, and filename() of such a path is empty. The
    // scan must still find the name Genomes, or DsWorld would be missed.
    ds.genetics = dir / "DS" / "Genomes" / "";
    ds.worlds = dir / "DS" / "Worlds";
    writeWorld(ds.worlds, "DsWorld", "Genomes");
    writeWorld(ds.worlds, "DsPlain", "Genetics"); // not the DS name: no world of DS

    GameDirectories c3 = ds; // docked: the same worlds folder is scanned once
    const fs::path userWorlds = dir / "User" / "My Worlds";
    writeWorld(userWorlds, "UserWorld", "Genetics");
    writeWorld(userWorlds, "UserOdd", "Genomes"); // further roots use "Genetics"

    // Among the further roots, the empty path is passed over and the DS worlds folder is a repeat.
    // Scanning it again with "Genetics" would add DsPlain, so the result below also shows that a
    // folder keeps the name it was first scanned with.
    const auto scan =
        scanSavedCreatures(ds, &c3, dir / "DS", dir / "C3", {fs::path(), userWorlds, ds.worlds});
    EXPECT_EQ(sourceNames(scan), (std::vector<std::string>{"DsWorld", "UserWorld"}));
    EXPECT_EQ(scan.sourceCount, 2u);
    EXPECT_EQ(scan.creatureCount, 2u);

    // Without C3 folders its game folder's My Worlds is scanned with "Genetics".
    writeWorld(dir / "C3" / "My Worlds", "C3World");
    // A null pointer stands for missing C3 folders. The DS result comes before that of C3.
    const auto noC3 = scanSavedCreatures(ds, nullptr, dir / "DS", dir / "C3", {});
    EXPECT_EQ(sourceNames(noC3), (std::vector<std::string>{"DsWorld", "C3World"}));
}

TEST(ScanExportedCreatures, ReadsGeneBlocksOfExportedFilesInPathOrder) {
    TempDir dir;
    const auto kid = GenomeBuilder::forBreed(Genus::Grendel, 33).bytes();
    // Two of the four GENE blocks give creatures; damaged.gen and plain.gen are skipped. The
    // "warp" and "GEN" blocks are ignored without being counted, so the block type has to match in
    // full.
    dir.write("b.creature", PrayBuilder()
                                .plain("warp", "b.creature", "not a genome block")
                                .compressed("GENE", "abc.def.gen", kid)
                                .plain("GENE", "twin", kid)
                                .plain("GENE", "damaged.gen", "dna3")
                                .plain("GENE", "plain.gen", GenomeBuilder().genusGene(Genus::Norn).bytes())
                                .plain("GEN", "shorter type", kid)
                                .bytes());
    // The extension counts in upper case as well, and "A" sorts before "b".
    dir.write("A.EXP", PrayBuilder().plain("GENE", "upper.gen", kid).bytes());
    dir.write("empty.exp", PrayBuilder().bytes()); // a PRAY file without GENE blocks is read
    // This file and the next hold a good genome but end in neither .exp nor .creature, so they are
    // not even listed as sources.
    dir.write("other.agents", PrayBuilder().plain("GENE", "x.gen", kid).bytes());
    dir.write("old.exp.bak", PrayBuilder().plain("GENE", "x.gen", kid).bytes());
    fs::create_directories(dir / "folder.exp");

    std::vector<Report> reports;
    const auto scan = scanExportedCreatures(
        dir.path(), [&](const std::string& message, std::uint64_t step, std::uint64_t total) {
            reports.push_back({message, step, total});
        });
    EXPECT_EQ(sourceNames(scan), (std::vector<std::string>{"A.EXP", "b.creature", "empty.exp"}));
    EXPECT_EQ(reports, (std::vector<Report>{{"Reading: A.EXP", 0, 3},
                                            {"Reading: b.creature", 1, 3},
                                            {"Reading: empty.exp", 2, 3},
                                            {"Complete", 3, 3}}));
    ASSERT_EQ(scan.sources.size(), 3u);
    const CreatureSource& b = scan.sources[1];
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.path, dir / "b.creature");
    // The creature's name is the block's name up to its first dot: "abc.def.gen" gives "abc",
    // while "twin" has no dot and stays whole.
    EXPECT_EQ(creatureNames(b), (std::vector<std::string>{"abc", "twin"}));
    EXPECT_EQ(b.skipped, 2u);
    ASSERT_EQ(b.creatures.size(), 2u);
    // For exports the source is the file's name, not the block's.
    EXPECT_EQ(b.creatures[0].source, "b.creature");
    // Region 0, genus 1 for Grendel, and slot 33 from the builder call above.
    EXPECT_EQ(b.creatures[0].appearance.front(), (SavedAppearance{0, 1, 33}));
    EXPECT_TRUE(scan.sources[2].ok);
    EXPECT_TRUE(scan.sources[2].creatures.empty());
    // One from A.EXP, two from b.creature and none from empty.exp.
    EXPECT_EQ(scan.creatureCount, 3u);
    EXPECT_EQ(scan.failedCount, 0u);
}

TEST(ScanExportedCreatures, DamagedFilesFailOrCountSkippedBlocks) {
    TempDir dir;
    const auto kid = GenomeBuilder::forBreed(Genus::Norn, 40).bytes();
    dir.write("notpray.exp", "CRAP and more");
    dir.write("nothing.exp", "");
    // A truncated file with a readable GENE block still counts as read, with one skip.
    dir.write("cut.exp",
              PrayBuilder().plain("GENE", "kept.gen", kid).plain("GENE", "lost.gen", kid).cutBy(10));
    // A plain GENE block whose sizes disagree is unreadable: one skip; another type's is not counted.
    dir.write("odd.exp", PrayBuilder()
                             .header("GENE", "odd.gen", 4, 8, 0)
                             .append("dna3")
                             .header("DSEX", "odd.dsex", 4, 8, 0)
                             .append("abcd")
                             .plain("GENE", "fine.gen", kid)
                             .bytes());
    // The header announces compressed data, which "junk" is not. Unlike a plain block with wrong
    // sizes, this fails the whole file, and the problem text names the block.
    dir.write("broken.exp", PrayBuilder().header("GENE", "z.gen", 4, 100, 1).append("junk").bytes());

    const auto scan = scanExportedCreatures(dir.path());
    // Checked with ASSERT because the rest of the test picks the sources by index in this order.
    ASSERT_EQ(sourceNames(scan),
              (std::vector<std::string>{"broken.exp", "cut.exp", "nothing.exp", "notpray.exp", "odd.exp"}));
    const auto& broken = scan.sources[0];
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.problem, "Failed to decompress block: z.gen");
    const auto& cut = scan.sources[1];
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(creatureNames(cut), std::vector<std::string>{"kept"});
    EXPECT_EQ(cut.skipped, 1u);
    // An empty file and one with other leading bytes fail in the same way.
    for (int i : {2, 3}) {
        EXPECT_FALSE(scan.sources[i].ok);
        EXPECT_EQ(scan.sources[i].problem, "Invalid PRAY file: missing header");
    }
    const auto& odd = scan.sources[4];
    EXPECT_TRUE(odd.ok);
    EXPECT_EQ(odd.skipped, 1u);
    EXPECT_EQ(creatureNames(odd), std::vector<std::string>{"fine"});
    EXPECT_EQ(scan.sourceCount, 5u);
    // broken, nothing and notpray fail. cut and odd each lose a block but count as read, with one
    // creature each.
    EXPECT_EQ(scan.failedCount, 3u);
    EXPECT_EQ(scan.creatureCount, 2u);
}

TEST(ScanExportedCreatures, MissingFolderIsSilentAndUnexaminableEntriesAreProblems) {
    TempDir dir;
    EXPECT_TRUE(scanExportedCreatures(dir / "missing").problems.empty());
    EXPECT_TRUE(scanExportedCreatures(dir.write("file.exp", "x")).sources.empty()) << "a file is no folder";

    const fs::path folder = dir / "My Creatures";
    fs::create_directories(folder);
    fs::create_symlink(folder / "loop.exp", folder / "loop.exp");
    // A link to a missing target is passed over in silence; only the link to itself becomes a
    // problem.
    fs::create_symlink(folder / "nowhere.exp", folder / "dangling.exp");
    const auto scan = scanExportedCreatures(folder);
    EXPECT_TRUE(scan.sources.empty());
    ASSERT_EQ(scan.problems.size(), 1u);
    EXPECT_EQ(scan.problems[0].rfind((folder / "loop.exp").string() + " (", 0), 0u) << scan.problems[0];
}

TEST(MergeCreatureScan, AppendsSourcesAndProblemsAndAddsCounters) {
    SavedCreatureScan into;
    into.sources.resize(1);
    into.sourceCount = 1;
    // The counters are set without matching creatures in the sources, so the test shows that a
    // merge adds them as they are (4 + 3 = 7) and does not count the creatures again.
    into.creatureCount = 4;
    into.problems = {"a"};
    SavedCreatureScan other;
    other.sources.resize(2);
    other.sources[1].name = "last";
    other.sourceCount = 2;
    other.failedCount = 1;
    other.creatureCount = 3;
    other.problems = {"b"};
    // The other scan is given up by the move and is not read afterwards. Its sources follow those
    // already there, so its second one ends up at index 2.
    mergeCreatureScan(into, std::move(other));
    EXPECT_EQ(into.sources.size(), 3u);
    EXPECT_EQ(into.sources[2].name, "last");
    EXPECT_EQ(into.sourceCount, 3u);
    EXPECT_EQ(into.failedCount, 1u);
    EXPECT_EQ(into.creatureCount, 7u);
    EXPECT_EQ(into.problems, (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace quorbel
