#include "platform/DurableBatch.h"

#include "platform/FaultSeam.h"
#include "platform/posix/StepFailure.h"
#include "platform/posix/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbel::platform {

namespace {

using posix::failed;
using posix::Fd;
using posix::injected;

// A misuse by the calling code (a file placed twice): refused before anything changes.
FsResult misuse(const fs::path& path, const std::string& why) {
    return FsResult::failure(FailureKind::other, "Cannot change " + path.string() + ": " + why, why, path);
}

fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Enough for any folder a person keeps; past it something is making names as fast as we try them.
constexpr unsigned kMaxWorkingAttempts = 10000;
constexpr std::size_t kCopyBlock = 1 << 20;

} // namespace

DurableBatch::~DurableBatch() {
    discardUnplaced();
}

void DurableBatch::changed(const fs::path& path) {
    // Changes come in runs within one folder; comparing the text skips the sets for most of them.
    fs::path folder = folderOf(path);
    if (!lastChanged_.empty() && folder.native() == lastChanged_.native()) {
        return;
    }
    dirtyFolders_.insert(folder);
    touchedFolders_.insert(folder);
    lastChanged_ = std::move(folder);
}

FsResult DurableBatch::createFolders(const fs::path& folder) {
    // An operation stages many files into each of a few folders: each folder is checked once.
    if (madeFolders_.contains(folder)) {
        return FsResult::success();
    }
    fs::path sofar;
    for (const fs::path& part : folder) {
        sofar /= part;
        // A link to a folder is that folder (a games folder on another disk, a linked Documents
        // folder): it is followed. A link that leads nowhere or to a file fails like a file would.
        struct stat info {};
        if (::stat(sofar.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return failed("Cannot create folder", sofar, ENOTDIR, folder);
            }
            continue;
        }
        if (errno != ENOENT) {
            return failed("Cannot create folder", sofar, errno, folder);
        }
        if (injected("mkdir") || ::mkdir(sofar.c_str(), 0755) != 0) {
            int err = errno;
            if (err == EEXIST) {
                if (::stat(sofar.c_str(), &info) == 0) {
                    if (S_ISDIR(info.st_mode)) {
                        continue; // made by someone else meanwhile
                    }
                    err = ENOTDIR;
                } else {
                    err = errno; // a link that leads nowhere
                }
            }
            return failed("Cannot create folder", sofar, err, folder);
        }
        changed(sofar);
    }
    madeFolders_.insert(folder);
    return FsResult::success();
}

FsResult DurableBatch::stageFile(const fs::path& target, std::string_view suffix, const char* step,
                                 Staged& staged,
                                 const std::function<FsResult(int fd, const fs::path& working)>& fill) {
    fs::path working = workingName(target, suffix);
    if (injected(step)) {
        return failed("Cannot create", working, errno, target);
    }
    int raw = -1;
    for (unsigned attempt = 1; attempt <= kMaxWorkingAttempts && raw < 0; ++attempt) {
        if (attempt > 1) {
            working = workingName(target, suffix, attempt);
        }
        raw = ::open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (raw < 0 && errno != EEXIST) {
            return failed("Cannot create", working, errno, target);
        }
    }
    if (raw < 0) {
        return failed("Cannot create", working, EEXIST, target);
    }
    Fd fd(raw);
    // From here the working file is ours: every failure below removes it again.
    auto drop = [&](FsResult result) {
        ::close(fd.release());
        ::unlink(working.c_str());
        return result;
    };
    if (FsResult filled = fill(fd.get(), working); !filled) {
        return drop(std::move(filled));
    }
    // Hands the pages to the disk now, so that the sync pass finds most of them written already.
    ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return drop(failed("Cannot write", working, errno, target));
    }
    try {
        files_.push_back({target, working, {info.st_dev, info.st_ino}, State::written});
        ++written_;
    } catch (...) {
        drop(FsResult::success());
        throw;
    }
    if (::close(fd.release()) != 0) {
        const int err = errno;
        ::unlink(working.c_str());
        files_.back().state = State::discarded;
        --written_;
        return failed("Cannot close", working, err, target);
    }
    staged = files_.size() - 1;
    return FsResult::success();
}

FsResult DurableBatch::stageBytes(const fs::path& target, std::span<const std::uint8_t> bytes, Staged& staged,
                                  std::string_view suffix) {
    return stageFile(target, suffix, "open", staged, [&](int fd, const fs::path& working) {
        if (injected("write") || !posix::writeAll(fd, bytes.data(), bytes.size())) {
            return failed("Cannot write", working, errno, target);
        }
        return FsResult::success();
    });
}

FsResult DurableBatch::stageCopy(const fs::path& source, const fs::path& target, Staged& staged,
                                 std::string_view suffix, const ChunkSeen& seen) {
    if (injected("open source")) {
        return failed("Cannot read", source, errno);
    }
    InputFile in;
    if (FsResult opened = InputFile::open(source, in); !opened) {
        return opened;
    }
    std::vector<std::uint8_t> buffer(
        std::min<std::uint64_t>(kCopyBlock, std::max<std::uint64_t>(in.size(), 1)));
    return stageFile(target, suffix, "create copy", staged, [&](int fd, const fs::path& working) {
        for (;;) {
            const long long n = in.read(buffer.data(), buffer.size());
            if (n < 0) {
                return failed("Cannot read", source, errno);
            }
            if (n == 0) {
                return FsResult::success();
            }
            if (injected("write copy") || !posix::writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
                return failed("Cannot write", working, errno, target);
            }
            if (seen) {
                seen(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
            }
        }
    });
}

FsResult DurableBatch::makeDurable() {
    if (!syncFailure_) {
        // After a failed sync the system may have dropped the pages it could not write and call
        // the next sync a success: the batch stays failed.
        return syncFailure_;
    }
    for (File& file : files_) {
        if (file.state != State::written) {
            continue;
        }
        if (FsResult synced = syncOne(file); !synced) {
            syncFailure_ = synced;
            return synced;
        }
        FaultSeam::noteFileSync();
        file.state = State::durable;
        --written_;
    }
    return FsResult::success();
}

FsResult DurableBatch::syncOne(const File& file) {
    if (injected("sync")) {
        return failed("Cannot flush", file.working, errno, file.target);
    }
    // Read-only is enough for a sync; links are refused, and a file put under the working name
    // since it was written is not the one to vouch for.
    Fd fd(::open(file.working.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        return failed("Cannot flush", file.working, errno, file.target);
    }
    if (info.st_dev != file.id.device || info.st_ino != file.id.inode) {
        return failed("Cannot flush", file.working, ESTALE, file.target);
    }
    if (::fsync(fd.get()) != 0) {
        return failed("Cannot flush", file.working, errno, file.target);
    }
    return FsResult::success();
}

FsResult DurableBatch::durableBeforeChange() {
    // A remembered failed sync comes first: the file it failed on may be dropped since, and the
    // batch must still not change anything more.
    if (!syncFailure_) {
        return syncFailure_;
    }
    return unsyncedFiles() == 0 ? FsResult::success() : makeDurable();
}

namespace {

FsResult renameStep(const fs::path& from, const fs::path& to, DurableBatch::Placing how) {
    const std::string what = "Cannot rename " + from.string() + " to";
    if (how == DurableBatch::Placing::replacing) {
        if (injected("move") || ::rename(from.c_str(), to.c_str()) != 0) {
            return failed(what, to, errno, from);
        }
        return FsResult::success();
    }
    if (injected("rename")) {
        return failed(what, to, errno, from);
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return FsResult::success();
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return failed(what, to, errno, from);
    }
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return failed(what, to, errno, from);
    }
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        return failed(what, to, err, from);
    }
    return FsResult::success();
}

} // namespace

FsResult DurableBatch::place(Staged staged, Placing how) {
    if (staged >= files_.size() || files_[staged].state == State::placed ||
        files_[staged].state == State::discarded) {
        return misuse(staged < files_.size() ? files_[staged].target : fs::path(),
                      "the file was placed or dropped already");
    }
    if (FsResult durable = durableBeforeChange(); !durable) {
        return durable;
    }
    File& file = files_[staged];
    FsResult renamed = renameStep(file.working, file.target, how);
    if (!renamed) {
        renamed.path = file.target; // the caller knows the target, not the working name
        return renamed;
    }
    file.state = State::placed;
    changed(file.target);
    return renamed;
}

FsResult DurableBatch::rename(const fs::path& from, const fs::path& to, Placing how) {
    if (FsResult durable = durableBeforeChange(); !durable) {
        return durable;
    }
    FsResult renamed = renameStep(from, to, how);
    if (renamed) {
        changed(from);
        changed(to);
    }
    return renamed;
}

FsResult DurableBatch::moveInto(const fs::path& file, const fs::path& folder, fs::path& moved) {
    moved = folder / file.filename();
    return rename(file, moved, Placing::noReplace);
}

FsResult DurableBatch::remove(const fs::path& path) {
    if (FsResult durable = durableBeforeChange(); !durable) {
        return durable;
    }
    if (injected("remove") || ::unlink(path.c_str()) != 0) {
        return failed("Cannot delete", path, errno);
    }
    changed(path);
    return FsResult::success();
}

FsResult DurableBatch::discard(Staged staged) {
    if (staged >= files_.size()) {
        return misuse({}, "no such staged file");
    }
    File& file = files_[staged];
    if (file.state == State::placed || file.state == State::discarded) {
        return FsResult::success();
    }
    if ((injected("discard") || ::unlink(file.working.c_str()) != 0) && errno != ENOENT) {
        return failed("Cannot delete", file.working, errno);
    }
    written_ -= file.state == State::written ? 1 : 0;
    file.state = State::discarded;
    return FsResult::success();
}

std::vector<FsResult> DurableBatch::discardUnplaced() {
    std::vector<FsResult> failures;
    for (Staged staged = 0; staged < files_.size(); ++staged) {
        if (FsResult dropped = discard(staged); !dropped) {
            try {
                failures.push_back(std::move(dropped));
            } catch (...) {
                // Without memory for the list the other working files still go.
            }
        }
    }
    return failures;
}

namespace {

FsResult syncFolder(const fs::path& folder) {
    if (injected("sync folder")) {
        return failed("Cannot flush folder", folder, errno);
    }
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder (EINVAL): their renames are as durable as they get.
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && errno != EINVAL)) {
        return failed("Cannot flush folder", folder, errno);
    }
    FaultSeam::noteFolderSync();
    return FsResult::success();
}

} // namespace

FsResult DurableBatch::syncFolders() {
    lastChanged_.clear(); // a synced folder leaves the set, so its next change must go in again
    for (auto folder = dirtyFolders_.begin(); folder != dirtyFolders_.end();) {
        if (FsResult synced = syncFolder(*folder); !synced) {
            return synced;
        }
        folder = dirtyFolders_.erase(folder);
    }
    return FsResult::success();
}

FsResult DurableBatch::resyncFolders() {
    FsResult first = FsResult::success();
    for (const fs::path& folder : touchedFolders_) {
        if (FsResult synced = syncFolder(folder); !synced && first) {
            first = std::move(synced);
        }
    }
    dirtyFolders_.clear();
    lastChanged_.clear();
    return first;
}

} // namespace quorbel::platform
