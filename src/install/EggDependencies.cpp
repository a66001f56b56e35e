/*
 * Checks whether the files an egg agent declares as dependencies can be found, and words one
 * warning about those that cannot. Each declared name is sought first among the package's own FILE
 * blocks and then in the folder its category stands for, in the main game and in the second one if
 * given. Names are compared sanitized and lower-cased on both sides, and folder listings are kept
 * for the length of one check.
 */
#include "install/EggDependencies.h"

#include "game/formats/PrayTags.h"
#include "install/NameHelpers.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Returns a pointer into `dirs`, valid only as long as that object, or null for a category outside
// the table, such as 8. The folder it points to may still be unset, which the caller tests.
const fs::path* folderOf(int category, const GameDirectories& dirs) {
    // The dependency categories of an egg agent and the folders they name.
    static constexpr std::pair<int, fs::path GameDirectories::*> folders[] = {
        {1, &GameDirectories::sounds},         {2, &GameDirectories::images},
        {3, &GameDirectories::genetics},       {4, &GameDirectories::bodyData},
        {5, &GameDirectories::overlayData},    {6, &GameDirectories::backgrounds},
        {7, &GameDirectories::catalogue},      {10, &GameDirectories::exportedCreatures},
        {11, &GameDirectories::resourceFiles},
    };
    for (const auto& [known, member] : folders) {
        if (known == category) {
            return &(dirs.*member);
        }
    }
    return nullptr;
}

// Lower-cased names of one folder, listed once however many dependencies ask.
class FolderNames {
public:
    // The listing is stored even when it fails, so an unreadable folder holds nothing and is not
    // tried again. An error part-way keeps the names read before it.
    bool holds(const fs::path& folder, const std::string& lowerName) {
        auto [at, fresh] = listed_.try_emplace(folder.string());
        if (fresh) {
            std::error_code error;
            for (fs::directory_iterator walk(folder, error); !error && walk != fs::directory_iterator();
                 walk.increment(error)) {
                at->second.insert(toLowerAscii(walk->path().filename().string()));
            }
        }
        return at->second.contains(lowerName);
    }

private:
    std::map<std::string, std::set<std::string>> listed_;
};

} // namespace

std::string checkEggFiles(const std::string& agentFileName, const std::vector<PrayBlock>& blocks,
                          const GameDirectories& dirs, const GameDirectories* secondDirs) {
    const std::vector<PrayDependency> dependencies = collectDependencies(blocks);
    if (dependencies.empty()) {
        return {};
    }
    std::set<std::string> packaged;
    for (const PrayBlock& block : blocks) {
        // Being in the package is enough to count as present; the game folders are not asked about
        // such a name.
        if (block.type == "FILE") {
            packaged.insert(toLowerAscii(sanitizeFileName(toUtf8(block.rawName()))));
        }
    }
    FolderNames folders;
    std::vector<std::string> missing;
    for (const PrayDependency& dependency : dependencies) {
        const std::string name = sanitizeFileName(dependency.name);
        if (name.empty()) {
            continue;
        }
        std::vector<fs::path> searched;
        // Either game's copy satisfies a dependency. A null second game and an unset folder add
        // nothing to search.
        for (const GameDirectories* game : {&dirs, secondDirs}) {
            const fs::path* folder = game ? folderOf(dependency.category, *game) : nullptr;
            if (folder && !folder->empty()) {
                searched.push_back(*folder);
            }
        }
        // With no folder to look in, nothing can be said about the file, so it is not reported
        // missing, even if the package lacks it.
        if (searched.empty()) {
            continue;
        }
        std::vector<std::string> candidates{name};
        // An image counts as present in either sprite format: for "egg.c16" the candidates are
        // "egg.c16" and "egg.s32". The declared name goes first and is not listed twice.
        if (dependency.category == 2) {
            const std::size_t dot = name.rfind('.');
            const std::string stem = dot == std::string::npos ? name : name.substr(0, dot + 1);
            for (const char* ext : {"c16", "s32"}) {
                const std::string other = stem + ext;
                if (std::find(candidates.begin(), candidates.end(), other) == candidates.end()) {
                    candidates.push_back(other);
                }
            }
        }
        bool present = false;
        for (const std::string& candidate : candidates) {
            const std::string lower = toLowerAscii(candidate);
            present = packaged.contains(lower);
            // The loop runs only when the package lacks the name, so folders are listed no sooner
            // than needed.
            for (std::size_t i = 0; !present && i < searched.size(); ++i) {
                present = folders.holds(searched[i], lower);
            }
            if (present) {
                break;
            }
        }
        if (!present) {
            missing.push_back(dependency.name);
        }
    }
    if (missing.empty()) {
        return {};
    }
    std::string listed;
    // At most three names are spelled out: five missing files read as "a, b, c and 2 more".
    for (std::size_t i = 0; i < missing.size() && i < 3; ++i) {
        listed += (i ? ", " : "") + missing[i];
    }
    if (missing.size() > 3) {
        listed += " and " + std::to_string(missing.size() - 3) + " more";
    }
    // The plural follows the number of declared dependencies, not of missing ones: "1 of 1
    // required file", but "1 of 4 required files".
    return "Creatures won't show the egg for " + agentFileName + ". Missing " +
           std::to_string(missing.size()) + " of " + std::to_string(dependencies.size()) +
           (dependencies.size() == 1 ? " required file" : " required files") + " (" + listed +
           "). Reinstall from a complete copy of the package.";
}

} // namespace quorbel
