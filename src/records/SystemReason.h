#pragma once
// The bare system message of a failed file step, for texts that quote only the reason.

#include "platform/FileSystem.h"

#include <filesystem>
#include <string>

namespace quorbel {

// The file layer words its errors "<what> <path>: <system message>"; this returns the message
// (or the whole text when it has another form).
std::string systemReason(const platform::FsResult& result, const std::filesystem::path& path);

} // namespace quorbel
