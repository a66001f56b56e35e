#include "install/ExistingTargets.h"

#include "game/formats/SlotCode.h"
#include "install/BlockPlacement.h"
#include "platform/AsciiCase.h"

#include <set>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

const std::map<std::string, std::string>& FolderNameIndex::namesIn(const fs::path& folder) {
    auto [entry, added] = folders_.try_emplace(folder);
    if (!added)
        return entry->second;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An error part-way keeps what was listed before it.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        entry->second.try_emplace(toLowerAscii(name), name);
    }
    return entry->second;
}

namespace {

// The folder a package file would be written into under its own name; empty when it is not
// one of those (breed files, genomes, agents, creatures, what is not installed).
fs::path destinationOf(const PackageFile& file, const GameDirectories& dirs) {
    const std::string& label = file.label;
    if (label == "Images" || label == "Body Data" || label == "Overlay Data") {
        if (parseSlotFileName(file.name))
            return {};
        return spriteFolderFor(file.name, dirs);
    }
    if (label == "Sounds" || label == "Catalogue" || label == "Backgrounds")
        return otherFolderFor(label, dirs);
    // Genome notes keep their name unless their genome is renamed, which the genome check tells.
    if (label == "Genetics" && toLowerAscii(file.name).ends_with(".gno"))
        return dirs.genetics;
    return {};
}

} // namespace

std::vector<ExistingTargetFile> findExistingTargetFiles(const PackageContents& contents,
                                                        const GameDirectories& main,
                                                        const GameDirectories* second) {
    std::vector<ExistingTargetFile> found;
    if (!contents.ok)
        return found;
    FolderNameIndex index;
    std::set<std::string> reported;
    for (const PackageFile& file : contents.files) {
        const std::string lower = toLowerAscii(file.name);
        bool inSecond = false;
        const std::string* existing = nullptr;
        const auto lookUp = [&](const GameDirectories& dirs) {
            const fs::path folder = destinationOf(file, dirs);
            if (folder.empty())
                return false;
            const auto& names = index.namesIn(folder);
            const auto hit = names.find(lower);
            if (hit == names.end())
                return false;
            existing = &hit->second;
            return true;
        };
        if (!lookUp(main)) {
            if (!second || !lookUp(*second))
                continue;
            inSecond = true;
        }
        if (reported.insert(file.label + "/" + toLowerAscii(*existing)).second)
            found.push_back({*existing, file.label, inSecond});
    }
    return found;
}

} // namespace quorbel
