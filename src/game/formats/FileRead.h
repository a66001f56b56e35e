#pragma once
// Reading a whole file from outside, bounded by kMaxInputBytes.

#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// Reads the whole file into `bytes` (resized to its size). Fails when the file cannot be opened or
// is no regular file (a folder, FIFO or device: refused without blocking; kind notRegular for all
// but a folder), it is larger than kMaxInputBytes (kind tooLarge), memory runs out (outOfMemory),
// or fewer bytes than its size arrive (incomplete); `bytes` is then empty and the result's reason
// says why ("larger than 256 MiB", the system's error text, ...). An empty file gives success and
// an empty vector.
platform::FsResult tryReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);

} // namespace quorbel
