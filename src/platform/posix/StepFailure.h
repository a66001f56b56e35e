#pragma once
// What the POSIX file layer's steps share: the fault seam's check before a step, the failure text
// of a system error, and a descriptor that closes itself.

#include "platform/FaultSeam.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quorbel::platform::posix {

// Runs one counted step: the fault seam may fail it with EIO before it touches anything.
inline bool injected(const char* step) {
    if (FaultSeam::shouldFail(step)) {
        errno = EIO;
        return true;
    }
    return false;
}

// The failure of a step on `path`, reported as being about `about` when that is given: a move is
// about the file moved, and a step on a working file beside a target about that target, the file
// the caller knows.
inline FsResult failed(std::string_view what, const fs::path& path, int errorNumber,
                       const fs::path& about = {}) {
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
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

} // namespace quorbel::platform::posix
