/*
 * Derives a backup policy from the settings: the folder is filled in even when backups are off,
 * since the two fields are set independently.
 */
#include "settings/BackupPolicy.h"

#include "game/config/GameFolders.h"
#include "settings/AppSettings.h"

namespace quorbel {

BackupPolicy backupPolicyOf(const SettingsValues& settings) {
    BackupPolicy policy;
    policy.folder = settings.backupDirectory.empty() ? defaultBackupDirectory(settings.dsDirectory)
                                                     : settings.backupDirectory;
    policy.enabled = settings.backupEnabled;
    return policy;
}

} // namespace quorbel
