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

bool ReslotUndo::stageCopy(const fs::path& file, std::string& error) {
    const fs::path key = file.lexically_normal();
    if (copies_.count(key) || staged_.count(key)) {
        return true;
    }
    std::error_code ec;
    if (const fs::file_status status = fs::status(file, ec); ec || !fs::exists(status)) {
        return true; // nothing there to protect
    }
    if (folder_.empty() && !makeFolder(error)) {
        return false;
    }
    // A real copy, never a link: the original is about to be changed in place.
    const fs::path copy = folder_ / (std::to_string(nextNumber_) + "-" + file.filename().string());
    platform::DurableBatch::Staged staged = 0;
    if (const platform::FsResult copied = batch_.stageCopy(file, copy, staged); !copied) {
        error = copied.reason;
        return false;
    }
    ++nextNumber_;
    staged_.emplace(key, staged);
    return true;
}

bool ReslotUndo::makeStagedDurable(std::string& error, fs::path& file) {
    if (staged_.empty()) {
        return true;
    }
    if (const platform::FsResult synced = batch_.makeDurable(); !synced) {
        error = synced.reason;
        // The pass names the copy it could not sync; the player knows the file it copies.
        file = synced.path;
        for (const auto& [key, staged] : staged_) {
            if (batch_.targetPath(staged) == synced.path) {
                file = key;
            }
        }
        return false;
    }
    return placeStaged(error, file);
}

bool ReslotUndo::placeStaged(std::string& error, fs::path& file) {
    while (!staged_.empty()) {
        const auto first = staged_.begin();
        if (const platform::FsResult placed =
                batch_.place(first->second, platform::DurableBatch::Placing::noReplace);
            !placed) {
            error = placed.reason;
            file = first->first;
            batch_.discard(first->second);
            staged_.erase(first);
            return false;
        }
        copies_.emplace(first->first, batch_.targetPath(first->second));
        staged_.erase(first);
    }
    if (const platform::FsResult synced = batch_.syncFolders(); !synced) {
        // The copies are whole and synced; only their names may not have reached the disk yet.
        error = synced.reason;
        file = folder_;
        return false;
    }
    return true;
}

bool ReslotUndo::keepCopy(const fs::path& file, std::string& error) {
    const fs::path key = file.lexically_normal();
    if (copies_.count(key)) {
        return true;
    }
    if (!stageCopy(file, error)) {
        return false;
    }
    fs::path failed;
    if (!makeStagedDurable(error, failed)) {
        return false;
    }
    return true;
}

bool ReslotUndo::keepCopy(const fs::path& file, const std::string& label, std::string& error) {
    recordedLast_ = false;
    if (!keepCopy(file, error)) {
        return false;
    }
    // The put-back is recorded once per file, whether its copy was staged before or made now.
    const fs::path key = file.lexically_normal();
    if (copies_.count(key) && logged_.insert(key).second) {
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
