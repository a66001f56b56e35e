// What a package holds before it is installed, and which of its files already exist in the games.

#include "install/PackageInspection.h"
#include "install/ExistingTargets.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quorbel {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints. Inside the unnamed namespace below it would not be found.
void PrintTo(const PackageFile& file, std::ostream* out) {
    *out << "(" << file.name << ", " << file.label << ")";
}
// The second-game mark makes two entries that differ only in that flag distinguishable in a
// failure message.
void PrintTo(const ExistingTargetFile& file, std::ostream* out) {
    *out << "(" << file.name << ", " << file.label << (file.inSecondGame ? ", second game)" : ")");
}

namespace {

namespace fs = std::filesystem;
using test::GenomeBuilder;
using test::PrayBuilder;
using Files = std::vector<PackageFile>;
using Names = std::vector<std::string>;

TEST(PackageInspection, AnAgentFileListsItsBlocksAndEndsWithItself) {
    test::TempDir dir;
    const fs::path path = dir.write(
        "Bengal.agents", PrayBuilder()
                             .plain("EGGS", "Bengal egg", "tags")
                             .plain("FILE", "bengal.gen", GenomeBuilder::forBreed(Genus::Ettin, 10).bytes())
                             .plain("FILE", "broken.gen", "not a genome")
                             .plain("FILE", "bengal.gno", "notes")
                             .compressed("FILE", "a24k.c16", test::bytesOf("head"))
                             .plain("FILE", "over_a24k.c16", "overlay")
                             .plain("FILE", "a24k.att", "points")
                             .plain("FILE", "a24ff.c16", "reserved slot")
                             .plain("FILE", "Purr.wav", "sound")
                             .plain("FILE", "readme.txt", "text")
                             .bytes());
    const PackageContents contents = inspectPrayPackage(path);
    ASSERT_TRUE(contents.ok) << contents.error;
    // FILE blocks keep their order in the package, the EGGS block is not listed, and the agent
    // file itself comes last. Files that will not be written stay in the list under their own
    // label, so a user can see what is left out.
    EXPECT_EQ(contents.files, (Files{{"bengal.gen", "Genetics"},
                                     {"broken.gen", "Not installed"},
                                     {"bengal.gno", "Genetics"},
                                     {"a24k.c16", "Images"},
                                     {"over_a24k.c16", "Overlay Data"},
                                     {"a24k.att", "Body Data"},
                                     {"a24ff.c16", "Not installed"},
                                     {"Purr.wav", "Sounds"},
                                     {"readme.txt", "Not installed"},
                                     {"Bengal.agents", "My Agents"}}));
    // Ten files are listed. Without the three labelled "Not installed" and the agent itself, six
    // remain.
    EXPECT_EQ(contents.installCount, 6u) << "genome notes count; the agent itself does not";
    // This list goes by file name, not by content, so the unreadable genome is in it although its
    // label above says it is not installed.
    EXPECT_EQ(contents.genomes, (Names{"bengal.gen", "broken.gen"}));
    ASSERT_FALSE(contents.notes.empty());
    EXPECT_EQ(contents.notes.front(), "broken.gen is not a readable genome and will be skipped.");
    // front() on an empty vector is undefined, so the test has to stop here if the list is empty.
    ASSERT_FALSE(contents.sourceSlots.empty());
    EXPECT_EQ(contents.sourceSlots.front().genus, Genus::Ettin);
    EXPECT_EQ(contents.sourceSlots.front().slot, 10);
    EXPECT_EQ(contents.primaryGenus, Genus::Ettin);
    EXPECT_TRUE(contents.hasGeneticGenus);
    EXPECT_EQ(contents.geneticGenus, Genus::Ettin);
    EXPECT_TRUE(contents.variantGroups.empty());
}

TEST(PackageInspection, Verdicts) {
    struct Case {
        const char* what;
        PrayBuilder package;
        std::string error;
    };
    // The cases differ in how the package is refused. In the first, a single tail gene of slot
    // 255, which is FF, is enough to refuse it all, although the other genes and the head sprite
    // are usable. In the last, the genome can be read and names a genus, but has no appearance
    // gene to tell which slot it belongs to.
    const Case cases[] = {
        {"a gene of slot FF among good ones",
         std::move(PrayBuilder()
                       .plain("FILE", "a.gen",
                              GenomeBuilder::forBreed(Genus::Norn, 10)
                                  .appearance(BodyRegion::Tail, 255, Genus::Norn)
                                  .bytes())
                       .plain("FILE", "a04k.c16", "head")),
         "This package uses reserved slot FF and cannot be installed."},
        {"neither genomes nor sprites",
         std::move(PrayBuilder().plain("FILE", "a.gno", "notes").plain("FILE", "b.txt", "")),
         "No genome or breed sprite files were found in this package."},
        {"genomes without appearance genes",
         std::move(PrayBuilder().plain("FILE", "a.gen", GenomeBuilder().genusGene(Genus::Norn).bytes())),
         "Genome files contain no appearance genes"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PackageContents contents = inspectPrayPackage(dir.write("case.agents", c.package.bytes()));
        EXPECT_FALSE(contents.ok);
        EXPECT_EQ(contents.error, c.error);
    }
    // A file that cannot be parsed is refused with a fixed prefix followed by the parser's own
    // reason, and its file list stays empty.
    const PackageContents broken = inspectPrayPackage(dir.write("broken.agents", "not PRAY"));
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.error.starts_with("Failed to parse PRAY file: ")) << broken.error;
    EXPECT_TRUE(broken.files.empty());
}

TEST(PackageInspection, GeneticGenusOnlyWhenAllGenomesAgree) {
    test::TempDir dir;
    // Each call overwrites the same two files and inspects the folder again. The slots 10 and 11
    // differ in both calls, so the outcome turns on the genus alone.
    const auto genusOf = [&](Genus first, Genus second) {
        dir.write("pack/one.gen", GenomeBuilder::forBreed(first, 10).bytes());
        dir.write("pack/two.gen", GenomeBuilder::forBreed(second, 11).bytes());
        return inspectFolderPackage(dir / "pack");
    };
    const PackageContents mixed = genusOf(Genus::Norn, Genus::Grendel);
    // Genomes of different genera do not make the package unusable. Only the single genetic genus
    // is withheld, so hasGeneticGenus has to be checked before geneticGenus is used.
    EXPECT_TRUE(mixed.ok);
    EXPECT_FALSE(mixed.hasGeneticGenus);
    const PackageContents ettins = genusOf(Genus::Ettin, Genus::Ettin);
    EXPECT_TRUE(ettins.hasGeneticGenus);
    EXPECT_EQ(ettins.geneticGenus, Genus::Ettin);
}

TEST(FolderInspection, LabelsEveryFileAndTheBlocksOfItsAgents) {
    test::TempDir dir;
    dir.write("pack/Bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
    dir.write("pack/bengal.gno", "notes");
    dir.write("pack/art/a04k.c16", "head");
    dir.write("pack/art/a04ff.c16", "reserved");
    dir.write("pack/Sam.creature", "a creature");
    dir.write("pack/sub/sam.CREATURE", "the same name again");
    // The same genome again (identical, so no variant group) in other letter case.
    dir.write("pack/sub/BENGAL.GEN", GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
    dir.write("pack/sub/broken.gen", "not a genome");
    // The third block has a header but no data behind it, which makes the agent damaged while the
    // two blocks before it can still be read.
    dir.write("pack/z.agents", PrayBuilder()
                                   .plain("FILE", "b04k.c16", "body")
                                   .plain("FILE", "inner.gen", "not a genome either")
                                   .header("FILE", "lost.c16", 100, 100, 0)
                                   .bytes());
    dir.write("pack/bad.agent", "not PRAY");
    const PackageContents contents = inspectFolderPackage(dir / "pack");
    ASSERT_TRUE(contents.ok) << contents.error;
    // Loose files come in byte order of their path inside the pack, so capitals precede small
    // letters and art/ precedes bengal.gno. The blocks of z.agents follow, then z.agents itself.
    // The unreadable bad.agent and the block lost.c16 are not listed and show up only through the
    // notes.
    EXPECT_EQ(contents.files, (Files{{"Bengal.gen", "Genetics"},
                                     {"Sam.creature", "My Creatures"},
                                     {"a04ff.c16", "Not installed"},
                                     {"a04k.c16", "Images"},
                                     {"bengal.gno", "Genetics"},
                                     {"BENGAL.GEN", "Genetics"},
                                     {"broken.gen", "Not installed"},
                                     {"sam.CREATURE", "My Creatures"},
                                     {"b04k.c16", "Images"},
                                     {"inner.gen", "Not installed"},
                                     {"z.agents", "My Agents"}}));
    // Eleven files are listed. Three are not installed and z.agents itself does not count, which
    // leaves seven; both spellings of the genome and of the creature are counted.
    EXPECT_EQ(contents.installCount, 7u);
    // One spelling per name in these lists; the files list keeps both.
    EXPECT_EQ(contents.genomes, (Names{"Bengal.gen", "broken.gen", "inner.gen"}));
    EXPECT_EQ(contents.exportedCreatures, Names{"Sam.creature"});
    EXPECT_EQ(contents.bodyFiles.size(), 1u) << "slot FF and names without a slot are not indexed";
    // The two files are the loose a04k.c16 and the b04k.c16 inside z.agents: sprites from the
    // folder and from its agents are gathered under one genus and slot.
    EXPECT_EQ(contents.bodyFiles.at(SlotKey{Genus::Norn, 10}).fileCount, 2u);
    // Taking begin() + 4 below needs at least four notes. Further notes may follow and are not
    // compared.
    ASSERT_GE(contents.notes.size(), 4u);
    const Names notes(contents.notes.begin(), contents.notes.begin() + 4);
    EXPECT_EQ(notes[0],
              "bad.agent could not be read (Invalid PRAY file: missing header) and will be skipped.");
    EXPECT_EQ(notes[1], "broken.gen is not a readable genome and will be skipped.");
    EXPECT_TRUE(notes[2].starts_with("z.agents is damaged (")) << notes[2];
    EXPECT_TRUE(notes[2].ends_with("). Only readable contents will be installed.")) << notes[2];
    EXPECT_EQ(notes[3], "inner.gen inside z.agents is not a readable genome and will be skipped.");
}

TEST(FolderInspection, OnlyTheChosenCopiesAreListed) {
    test::TempDir dir;
    dir.write("pack/blue/a04k.c16", "blue");
    // The same name with other content makes these two files variants of each other, of which one
    // is installed. Identical copies, as in the test before, form no group.
    dir.write("pack/red/a04k.c16", "red");
    dir.write("pack/bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
    PackageContents contents = inspectFolderPackage(dir / "pack");
    ASSERT_EQ(contents.variantGroups.size(), 1u);
    EXPECT_EQ(contents.files, (Files{{"bengal.gen", "Genetics"}, {"a04k.c16", "Images"}}));
    EXPECT_EQ(contents.bodyFiles.at(SlotKey{Genus::Norn, 10}).fileCount, 1u);

    // The dialog's choice is taken over as it stands.
    std::vector<VariantGroup> groups = contents.variantGroups;
    // selected is an index into the copies of the group, so 1 takes the second one. The file list
    // looks the same either way because both copies share a name, so it is the returned group that
    // shows the choice was kept.
    groups[0].selected = 1;
    contents = inspectFolderPackage(dir / "pack", &groups);
    EXPECT_EQ(contents.variantGroups[0].selected, 1u);
    EXPECT_EQ(contents.files, (Files{{"bengal.gen", "Genetics"}, {"a04k.c16", "Images"}}));
}

TEST(FolderInspection, RefusedFolders) {
    test::TempDir dir;
    EXPECT_EQ(inspectFolderPackage(dir / "missing").error, "Directory does not exist");
    // A path that exists but is a file is refused with the same message as a missing one.
    EXPECT_EQ(inspectFolderPackage(dir.write("file", "x")).error, "Directory does not exist");
    // Genome notes and a text file alone: listed, nothing to install.
    dir.write("notes/bengal.gno", "notes");
    dir.write("notes/readme.txt", "text");
    const PackageContents notes = inspectFolderPackage(dir / "notes");
    EXPECT_FALSE(notes.ok);
    EXPECT_EQ(notes.error, "No genome or breed sprite files were found in this package.");
    // The refusal comes after the files were collected, so the list is filled although ok is
    // false. Callers must go by ok and not by whether the list is empty.
    EXPECT_EQ(notes.files.size(), 2u);
}

TEST(FolderInspection, AnUnreadableSubFolderMakesThePackageIncomplete) {
    // Root can read a folder whatever its permission bits say, so the failure could not be brought
    // about.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    test::TempDir dir;
    dir.write("pack/a04k.c16", "head");
    dir.write("pack/locked/b04k.c16", "body");
    fs::permissions(dir / "pack/locked", fs::perms::none);
    const PackageContents contents = inspectFolderPackage(dir / "pack");
    // Access is given back right after the inspection and before any check, so that the temporary
    // folder can be cleaned up however the checks turn out.
    fs::permissions(dir / "pack/locked", fs::perms::owner_all);
    EXPECT_FALSE(contents.ok);
    // The readable head sprite would be enough for a package by itself, but one folder that cannot
    // be read refuses the whole. The message names that folder and the system's reason.
    EXPECT_EQ(contents.error, "Could not read the entire package (" + (dir / "pack/locked").string() +
                                  ": Permission denied). Installation would be incomplete.");
}

struct ExistingFixture : ::testing::Test {
    test::TempDir dir;
    test::FakeInstallation game{dir / "games", true};
    ExistingFixture() {
        // Both games get a sounds folder that is set in their folder list and also exists on disk,
        // so that sound names can be looked up in either.
        for (test::Game g : {test::Game::Ds, test::Game::C3}) {
            game.dirs(g).sounds = game.installFolder(g) / "Sounds";
            fs::create_directories(game.dirs(g).sounds);
        }
    }
    // Building the contents by hand lets a test pair any name with any label, without making a
    // package for it. ok has to be set, because contents that were refused give no results at all.
    static PackageContents contentsOf(Files files) {
        PackageContents contents;
        contents.ok = true;
        contents.files = std::move(files);
        return contents;
    }
};

TEST_F(ExistingFixture, FilesThatKeepTheirNamesAreFoundIgnoringCase) {
    using test::Game;
    using test::GameFolder;
    game.addFile(Game::Ds, GameFolder::Images, "a04k.c16", "a breed file of that name");
    game.addFile(Game::Ds, GameFolder::Images, "Shared.C16", "in both games");
    // The same name lies in both games under two spellings. The main game's file is the one
    // reported, once and in its own spelling.
    game.addFile(Game::C3, GameFolder::Images, "shared.c16", "in both games");
    game.addFile(Game::C3, GameFolder::BodyData, "tool.att", "only in C3");
    game.addFile(Game::Ds, GameFolder::Genetics, "Bengal.GNO", "older notes");
    game.addFile(Game::Ds, GameFolder::Genetics, "bengal.gen", "genomes are the genome check's");
    fs::create_directories(game.ds().sounds / "purr.wav"); // a folder of the name counts too
    const PackageContents contents = contentsOf({{"a04k.c16", "Images"},
                                                 {"Purr.WAV", "Sounds"},
                                                 {"shared.c16", "Images"},
                                                 {"SHARED.c16", "Images"},
                                                 {"tool.att", "Body Data"},
                                                 {"bengal.gen", "Genetics"},
                                                 {"bengal.gno", "Genetics"},
                                                 {"a04k.c16", "Not installed"},
                                                 {"x.agents", "My Agents"}});
    // Results follow the order of the package and carry the spelling found on disk. SHARED.c16
    // repeats shared.c16 and is dropped, and tool.att lies only in C3, so its flag is true. The
    // existing a04k.c16 and bengal.gen are not reported: breed sprites and genomes are not among
    // the files that keep their names.
    EXPECT_EQ(findExistingTargetFiles(contents, game.ds(), game.c3()),
              (std::vector<ExistingTargetFile>{{"purr.wav", "Sounds", false},
                                               {"Shared.C16", "Images", false},
                                               {"tool.att", "Body Data", true},
                                               {"Bengal.GNO", "Genetics", false}}));
    // The other way round, the C3 folders are the main ones.
    EXPECT_EQ(
        findExistingTargetFiles(contents, *game.c3(), nullptr),
        (std::vector<ExistingTargetFile>{{"shared.c16", "Images", false}, {"tool.att", "Body Data", false}}));
    // The same files as above, this time marked as refused, must give an empty result even though
    // matching names are on disk.
    PackageContents refused = contents;
    refused.ok = false;
    EXPECT_TRUE(findExistingTargetFiles(refused, game.ds(), game.c3()).empty());
}

TEST_F(ExistingFixture, InspectedGenomeNotesAreChecked) {
    game.addFile(test::Game::Ds, test::GameFolder::Genetics, "bengal.gno", "older notes");
    dir.write("pack/bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
    dir.write("pack/bengal.gno", "new notes");
    // Here the labels come from a real inspection and not from the test, which checks that the
    // label inspection gives to genome notes is one the search for existing files accepts. The
    // count of two is the genome and its notes.
    const PackageContents contents = inspectFolderPackage(dir / "pack");
    EXPECT_EQ(contents.installCount, 2u);
    EXPECT_EQ(findExistingTargetFiles(contents, game.ds(), game.c3()),
              (std::vector<ExistingTargetFile>{{"bengal.gno", "Genetics", false}}));
}

} // namespace
} // namespace quorbel
