/*
 * Runs whole breed deletes and reads the install records back, to check which record goes, which
 * stays and where the entries of slots that stay end up. The tests share one breed from addBreed,
 * store a record for the delete to work from, and call deleteBreed with no linked slot chosen. The
 * record has to be written before the delete, since it decides what is handed on, removed or
 * warned about. Sprite names carry their slot in hexadecimal, so a0028.c16 belongs to slot 40 and
 * a002b.c16 to slot 43.
 */
#include "delete/DeleteRecords.h"

#include "DeleteFixture.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::DeleteFixture;
using test::GameFolder;
using test::sha1Of;
namespace fs = std::filesystem;

class DeleteRecordsTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so they are reset after each test, even one
    // that ended early on a failed assertion.
    ~DeleteRecordsTest() override { AppSettings::instance().resetForTesting(); }

    // The breed at Norn 40 linked to 41, 43 and 44, which stay; 41 has a record of its own.
    void addBreed() {
        BreedInfo& breed = d.fx.addBreed(Genus::Norn, 40, "mover");
        breed.links = {
            {Genus::Norn, 41, true, false}, {Genus::Norn, 43, true, false}, {Genus::Norn, 44, true, false}};
        InstallRecord own;
        own.loaded = true;
        // Hexadecimal 29 is 41, so this entry is a file of the slot whose record it is.
        own.files = {{"Images", "x0029.c16", "", false, "", "", ""}};
        ASSERT_TRUE(writeInstallRecord(own, d.fx.policy, Genus::Norn, 41));
    }

    DeleteFixture d;
};

// Of the three entries, a0028.c16 is slot 40's and goes with the breed, while a002b.c16 (43) and
// a402c.c16 (44) belong to slots that stay. Slot 41 is passed over because it has a record, so
// both entries land under 43 and slot 44 gets none.
TEST_F(DeleteRecordsTest, TheKeptSlotsFilesGoToTheFirstKeptSlotWithoutARecord) {
    addBreed();
    InstallRecord record;
    record.loaded = true;
    record.source = "pack.agents";
    record.files = {{"Images", "a0028.c16", "", false, "", "", ""},
                    {"Images", "a002b.c16", "", false, "", "", ""},
                    {"Images", "a402c.c16", "", false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));

    const ReslotResult result = d.deleteBreed({});

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_FALSE(readInstallRecord(d.fx.policy, Genus::Norn, 40).loaded);
    EXPECT_EQ(readInstallRecord(d.fx.policy, Genus::Norn, 41).files.size(), 1u); // its own, untouched
    const InstallRecord kept = readInstallRecord(d.fx.policy, Genus::Norn, 43);
    ASSERT_TRUE(kept.loaded);
    EXPECT_EQ(kept.source, "pack.agents");
    ASSERT_EQ(kept.files.size(), 2u);
    EXPECT_EQ(kept.files[0].name, "a002b.c16");
    EXPECT_EQ(kept.files[1].name, "a402c.c16");
    EXPECT_FALSE(readInstallRecord(d.fx.policy, Genus::Norn, 44).loaded);
}

TEST_F(DeleteRecordsTest, ARecordFoundUnderALinkedSlotIsTheOneRemoved) {
    addBreed();
    InstallRecord record;
    record.loaded = true;
    // Slot 45 isn't among the links set by addBreed. What ties this record to the breed is its own
    // slot list, which names 40.
    record.slots = {{Genus::Norn, 40}, {Genus::Norn, 45}};
    record.files = {{"Images", "a0028.c16", "", false, "", "", ""}};
    ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 45));

    const ReslotResult result = d.deleteBreed({});

    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.installRecordHandled);
    EXPECT_FALSE(readInstallRecord(d.fx.policy, Genus::Norn, 45).loaded);
    EXPECT_FALSE(readInstallRecord(d.fx.policy, Genus::Norn, 40).loaded);
    EXPECT_TRUE(readInstallRecord(d.fx.policy, Genus::Norn, 41).loaded);
}

TEST_F(DeleteRecordsTest, OverwrittenFilesWithoutACopyAreReportedAsDeletedOrStillTheBreeds) {
    addBreed();
    test::writeNamedFiles(d.sounds(), {"still.wav", "other.wav"}, "breed version");
    test::writeNamedFiles(d.sounds(), {"same.wav"}, "same");
    InstallRecord record;
    record.loaded = true;
    // a0028.c16 is staged by the delete; still.wav stays as the breed wrote it; other.wav was
    // changed since; same.wav replaced identical content and is never reported.
    const std::string sprite = test::readText(d.folder(GameFolder::Images) / "a0028.c16");
    // After the category and name come the hash of what the install wrote, the overwrote flag, the
    // path of the kept copy, the former name and the hash of the original. The empty path is what
    // makes these originals impossible to put back.
    record.files = {{"Images", "a0028.c16", sha1Of(sprite), true, "", "", sha1Of("old sprite")},
                    {"Sounds", "still.wav", sha1Of("breed version"), true, "", "", sha1Of("old")},
                    {"Sounds", "other.wav", sha1Of("something else"), true, "", "", sha1Of("old")},
                    {"Sounds", "same.wav", sha1Of("same"), true, "", "", sha1Of("same")}};
    ASSERT_TRUE(writeInstallRecord(record, d.fx.policy, Genus::Norn, 40));

    const ReslotResult result = d.deleteBreed({});

    ASSERT_TRUE(result.success) << result.message;
    // The whole list is compared, so the order counts too: the file still in place comes before
    // the deleted one. It also proves that other.wav and same.wav are not mentioned.
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "This file still contains the removed breed's version. There's no backup of the original.\n"
                  "still.wav in Sounds",
                  "This file was deleted. There's no backup of the original.\na0028.c16 in Images"}));
}

} // namespace
} // namespace quorbel
