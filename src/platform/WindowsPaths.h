#pragma once
// The games are Windows programs; on this platform they run under Wine, and their configuration
// names folders as Windows paths ("C:\Program Files\Docking Station\Genetics\"). These functions
// map such a path onto the local file system, and look names up the way Windows does: a name
// that is missing in the given letter case matches the one entry that differs only in ASCII case.

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorbel::platform {

namespace fs = std::filesystem;

// "C:\..." or "c:/...": a drive letter, a colon and a root separator.
bool isWindowsAbsolutePath(std::string_view value);

// A value written as a Windows path: drive-absolute, or not starting with '/' and holding a
// backslash ("Genetics\", "..\Shared\Images", "\\server\share").
bool isWindowsPath(std::string_view value);

// The entry `name` of `folder`: folder / name when that exists (following links), else the one
// existing entry whose name differs from `name` only in ASCII case. Empty when there is none, or
// when several entries match (the choice would be a guess). Never throws.
fs::path findEntryIgnoringCase(const fs::path& folder, std::string_view name);

// `base` joined with each component of `relative` in turn, each looked up as findEntryIgnoringCase
// does; from the first component that cannot be found on, the rest is joined as written. Never throws.
fs::path findPathIgnoringCase(const fs::path& base, const fs::path& relative);

// The Wine prefix that holds `path`: the nearest enclosing folder that has both a "drive_c" and a
// "dosdevices" folder, found by the path as given and then by its real location. Empty when none.
fs::path winePrefixOf(const fs::path& path);

// Maps a Windows path (isWindowsPath) onto this file system. A drive letter resolves through the
// "dosdevices" entry ("c:", a link to the drive's root) of the Wine prefix that holds `baseFolder`;
// a relative value is joined to `baseFolder`. Backslashes become separators, names are matched as
// findPathIgnoringCase does and a trailing separator is kept; nothing is normalised. No value when
// the path cannot be mapped: no prefix, no such drive, a root-relative or network path. Never throws.
std::optional<fs::path> resolveWindowsPath(std::string_view value, const fs::path& baseFolder);

} // namespace quorbel::platform
