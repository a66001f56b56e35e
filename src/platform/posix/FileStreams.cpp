#include "platform/FileStreams.h"

#include "platform/FaultSeam.h"
#include "platform/posix/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbel::platform {

namespace {

bool injected(const char* step) {
    if (FaultSeam::shouldFail(step)) {
        errno = EIO;
        return true;
    }
    return false;
}

FsResult failed(std::string_view what, const fs::path& path, int errorNumber) {
    std::string why = systemErrorText(errorNumber);
    std::string text(what);
    text += ' ';
    text += path.string();
    text += ": ";
    text += why;
    return FsResult::failure(std::move(text), std::move(why));
}

} // namespace

InputFile::~InputFile() {
    close();
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

FsResult InputFile::open(const fs::path& path) {
    close();
    path_ = path;
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return failed("Cannot read", path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        return failed("Cannot read", path, err);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed("Cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return FsResult::success();
}

FsResult InputFile::read(std::span<std::uint8_t> buffer, std::size_t& got) {
    got = 0;
    if (fd_ < 0) {
        return failed("Cannot read", path_, EBADF);
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed("Cannot read", path_, errno);
        }
        got = static_cast<std::size_t>(n);
        return FsResult::success();
    }
}

FsResult InputFile::seek(std::uint64_t offset) {
    if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return failed("Cannot read", path_, fd_ < 0 ? EBADF : errno);
    }
    return FsResult::success();
}

void InputFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FsResult OutputFile::createExclusive(const fs::path& path, int* errorNumber) {
    path_ = path;
    if (errorNumber) {
        *errorNumber = 0;
    }
    if (injected("create")) {
        if (errorNumber) {
            *errorNumber = EIO;
        }
        return failed("Cannot create", path, EIO);
    }
    // O_EXCL with O_CREAT never follows a link at the path; O_NOFOLLOW says so once more.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        const int err = errno;
        if (errorNumber) {
            *errorNumber = err;
        }
        return failed("Cannot create", path, err);
    }
    return FsResult::success();
}

FsResult OutputFile::openTruncating(const fs::path& path) {
    path_ = path;
    if (injected("open")) {
        return failed("Cannot create", path, EIO);
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return failed("Cannot create", path, errno);
    }
    return FsResult::success();
}

FsResult OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        return failed("Cannot write", path_, EBADF);
    }
    if (injected("write") || !posix::writeAll(fd_, bytes.data(), bytes.size())) {
        return failed("Cannot write", path_, errno);
    }
    return FsResult::success();
}

FsResult OutputFile::finish(bool sync) {
    if (fd_ < 0) {
        return failed("Cannot close", path_, EBADF);
    }
    if (sync && (injected("sync") || ::fsync(fd_) != 0)) {
        return failed("Cannot flush", path_, errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (injected("close")) {
        ::close(fd);
        return failed("Cannot close", path_, EIO);
    }
    if (::close(fd) != 0) {
        return failed("Cannot close", path_, errno);
    }
    return FsResult::success();
}

} // namespace quorbel::platform
