#pragma once
// Working files beside a target and the temporary folders of installs: the one place that picks a
// free working name, and the one place that makes and removes "qrl_install_" folders.

#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace quorbel {

// Picks the first free name of target + suffix, then target + suffix + "-2", "-3", ..., and
// creates it as an empty file. A name is free when nothing, not even a dangling link, has it; the
// file is created exclusively, so a name that another process takes meanwhile is skipped and a
// link is never followed. On success `reserved` is the file made, which the caller now owns.
platform::FsResult reserveWorkingFile(const std::filesystem::path& target, std::string_view suffix,
                                      std::filesystem::path& reserved);

// Copies the bytes of the regular file `from` into `to` (created or truncated, never through a
// link), in chunks; with `sync` the copy is on disk before this returns. A partial `to` is left
// to the caller. `onChunk`, when set, sees every chunk as it is written.
using ChunkObserver = std::function<void(std::span<const std::uint8_t>)>;
platform::FsResult copyFileContents(const std::filesystem::path& from, const std::filesystem::path& to,
                                    bool sync, const ChunkObserver& onChunk = {});

inline constexpr std::string_view kInstallTempPrefix = "qrl_install_";

// A new empty folder "qrl_install_" + six digits (100000-999999) in the system temporary folder;
// empty when none could be made (ten drawn names all taken by folders, or any other error).
std::filesystem::path makeInstallTempFolder();
// The same in `parent`, drawing numbers from `draw` (tests pass their own).
std::filesystem::path makeInstallTempFolderIn(const std::filesystem::path& parent,
                                              const std::function<std::uint32_t()>& draw);

// Removes a folder made by makeInstallTempFolder, with everything in it. Anything else is left
// alone: an empty path, a missing folder, a name without the prefix, a link, or a folder that is
// not directly inside the system temporary folder. Never fails.
void removeInstallTempFolder(const std::filesystem::path& folder);

} // namespace quorbel
