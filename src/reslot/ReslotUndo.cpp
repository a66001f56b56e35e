#include "reslot/ReslotUndo.h"

#include "platform/FileFailure.h"
#include "platform/FileSystem.h"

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
    discard(); // a folder that stays behind is named by the next scan's look at the state folder
}

platform::FsResult ReslotUndo::discard() {
    if (discarded_ || store_.kept()) {
        return platform::FsResult::success();
    }
    discarded_ = true;
    copies_.clear();
    staged_.clear();
    return store_.close();
}

std::map<fs::path, fs::path> ReslotUndo::copies() const {
    std::map<fs::path, fs::path> out;
    for (const auto& [file, copy] : copies_) {
        out.emplace(file, store_.path(copy));
    }
    return out;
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
    // A real copy, never a link: the original is about to be changed in place. The copy's name
    // keeps the folder it came from ("Genetics/norn.gen"); the store makes it free.
    RestoreStore::Copy copy = 0;
    if (const platform::FsResult copied = store_.stageCopy(
            file, key.parent_path().filename() / key.filename(), RestoreStore::Keeping::untilEnd, copy);
        !copied) {
        error = copied.why();
        return false;
    }
    staged_.emplace(key, copy);
    return true;
}

bool ReslotUndo::makeStagedDurable(std::string& error, fs::path& file) {
    if (staged_.empty()) {
        return true;
    }
    std::vector<JournalCopy> placed;
    while (!staged_.empty()) {
        const auto first = staged_.begin();
        // The first place runs the batch's sync pass over every staged copy.
        if (const platform::FsResult put = store_.place(first->second); !put) {
            error = put.why();
            // A failed pass names the copy it could not sync; the player knows the file it copies.
            file = first->first;
            for (const auto& [key, copy] : staged_) {
                if (store_.path(copy) == put.path) {
                    file = key;
                }
            }
            store_.drop(first->second);
            staged_.erase(first);
            return false;
        }
        copies_.emplace(first->first, first->second);
        placed.push_back({store_.path(first->second), first->first});
        staged_.erase(first);
    }
    if (const platform::FsResult synced = store_.batch().syncFolders(); !synced) {
        // The copies are whole and synced; only their names may not have reached the disk yet.
        error = synced.why();
        file = store_.folder();
        return false;
    }
    if (journal_ && journal_->active()) {
        if (const platform::FsResult added = journal_->addCopies(placed); !added) {
            error = added.why();
            file = journal_->path();
            return false;
        }
    }
    return true;
}

bool ReslotUndo::keepCopy(const fs::path& file, std::string& error) {
    if (copies_.count(file.lexically_normal())) {
        return true;
    }
    if (!stageCopy(file, error)) {
        return false;
    }
    fs::path failed;
    return makeStagedDurable(error, failed);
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
    const auto found = copies_.find(file.lexically_normal());
    if (found == copies_.end()) {
        failures.push_back({file.filename().string(), label,
                            "could not be put back: no copy of it was made before it was changed"});
        return;
    }
    if (const platform::FsResult back = store_.putBack(found->second, file); !back) {
        std::string reason = putBackFailure(back, store_.path(found->second));
        if (!back.leftBehind.empty()) {
            reason += ". " + platform::leftBehindNote(back);
        }
        failures.push_back({file.filename().string(), label, std::move(reason)});
    }
}

} // namespace quorbel
