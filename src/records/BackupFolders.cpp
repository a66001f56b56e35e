#include "records/BackupFolders.h"

#include "platform/FileSystem.h"

#include <ctime>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Only a definite "not found" makes a name free; a state that cannot be read is tried too.
bool nameTaken(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return !ec && status.type() != fs::file_type::not_found;
}

std::string backupFolderError(const std::string& reason) {
    std::string text = "The backup folder could not be created";
    if (!reason.empty()) {
        text += " (" + reason + ")";
    }
    text += ". Choose a writable folder or disable backups in Settings.";
    return text;
}

} // namespace

std::string currentTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string(text, n);
}

bool createBackupFolder(const BackupPolicy& policy, fs::path& made, std::string& error) {
    made.clear();
    if (!policy.enabled) {
        return true;
    }
    if (policy.folder.empty()) {
        error = backupFolderError("no backup folder is set");
        return false;
    }
    const std::string stamp = currentTimestamp();
    if (platform::FsResult parents = platform::createDirectories(policy.folder); !parents) {
        error = backupFolderError(parents.reason);
        return false;
    }
    for (unsigned n = 1;; ++n) {
        const fs::path candidate = policy.folder / (n == 1 ? stamp : stamp + "-" + std::to_string(n));
        if (nameTaken(candidate)) {
            continue;
        }
        // The folder must be new: an operation never shares its backups with another.
        const platform::FsResult created = platform::createDirectory(candidate);
        if (created) {
            made = candidate;
            return true;
        }
        if (nameTaken(candidate)) {
            continue; // taken between the test and the creation
        }
        error = backupFolderError(created.reason);
        return false;
    }
}

bool installRecordFolderWritable(const BackupPolicy& policy, std::string& reason) {
    if (policy.folder.empty()) {
        return true;
    }
    const fs::path folder = policy.folder / "manifests";
    if (platform::FsResult created = platform::createDirectories(folder); !created) {
        reason = created.reason;
        return false;
    }
    const fs::path probe = folder / ".write-test";
    if (nameTaken(probe)) {
        platform::removeFile(probe); // a leftover of an interrupted probe
    }
    if (!platform::createFileExclusive(probe, "probe")) {
        reason = "the folder cannot be written to";
        return false;
    }
    platform::removeFile(probe); // the probe has answered; a file left behind is harmless
    return true;
}

} // namespace quorbel
