/*
 * Creates the files and folders an install works with, copies file contents in chunks and removes
 * temporary folders again. Names are claimed by creating them, not by checking alone: both the
 * working file and the temporary folder are tried under a candidate name, and a name already taken
 * leads to the next try up to a fixed count. removeInstallTempFolder accepts only paths of the
 * shape makeInstallTempFolder produces.
 */
#include "install/WorkingFiles.h"

#include "platform/FileStreams.h"

#include <cerrno>
#include <random>
#include <system_error>
#include <vector>

namespace quorbel {

namespace fs = std::filesystem;
using platform::FsResult;

FsResult reserveWorkingFile(const fs::path& target, std::string_view suffix, fs::path& reserved) {
    // Cleared first, so the caller sees a path only after success.
    reserved.clear();
    // A name that another process takes between the probe and the create is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate;
        if (FsResult free = platform::freeWorkingName(target, suffix, candidate); !free) {
            return free;
        }
        platform::OutputFile file;
        int error = 0;
        FsResult made = file.createExclusive(candidate, &error);
        if (!made) {
            // Only "already exists" is worth another probe; an error such as a missing permission
            // would come back with each name.
            if (error == EEXIST) {
                continue;
            }
            return made;
        }
        if (FsResult closed = file.finish(false); !closed) {
            platform::removeFile(candidate);
            return closed;
        }
        reserved = std::move(candidate);
        return FsResult::success();
    }
    return FsResult::failure("No free working name beside " + target.string(), "no free working name");
}

// The source is opened first, so a source that cannot be opened leaves `to` untouched. An empty
// source gives an empty `to` without a call of onChunk.
FsResult copyFileContents(const fs::path& from, const fs::path& to, bool sync, const ChunkObserver& onChunk) {
    platform::InputFile in;
    if (FsResult opened = platform::InputFile::open(from, in); !opened) {
        return opened;
    }
    platform::OutputFile out;
    if (FsResult opened = out.openTruncating(to); !opened) {
        return opened;
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 18);
    for (;;) {
        const long long got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            // Saved at once, because building the message may itself change errno.
            const int error = errno;
            return FsResult::failure("Cannot read " + from.string() + ": " + platform::systemErrorText(error),
                                     platform::systemErrorText(error));
        }
        if (got == 0) {
            break;
        }
        const std::span<const std::uint8_t> chunk(buffer.data(), static_cast<std::size_t>(got));
        if (FsResult written = out.write(chunk); !written) {
            return written;
        }
        if (onChunk) {
            onChunk(chunk);
        }
    }
    return out.finish(sync);
}

// With 123456 drawn, the candidate is "qrl_install_123456" in `parent`.
fs::path makeInstallTempFolderIn(const fs::path& parent, const std::function<std::uint32_t()>& draw) {
    if (parent.empty()) {
        return {};
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        fs::path candidate = parent / (std::string(kInstallTempPrefix) + std::to_string(draw()));
        if (platform::createDirectory(candidate)) {
            return candidate;
        }
        // Only a folder of that name means "taken, try another"; a file or any other error ends it.
        std::error_code ec;
        if (fs::symlink_status(candidate, ec).type() != fs::file_type::directory) {
            return {};
        }
    }
    return {};
}

fs::path makeInstallTempFolder() {
    std::random_device device;
    std::mt19937 engine(device());
    std::uniform_int_distribution<std::uint32_t> digits(100000, 999999);
    return makeInstallTempFolderIn(platform::temporaryDirectory(), [&] { return digits(engine); });
}

void removeInstallTempFolder(const fs::path& folder) {
    if (folder.empty()) {
        return;
    }
    const std::string name = folder.filename().string();
    // The bare prefix is refused as well: something must follow it.
    if (name.size() <= kInstallTempPrefix.size() ||
        name.compare(0, kInstallTempPrefix.size(), kInstallTempPrefix) != 0) {
        return;
    }
    std::error_code ec;
    // Both sides are resolved before the comparison, so a temporary folder reached through a link,
    // as /tmp is on macOS, still matches.
    const fs::path parent =
        fs::weakly_canonical(folder.parent_path().empty() ? fs::path(".") : folder.parent_path(), ec);
    // The first test of ec belongs to the parent's path, the last one to the temporary
    // directory's, which the middle call resolves into the same variable.
    if (ec || parent != fs::weakly_canonical(platform::temporaryDirectory(), ec) || ec) {
        return;
    }
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) {
        return;
    }
    platform::removeAll(folder);
}

} // namespace quorbel
