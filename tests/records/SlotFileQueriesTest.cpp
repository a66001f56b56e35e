/*
 * Builds small folder trees in a temporary directory and asks which art, genomes and agents go
 * with a set of breed slots. The art folder table comes first, because it ties each folder to the
 * label, record key, game and extensions its files are known by. The plain folder walk, the art
 * lookup and the genome lookup are all expected to give the same error text when a path is not a
 * folder. Art and genome results are mostly sorted before comparison, while the folder table, the
 * agent list and the labelled file list are compared in the order returned.
 */
#include "records/SlotFileQueries.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"

#include "game/config/GameConfig.h"
#include "support/GenomeBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::GenomeBuilder;
using test::TempDir;

// Takes the vector by value, so a braced list of expected names and a query result can both be
// passed straight in. Directory iteration has no defined order, and an unsorted comparison could
// pass on one file system and fail on another.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> fileNames(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const fs::path& p : paths) {
        names.push_back(p.filename().string());
    }
    return sorted(names);
}

TEST(SlotFileQueries, ArtFolderTableLeavesOutUnsetFolders) {
    GameDirectories ds;
    ds.images = "/ds/Images";
    ds.bodyData = "/ds/Body Data";
    ds.overlayData = "/ds/Overlay Data";
    GameDirectories c3;
    c3.images = "/c3/Images";
    c3.bodyData = "/c3/Body Data";

    // A null second game means DS alone. The three rows come out in a fixed order, images, body
    // data, overlay data, and the indexes below rely on it.
    const std::vector<ArtFolder> dsOnly = artFolders(ds, nullptr);
    ASSERT_EQ(dsOnly.size(), 3u);
    const std::vector<std::string> sprites{".c16", ".s16", ".s32"};
    EXPECT_EQ(dsOnly[0].folder, fs::path("/ds/Images"));
    EXPECT_EQ(dsOnly[0].extensions, sprites);
    EXPECT_EQ(dsOnly[1].extensions, std::vector<std::string>{".att"});
    EXPECT_TRUE(dsOnly[2].isOverlay);
    EXPECT_FALSE(dsOnly[0].isOverlay || dsOnly[1].isOverlay);

    const std::vector<ArtFolder> both = artFolders(ds, &c3);
    ASSERT_EQ(both.size(), 5u);
    const char* keys[] = {"Images", "Body Data", "Overlay Data", "C3_Images", "C3_Body Data"};
    const char* labels[] = {"DS/Images", "DS/Body Data", "DS/Overlay Data", "C3/Images", "C3/Body Data"};
    for (std::size_t i = 0; i < both.size(); ++i) {
        EXPECT_EQ(both[i].recordKey, keys[i]);
        EXPECT_EQ(both[i].label, labels[i]);
        // DS rows come before C3 rows. C3 has no overlay folder set here, so 3 + 2 gives five rows
        // and index 3 is the first C3 one.
        EXPECT_EQ(both[i].game, i < 3 ? StockOverlays::Game::Ds : StockOverlays::Game::C3);
    }
    ds.bodyData.clear();
    EXPECT_EQ(artFolders(ds, nullptr).size(), 2u);
}

TEST(SlotFileQueries, BreedFilesMatchSlotExtensionAndOverlayRules) {
    TempDir dir;
    // In a04a the second character carries genus and sex and the last one the slot: a is slot 0,
    // so a04b falls outside it. b54a is a Grendel name, and a01ff ends in slot ff. The upper-case
    // .C16 must still match the lower-case extension list.
    for (const char* name : {"a04a.C16", "a04a.att", "b54a.s32", "over12_c04a.c16", "a04b.c16", "readme.txt",
                             "a01ff.c16", "over_a00a.c16", "over_b00a.c16", "over1_c00a.c16"}) {
        dir.write(std::string("Images/") + name, name);
    }
    fs::create_directories(dir / "Images" / "d04a.c16"); // a folder, not a file
    const SlotSet slots{{Genus::Norn, 0}, {Genus::Grendel, 0}};
    const std::vector<std::string> sprites{".c16", ".s16", ".s32"};
    const auto ds = StockOverlays::Game::Ds;

    EXPECT_EQ(sorted(breedFilesAt(dir / "Images", slots, sprites, nullptr, ds)),
              sorted({"a04a.C16", "b54a.s32", "over12_c04a.c16", "over_a00a.c16", "over_b00a.c16",
                      "over1_c00a.c16"}));
    EXPECT_EQ(breedFilesAt(dir / "Images", slots, {".att"}, nullptr, ds),
              std::vector<std::string>{"a04a.att"});
    // In an overlay folder a stock overlay counts only when an install record brought it.
    const std::set<std::string> installed{"over_a00a.c16"};
    // Two names drop out compared with the first call. b54a.s32 goes because Grendel is no longer
    // asked for, and over_b00a.c16 because it is a stock overlay missing from the installed set.
    // The numbered overlays stay without being in that set, since they are not stock.
    EXPECT_EQ(sorted(breedFilesAt(dir / "Images", {{Genus::Norn, 0}}, sprites, &installed, ds)),
              sorted({"a04a.C16", "over12_c04a.c16", "over_a00a.c16", "over1_c00a.c16"}));

    // An unset folder, an empty slot set and a missing folder are ordinary empty answers. The
    // error string is prefilled to show that these paths leave it alone and do not even clear it.
    std::string error = "untouched";
    EXPECT_TRUE(breedFilesAt(fs::path(), slots, sprites, nullptr, ds, &error).empty());
    EXPECT_TRUE(breedFilesAt(dir / "Images", {}, sprites, nullptr, ds, &error).empty());
    EXPECT_TRUE(breedFilesAt(dir / "missing", slots, sprites, nullptr, ds, &error).empty());
    EXPECT_EQ(error, "untouched");
}

TEST(SlotFileQueries, WalkTreatsMissingFoldersAsEmptyAndReportsUnreadableOnes) {
    TempDir dir;
    const fs::path file = dir.write("plain", "x");
    int calls = 0;
    auto count = [&](const fs::directory_entry&) { ++calls; };
    std::string error;
    EXPECT_TRUE(walkFolder(dir / "missing", count, &error));
    EXPECT_TRUE(walkFolder(file / "below", count, &error)); // a file on the way: nothing there
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(error.empty());
    // Here the path itself exists but is a regular file, which counts as a failed read, unlike the
    // two calls above where nothing exists at the path.
    EXPECT_FALSE(walkFolder(file, count, &error));
    EXPECT_EQ(error, "Could not read the entire folder: Not a directory");
    error.clear();
    EXPECT_TRUE(
        breedFilesAt(file, {{Genus::Norn, 0}}, {".c16"}, nullptr, StockOverlays::Game::Ds, &error).empty());
    EXPECT_EQ(error, "Could not read the entire folder: Not a directory");
}

TEST(SlotFileQueries, GenomeQueriesTellBelongingFromDrawingOn) {
    TempDir dir;
    const fs::path genetics = dir / "Genetics";
    // This genome draws on slots 30 and 31. It therefore belongs to the pair, not to slot 30
    // alone, while the referencing query finds it through either slot.
    test::writeGenome(genetics, "both.gen",
                      GenomeBuilder()
                          .appearance(BodyRegion::Head, 30, Genus::Norn)
                          .appearance(BodyRegion::Body, 31, Genus::Norn));
    test::writeGenome(genetics, "thirty.GEN", GenomeBuilder().appearance(BodyRegion::Head, 30, Genus::Norn));
    test::writeGenome(genetics, "Foo.gen", GenomeBuilder().appearance(BodyRegion::Legs, 30, Genus::Norn));
    test::writeGenome(genetics, "nogenes.gen", GenomeBuilder().genusGene(Genus::Norn));
    test::writeGenome(genetics, "thirty.gno", GenomeBuilder().appearance(BodyRegion::Head, 30, Genus::Norn));
    dir.write("Genetics/broken.gen", "not a genome");

    SlotGrid grid;
    BreedInfo other;
    other.dsGenome = "bar.gen";
    // Norn 50 stands for another breed in the grid. Its genome name matches no file yet, so the
    // first two queries lose nothing to it; the loop below then points it at Foo.gen.
    grid.put(Genus::Norn, 50, other);
    const std::vector<SlotKey> thirty{{Genus::Norn, 30}};
    const std::vector<SlotKey> both{{Genus::Norn, 30}, {Genus::Norn, 31}};

    EXPECT_EQ(fileNames(genomesForSlots(genetics, thirty, grid)), sorted({"Foo.gen", "thirty.GEN"}));
    EXPECT_EQ(fileNames(genomesForSlots(genetics, both, grid)),
              sorted({"Foo.gen", "both.gen", "thirty.GEN"}));
    // The games see foo.gen and Foo.gen as one file: the other breed's genome is never taken.
    for (const char* spelling : {"Foo.gen", "foo.gen", "FOO.GEN"}) {
        other.dsGenome = spelling;
        grid.put(Genus::Norn, 50, other);
        EXPECT_EQ(fileNames(genomesForSlots(genetics, thirty, grid)), sorted({"thirty.GEN"})) << spelling;
    }
    // One official slot empties the whole answer, although Norn 30 alone would still give
    // thirty.GEN.
    EXPECT_TRUE(genomesForSlots(genetics, {{Genus::Norn, 30}, {Genus::Norn, 1}}, grid).empty()); // official

    EXPECT_EQ(fileNames(genomesReferencingSlots(genetics, {{Genus::Norn, 31}}, {})), sorted({"both.gen"}));
    // The last argument lists genome names to leave out, again without regard to case: foo.gen
    // removes Foo.gen.
    EXPECT_EQ(fileNames(genomesReferencingSlots(genetics, thirty, {"foo.gen"})),
              sorted({"both.gen", "thirty.GEN"}));
    EXPECT_TRUE(genomesReferencingSlots(genetics, {{Genus::Grendel, 0}, {Genus::Norn, 30}}, {}).empty());

    std::string error;
    EXPECT_TRUE(genomesForSlots(dir.write("file", "x"), thirty, grid, &error).empty());
    EXPECT_EQ(error, "Could not read the entire folder: Not a directory");
}

TEST(SlotFileQueries, AgentFilesAreUniquePerGameAndLowerCasedName) {
    TempDir dir;
    const BackupPolicy policy{dir.path(), false};
    BreedInfo breed;
    // The first two entries differ only in letter case within DS and collapse into the first one,
    // keeping its spelling and flags. The third has the same name but lies in C3, so it stays
    // separate.
    breed.agents = {{"Egg.agent", "Egg", true, true},
                    {"egg.agent", "egg", true, false},
                    {"Egg.agent", "Egg", false, false}};
    SlotGrid grid;
    BreedInfo linked;
    linked.agents = {{"Other.agents", "O", true, false}};
    grid.put(Genus::Norn, 41, linked);
    InstallRecord record;
    // Only rows from an agents folder with an agent extension count. readme.txt fails on its
    // extension and x.agent on its folder, and other.AGENTS repeats the linked breed's DS agent.
    // That leaves EXTRA.AGENTS for DS and other.agents for C3.
    record.files = {{"My Agents", "readme.txt", "", false, "", "", ""},
                    {"My Agents", "EXTRA.AGENTS", "", false, "", "", ""},
                    {"C3_My Agents", "other.agents", "", false, "", "", ""},
                    {"My Agents", "other.AGENTS", "", false, "", "", ""},
                    {"Images", "x.agent", "", false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(record, policy, Genus::Norn, 41));

    const std::vector<SlotKey> slots{{Genus::Norn, 40}, {Genus::Norn, 41}};
    const std::vector<BreedAgentFile> agents = breedAgentFiles(breed, slots, grid, policy);
    const std::vector<BreedAgentFile> expected{
        {"Egg.agent", "Egg", true, true},   {"Egg.agent", "Egg", false, false},
        {"Other.agents", "O", true, false}, {"EXTRA.AGENTS", "", true, true},
        {"other.agents", "", false, true},
    };
    EXPECT_EQ(agents, expected);
    // A policy without a folder has no install records to read, so the two record rows vanish and
    // 5 - 2 = 3 remain.
    EXPECT_EQ(breedAgentFiles(breed, slots, grid, BackupPolicy{}).size(), 3u);

    std::set<AgentKey> own;
    flaggedAgentNames(own, agents);
    EXPECT_EQ(own,
              (std::set<AgentKey>{{true, "egg.agent"}, {true, "extra.agents"}, {false, "other.agents"}}));
}

TEST(SlotFileQueries, ListBreedFilesNamesTheFolderOfEachFile) {
    TempDir dir;
    GameDirectories ds;
    ds.images = dir / "Images";
    ds.overlayData = dir / "Overlay Data";
    dir.write("Images/a04a.c16", "");
    dir.write("Overlay Data/over_a00a.c16", ""); // stock, not installed: the game's own
    dir.write("Overlay Data/over7_b00a.c16", "");
    // With no install record, the stock overlay over_a00a.c16 is left out, while over7_b00a.c16 is
    // not stock and needs no record to be listed.
    const auto files = listBreedFiles(ds, nullptr, {{Genus::Norn, 0}}, BackupPolicy{});
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(files, (std::vector<Pair>{{"a04a.c16", "DS/Images"}, {"over7_b00a.c16", "DS/Overlay Data"}}));
}

} // namespace
} // namespace quorbel
