// The backup policy the settings give, carried into both engines: an enabled policy without a
// chosen folder uses the default one, and when that cannot be made the operation changes nothing.

#include "DeleteFixture.h"
#include "platform/FaultSeam.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"
#include "settings/BackupPolicy.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::DeleteFixture;
namespace fs = std::filesystem;

TEST(BackupPolicyRefusal, ADefaultBackupFolderThatCannotBeMadeRefusesBothOperations) {
    for (const bool reslot : {true, false}) {
        SCOPED_TRACE(reslot ? "reslot" : "delete");
        DeleteFixture d;
        d.addFullBreed();
        const fs::path dsFolder = d.fx.dir.path() / "ds";
        SettingsValues values;
        values.backupEnabled = true;
        values.dsDirectory = dsFolder;
        const BackupPolicy policy = backupPolicyOf(values);
        ASSERT_EQ(policy.folder, dsFolder / "Backups");
        ASSERT_TRUE(policy.enabled);
        const test::Snapshot before = d.gameFiles();

        // The first file step of either operation makes the backup folder: it fails.
        platform::ScopedFault fault(1);
        const ReslotResult result =
            reslot ? BreedReslotter::reslotBreed(40, Genus::Norn, {{Genus::Norn, 40, Genus::Norn, 50, {}}},
                                                 d.ds(), nullptr, policy, d.fx.grid, AppSettings::instance(),
                                                 {}, false)
                   : BreedDeleter::deleteBreed(Genus::Norn, 40, d.ds(), nullptr, policy, d.fx.grid,
                                               AppSettings::instance(), {}, {}, {test::linkTo(42)});
        EXPECT_FALSE(result.success);
        const std::string expected =
            reslot
                ? "Cannot reslot because the install-record folder is not writable (Input/output error)."
                : "The backup folder could not be created (Input/output error). Choose a writable folder or "
                  "disable backups in Settings.";
        EXPECT_EQ(result.message, expected);
        EXPECT_EQ(d.gameFiles(), before);
        EXPECT_FALSE(fs::exists(dsFolder));
        EXPECT_TRUE(d.fx.grid.cell(Genus::Norn, 40));
        AppSettings::instance().resetForTesting();
    }
}

} // namespace
} // namespace quorbel
