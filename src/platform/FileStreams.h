#pragma once
// Streaming writes of one file at a time, for callers that must not hold a whole file in memory
// (archive entries, copies of large files); reads stream through InputFile (FileSystem.h). Every
// step is counted by the fault seam, as the steps of FileSystem.h are.

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorbel::platform {

// A file open for writing. The file is never reached through a symbolic link: a link at the path
// makes opening fail.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // closes without syncing; errors at that point are not seen
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates a new file; an existing entry of that name (of any kind) makes it fail, and then
    // `errorNumber`, when given, is EEXIST.
    FsResult createExclusive(const fs::path& path, int* errorNumber = nullptr);
    // Opens a file for writing, creating it or truncating it.
    FsResult openTruncating(const fs::path& path);
    bool isOpen() const { return fd_ >= 0; }

    FsResult write(std::span<const std::uint8_t> bytes);
    // Ends the file: with `sync`, its data reaches the disk first; then it is closed. A failure of
    // either step is reported, so that a short or unsynced file is never taken as written.
    FsResult finish(bool sync);

private:
    int fd_ = -1;
    fs::path path_;
};

} // namespace quorbel::platform
