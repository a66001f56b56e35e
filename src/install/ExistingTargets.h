#pragma once
// Which files of an inspected package would land on files already in the game folders: those
// that keep their own names when installed (sounds, catalogue files, backgrounds, genome notes,
// and images or body data whose names are not breed file names). Breed files are written under
// their target slot's names and are never reported.

#include "game/config/GameConfig.h"
#include "install/PackageInspection.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorbel {

struct ExistingTargetFile {
    std::string name;          // as spelled in the destination folder
    std::string label;         // the package file's destination label
    bool inSecondGame = false; // found only in the linked second game's folder

    friend bool operator==(const ExistingTargetFile&, const ExistingTargetFile&) = default;
};

// Folder listings for one question: each folder is listed once, on first use.
class FolderNameIndex {
public:
    // Lower-cased entry name -> the name as spelled (the first listed wins); empty for a folder
    // that cannot be opened.
    const std::map<std::string, std::string>& namesIn(const std::filesystem::path& folder);

private:
    std::map<std::filesystem::path, std::map<std::string, std::string>> folders_;
};

// In the order of the package's files, each existing file once; empty for a package that is not ok.
std::vector<ExistingTargetFile> findExistingTargetFiles(const PackageContents& contents,
                                                        const GameDirectories& main,
                                                        const GameDirectories* second);

} // namespace quorbel
