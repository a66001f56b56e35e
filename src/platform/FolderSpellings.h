#pragma once
// The names under which folders hold a file, ignoring ASCII case, as one operation asks for them.
// The exact name is looked up first; a name of few letters then has every other case form looked
// up by name, so the folder's size does not matter. Only a name of more letters needs the folder's
// names, which are listed once for the life of the object and shared by every question asked of
// that folder.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorbel::platform {

class FolderSpellings {
public:
    // Every entry of `folder` (links and folders included, whether or not they resolve) whose name
    // equals `name` ignoring ASCII case but is not `name` itself. A folder that cannot be listed
    // for it, other than a missing one, gives what was found before the error, and listingError
    // then says why.
    std::vector<std::string> otherSpellingsOf(const std::filesystem::path& folder, const std::string& name);
    // `name` when an entry has it, else the first of otherSpellingsOf; empty when there is none.
    std::string spellingOf(const std::filesystem::path& folder, const std::string& name);

    // Every name of the folder (listed now unless it was before), in the order listed.
    const std::vector<std::string>& namesIn(const std::filesystem::path& folder);

    // The reason a listing of `folder` failed; null when none did.
    const std::string* listingError(const std::filesystem::path& folder);

private:
    // The names as listed. A folder is mostly asked about a few names per operation, and scanning
    // the names for each costs less than mapping them; a folder asked about many gets the map of
    // its lower-cased names to their places in `names`.
    struct Index {
        std::vector<std::string> names;
        int scans = 0;
        std::unordered_multimap<std::string, std::size_t> byLowerCase;
    };

    Index& indexOf(const std::filesystem::path& folder);
    const std::string& keyOf(const std::filesystem::path& folder);

    std::map<std::string, Index> indexes_;
    std::map<std::string, std::string> errors_;
    std::map<std::string, std::string> keys_; // a folder as asked about -> its index's key
};

} // namespace quorbel::platform
