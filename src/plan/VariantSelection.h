#pragma once
// Alternative versions of a breed folder's files and the copies chosen among them.
//
// A location says where a copy lies, relative to the source root: the folder of a loose file, or
// the path of the agent file that holds a FILE block (an agent file is a location of its own).
// The root itself is the empty location. Locations are compared as paths (case-sensitive).

#include "game/formats/Pray.h"
#include "game/formats/Types.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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

// The regular files of a package folder tree, listed once, in path order (each folder's entries
// sorted by name, so nothing depends on the order the file system lists them in). Links and
// special files are neither followed nor opened; the root itself may be a link to a folder. The
// agent files and genomes that one reader took are kept, so that the variant analysis and the
// inspection of one run read each file at most once.
class PackageFolder {
public:
    explicit PackageFolder(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // The root exists and is a folder.
    bool isFolder() const { return isFolder_; }
    // Every folder of the tree could be listed; otherwise `error` is "<folder>: <the system's
    // message>" and `files` holds what was found before.
    bool complete() const { return complete_; }
    const std::string& error() const { return error_; }
    const std::vector<std::filesystem::path>& files() const { return files_; }
    // The same files relative to the root, index for index.
    const std::vector<std::filesystem::path>& relativeFiles() const { return relativeFiles_; }
    // Links and special files met (relative to the root), which are never listed as files.
    const std::vector<std::filesystem::path>& skippedEntries() const { return skipped_; }

    // The whole file, read on first use and kept; null when it cannot be read.
    const std::vector<std::uint8_t>* keptBytes(const std::filesystem::path& path);
    // An agent file read whole on first use and kept, as readPrayFile reads it.
    const PrayFile& agent(const std::filesystem::path& path);
    // Its block headers: from the kept file when it was read, else listed without block data.
    const std::vector<PrayBlockHeader>& agentHeaders(const std::filesystem::path& path);

private:
    struct KeptAgent {
        bool listed = false; // headers known
        bool read = false;   // whole file read
        PrayFile file;
        std::vector<PrayBlockHeader> headers;
    };
    KeptAgent& keptAgent(const std::filesystem::path& path);

    std::filesystem::path root_;
    bool isFolder_ = false;
    bool complete_ = false;
    std::string error_;
    std::vector<std::filesystem::path> files_;
    std::vector<std::filesystem::path> relativeFiles_;
    std::vector<std::filesystem::path> skipped_;
    std::map<std::filesystem::path, std::optional<std::vector<std::uint8_t>>> bytes_;
    std::map<std::filesystem::path, KeptAgent> agents_;
};

// Reads the whole regular file; false when it cannot be opened or read.
bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);

// The genus and slot of a sprite or body-data breed file name; none for anything else (genomes
// included).
std::optional<std::pair<Genus, std::uint8_t>> slotFileKey(std::string_view name);

// The groups of alternative versions in a breed folder (its agent files' FILE blocks included),
// each with its default choice. Never fails: what cannot be read takes no part.
std::vector<VariantGroup> findVariantGroups(const std::filesystem::path& root);
std::vector<VariantGroup> findVariantGroups(PackageFolder& folder);

// Reads the chosen copy: the loose file root/source, or the first FILE block named exactly
// `blockName` of the agent file root/source.
bool readVariantFileBytes(const std::filesystem::path& root, const VariantFile& file,
                          std::vector<std::uint8_t>& bytes);

// The alternative's locations joined with "  |  ", forward slashes, the root as "(package root)".
std::string variantLabel(const VariantAlternative& alternative);
// The first three joined with ", ", then ", and N more" for the rest.
std::string joinWithMore(const std::vector<std::string>& names);

} // namespace quorbel
