// Placement of a package's FILE blocks into the game folders.

#include "install/BlockPlacement.h"
#include "game/formats/Genome.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::FakeInstallation;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using Names = std::vector<std::string>;

// Runs installPackageBlocks() on hand-made blocks and checks where each one ends up. A FILE block
// is sorted by its name into a game folder, given its new slot code and noted in files, or its
// name goes to one of the lists for unmapped, unreadable, reserved and skipped files; refused
// names become failures in result. PlacementFixture holds these shared outputs, and place() passes
// them on with the mappings and folders. Tests that read a placed file call writer.commitFiles()
// first. The last test checks the texts built from such lists.
PrayBlock fileBlock(const std::string& name, std::vector<std::uint8_t> data) {
    PrayBlock block;
    block.type = "FILE";
    block.storedName = name;
    block.data = std::move(data);
    return block;
}

// For blocks whose content does not matter or is plain text. A call with a name alone lands here,
// since the byte version has no default.
PrayBlock fileBlock(const std::string& name, std::string_view text = "data") {
    return fileBlock(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Members are initialised in the order they are declared, and later ones use earlier ones: game
// needs dir, dirs needs game, and writer needs result.failures. Keep that order when adding
// fields.
struct PlacementFixture : ::testing::Test {
    test::TempDir dir;
    FakeInstallation game{dir.path()};
    // A copy, so a test can set or clear a folder without changing the fake installation.
    GameDirectories dirs = game.ds();
    // Norn slot 10, "k" in a file name, moves to slot 40, written "28".
    std::vector<GenusSlotMapping> mappings{{Genus::Norn, 10, Genus::Norn, 40, std::nullopt}};
    InstallResult result;
    InstallWriter writer{{}, result.failures};
    InstalledFiles files;
    Names unmapped, unreadable, reserved, skipped;
    std::map<std::string, std::string> renames;

    // Returns how many files were placed. The lists are not cleared between calls, so a second
    // call adds to what the first one left.
    std::uint64_t place(const std::vector<PrayBlock>& blocks, bool creatures = false) {
        return installPackageBlocks(blocks, mappings, dirs, files, {unmapped, unreadable, reserved, skipped},
                                    renames, writer, creatures);
    }
};

TEST_F(PlacementFixture, EachKindGoesToItsFolderUnderItsNewSlotName) {
    dirs.catalogue = dir / "Catalogue";
    // The keys are lower case while the package says "Bengal.gen", so the lookup has to ignore
    // case. early.gen has no entry and keeps its name.
    renames = {{"bengal.gen", "bengal.norn40.gen"}, {"bengal.gno", "bengal.norn40.gno"}};
    const std::vector<PrayBlock> blocks = {
        fileBlock("early.gno", "notes before their genome"),
        fileBlock("Bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes()),
        fileBlock("Bengal.gno", "notes"),
        fileBlock("early.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes()),
        fileBlock("a04a.c16"),       // Norn slot 10 is "k"... slot 0 is not mapped
        fileBlock("a04k.c16"),       // slot 10: moves to slot 40 ("28")
        fileBlock("over1_B04K.s16"), // overlay, upper case
        fileBlock("a04k.att"),
        fileBlock("a04ff.c16"), // the reserved slot
        fileBlock("x.wa"),      // too short
        fileBlock("hatch.wav"), // no Sounds folder
        fileBlock("bengal.catalogue"),
        fileBlock("readme.txt"),
    };
    // A block of another type, put first, must change neither the count nor the lists.
    PrayBlock other;
    other.type = "EGGS";
    other.storedName = "egg";
    std::vector<PrayBlock> withOther = blocks;
    withOther.insert(withOther.begin(), other);

    // The 13 FILE blocks split into 8 placed, 1 unmapped, 1 reserved and 3 skipped.
    EXPECT_EQ(place(withOther), 8u);
    EXPECT_TRUE(result.failures.empty());
    // Listed in package order. In the overlay name just the slot code changes, "K" to "28"; the
    // upper-case "B" before it stays.
    EXPECT_EQ(files.installed, (std::vector<NamedFile>{{"early.gno", "Genetics"},
                                                       {"bengal.norn40.gen", "Genetics"},
                                                       {"bengal.norn40.gno", "Genetics"},
                                                       {"early.gen", "Genetics"},
                                                       {"a0428.c16", "Images"},
                                                       {"over1_B0428.s16", "Overlay Data"},
                                                       {"a0428.att", "Body Data"},
                                                       {"bengal.catalogue", "Catalogue"}}));
    // Names and notes run in parallel: entry i of genomeNotes belongs to entry i of genomeNames,
    // and an empty string stands for a genome without notes.
    EXPECT_EQ(files.genomeNames, (Names{"bengal.norn40.gen", "early.gen"}));
    // Notes written before their genome are not attached to it.
    EXPECT_EQ(files.genomeNotes, (Names{"bengal.norn40.gno", ""}));
    EXPECT_EQ(files.sprites, Names{"a0428.c16"});
    EXPECT_EQ(files.overlays, Names{"over1_B0428.s16"});
    EXPECT_EQ(files.attachments, Names{"a0428.att"});
    EXPECT_EQ(unmapped, Names{"a04a.c16"});
    EXPECT_EQ(reserved, Names{"a04ff.c16"});
    EXPECT_EQ(skipped, (Names{"x.wa", "hatch.wav", "readme.txt"}));
    EXPECT_TRUE(unreadable.empty());

    // The genome's genes now name slot 40; the folder holds the renamed file.
    ASSERT_TRUE(writer.commitFiles());
    const GenomeInfo written = readGenomeFile(dirs.genetics / "bengal.norn40.gen");
    ASSERT_TRUE(written.ok);
    ASSERT_FALSE(written.genes.empty());
    for (const AppearanceGene& gene : written.genes) {
        EXPECT_EQ(gene.slot, 40);
    }
    // Both genomes come from the same builder call and each adds its genes, hence twice the count
    // of one.
    EXPECT_EQ(files.appearanceGenes.size(), 2 * written.genes.size());
    EXPECT_TRUE(files.genusSeen);
    EXPECT_FALSE(files.genusConflict);
    EXPECT_TRUE(fs::exists(dirs.images / "a0428.c16"));
    EXPECT_FALSE(fs::exists(dirs.images / "a04k.c16"));
}

TEST_F(PlacementFixture, GenomesThatDoNotParseOrDisagreeOnGenus) {
    // The unreadable genome comes first, to show that it does not stop the two after it from being
    // looked at.
    place({fileBlock("broken.gen", "not a genome"),
           fileBlock("norn.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes()),
           fileBlock("ettin.gen", GenomeBuilder::forBreed(Genus::Ettin, 10).bytes())});
    EXPECT_EQ(unreadable, Names{"broken.gen"});
    EXPECT_FALSE(fs::exists(dirs.genetics / "broken.gen"));
    EXPECT_TRUE(files.genusSeen);
    // The Norn and Ettin genomes disagree. This flag is what tells a caller so; the genus value
    // checked next does not say it.
    EXPECT_TRUE(files.genusConflict);
    EXPECT_EQ(files.genus, 0);
}

TEST_F(PlacementFixture, GenomesWithoutAGeneticsFolderAreListedAsSkipped) {
    // An empty path means the game has no such folder. The genome and its notes are then listed
    // for the user instead of being written elsewhere.
    dirs.genetics.clear();
    EXPECT_EQ(place({fileBlock("norn.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes()),
                     fileBlock("norn.gno")}),
              0u);
    EXPECT_EQ(skipped, (Names{"norn.gen", "norn.gno"}));
}

TEST_F(PlacementFixture, ExportedCreaturesOnlyWhenAsked) {
    // An exported creature is itself a PRAY file with the genome in a GENE block, so moving its
    // slot means rewriting a block inside the block's data.
    const test::Bytes creature =
        test::PrayBuilder().plain("GENE", "moe", GenomeBuilder::forBreed(Genus::Norn, 10).bytes()).bytes();
    const std::vector<PrayBlock> blocks = {fileBlock("moe.creature", creature), fileBlock("bad.exp", "junk")};
    // Without the flag, creature files are passed over silently: the junk one is not called
    // unreadable, and neither counts as skipped.
    EXPECT_EQ(place(blocks, false), 0u);
    EXPECT_TRUE(unreadable.empty());
    EXPECT_TRUE(skipped.empty());

    EXPECT_EQ(place(blocks, true), 1u);
    EXPECT_EQ(files.creatures, Names{"moe.creature"});
    EXPECT_EQ(unreadable, Names{"bad.exp"});
    ASSERT_TRUE(writer.commitFiles());
    const PrayFile written = readPrayFile(dirs.exportedCreatures / "moe.creature");
    ASSERT_TRUE(written.ok);
    ASSERT_EQ(written.blocks.size(), 1u);
    // The gene inside the creature started at slot 10 and must follow the mapping to 40.
    EXPECT_EQ(parseGenome(written.blocks[0].data).genes.front().slot, 40);
}

// Names a game folder on Windows cannot hold as they are are refused, never written under
// another name, whatever this platform would allow.
TEST_F(PlacementFixture, NamesAGameFolderCannotHoldAreRefused) {
    // With a Sounds folder set, a .wav has somewhere to go, so a refusal can come from its name
    // alone.
    dirs.sounds = dir / "Sounds";
    // Covers folder separators of both kinds, a drive prefix, control characters, device names in
    // any case or with a space before the extension, a trailing dot or space, a wildcard, the
    // parent folder and the empty name.
    const char* bad[] = {"../../escape.wav", "sub/a04k.c16", "..\\a04k.att", "c:hatch.wav", "tab\there.wav",
                         "nul\x01.wav",      "CON.wav",      "com1.wav",     "Lpt9.blk",    "aux .wav",
                         "hatch.wav.",       "hatch.wav ",   "what?.wav",    "..",          ""};
    for (const char* name : bad) {
        EXPECT_FALSE(packageFileNameProblem(name).empty()) << name;
    }
    // Near misses that must pass: "console" merely begins with a device name, "com10" has one
    // digit too many to be one, and letters outside ASCII are allowed.
    for (const char* name : {"hatch.wav", "console.wav", "com10.wav", "a04k.c16", "über.wav"}) {
        EXPECT_EQ(packageFileNameProblem(name), "") << name;
    }

    const std::vector<std::string> before = test::listTree(dir.path());
    std::vector<PrayBlock> blocks;
    for (const char* name : {"../../escape.wav", "CON.wav", "aux .wav", "sub/a04k.c16"}) {
        blocks.push_back(fileBlock(name));
    }
    EXPECT_EQ(place(blocks), 0u);
    // Each refused name gives one failure, in block order, so index 1 is CON.wav.
    ASSERT_EQ(result.failures.size(), 4u);
    EXPECT_EQ(result.failures[0],
              (FileFailure{"../../escape.wav", "Sounds", "the file name contains a folder separator"}));
    EXPECT_EQ(result.failures[1].reason, "the file name is a device name on Windows");
    EXPECT_EQ(test::listTree(dir.path()), before);
}

TEST(PlacementTexts, WarningsCountAndListTheNames) {
    // The extension picks the text, whatever its case: a genome gets the added warning about the
    // egg, an exported creature does not.
    EXPECT_EQ(
        skippedFileMessage("moe.GEN", "p.agents"),
        "moe.GEN in p.agents is not a readable genome and was skipped. The egg may not hatch correctly.");
    EXPECT_EQ(skippedFileMessage("moe.exp", "p.agents"),
              "moe.exp in p.agents is not a readable exported creature and was skipped.");
    EXPECT_EQ(agentNameTooLongMessage({}), "");
    // Two names go in, but the message quotes just the first.
    EXPECT_EQ(agentNameTooLongMessage({"a.c16", "b.c16"}),
              "'a.c16' would have a filename that's too long for the agent after changing slots");
    EXPECT_EQ(reservedSlotSkipWarning({}), "");
    EXPECT_EQ(reservedSlotSkipWarning({"a04ff.c16"}),
              "1 file uses reserved slot FF and was skipped:\n    a04ff.c16");
    EXPECT_EQ(skippedFilesWarning({"hatch.wav"}),
              "1 package file was skipped. Check the package instructions for manual setup.\n    hatch.wav");
    // Long lists are cut after five names: of seven, the remaining 7 - 5 = 2 are given as a count.
    const Names seven{"1", "2", "3", "4", "5", "6", "7"};
    EXPECT_EQ(skippedFilesWarning(seven),
              "7 package files were skipped. Check the package instructions for manual "
              "setup.\n    1\n    2\n    3\n    4\n    5\n    ...and 2 more");
    // The first 46 characters are the whole heading up to the colon, enough to check the plural
    // wording without repeating the list.
    EXPECT_EQ(reservedSlotSkipWarning(seven).substr(0, 46), "7 files use reserved slot FF and were skipped:");
}

} // namespace
} // namespace quorbel
