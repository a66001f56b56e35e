/*
 * Finds the names in a folder that match a given name when ASCII case is ignored, choosing the
 * cheapest way for each question. Names with few letters are probed form by form on disk; longer
 * ones are answered from a cached listing, scanned at first and mapped once the folder has been
 * asked about often. Paths go through keyOf, so that differing paths to one folder share a
 * listing. Probes see the disk as it is now, while the cache keeps what the first listing found.
 */
#include "platform/FolderSpellings.h"

#include "platform/AsciiCase.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <cstddef>
#include <system_error>

namespace quorbel::platform {

namespace fs = std::filesystem;

namespace {

// Few enough letters that looking up every case form of a name costs less than a folder listing.
constexpr std::size_t kMaxProbedLetters = 6;
// Questions about a folder answered by scanning its names before they are mapped.
constexpr int kScansBeforeMap = 8;

// The link itself is examined, so a dangling link counts as there; a status that fails to read
// counts as absent.
bool entryThere(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && status.type() != fs::file_type::not_found;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

const std::string& FolderSpellings::keyOf(const fs::path& folder) {
    auto [known, fresh] = keys_.try_emplace(folder.lexically_normal().string());
    if (fresh) {
        // A folder reached through a link is the folder it names: one index for both paths.
        std::error_code ec;
        const fs::path resolved = fs::canonical(folder, ec);
        // When the path cannot be resolved, for instance because the folder is missing, its
        // normalized text becomes the key and stays so for this object's life.
        known->second = ec ? known->first : resolved.string();
    }
    return known->second;
}

std::vector<std::string> FolderSpellings::otherSpellingsOf(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isAsciiLetter(name[i])) {
            letters.push_back(i);
        }
    }
    if (letters.size() <= kMaxProbedLetters) {
        std::string form = name;
        // Bit k of the mask makes the k-th letter upper case: for "ab1", mask 2 gives "aB1". Six
        // letters mean at most 64 forms.
        for (std::size_t mask = 0; mask < (std::size_t{1} << letters.size()); ++mask) {
            for (std::size_t bit = 0; bit < letters.size(); ++bit) {
                const char lower = toLowerAscii(name[letters[bit]]);
                form[letters[bit]] = ((mask >> bit) & 1U) != 0 ? toUpperAscii(lower) : lower;
            }
            if (form != name && entryThere(folder / form)) {
                found.push_back(form);
            }
        }
        return found;
    }
    Index& index = indexOf(folder);
    // The first eight questions scan; the ninth builds the map, after which the counter stands
    // still.
    if (index.byLowerCase.empty() && ++index.scans > kScansBeforeMap) {
        for (std::size_t i = 0; i < index.names.size(); ++i) {
            index.byLowerCase.emplace(toLowerAscii(index.names[i]), i);
        }
    }
    if (index.byLowerCase.empty()) {
        for (const std::string& listed : index.names) {
            if (listed != name && equalsIgnoreAsciiCase(listed, name)) {
                found.push_back(listed);
            }
        }
        return found;
    }
    // The hash map promises no order among equal keys, so places are collected and sorted;
    // otherwise the first match, which spellingOf returns, could change once the map takes over.
    std::vector<std::size_t> places;
    const auto [first, last] = index.byLowerCase.equal_range(toLowerAscii(name));
    for (auto it = first; it != last; ++it) {
        places.push_back(it->second);
    }
    std::sort(places.begin(), places.end()); // in the order listed, as a scan finds them
    for (const std::size_t place : places) {
        if (index.names[place] != name) {
            found.push_back(index.names[place]);
        }
    }
    return found;
}

std::string FolderSpellings::spellingOf(const fs::path& folder, const std::string& name) {
    if (entryThere(folder / name)) {
        return name;
    }
    std::vector<std::string> found = otherSpellingsOf(folder, name);
    return found.empty() ? std::string() : std::move(found.front());
}

const std::vector<std::string>& FolderSpellings::namesIn(const fs::path& folder) {
    return indexOf(folder).names;
}

const std::string* FolderSpellings::listingError(const fs::path& folder) {
    // This starts no listing: null can also mean that the folder has not been listed yet.
    const auto found = errors_.find(keyOf(folder));
    return found == errors_.end() ? nullptr : &found->second;
}

FolderSpellings::Index& FolderSpellings::indexOf(const fs::path& folder) {
    // The entry is made before the listing runs, so a failed or partial listing is kept too and
    // not tried again.
    auto [entry, fresh] = indexes_.try_emplace(keyOf(folder));
    if (!fresh) {
        return entry->second;
    }
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    listingFault(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string& path = it->path().native();
        entry->second.names.push_back(path.substr(path.rfind('/') + 1));
    }
    if (ec && ec != std::errc::no_such_file_or_directory) {
        errors_.emplace(entry->first, ec.message());
    }
    return entry->second;
}

} // namespace quorbel::platform
