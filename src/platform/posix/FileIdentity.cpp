/*
 * Identifies a file system entry by device and inode number, so that two paths can be compared by
 * what they name.
 */
#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>

namespace quorbel::platform {

bool EntryIdentity::missing() const {
    // ENOTDIR means a parent is not a folder, so nothing can exist below it. Other errors, such as
    // EACCES, leave the question open.
    return !exists && (error == ENOENT || error == ENOTDIR);
}

EntryIdentity entryIdentity(const std::filesystem::path& path) {
    EntryIdentity identity;
    struct stat info {};
    // lstat describes a link itself, not its target.
    if (::lstat(path.c_str(), &info) != 0) {
        identity.error = errno;
        return identity;
    }
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.regular = S_ISREG(info.st_mode);
    identity.symlink = S_ISLNK(info.st_mode);
    return identity;
}

bool sameEntry(const EntryIdentity& a, const EntryIdentity& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

} // namespace quorbel::platform
