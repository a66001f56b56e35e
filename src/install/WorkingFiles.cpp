#include "install/WorkingFiles.h"

#include "platform/FileIdentity.h"
#include "platform/FileStreams.h"

#include <cerrno>
#include <random>
#include <system_error>
#include <vector>

namespace quorbel {

namespace fs = std::filesystem;
using platform::FsResult;

FsResult reserveWorkingFile(const fs::path& target, std::string_view suffix, fs::path& reserved) {
    reserved.clear();
    for (std::uint32_t n = 1; n != 0; ++n) {
        fs::path candidate = target;
        candidate += std::string(suffix);
        if (n > 1) {
            candidate += "-" + std::to_string(n);
        }
        // lstat: a dangling link still holds the name.
        const platform::EntryIdentity existing = platform::entryIdentity(candidate);
        if (existing.exists) {
            continue;
        }
        platform::OutputFile file;
        int error = 0;
        FsResult made = file.createExclusive(candidate, &error);
        if (!made) {
            if (error == EEXIST) {
                continue;
            }
            return made;
        }
        FsResult closed = file.finish(false);
        if (!closed) {
            platform::removeFile(candidate);
            return closed;
        }
        reserved = std::move(candidate);
        return FsResult::success();
    }
    return FsResult::failure("No free working name beside " + target.string(), "no free working name");
}

FsResult copyFileContents(const fs::path& from, const fs::path& to, bool sync) {
    platform::InputFile in;
    if (FsResult opened = in.open(from); !opened) {
        return opened;
    }
    platform::OutputFile out;
    if (FsResult opened = out.openTruncating(to); !opened) {
        return opened;
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 18);
    for (;;) {
        std::size_t got = 0;
        if (FsResult read = in.read(buffer, got); !read) {
            return read;
        }
        if (got == 0) {
            break;
        }
        if (FsResult written = out.write(std::span(buffer.data(), got)); !written) {
            return written;
        }
    }
    return out.finish(sync);
}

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
    if (name.size() <= kInstallTempPrefix.size() ||
        name.compare(0, kInstallTempPrefix.size(), kInstallTempPrefix) != 0) {
        return;
    }
    std::error_code ec;
    const fs::path parent =
        fs::weakly_canonical(folder.parent_path().empty() ? fs::path(".") : folder.parent_path(), ec);
    if (ec || parent != fs::weakly_canonical(platform::temporaryDirectory(), ec) || ec) {
        return;
    }
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) {
        return;
    }
    platform::removeAll(folder);
}

} // namespace quorbel
