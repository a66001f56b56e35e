#pragma once
// Alternative versions of a breed folder's files and the copies chosen among them.
//
// A location says where a copy lies, relative to the source root: the folder of a loose file, or
// the path of the agent file that holds a FILE block (an agent file is a location of its own).
// The root itself is the empty location. Locations are compared as paths (case-sensitive).

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// Where one copy comes from: a loose file (`blockName` empty) or a FILE block of an agent file.
struct VariantFile {
    std::filesystem::path source; // relative to the root: the loose file, or the agent file
    std::string blockName;        // exact UTF-8 block name, empty for a loose file

    friend bool operator==(const VariantFile&, const VariantFile&) = default;
};

// One version of a group: the locations whose copies make it up and the copy to read per name.
struct VariantAlternative {
    std::vector<std::filesystem::path> locations; // sorted ascending
    std::map<std::string, VariantFile> files;     // lower-cased name -> copy; absent: none held
    bool fromAgent = false;
};

// File names that exist in more than one version, with the versions and the chosen one.
struct VariantGroup {
    std::vector<std::string> names; // lower-cased, sorted ascending
    std::vector<VariantAlternative> alternatives;
    std::size_t selected = 0; // not below alternatives.size(): group ignored
};

// The chosen copies of every grouped name that has a valid choice.
struct VariantSelection {
    // Lower-cased name -> the chosen alternative's locations; empty when it holds no copy.
    std::map<std::string, std::set<std::filesystem::path>> locationsByName;
    // Lower-cased name -> the chosen copy, for names the chosen alternative holds.
    std::map<std::string, VariantFile> chosenFiles;
};

// "." is the root, the same as the empty location.
std::filesystem::path normalizeLocation(const std::filesystem::path& location);
// The folder of a loose file relative to the root; its parent path unchanged when that fails.
std::filesystem::path fileLocation(const std::filesystem::path& file, const std::filesystem::path& root);
// A path (an agent file) relative to the root; the path unchanged when that fails.
std::filesystem::path relativeLocation(const std::filesystem::path& path, const std::filesystem::path& root);

VariantSelection selectedVariantFiles(const std::vector<VariantGroup>& groups);
// True when the name (any case) is in no group, else when the location holds a chosen copy.
bool isVariantFileSelected(const VariantSelection& selection, std::string_view name,
                           const std::filesystem::path& location);
// The chosen copy of a name (any case), or null; valid as long as the selection.
const VariantFile* chosenVariantFile(const VariantSelection& selection, std::string_view name);

} // namespace quorbel
