#pragma once
// SHA-1 digests of files and bytes, and a walk over the regular files of one folder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quorbel {

// Running SHA-1 state (FIPS 180-4).
struct Sha1Context {
    std::array<std::uint32_t, 5> state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::array<std::uint8_t, 64> block{};
    std::size_t fill = 0;     // bytes in `block`
    std::uint64_t length = 0; // message length so far, in bits
    // False computes with the portable code even where the processor has SHA instructions, so
    // the two can be checked against each other.
    bool processorInstructions = true;
};

// Processes the full 64-byte block into the state.
void sha1Transform(Sha1Context& context);
// Adds bytes to the message.
void sha1Update(Sha1Context& context, std::span<const std::uint8_t> bytes);
// Pads the message and returns its digest as 40 lower-case hexadecimal digits. The context is
// used up by this.
std::string sha1FinishHex(Sha1Context& context);
// The digest of bytes in memory.
std::string sha1Hex(std::span<const std::uint8_t> bytes);

// The digest of a file's bytes, or the empty text when it cannot be opened or read (a folder,
// a missing file, a read error). The file is read in chunks, never whole.
std::string fileSha1(const std::filesystem::path& path);

// Calls `fn` for every regular file of the folder (not recursing; a symbolic link to a regular
// file counts as one), in the order the file system lists them. False when the folder cannot be
// opened or read to its end; `error` then holds the system's message and the calls already made
// stand. On success `error` is left as it was.
bool forEachFileIn(const std::filesystem::path& folder,
                   const std::function<void(const std::filesystem::directory_entry&)>& fn,
                   std::string& error);

// The same walk giving only the bare names, straight from the system's listing: no path is built
// per entry, and only a link or an entry of unknown type costs a status query (which follows the
// link). Same files, same order, same error texts as forEachFileIn.
bool listFileNamesIn(const std::filesystem::path& folder, std::vector<std::string>& names,
                     std::string& error);

} // namespace quorbel
