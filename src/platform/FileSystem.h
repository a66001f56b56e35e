#pragma once
// File-system changes of every engine go through here, so that one place decides how a replacing
// move, a durable write or an exclusive create is done on this platform, and tests can make any
// single step fail (see FaultSeam.h).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quorbel::platform {

namespace fs = std::filesystem;

// Outcome of one file operation: ok, or an error text naming the path and the system's reason;
// `reason` holds that reason alone, for messages that name the file themselves.
struct FsResult {
    bool ok = true;
    std::string error;
    std::string reason;

    explicit operator bool() const { return ok; }
    static FsResult success() { return {}; }
    static FsResult failure(std::string text, std::string why = {}) {
        return {false, std::move(text), std::move(why)};
    }
};

// The operating system's text for an error number ("No such file or directory").
std::string systemErrorText(int errorNumber);

// The folder for temporary files ($TMPDIR, else /tmp).
fs::path temporaryDirectory();

// Writes the bytes to the file (created or truncated), flushes and syncs it to disk.
FsResult writeFile(const fs::path& path, std::span<const std::uint8_t> bytes);
FsResult writeFile(const fs::path& path, std::string_view bytes);

// Creates a new file that must not exist yet and writes the bytes into it (O_EXCL).
FsResult createFileExclusive(const fs::path& path, std::string_view bytes = {});

// Replaces the target safely: writes "<target>.new" (a leftover one is overwritten), syncs it,
// moves it over the target and syncs the folder. On any failure the ".new" file is removed and
// the target is as it was.
FsResult writeFileReplacing(const fs::path& target, std::span<const std::uint8_t> bytes);
FsResult writeFileReplacing(const fs::path& target, std::string_view bytes);

// Moves a file over another, replacing it; across file systems it copies and then removes the
// source (the move of a replace-existing, copy-allowed request: a source that cannot be removed
// after a complete copy is left, and the move counts as done).
FsResult moveFileReplacing(const fs::path& from, const fs::path& to);

// Renames a file only when the new name is free; an existing entry is never replaced.
FsResult renameNoReplace(const fs::path& from, const fs::path& to);

// Copies a file; the copy is written under a working name and moved into place only when it is
// complete, so a failed copy leaves nothing under the target name. An existing target is replaced.
FsResult copyFile(const fs::path& from, const fs::path& to);

// Removes one file (not a folder). A missing file is an error.
FsResult removeFile(const fs::path& path);

// Creates one folder; fails when it exists already (for names that must be new).
FsResult createDirectory(const fs::path& path);

// Creates a folder and its missing parents; an existing folder is fine.
FsResult createDirectories(const fs::path& path);

// Removes a folder and everything below it; a missing folder is fine.
FsResult removeAll(const fs::path& path);

// Syncs a folder's entries to disk after a rename into it.
FsResult syncDirectory(const fs::path& folder);

} // namespace quorbel::platform
