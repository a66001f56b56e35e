/*
 * Computes SHA-1 digests of memory and files, and walks the regular files of one folder in two
 * ways. Message bytes enter through sha1Update, which sends whole 64-byte blocks to compressBlocks
 * and keeps the remainder in the context; sha1FinishHex pads that remainder and prints the state,
 * so it comes last. compressBlocks picks the SHA instructions or the portable rounds, and both
 * read and write the same five-word state.
 */
#include "game/formats/Digest.h"

#include "platform/FileSystem.h"
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

namespace quorbel {

namespace {

// A multiple of 64, so a full read splits into 1024 whole blocks that are hashed straight from the
// buffer.
constexpr std::size_t kChunkBytes = 65536;

// Shifting byte by byte gives the same word on any host byte order and alignment: 61 62 63 80
// becomes 0x61626380.
std::uint32_t bigEndianWord(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

} // namespace

namespace {

// One 64-byte block into the state, in plain C++.
void compressPortable(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
    std::array<std::uint32_t, 80> w;
    for (std::size_t t = 0; t < 16; ++t) {
        w[t] = bigEndianWord(block + t * 4);
    }
    for (std::size_t t = 16; t < 80; ++t) {
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    std::uint32_t e = state[4];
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
        // SHA-1 adds modulo 2^32, which the wrap-around of unsigned arithmetic gives for free.
        const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#if defined(__x86_64__)

// The processor's SHA instructions: four rounds per instruction. Each group of four rounds takes
// the message words of group G, finishing the schedule of the groups ahead as it goes.
#define QRL_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// The two `e` slots swap roles by the parity of G: `in` feeds these rounds, while `out` saves ABCD
// from before them, because the next group derives its E from that older A. Group 0 adds the words
// directly, as its E is not yet derived from an A.
template <int G> QRL_SHA_TARGET inline void shaGroup(__m128i& abcd, __m128i (&e)[2], __m128i (&m)[4]) {
    __m128i& in = e[G % 2];
    __m128i& out = e[(G + 1) % 2];
    if constexpr (G == 0) {
        in = _mm_add_epi32(in, m[0]);
    } else {
        in = _mm_sha1nexte_epu32(in, m[G % 4]);
    }
    out = abcd;
    // The three schedule steps for one group are spread over the groups before it. For words 16 to
    // 19, held in m[0], msg1 runs at G = 1, the xor at G = 2 and msg2 at G = 3, just before group
    // 4 uses them. The bounds on G keep the steps to groups 4 to 19.
    if constexpr (G >= 3 && G <= 18) {
        m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], m[G % 4]);
    }
    // G / 5 selects the function and constant for each 20 rounds: group 4 (rounds 16 to 19) gives
    // 0, group 5 gives 1.
    abcd = _mm_sha1rnds4_epu32(abcd, in, G / 5);
    if constexpr (G >= 1 && G <= 16) {
        m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], m[G % 4]);
    }
    if constexpr (G >= 2 && G <= 17) {
        m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], m[G % 4]);
    }
}

// The comma fold runs the groups strictly in ascending order, which they need because each uses
// the registers left by the one before.
template <int... G>
QRL_SHA_TARGET inline void shaGroups(std::integer_sequence<int, G...>, __m128i& abcd, __m128i (&e)[2],
                                     __m128i (&m)[4]) {
    (shaGroup<G>(abcd, e, m), ...);
}

QRL_SHA_TARGET void compressWithShaInstructions(std::array<std::uint32_t, 5>& state, const std::uint8_t* data,
                                                std::size_t blocks) {
    // Reverses all 16 bytes, which both fixes the byte order of each word and puts the first word
    // in the top lane, where the SHA instructions expect it.
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i m[4];
        for (std::size_t i = 0; i < 4; ++i) {
            m[i] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteOrder);
        }
        __m128i e[2] = {e0, _mm_setzero_si128()};
        shaGroups(std::make_integer_sequence<int, 20>(), abcd, e, m);
        // After 20 groups e[0] holds ABCD from before the last four rounds. This rotates its A
        // into the final E and adds the E from the start of the block; the lower lanes stay zero,
        // as group 0 of the next block needs.
        e0 = _mm_sha1nexte_epu32(e[0], eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), abcd);
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef QRL_SHA_TARGET

bool processorHasShaInstructions() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    // Both bits are taken from ecx now, since the second query overwrites the registers.
    const bool ssse3 = (ecx & (1U << 9)) != 0;
    const bool sse41 = (ecx & (1U << 19)) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    return ssse3 && sse41 && (ebx & (1U << 29)) != 0;
}

#endif

// Whole blocks into the state, with the processor's SHA instructions when it has them.
void compressBlocks(std::array<std::uint32_t, 5>& state, const std::uint8_t* data, std::size_t blocks,
                    bool processorInstructions) {
#if defined(__x86_64__)
    // Initialised on the first call only, so the processor is queried once and not for every run
    // of blocks.
    static const bool hasSha = processorHasShaInstructions();
    if (hasSha && processorInstructions) {
        compressWithShaInstructions(state, data, blocks);
        return;
    }
#else
    (void)processorInstructions;
#endif
    for (; blocks > 0; --blocks, data += 64) {
        compressPortable(state, data);
    }
}

} // namespace

// Leaves `fill` alone; callers reset it themselves before storing more bytes.
void sha1Transform(Sha1Context& context) {
    compressBlocks(context.state, context.block.data(), 1, context.processorInstructions);
}

// Between calls `fill` stays below 64. With 60 bytes waiting and 10 arriving, 4 complete the
// block, it is compressed, and the other 6 are copied to the start of the context's block.
void sha1Update(Sha1Context& context, std::span<const std::uint8_t> bytes) {
    context.length += std::uint64_t{bytes.size()} * 8;
    if (context.fill > 0) {
        const std::size_t piece = std::min(bytes.size(), context.block.size() - context.fill);
        std::copy_n(bytes.data(), piece, context.block.data() + context.fill);
        context.fill += piece;
        bytes = bytes.subspan(piece);
        // The input is used up here. Going on would reach the tail code, which sets `fill` to the
        // zero bytes left and would lose those waiting.
        if (context.fill < context.block.size()) {
            return;
        }
        sha1Transform(context);
        context.fill = 0;
    }
    // Whole blocks straight from the caller's bytes; the rest waits in the context.
    const std::size_t blocks = bytes.size() / context.block.size();
    compressBlocks(context.state, bytes.data(), blocks, context.processorInstructions);
    bytes = bytes.subspan(blocks * context.block.size());
    std::copy_n(bytes.data(), bytes.size(), context.block.data());
    context.fill = bytes.size();
}

std::string sha1FinishHex(Sha1Context& context) {
    context.block[context.fill++] = 0x80;
    // The last 8 bytes of the final block hold the length. A remainder of 55 bytes becomes 56 with
    // the marker and still fits; 56 becomes 57, so the padding spills into a second block.
    if (context.fill > 56) {
        std::fill(context.block.begin() + static_cast<std::ptrdiff_t>(context.fill), context.block.end(), 0);
        sha1Transform(context);
        context.fill = 0;
    }
    std::fill(context.block.begin() + static_cast<std::ptrdiff_t>(context.fill), context.block.begin() + 56,
              0);
    // Stores the bit count with the highest byte first: a 3-byte message has length 24, so only
    // the last byte is nonzero, 0x18.
    for (std::size_t i = 0; i < 8; ++i) {
        context.block[56 + i] = static_cast<std::uint8_t>(context.length >> (56 - 8 * i));
    }
    sha1Transform(context);
    context.fill = 0;
    std::string hex;
    hex.reserve(40);
    char word[9];
    for (const std::uint32_t value : context.state) {
        // The zero padding keeps each word at 8 digits, so the result is 40 long even when a word
        // has leading zeros.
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
        // A read error drops the partial digest, whereas an empty file reaches the end at once and
        // still gives 40 digits. Short reads do no harm, as sha1Update carries partial blocks
        // over.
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
        // A separate error code, so that an entry whose status cannot be found, such as a dangling
        // link, is skipped without ending the walk.
        const bool regular = it->is_regular_file(statusError);
        if (!statusError && regular) {
            fn(*it);
        }
        it.increment(ec);
        // A failed increment turns the iterator into the end iterator, so without this check a
        // broken listing would pass for a complete one.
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
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared every round because the status query below may have set it.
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
            // Looks the name up relative to the open folder; flags 0 follow a link to its target.
            // A failed query counts as not regular.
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
