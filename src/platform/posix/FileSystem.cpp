#include "platform/FileSystem.h"

#include "platform/FaultSeam.h"
#include "platform/posix/StepFailure.h"
#include "platform/posix/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorbel::platform {

namespace {

using posix::failed;
using posix::Fd;
using posix::injected;

// One counted sync of a written file; the seam learns of every sync really done.
bool syncFile(int fd, const char* step) {
    if (injected(step) || ::fsync(fd) != 0) {
        return false;
    }
    FaultSeam::noteFileSync();
    return true;
}

// Writes, syncs and closes an open descriptor, each step counted by the seam.
FsResult fillAndClose(Fd& fd, const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (injected("write") || !posix::writeAll(fd.get(), bytes.data(), bytes.size())) {
        return failed("Cannot write", path, errno);
    }
    if (!syncFile(fd.get(), "sync")) {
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

bool syncFolderBestEffort(const fs::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && errno != EINVAL)) {
        return false;
    }
    FaultSeam::noteFolderSync();
    return true;
}

// A new file that did not exist: never an existing entry, never through a link.
int openExclusive(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Enough for any folder a person keeps; past it something is making names as fast as we try them.
constexpr unsigned kMaxWorkingAttempts = 10000;

// What to do with an entry already at the first working name.
enum class Leftover {
    Keep,    // it may hold the only copy of something (a staged removal, an undo copy): never touched
    Reclaim, // an interrupted write of our own: a plain regular file with no other name is removed
};

// Removes a leftover working file of an interrupted write, when it is nothing but that: a regular
// file (not a link) with no second name. Anything else stays, and the caller takes the next name.
void reclaimLeftover(const fs::path& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        return;
    }
    if (!injected("remove leftover")) {
        ::unlink(name.c_str()); // when this fails, the next free name serves as well
    }
}

// Opens a new working file beside `target` (one counted step, however many names are tried).
FsResult openWorkingFile(const fs::path& target, std::string_view suffix, const char* step, Fd& out,
                         fs::path& name, Leftover leftover = Leftover::Keep) {
    name = workingName(target, suffix);
    if (leftover == Leftover::Reclaim) {
        reclaimLeftover(name);
    }
    if (injected(step)) {
        return failed("Cannot create", name, errno);
    }
    for (unsigned attempt = 1; attempt <= kMaxWorkingAttempts; ++attempt) {
        name = workingName(target, suffix, attempt);
        const int fd = openExclusive(name);
        if (fd >= 0) {
            out = Fd(fd);
            return FsResult::success();
        }
        if (errno != EEXIST) {
            return failed("Cannot create", name, errno);
        }
    }
    return failed("Cannot create", name, EEXIST);
}

// Removes a working file after a failed step (a counted step of its own, so that a test can fail
// the clean-up too). The first failure stays the result; a working file that cannot be removed is
// named in its text.
FsResult discardWorkingFile(const fs::path& name, FsResult result) {
    if (injected("discard") || ::unlink(name.c_str()) != 0) {
        if (errno != ENOENT) {
            result.error +=
                " (the working file " + name.string() + " was left behind: " + systemErrorText(errno) + ")";
            result.leftBehind = name;
        }
    }
    return result;
}

} // namespace

std::string leftBehindNote(const FsResult& failed) {
    if (failed.leftBehind.empty()) {
        return {};
    }
    return "The working file " + failed.leftBehind.string() + " was left behind; it can be deleted.";
}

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

namespace {

constexpr std::string_view kWorkingSuffixes[] = {kPartSuffix,   kRemovingSuffix,  kUndoSuffix,
                                                 kMovingSuffix, kReplacingSuffix, kNewSuffix};
constexpr std::size_t kShortTailBytes = 9; // "~" and eight hex digits

// FNV-1a: stable across runs and platforms, enough to tell apart long names with one prefix.
std::uint32_t nameDigest(std::string_view name) {
    std::uint32_t hash = 2166136261U;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619U;
    }
    return hash;
}

// Cuts a UTF-8 name to at most `bytes` bytes without splitting a character.
std::string_view utf8Prefix(std::string_view name, std::size_t bytes) {
    if (name.size() <= bytes) {
        return name;
    }
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0U) == 0x80U) {
        --end;
    }
    return name.substr(0, end);
}

} // namespace

fs::path workingName(const fs::path& target, std::string_view suffix, unsigned attempt) {
    std::string tail(suffix);
    if (attempt > 1) {
        tail += '-';
        tail += std::to_string(attempt);
    }
    const std::string own = target.filename().string();
    if (own.size() + tail.size() <= kMaxFileNameBytes) {
        fs::path name = target;
        name += tail;
        return name;
    }
    char digits[kShortTailBytes + 1];
    std::snprintf(digits, sizeof digits, "~%08x", static_cast<unsigned>(nameDigest(own)));
    std::string shortened(utf8Prefix(own, kMaxFileNameBytes - tail.size() - kShortTailBytes));
    shortened += digits;
    shortened += tail;
    return target.parent_path() / shortened;
}

bool parseWorkingName(std::string_view fileName, WorkingNameParts& parts) {
    for (const std::string_view suffix : kWorkingSuffixes) {
        std::size_t at = fileName.rfind(suffix);
        if (at == std::string_view::npos || at == 0) {
            continue;
        }
        std::string_view rest = fileName.substr(at + suffix.size());
        if (!rest.empty()) {
            // "-2", "-3", ...: the later attempts.
            if (rest.size() < 2 || rest[0] != '-' ||
                rest.substr(1).find_first_not_of("0123456789") != std::string_view::npos) {
                continue;
            }
        }
        std::string_view original = fileName.substr(0, at);
        parts.suffix = suffix;
        parts.shortened = false;
        if (original.size() > kShortTailBytes && original[original.size() - kShortTailBytes] == '~' &&
            original.substr(original.size() - kShortTailBytes + 1).find_first_not_of("0123456789abcdef") ==
                std::string_view::npos &&
            fileName.size() + 3 >=
                kMaxFileNameBytes) { // a shortened name fills the limit but for a cut character
            original.remove_suffix(kShortTailBytes);
            parts.shortened = true;
        }
        parts.original = std::string(original);
        return true;
    }
    return false;
}

FsResult entryStatus(const fs::path& path, EntryType& type) {
    type = EntryType::none;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return FsResult::success();
        }
        return failed("Cannot look up", path, errno);
    }
    type = S_ISREG(info.st_mode)   ? EntryType::file
           : S_ISDIR(info.st_mode) ? EntryType::folder
                                   : EntryType::other;
    return FsResult::success();
}

bool entryExists(const fs::path& path, FsResult& failure) {
    EntryType type = EntryType::none;
    failure = entryStatus(path, type);
    return failure && type != EntryType::none;
}

FsResult freeWorkingName(const fs::path& target, std::string_view suffix, fs::path& name) {
    for (unsigned attempt = 1; attempt <= kMaxWorkingAttempts; ++attempt) {
        name = workingName(target, suffix, attempt);
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return FsResult::success();
            }
            return failed("Cannot look up", name, errno);
        }
    }
    return failed("Cannot find a free name for", target, EEXIST);
}

namespace {

FsResult writeWorkingFile(const fs::path& target, std::string_view suffix,
                          std::span<const std::uint8_t> bytes, fs::path& created, Leftover leftover) {
    Fd fd(-1);
    if (FsResult opened = openWorkingFile(target, suffix, "open", fd, created, leftover); !opened) {
        return opened;
    }
    FsResult result = fillAndClose(fd, created, bytes);
    if (!result) {
        fd = Fd(-1);
        return discardWorkingFile(created, std::move(result));
    }
    return result;
}

} // namespace

FsResult createWorkingFile(const fs::path& target, std::string_view suffix,
                           std::span<const std::uint8_t> bytes, fs::path& created) {
    return writeWorkingFile(target, suffix, bytes, created, Leftover::Keep);
}

FsResult writeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (injected("open")) {
        return failed("Cannot create", path, errno);
    }
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        return failed("Cannot create", path, errno);
    }
    return fillAndClose(fd, path, bytes);
}

FsResult writeFile(const fs::path& path, std::string_view bytes) {
    return writeFile(path, asBytes(bytes));
}

FsResult createFileExclusive(const fs::path& path, std::string_view bytes) {
    if (injected("create")) {
        return failed("Cannot create", path, errno);
    }
    Fd fd(openExclusive(path));
    if (fd.get() < 0) {
        return failed("Cannot create", path, errno);
    }
    FsResult result = fillAndClose(fd, path, asBytes(bytes));
    if (!result) {
        fd = Fd(-1);
        return discardWorkingFile(path, std::move(result));
    }
    return result;
}

FsResult writeFileReplacing(const fs::path& target, std::span<const std::uint8_t> bytes) {
    fs::path temp;
    FsResult result = writeWorkingFile(target, kReplacingSuffix, bytes, temp, Leftover::Reclaim);
    if (!result) {
        result.path = target;
        return result; // nothing of the attempt is left
    }
    result = moveFileReplacing(temp, target);
    if (!result) {
        // Whatever step failed, the target is untouched; only the working copy goes.
        result.path = target;
        return discardWorkingFile(temp, std::move(result));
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
    InputFile in;
    if (FsResult opened = InputFile::open(from, in); !opened) {
        return opened;
    }
    Fd out(-1);
    fs::path temp;
    if (FsResult created = openWorkingFile(to, kPartSuffix, "create copy", out, temp, Leftover::Reclaim);
        !created) {
        created.path = to;
        return created;
    }
    auto discard = [&](FsResult result) {
        out = Fd(-1);
        return discardWorkingFile(temp, std::move(result));
    };
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const long long n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            return discard(failed("Cannot read", from, errno));
        }
        if (n == 0) {
            break;
        }
        if (injected("write copy") ||
            !posix::writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            return discard(failed("Cannot write", temp, errno, to));
        }
    }
    if (!syncFile(out.get(), "sync copy")) {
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

InputFile::~InputFile() {
    close();
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
    other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

struct OpenLog {
    bool counting = false;
    std::map<std::string, int> opens;
};

OpenLog& openLog() {
    thread_local OpenLog log;
    return log;
}

} // namespace

FsResult InputFile::open(const fs::path& path, InputFile& file) {
    file.close();
    // Without O_NONBLOCK a FIFO would wait here for a writer that never comes.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return failed("Cannot read", path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return failed("Cannot read", path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failed("Cannot read", path, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        const std::string why(kNotRegularFileReason);
        return FsResult::failure(FailureKind::notRegular, "Cannot read " + path.string() + ": " + why, why,
                                 path);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return failed("Cannot read", path, errno);
    }
    file.fd_ = fd.release();
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    if (openLog().counting) {
        ++openLog().opens[path.lexically_normal().string()];
    }
    return FsResult::success();
}

void InputFile::countOpens() {
    openLog().counting = true;
    openLog().opens.clear();
}

int InputFile::opensOf(const fs::path& path) {
    const auto found = openLog().opens.find(path.lexically_normal().string());
    return found == openLog().opens.end() ? 0 : found->second;
}

long long InputFile::read(void* out, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd_, out, count);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

long long InputFile::readAt(std::uint64_t position, void* out, std::size_t count) {
    for (;;) {
        const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(position));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

void InputFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    size_ = 0;
}

} // namespace quorbel::platform
