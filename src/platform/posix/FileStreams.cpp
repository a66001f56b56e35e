/*
 * Writes one file in steps through the descriptor in fd_: createExclusive or openTruncating opens
 * it, write adds bytes, and finish optionally syncs and then closes. A negative fd_ means no open
 * file, and write and finish then fail with EBADF. Each step can be made to fail by injected, and
 * path_ is kept for the error texts.
 */
#include "platform/FileStreams.h"

#include "platform/FaultSeam.h"
#include "platform/posix/StepFailure.h"
#include "platform/posix/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorbel::platform {

namespace {

using posix::failed;
using posix::injected;

} // namespace

OutputFile::~OutputFile() {
    // Reached with an open descriptor when finish was not called or its sync failed; an error from
    // this close goes unreported.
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
        // Saved at once, because later calls may change errno.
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
    // An existing file is emptied, but a link as the last path element makes the open fail.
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
    if (sync) {
        if (injected("sync") || ::fsync(fd_) != 0) {
            return failed("Cannot flush", path_, errno);
        }
        FaultSeam::noteFileSync();
    }
    const int fd = fd_;
    // Cleared before closing, so that the destructor cannot close the same number again after the
    // system has given it to another file.
    fd_ = -1;
    // An injected failure still closes the descriptor, so a test of this path leaks nothing.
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
