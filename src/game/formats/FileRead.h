#pragma once
// Reading a whole file from outside, bounded by kMaxInputBytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorbel {

// Reads the whole file into `bytes` (resized to its size). False when the file cannot be opened or
// is no regular file (a folder, FIFO or device: refused without blocking),
// its size cannot be had, it is larger than kMaxInputBytes, memory runs out, or fewer bytes than
// its size arrive. An empty file gives true and an empty vector. When `why` is given it receives
// the reason ("larger than 256 MiB", the system's error text, ...).
bool tryReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                 std::string* why = nullptr);

} // namespace quorbel
