#pragma once
// Identity of one directory entry as listed, without following a symbolic link, so that two names
// can be told apart even when one of them is a link to the other.

#include <cstdint>
#include <filesystem>

namespace quorbel::platform {

struct EntryIdentity {
    bool exists = false; // the entry could be queried
    int error = 0;       // the system's error number when it could not (ENOENT: no such entry)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool regular = false; // a regular file itself, not a link to one
    bool symlink = false;

    bool missing() const; // no entry of that name (as opposed to one that cannot be queried)
};

// The entry's identity (lstat).
EntryIdentity entryIdentity(const std::filesystem::path& path);

// Both entries exist and are the same file-system object (same device and inode).
bool sameEntry(const EntryIdentity& a, const EntryIdentity& b);

} // namespace quorbel::platform
