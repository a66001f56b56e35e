#include "game/formats/Digest.h"

#include "platform/FileSystem.h"
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

namespace quorbel {

namespace {

constexpr std::size_t kChunkBytes = 65536;

std::uint32_t bigEndianWord(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

} // namespace

void sha1Transform(Sha1Context& context) {
    std::array<std::uint32_t, 80> w;
    for (std::size_t t = 0; t < 16; ++t) {
        w[t] = bigEndianWord(&context.block[t * 4]);
    }
    for (std::size_t t = 16; t < 80; ++t) {
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    std::uint32_t a = context.state[0];
    std::uint32_t b = context.state[1];
    std::uint32_t c = context.state[2];
    std::uint32_t d = context.state[3];
    std::uint32_t e = context.state[4];
    for (std::size_t t = 0; t < 80; ++t) {
        std::uint32_t f;
        std::uint32_t k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
    context.state[4] += e;
}

void sha1Update(Sha1Context& context, std::span<const std::uint8_t> bytes) {
    context.length += std::uint64_t{bytes.size()} * 8;
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), context.block.size() - context.fill);
        std::copy_n(bytes.data(), piece, context.block.data() + context.fill);
        context.fill += piece;
        bytes = bytes.subspan(piece);
        if (context.fill == context.block.size()) {
            sha1Transform(context);
            context.fill = 0;
        }
    }
}

std::string sha1FinishHex(Sha1Context& context) {
    context.block[context.fill++] = 0x80;
    if (context.fill > 56) {
        std::fill(context.block.begin() + static_cast<std::ptrdiff_t>(context.fill), context.block.end(), 0);
        sha1Transform(context);
        context.fill = 0;
    }
    std::fill(context.block.begin() + static_cast<std::ptrdiff_t>(context.fill), context.block.begin() + 56,
              0);
    for (std::size_t i = 0; i < 8; ++i) {
        context.block[56 + i] = static_cast<std::uint8_t>(context.length >> (56 - 8 * i));
    }
    sha1Transform(context);
    context.fill = 0;
    std::string hex;
    hex.reserve(40);
    char word[9];
    for (const std::uint32_t value : context.state) {
        std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(value));
        hex += word;
    }
    return hex;
}

std::string sha1Hex(std::span<const std::uint8_t> bytes) {
    Sha1Context context;
    sha1Update(context, bytes);
    return sha1FinishHex(context);
}

std::string fileSha1(const std::filesystem::path& path) {
    // Only a regular file has a digest: a folder, FIFO or device is refused without blocking.
    platform::InputFile in;
    if (!platform::InputFile::open(path, in)) {
        return {};
    }
    const auto buffer = std::make_unique<std::uint8_t[]>(kChunkBytes);
    Sha1Context context;
    for (;;) {
        const long long got = in.read(buffer.get(), kChunkBytes);
        if (got < 0) {
            return {};
        }
        if (got == 0) {
            break;
        }
        sha1Update(context, {buffer.get(), static_cast<std::size_t>(got)});
    }
    return sha1FinishHex(context);
}

bool forEachFileIn(const std::filesystem::path& folder,
                   const std::function<void(const std::filesystem::directory_entry&)>& fn,
                   std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const fs::directory_iterator end; it != end;) {
        // The type the listing gave is used as it is; only a link (or a file system that gives no
        // type) costs a status query, which follows the link.
        std::error_code statusError;
        const bool regular = it->is_regular_file(statusError);
        if (!statusError && regular) {
            fn(*it);
        }
        it.increment(ec);
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    return true;
}

bool listFileNamesIn(const std::filesystem::path& folder, std::vector<std::string>& names,
                     std::string& error) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        error = std::system_category().message(errno);
        return false;
    }
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) {
                error = std::system_category().message(errno);
                complete = false;
            }
            break;
        }
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            regular = fstatat(dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (regular) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    return complete;
}

} // namespace quorbel
