#include "settings/BackupPolicy.h"

#include "settings/AppSettings.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;

// One rule for every operation: on when enabled, an empty folder is the Docking Station folder's
// "Backups" (and stays empty without a Docking Station folder, which the operation then refuses).
TEST(BackupPolicyOf, OnWhenEnabledAndAnEmptyFolderIsTheDefaultOne) {
    struct Case {
        const char* what;
        bool enabled;
        fs::path folder;
        fs::path ds;
        BackupPolicy expected;
    };
    const std::vector<Case> cases{
        {"chosen folder", true, "/b", "/ds", {"/b", true}},
        {"no folder chosen", true, "", "/ds", {"/ds/Backups", true}},
        {"no folder and no game folder", true, "", "", {"", true}},
        {"off", false, "/b", "/ds", {"/b", false}},
        {"off without a folder: records still have their folder", false, "", "/ds", {"/ds/Backups", false}},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        values.backupEnabled = c.enabled;
        values.backupDirectory = c.folder;
        values.dsDirectory = c.ds;
        const BackupPolicy policy = backupPolicyOf(values);
        EXPECT_EQ(policy.folder, c.expected.folder) << c.what;
        EXPECT_EQ(policy.enabled, c.expected.enabled) << c.what;
    }
}

} // namespace
} // namespace quorbel
