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

// What kind of failure a result reports, for callers that must act on it rather than show it.
enum class FailureKind : std::uint8_t {
    none,        // no failure
    system,      // the operating system refused the step; `errorCode` holds its error number
    tooLarge,    // the file is larger than the program reads
    outOfMemory, // memory ran out while holding the file
    incomplete,  // fewer bytes arrived than the file's size
    notRegular,  // a FIFO, socket or device where a regular file was expected
    other,       // a check of the program's own refused the step; `reason` says which
};

// Outcome of one file operation: ok, or an error text naming the path and the system's reason;
// `reason` holds that reason alone, for messages that name the file themselves. `path` is the
// file or folder the failed step was about, as the caller named it: the file moved or renamed (not
// its new name), the target of a write or copy (not the working file beside it), the source of a
// copy that could not be read.
struct FsResult {
    bool ok = true;
    std::string error;
    std::string reason;
    fs::path path;
    int errorCode = 0; // errno of a system failure; 0 otherwise
    FailureKind kind = FailureKind::none;
    // A working file the failed step could not remove after itself; empty when none was left.
    fs::path leftBehind;

    explicit operator bool() const { return ok; }
    // The reason alone when there is one, else the whole error text: the clause a message puts
    // after the file's name.
    const std::string& why() const { return reason.empty() ? error : reason; }
    static FsResult success() { return {}; }
    // With an error number the failure is the system's; without one it is the program's own.
    static FsResult failure(std::string text, std::string why = {}, fs::path path = {}, int errorCode = 0) {
        const FailureKind kind = errorCode != 0 ? FailureKind::system : FailureKind::other;
        return {false, std::move(text), std::move(why), std::move(path), errorCode, kind, {}};
    }
    static FsResult failure(FailureKind kind, std::string text, std::string why, fs::path path) {
        return {false, std::move(text), std::move(why), std::move(path), 0, kind, {}};
    }

    friend bool operator==(const FsResult&, const FsResult&) = default;
};

// The sentence that names a failed step's leftover working file to the player ("The working file
// X was left behind; it can be deleted."), empty when none was left.
std::string leftBehindNote(const FsResult& failed);

// The operating system's text for an error number ("No such file or directory").
std::string systemErrorText(int errorNumber);

// The folder for temporary files ($TMPDIR, else /tmp).
fs::path temporaryDirectory();

// The undo folders that reslots used to keep in the temporary folder were named
// "<temporaryDirectory()>/<kUndoFolderPrefix><time stamp>[-n]"; a reslot now keeps its copies in its
// restore store, and the scan still names any such folder that remains.
inline constexpr std::string_view kUndoFolderPrefix = "Quorbel-undo-";

// Suffixes of the working names beside a target; see workingName.
inline constexpr std::string_view kPartSuffix = ".qrl-part";         // a copy being written
inline constexpr std::string_view kRemovingSuffix = ".qrl-removing"; // a file staged for removal
inline constexpr std::string_view kUndoSuffix = ".qrl-undo";         // a file kept for an undo
inline constexpr std::string_view kReplacingSuffix = ".qrl-new";     // a replacement being written
// The ending of the working file of earlier versions' replacing writes: read back as a working name
// only to tell it from a player's own file of that ending, which the scan leaves alone.
inline constexpr std::string_view kNewSuffix = ".new";
inline constexpr std::string_view kMovingSuffix = ".qrl-moving"; // a file stepping aside in a rename

// The longest file name (bytes) the file systems of the games' folders take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The `attempt`-th working name of `target` with `suffix`: "<target><suffix>" first, then
// "<target><suffix>-2", "-3", ... A name that would pass kMaxFileNameBytes keeps a prefix of the
// target's name and gains "~" and eight hex digits of a digest of the whole name before the
// suffix, so that a long name can still step aside.
fs::path workingName(const fs::path& target, std::string_view suffix, unsigned attempt = 1);

// A name that workingName may have made, read back: the suffix it carries and the target's name
// (for a shortened name, the prefix it kept, with `shortened` set). Nothing for any other name.
struct WorkingNameParts {
    std::string_view suffix;
    std::string original;
    bool shortened = false;
};
bool parseWorkingName(std::string_view fileName, WorkingNameParts& parts);

// What is at a path, not following a last link: nothing, a regular file, a folder, or something
// else (a link, a FIFO, ...). A status that cannot be read is a failure, never "not there".
enum class EntryType : std::uint8_t { none, file, folder, other };
FsResult entryStatus(const fs::path& path, EntryType& type);
// entryStatus for the one question "is anything there": false with a failure left in `failure`
// when the status could not be read.
bool entryExists(const fs::path& path, FsResult& failure);
// Whether something may be there: an entry, or a status that could not be read. For checks that
// must not take an unreadable status for "gone" (a removal that seemed to work, a name to keep).
inline bool entryMayExist(const fs::path& path) {
    FsResult failure;
    return entryExists(path, failure) || !failure;
}

// The first working name of `target` at which no entry exists. Entries are probed without following
// links, so a link there (even a dangling one) counts as taken and is never written through. For a
// name that something is renamed to; a file that is written should come from createWorkingFile,
// which takes the name in the same step.
FsResult freeWorkingName(const fs::path& target, std::string_view suffix, fs::path& name);

// Creates a new working file beside `target` under the first free working name, exclusively and
// never through a link (an existing entry of that name, a link or a hard link included, is left
// alone and the next name is tried), writes the bytes and syncs them. `created` receives the name.
// On failure nothing of the attempt is left behind.
FsResult createWorkingFile(const fs::path& target, std::string_view suffix,
                           std::span<const std::uint8_t> bytes, fs::path& created);

// Writes the bytes to the file (created or truncated), flushes and syncs it to disk. A link at the
// path is refused, never written through.
FsResult writeFile(const fs::path& path, std::span<const std::uint8_t> bytes);
FsResult writeFile(const fs::path& path, std::string_view bytes);

// Creates a new file that must not exist yet and writes the bytes into it (exclusive; a link at the
// path counts as taken).
FsResult createFileExclusive(const fs::path& path, std::string_view bytes = {});

// Replaces the target safely: writes a fresh "<target>.qrl-new" working file (see createWorkingFile;
// a leftover of an interrupted write there, a plain regular file with no other name, is removed
// first, while a link or anything else is left alone), syncs it, moves it over the target and
// syncs the folder. On any failure the working file is
// removed and the target is as it was.
FsResult writeFileReplacing(const fs::path& target, std::span<const std::uint8_t> bytes);
FsResult writeFileReplacing(const fs::path& target, std::string_view bytes);

// Moves a file over another, replacing it; across file systems it copies and then removes the
// source (the move of a replace-existing, copy-allowed request: a source that cannot be removed
// after a complete copy is left, and the move counts as done).
FsResult moveFileReplacing(const fs::path& from, const fs::path& to);

// Renames a file only when the new name is free; an existing entry is never replaced.
FsResult renameNoReplace(const fs::path& from, const fs::path& to);

// Copies a file; the copy is written under a fresh ".qrl-part" working name (a leftover is treated
// as by writeFileReplacing) and moved into place only when it is complete, so a failed copy leaves nothing
// under the target name. An existing target is replaced. The source must be a regular file (see InputFile).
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

// A file opened for reading that is known to be a regular file. The open never blocks (a FIFO,
// socket or device where a file was expected is refused at once, checked on the opened descriptor,
// with an error naming the path); links are followed, as the games follow them.
inline constexpr std::string_view kNotRegularFileReason = "not a regular file";

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path` into `file`. A folder is refused with the system's "Is a directory", any other
    // non-regular file with the reason kNotRegularFileReason.
    static FsResult open(const fs::path& path, InputFile& file);

    // For tests that check how often an operation reads a file: from countOpens on, every file this
    // thread opens here is counted by path, until the next countOpens.
    static void countOpens();
    static int opensOf(const fs::path& path);

    bool isOpen() const { return fd_ >= 0; }
    // The size when opened.
    std::uint64_t size() const { return size_; }
    // Reads up to `count` bytes at the current position (retrying after signals); the number read,
    // 0 at the end, -1 on an error (errno holds it).
    long long read(void* out, std::size_t count);
    // Reads up to `count` bytes at `position` without moving the current position.
    long long readAt(std::uint64_t position, void* out, std::size_t count);
    void close();

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace quorbel::platform
