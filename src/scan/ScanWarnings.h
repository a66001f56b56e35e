#pragma once
// The texts of the scan's closing warnings, which list the breed files the game will not load.

#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

inline constexpr std::string_view kInvalidPartNamesHeading =
    "Creatures skips these files because their filenames use invalid body-part names.";
inline constexpr std::string_view kUpperCaseSlotNamesHeading =
    "Creatures skips these files because their slot letters are uppercase.\n"
    "Change the slot letter to lowercase in each filename below.";

// The warning for a folder the game's configuration names that does not exist ("DS", "Genetics").
std::string missingFolderWarning(std::string_view game, std::string_view folderKey, const std::string& path);

// The heading, then "\n  - name" for the first five names, then "\n  ... and N more" for the rest.
std::string fileListWarning(std::string_view heading, const std::vector<std::string>& names);

} // namespace quorbel
