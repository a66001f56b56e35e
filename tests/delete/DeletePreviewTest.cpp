#include "delete/DeletePreview.h"

#include "DeleteFixture.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using test::sha1Of;
namespace fs = std::filesystem;

std::vector<std::string> extraNames(const DeletePreview& preview) {
    std::vector<std::string> names;
    for (const UninstallExtra& extra : preview.extras) {
        names.push_back(extra.category + "/" + extra.name);
    }
    return names;
}

const UninstallExtra* extraNamed(const DeletePreview& preview, const std::string& name) {
    for (const UninstallExtra& extra : preview.extras) {
        if (extra.name == name) {
            return &extra;
        }
    }
    return nullptr;
}

TEST(DeletePreview, AnEmptySlotOrABreedWithoutRecordShowsOnlyArtUsers) {
    DeleteFixture d;
    const DeletePreview empty = previewBreedDelete(Genus::Norn, 40, d.ds(), nullptr, d.fx.policy, d.fx.grid);
    EXPECT_FALSE(empty.recordFound);
    EXPECT_TRUE(empty.extras.empty() && empty.linkedSlots.empty() && empty.artUsers.empty());

    d.fx.addBreed(Genus::Norn, 40, "mover");
    BreedInfo user;
    user.name = "User";
    user.genes = {{0, BodyRegion::Head, 40, Genus::Norn},
                  {0, BodyRegion::Body, 40, Genus::Norn},
                  {0, BodyRegion::Legs, 255, Genus::Norn}};
    d.fx.grid.put(Genus::Grendel, 3, user);
    const DeletePreview preview =
        previewBreedDelete(Genus::Norn, 40, d.ds(), nullptr, d.fx.policy, d.fx.grid);
    EXPECT_FALSE(preview.recordFound);
    EXPECT_TRUE(preview.extras.empty() && preview.linkedSlots.empty());
    ASSERT_EQ(preview.artUsers.size(), 1u);
    EXPECT_EQ(preview.artUsers[0].genus, Genus::Grendel);
    EXPECT_EQ(preview.artUsers[0].breedName, "User");
    EXPECT_EQ(preview.artUsers[0].drawsFrom, (std::vector<SlotKey>{{Genus::Norn, 40}}));
}

TEST(DeletePreview, LinkedSlotsSayWhoElseClaimsThemAndWhetherTheirFilesChanged) {
    DeleteFixture d;
    d.addFullBreed();
    BreedInfo& breed = *d.fx.grid.cell(Genus::Norn, 40);
    breed.links.push_back({Genus::Norn, 43, false, true});  // inferred from an agent, no cell
    breed.links.push_back({Genus::Norn, 44, false, false}); // inferred from the genome alone
    test::writeNamedFiles(d.folder(GameFolder::Images), {"c0029.c16"}, "edited"); // differs from the record
    // Another record claims slot 43 through a file of that slot that is still in place.
    test::writeNamedFiles(d.folder(GameFolder::Images), {"a002b.c16"}, "other");
    InstallRecord other;
    other.loaded = true;
    other.files = {{"Images", "a002b.c16", sha1Of("other"), false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(other, d.fx.policy, Genus::Norn, 43));

    const DeletePreview preview =
        previewBreedDelete(Genus::Norn, 40, d.ds(), nullptr, d.fx.policy, d.fx.grid);
    EXPECT_TRUE(preview.recordFound);
    EXPECT_FALSE(preview.recordIncomplete);
    ASSERT_EQ(preview.linkedSlots.size(), 4u);
    const UninstallLinkedSlot& kept = preview.linkedSlots[0];
    EXPECT_EQ(kept.slot, 41);
    EXPECT_TRUE(kept.changedSinceInstall);
    EXPECT_FALSE(kept.claimedByOtherInstall || kept.inferred);
    EXPECT_FALSE(preview.linkedSlots[1].changedSinceInstall);
    const UninstallLinkedSlot& inferred = preview.linkedSlots[2];
    EXPECT_EQ(inferred.slot, 43);
    EXPECT_TRUE(inferred.claimedByOtherInstall && inferred.inferred && inferred.inferredFromAgent);
    EXPECT_EQ(inferred.breedName, "");
    EXPECT_EQ(inferred.fileCount, 0u);
    // Nothing else holds it back, so its being inferred is what leaves it unticked, with the
    // genome named as the source.
    const UninstallLinkedSlot& fromGenome = preview.linkedSlots[3];
    EXPECT_EQ(fromGenome.slot, 44);
    EXPECT_TRUE(fromGenome.inferred);
    EXPECT_FALSE(fromGenome.inferredFromAgent || fromGenome.claimedByOtherInstall ||
                 fromGenome.changedSinceInstall);
}

// The record lists, beside the breed's own files: sounds (one also in another record), a genome
// of the breed's slots, a foreign genome another breed names, the egg images of its agent (one
// of which another agent also names) and a C3 file without a C3 installation.
TEST(DeletePreview, ExtrasAreTheRecordsOtherFilesWithWhereElseTheyAreUsed) {
    DeleteFixture d;
    d.addFullBreed();
    const fs::path sounds = d.sounds();
    test::writeNamedFiles(sounds, {"own.wav", "common.wav"}, "sound");
    d.fx.game.addGenome(Game::Ds, "slots.gen", GenomeBuilder().appearance(BodyRegion::Head, 42, Genus::Norn));
    d.fx.game.addGenome(Game::Ds, "foreign.gen",
                        GenomeBuilder().appearance(BodyRegion::Head, 77, Genus::Norn));
    BreedInfo named;
    named.kind = BreedKind::ThirdParty;
    named.dsGenome = "Foreign.gen";
    d.fx.grid.put(Genus::Ettin, 9, named);
    d.fx.game.addFile(
        Game::Ds, GameFolder::Agents, "other.agents",
        test::PrayBuilder()
            .plain("EGGS", "other egg", test::TagBuilder().string("Egg Glyph File", "movergal.c16").bytes())
            .bytes());

    InstallRecord record = readInstallRecord(d.fx.policy, Genus::Norn, 40);
    for (const char* name : {"own.wav", "common.wav"}) {
        record.files.push_back({"Sounds", name, sha1Of("sound"), false, "", "", ""});
    }
    record.files.push_back({"Genetics", "slots.gen", "", false, "", "", ""});
    record.files.push_back({"Genetics", "foreign.gen", "", false, "", "", ""});
    record.files.push_back({"Images", "moveregg.c16", sha1Of("egg glyph"), false, "", "", ""});
    record.files.push_back({"Images", "movergal.c16", sha1Of("egg gallery"), false, "", "", ""});
    record.files.push_back({"C3_Sounds", "c3.wav", "", false, "", "", ""});
    ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));
    InstallRecord other;
    other.loaded = true;
    other.files = {{"Sounds", "Common.wav", "", false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(other, d.fx.policy, Genus::Norn, 90));

    const DeletePreview preview =
        previewBreedDelete(Genus::Norn, 40, d.ds(), nullptr, d.fx.policy, d.fx.grid);

    // Not extras: the breed's genome and sprites, the agent, the replaced sound and genome, the
    // genome of the breed's slots, the egg image nothing else names, the C3 file.
    EXPECT_EQ(extraNames(preview), (std::vector<std::string>{"Sounds/own.wav", "Sounds/common.wav",
                                                             "Genetics/foreign.gen", "Images/movergal.c16"}));
    EXPECT_FALSE(extraNamed(preview, "own.wav")->usedElsewhere);
    EXPECT_FALSE(extraNamed(preview, "own.wav")->usesUnchecked);
    EXPECT_FALSE(extraNamed(preview, "own.wav")->changedSinceInstall);
    EXPECT_TRUE(extraNamed(preview, "common.wav")->usedElsewhere);
    EXPECT_TRUE(extraNamed(preview, "foreign.gen")->usedElsewhere); // named ignoring case
    EXPECT_TRUE(extraNamed(preview, "foreign.gen")->changedSinceInstall);
    EXPECT_TRUE(extraNamed(preview, "movergal.c16")->usedElsewhere);
}

} // namespace
} // namespace quorbel
