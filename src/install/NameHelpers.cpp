/*
 * Cleans, classifies and compares file names. Lookup and duplicate removal compare the
 * toLowerAscii form, so both agree on which spellings are one name, and each filter's memory lasts
 * only as long as the filter.
 */
#include "install/NameHelpers.h"

#include "platform/AsciiCase.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

std::string findFileIgnoringCase(const fs::path& folder, std::string_view wanted, std::string* listingError) {
    const std::string key = toLowerAscii(wanted);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    platform::listingFault(folder, ec);
    // A failure part way through ends the loop as well, but a match found before it is returned
    // without any error.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (toLowerAscii(name) == key) {
            return name;
        }
    }
    // A missing folder counts as one without a match and leaves the error text alone.
    if (ec && listingError && ec != std::errc::no_such_file_or_directory) {
        *listingError = folder.string() + ": " + ec.message();
    }
    return {};
}

std::string sanitizeFileName(std::string name) {
    for (char& c : name) {
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    // "..a:b. ." has become "..a_b. ." by now, loses its end here to give "..a_b", and leaves as
    // "a_b". A name of only dots and blanks ends up empty.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    const std::size_t start = name.find_first_not_of(". ");
    return start == std::string::npos ? std::string() : name.substr(start);
}

void appendListSummary(std::string& text, const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 5;
    const std::size_t shown = std::min(kShown, names.size());
    for (std::size_t i = 0; i < shown; ++i) {
        text += "\n    ";
        text += names[i];
    }
    // Seven names give five lines and "...and 2 more".
    if (names.size() > kShown) {
        text += "\n    ...and " + std::to_string(names.size() - kShown) + " more";
    }
}

bool isInstallableFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string extension = toLowerAscii(name.substr(dot));
    for (std::string_view known : {".c16", ".s16", ".s32", ".att", ".agents", ".agent", ".gen", ".gno"}) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

bool DuplicateNameFilter::operator()(std::string_view name) {
    return !seen_.insert(toLowerAscii(name)).second;
}

void dropDuplicateNamesIgnoringCase(std::vector<std::string>& names) {
    DuplicateNameFilter seenBefore;
    // The lambda refers to one filter because the algorithm may copy its predicate, and a copied
    // set would miss names recorded in another.
    std::erase_if(names, [&](const std::string& name) { return seenBefore(name); });
}

} // namespace quorbel
