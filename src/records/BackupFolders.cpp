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

platform::FsResult createBackupFolder(const BackupPolicy& policy, fs::path& made) {
    made.clear();
    if (!policy.enabled) {
        return platform::FsResult::success();
    }
    if (policy.folder.empty()) {
        return platform::FsResult::failure(backupFolderError("no backup folder is set"),
                                           "no backup folder is set");
    }
    // The user's message in `error`; path, reason and error number stay the file layer's.
    auto refused = [](platform::FsResult failed) {
        failed.error = backupFolderError(failed.reason);
        return failed;
    };
    const std::string stamp = currentTimestamp();
    if (platform::FsResult parents = platform::createDirectories(policy.folder); !parents) {
        return refused(std::move(parents));
    }
    for (unsigned n = 1;; ++n) {
        const fs::path candidate = policy.folder / (n == 1 ? stamp : stamp + "-" + std::to_string(n));
        if (nameTaken(candidate)) {
            continue;
        }
        // The folder must be new: an operation never shares its backups with another.
        platform::FsResult created = platform::createDirectory(candidate);
        if (created) {
            made = candidate;
            return created;
        }
        if (nameTaken(candidate)) {
            continue; // taken between the test and the creation
        }
        return refused(std::move(created));
    }
}

platform::FsResult installRecordFolderWritable(const BackupPolicy& policy) {
    if (policy.folder.empty()) {
        return platform::FsResult::success();
    }
    const fs::path folder = policy.folder / "manifests";
    if (platform::FsResult created = platform::createDirectories(folder); !created) {
        return created;
    }
    const fs::path probe = folder / ".write-test";
    if (nameTaken(probe)) {
        platform::removeFile(probe); // a leftover of an interrupted probe
    }
    if (platform::FsResult written = platform::createFileExclusive(probe, "probe"); !written) {
        // The folder is what cannot be written to; the system's error number stays with it.
        std::string why = "the folder cannot be written to";
        platform::FsResult refused = platform::FsResult::failure(
            "Cannot write to " + folder.string() + ": " + written.reason, why, folder, written.errorCode);
        refused.leftBehind = written.leftBehind;
        return refused;
    }
    // The probe has answered; one that stays is harmless, but the player is told about it.
    platform::FsResult answered = platform::FsResult::success();
    if (!platform::removeFile(probe)) {
        answered.leftBehind = probe;
    }
    return answered;
}

} // namespace quorbel
