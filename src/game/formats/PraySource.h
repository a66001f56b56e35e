#pragma once
// Random-access bytes of a PRAY file, from disk or from memory, so that the header walks read the
// same way in both (the in-memory form serves tests and fuzzing).

#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quorbel::detail {

class PraySource {
public:
    virtual ~PraySource() = default;
    // False when the size could not be had (a file that cannot be positioned).
    virtual bool sizeKnown() const = 0;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `count` bytes at `position`; false on any shortfall or error.
    virtual bool readAt(std::uint64_t position, void* out, std::size_t count) = 0;
};

class MemoryPraySource final : public PraySource {
public:
    explicit MemoryPraySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool sizeKnown() const override { return true; }
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t position, void* out, std::size_t count) override;

private:
    std::span<const std::uint8_t> bytes_;
};

class FilePraySource final : public PraySource {
public:
    // Opens only a regular file (never blocking on a FIFO or device); openResult() tells why not.
    explicit FilePraySource(const std::filesystem::path& path);
    bool isOpen() const { return open_; }
    const platform::FsResult& openResult() const { return opened_; }
    bool sizeKnown() const override { return sizeKnown_; }
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t position, void* out, std::size_t count) override;

private:
    platform::InputFile in_;
    platform::FsResult opened_;
    bool open_ = false;
    bool sizeKnown_ = false;
    std::uint64_t size_ = 0;
};

// Little-endian 32-bit word at `at`; the caller has checked the bounds.
inline std::uint32_t readU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

} // namespace quorbel::detail
