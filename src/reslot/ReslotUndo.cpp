#include "reslot/ReslotUndo.h"

#include "platform/FileSystem.h"
#include "records/BackupFolders.h"
#include "reslot/ReslotFiles.h"

#include <cerrno>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

ReslotUndo::~ReslotUndo() {
    if (!log_.empty()) {
        try {
            log_.rollback();
        } catch (...) {
            // No memory left even for the failure list: the undos have run as far as they could.
        }
    }
    if (!folder_.empty() && !keep_ && !discarded_) {
        platform::removeAll(folder_); // a folder that stays behind is only clutter in the temp folder
    }
}

platform::FsResult ReslotUndo::discard() {
    if (folder_.empty() || keep_ || discarded_) {
        return platform::FsResult::success();
    }
    discarded_ = true;
    copies_.clear();
    return platform::removeAll(folder_);
}

bool ReslotUndo::makeFolder(std::string& error) {
    const fs::path temp = platform::temporaryDirectory();
    std::error_code ec;
    const fs::file_status status = fs::status(temp, ec);
    if (ec) {
        error = "there is nowhere to put a copy of it: " + platform::systemErrorText(ec.value());
        return false;
    }
    if (!fs::is_directory(status)) {
        error = "there is nowhere to put a copy of it: " + platform::systemErrorText(ENOTDIR);
        return false;
    }
    const std::string base = std::string(platform::kUndoFolderPrefix) + currentTimestamp();
    fs::path candidate = temp / base;
    for (int n = 2; n < 1000; ++n) {
        const platform::FsResult made = platform::createDirectory(candidate);
        if (made) {
            folder_ = candidate;
            return true;
        }
        // Only a folder already there under that name sends us to the next name; a file of that
        // name, or any other refusal, is an error of its own.
        const fs::file_status there = fs::symlink_status(candidate, ec);
        if (!fs::is_directory(there)) {
            error = "a folder to hold a copy of it could not be made: " + made.reason;
            return false;
        }
        candidate = temp / (base + "-" + std::to_string(n));
    }
    error = "a folder to hold a copy of it could not be made: every name tried was already in use";
    return false;
}

bool ReslotUndo::keepCopy(const fs::path& file, std::string& error) {
    const fs::path key = file.lexically_normal();
    if (copies_.count(key)) {
        return true;
    }
    std::error_code ec;
    if (const fs::file_status status = fs::status(file, ec); ec || !fs::exists(status)) {
        return true; // nothing there to protect
    }
    if (folder_.empty() && !makeFolder(error)) {
        return false;
    }
    const fs::path copy = folder_ / (std::to_string(nextNumber_) + "-" + file.filename().string());
    const platform::FsResult copied = platform::copyFile(file, copy);
    if (!copied) {
        error = copied.reason;
        return false;
    }
    ++nextNumber_;
    copies_.emplace(key, copy);
    return true;
}

bool ReslotUndo::keepCopy(const fs::path& file, const std::string& label, std::string& error) {
    recordedLast_ = false;
    const fs::path key = file.lexically_normal();
    const bool before = copies_.count(key) != 0;
    if (!keepCopy(file, error)) {
        return false;
    }
    if (!before && copies_.count(key)) {
        log_.record(
            [this, file, label](std::vector<FileFailure>& failures) { restoreCopy(failures, file, label); });
        recordedLast_ = true;
    }
    return true;
}

void ReslotUndo::unchanged() {
    if (recordedLast_) {
        log_.dropLast();
        recordedLast_ = false;
    }
}

void ReslotUndo::restoreCopy(std::vector<FileFailure>& failures, const fs::path& file,
                             const std::string& label) {
    auto fail = [&](const std::string& reason) {
        failures.push_back({file.filename().string(), label, "could not be changed back: " + reason});
    };
    const auto found = copies_.find(file.lexically_normal());
    if (found == copies_.end()) {
        fail("no copy of it was made before it was changed");
        return;
    }
    const fs::path working = reslot::freeWorkingName(file, ".qrl-undo");
    if (platform::FsResult copied = platform::copyFile(found->second, working); !copied) {
        // The name was free before the copy, so whatever a failed copy left there is ours.
        if (platform::entryMayExist(working) && !platform::removeFile(working)) {
            copied.leftBehind = working;
        }
        fail(whyAndLeftover(copied));
        return;
    }
    if (platform::FsResult moved = platform::moveFileReplacing(working, file); !moved) {
        if (!platform::removeFile(working)) {
            moved.leftBehind = working;
        }
        fail(whyAndLeftover(moved));
    }
}

} // namespace quorbel
