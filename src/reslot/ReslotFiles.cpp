#include "reslot/ReslotFiles.h"

#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"

#include <system_error>

namespace quorbel::reslot {

namespace fs = std::filesystem;

fs::path freeWorkingName(const fs::path& base, std::string_view suffix) {
    // A failed look-up leaves the last name tried; the no-replace step that uses it then fails
    // and reports, so nothing is ever written over an entry.
    fs::path name;
    platform::freeWorkingName(base, suffix, name);
    return name;
}

std::set<std::string> lowerNamesIn(const fs::path& folder, bool* ok) {
    std::set<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        names.insert(toLowerAscii(it->path().filename().string()));
    }
    if (ok) {
        *ok = !ec;
    }
    return names;
}

bool nameTakenIgnoringCase(const fs::path& folder, std::string_view name) {
    if (platform::entryMayExist(folder / std::string(name))) {
        return true;
    }
    return lowerNamesIn(folder).count(toLowerAscii(name)) != 0;
}

} // namespace quorbel::reslot
