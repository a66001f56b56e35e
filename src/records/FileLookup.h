#pragma once
// Names that the games' own platform matches ignoring case: a name built or recorded by the
// program may be spelled differently on disk, so look-ups fall back to a case-blind match.

#include <filesystem>
#include <map>
#include <string>

namespace quorbel {

// `path` when something of that name exists (or its state cannot be read); otherwise the entry
// of the same folder whose name equals it ignoring ASCII case (the first in listing order);
// otherwise `path` itself.
std::filesystem::path existingPathIgnoringCase(const std::filesystem::path& path);

// The same look-up for many names: each folder is listed once, on its first miss.
class CaseBlindLookup {
public:
    std::filesystem::path resolve(const std::filesystem::path& path);

private:
    std::map<std::filesystem::path, std::map<std::string, std::string>> folders_;
};

} // namespace quorbel
