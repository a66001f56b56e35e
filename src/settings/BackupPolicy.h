#pragma once
// The backup settings every install, reslot and delete receives, and the one rule by which the
// settings give them.

#include <filesystem>

namespace quorbel {

struct SettingsValues;

// Install records use only `folder`; backup copies are made only when `enabled` is set as well.
struct BackupPolicy {
    std::filesystem::path folder;
    bool enabled = false;
};

// The policy of every operation the settings start: backups are on when enabled; an empty folder
// is the default one (defaultBackupDirectory of the Docking Station folder). An operation whose
// folder cannot be made is refused by createBackupFolder, with its message.
BackupPolicy backupPolicyOf(const SettingsValues& settings);

} // namespace quorbel
