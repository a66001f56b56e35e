#include "platform/FileSystem.h"

#include "platform/FaultSeam.h"
#include "platform/posix/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorbel::platform {

namespace {

// Runs one counted step: the fault seam may fail it with EIO before it touches anything.
bool injected(const char* step) {
    if (FaultSeam::shouldFail(step)) {
        errno = EIO;
        return true;
    }
    return false;
}

// The failure of a step on `path`, reported as being about `about` when that is given: a move is
// about the file moved, and a step on a working file beside a target about that target, the file
// the caller knows.
FsResult failed(std::string_view what, const fs::path& path, int errorNumber, const fs::path& about = {}) {
    std::string why = systemErrorText(errorNumber);
    std::string text(what);
    text += ' ';
    text += path.string();
    text += ": ";
    text += why;
    return FsResult::failure(std::move(text), std::move(why), about.empty() ? path : about, errorNumber);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};


// Writes, syncs and closes an open descriptor, each step counted by the seam.
FsResult fillAndClose(Fd& fd, const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (injected("write") || !posix::writeAll(fd.get(), bytes.data(), bytes.size())) {
        return failed("Cannot write", path, errno);
    }
    if (injected("sync") || ::fsync(fd.get()) != 0) {
        return failed("Cannot flush", path, errno);
    }
    if (::close(fd.release()) != 0) {
        return failed("Cannot close", path, errno);
    }
    return FsResult::success();
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

fs::path workingName(const fs::path& target, std::string_view suffix) {
    fs::path name = target;
    name += std::string(suffix);
    return name;
}

bool syncFolderBestEffort(const fs::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

} // namespace

std::string systemErrorText(int errorNumber) {
    char buffer[256];
    // GNU strerror_r returns a pointer that may or may not be the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("Unknown error ") + std::to_string(errorNumber);
}

fs::path temporaryDirectory() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec || dir.empty()) {
        return "/tmp";
    }
    return dir;
}

FsResult writeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (injected("open")) {
        return failed("Cannot create", path, errno);
    }
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        return failed("Cannot create", path, errno);
    }
    return fillAndClose(fd, path, bytes);
}

FsResult writeFile(const fs::path& path, std::string_view bytes) { return writeFile(path, asBytes(bytes)); }

FsResult createFileExclusive(const fs::path& path, std::string_view bytes) {
    if (injected("create")) {
        return failed("Cannot create", path, errno);
    }
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        return failed("Cannot create", path, errno);
    }
    FsResult result = fillAndClose(fd, path, asBytes(bytes));
    if (!result) {
        ::unlink(path.c_str());
    }
    return result;
}

FsResult writeFileReplacing(const fs::path& target, std::span<const std::uint8_t> bytes) {
    const fs::path temp = workingName(target, ".new");
    FsResult result = writeFile(temp, bytes);
    if (result) {
        result = moveFileReplacing(temp, target);
    }
    if (!result) {
        // Whatever step failed, the target is untouched; only the working copy goes.
        ::unlink(temp.c_str());
        result.path = target;
        return result;
    }
    // The new content is in place and the rename is atomic; syncing the folder only hastens its
    // way to disk, and its failure cannot be undone, so it does not turn the write into a failure.
    syncFolderBestEffort(target.has_parent_path() ? target.parent_path() : fs::path("."));
    return result;
}

FsResult writeFileReplacing(const fs::path& target, std::string_view bytes) {
    return writeFileReplacing(target, asBytes(bytes));
}

FsResult moveFileReplacing(const fs::path& from, const fs::path& to) {
    if (injected("move")) {
        return failed("Cannot move " + from.string() + " to", to, errno, from);
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return FsResult::success();
    }
    if (errno != EXDEV) {
        return failed("Cannot move " + from.string() + " to", to, errno, from);
    }
    // Another file system: a complete copy first, then the source goes. Once the copy is in place
    // the target is replaced; a source that cannot be removed stays behind, and the move still
    // succeeded (a failure here would tell the caller the target is untouched when it is not).
    FsResult copied = copyFile(from, to);
    if (!copied) {
        copied.path = from;
        return copied;
    }
    removeFile(from);
    return FsResult::success();
}

FsResult renameNoReplace(const fs::path& from, const fs::path& to) {
    if (injected("rename")) {
        return failed("Cannot rename " + from.string() + " to", to, errno, from);
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return FsResult::success();
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return failed("Cannot rename " + from.string() + " to", to, errno, from);
    }
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return failed("Cannot rename " + from.string() + " to", to, errno, from);
    }
    if (::unlink(from.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        return failed("Cannot rename " + from.string() + " to", to, err, from);
    }
    return FsResult::success();
}

FsResult copyFile(const fs::path& from, const fs::path& to) {
    if (injected("open source")) {
        return failed("Cannot read", from, errno);
    }
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return failed("Cannot read", from, errno);
    }
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) {
        return failed("Cannot read", from, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return failed("Cannot copy", from, EISDIR);
    }
    const fs::path temp = workingName(to, ".qrl-part");
    if (injected("create copy")) {
        return failed("Cannot create", temp, errno, to);
    }
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        return failed("Cannot create", temp, errno, to);
    }
    auto discard = [&](FsResult result) {
        ::unlink(temp.c_str());
        return result;
    };
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return discard(failed("Cannot read", from, errno));
        }
        if (n == 0) {
            break;
        }
        if (injected("write copy") || !posix::writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            return discard(failed("Cannot write", temp, errno, to));
        }
    }
    if (injected("sync copy") || ::fsync(out.get()) != 0) {
        return discard(failed("Cannot flush", temp, errno, to));
    }
    if (::close(out.release()) != 0) {
        return discard(failed("Cannot close", temp, errno, to));
    }
    if (injected("move copy") || ::rename(temp.c_str(), to.c_str()) != 0) {
        return discard(failed("Cannot move " + temp.string() + " to", to, errno));
    }
    return FsResult::success();
}

FsResult removeFile(const fs::path& path) {
    if (injected("remove") || ::unlink(path.c_str()) != 0) {
        return failed("Cannot delete", path, errno);
    }
    return FsResult::success();
}

FsResult createDirectory(const fs::path& path) {
    if (injected("mkdir") || ::mkdir(path.c_str(), 0755) != 0) {
        return failed("Cannot create folder", path, errno);
    }
    return FsResult::success();
}

FsResult createDirectories(const fs::path& path) {
    if (injected("mkdirs")) {
        return failed("Cannot create folder", path, errno);
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        return failed("Cannot create folder", path, ec.value());
    }
    if (!fs::is_directory(path, ec)) {
        return failed("Cannot create folder", path, ENOTDIR);
    }
    return FsResult::success();
}

FsResult removeAll(const fs::path& path) {
    if (injected("remove all")) {
        return failed("Cannot delete", path, errno);
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        return failed("Cannot delete", path, ec.value());
    }
    return FsResult::success();
}

FsResult syncDirectory(const fs::path& folder) {
    if (injected("sync folder")) {
        return failed("Cannot flush folder", folder, errno);
    }
    if (!syncFolderBestEffort(folder)) {
        return failed("Cannot flush folder", folder, errno);
    }
    return FsResult::success();
}

} // namespace quorbel::platform
