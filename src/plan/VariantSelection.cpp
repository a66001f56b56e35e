#include "plan/VariantSelection.h"

#include "platform/AsciiCase.h"

#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Both paths made weakly canonical, the first expressed relative to the second; empty on failure.
fs::path relativeTo(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path result = fs::relative(path, root, ec);
    if (ec)
        return {};
    return result;
}

} // namespace

fs::path normalizeLocation(const fs::path& location) {
    return location == "." ? fs::path() : location;
}

fs::path fileLocation(const fs::path& file, const fs::path& root) {
    fs::path folder = file.parent_path();
    const fs::path relative = relativeTo(folder, root);
    if (relative.empty())
        return folder;
    return normalizeLocation(relative);
}

fs::path relativeLocation(const fs::path& path, const fs::path& root) {
    const fs::path relative = relativeTo(path, root);
    if (relative.empty())
        return path;
    return normalizeLocation(relative);
}

VariantSelection selectedVariantFiles(const std::vector<VariantGroup>& groups) {
    VariantSelection selection;
    for (const VariantGroup& group : groups) {
        if (group.selected >= group.alternatives.size())
            continue;
        const VariantAlternative& chosen = group.alternatives[group.selected];
        for (const std::string& name : group.names) {
            std::set<fs::path>& locations = selection.locationsByName[name];
            const auto file = chosen.files.find(name);
            // Without a copy in the chosen version, no copy of the name counts as chosen.
            if (file == chosen.files.end())
                continue;
            selection.chosenFiles[name] = file->second;
            locations.insert(chosen.locations.begin(), chosen.locations.end());
        }
    }
    return selection;
}

bool isVariantFileSelected(const VariantSelection& selection, std::string_view name,
                           const fs::path& location) {
    const auto entry = selection.locationsByName.find(toLowerAscii(name));
    if (entry == selection.locationsByName.end())
        return true;
    return entry->second.count(normalizeLocation(location)) != 0;
}

const VariantFile* chosenVariantFile(const VariantSelection& selection, std::string_view name) {
    const auto entry = selection.chosenFiles.find(toLowerAscii(name));
    return entry == selection.chosenFiles.end() ? nullptr : &entry->second;
}

} // namespace quorbel
