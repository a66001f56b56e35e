#pragma once
// Names and files of a breed slot's sprites and body data, for fake game folders. The names are
// spelled here on their own, not through the code under test, so a fault there cannot hide.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::test {

namespace fs = std::filesystem;

// One breed slot's file names: every part letter x sex x age, in that order.
struct BreedSlotFiles {
    std::uint8_t genus = 0; // 0-3
    std::uint8_t slot = 0;  // 0-254
    std::string letters = "abcdefghijklmnopq";
    std::vector<std::uint8_t> ages = {0, 1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> sexes = {0, 1}; // 1 adds 4 to the genus digit
    std::string spriteExtension = "c16";      // without '.'
    std::string prefix;                       // e.g. "over_" for overlay sprites
    bool upperCase = false;                   // the whole name in upper case, as some packages ship it
};

// "a"-"z" for slots 0-25, two lower-case hexadecimal digits above.
std::string slotCodeText(std::uint8_t slot);
// prefix, part, genus+sex digit, age digit, slot code, '.', extension.
std::string breedFileName(char part, int genusSex, int age, std::uint8_t slot, std::string_view ext,
                          std::string_view prefix = {});

std::vector<std::string> breedSpriteNames(const BreedSlotFiles& files);
std::vector<std::string> breedBodyDataNames(const BreedSlotFiles& files); // ".att", no prefix

// Writes each name into the folder (made if missing); each file holds its own name, so no two have
// the same content. Returns the written paths in order.
std::vector<fs::path> writeNamedFiles(const fs::path& folder, const std::vector<std::string>& names);
// The same, every file holding `bytes` (empty for empty files).
std::vector<fs::path> writeNamedFiles(const fs::path& folder, const std::vector<std::string>& names,
                                      std::string_view bytes);

// Sprites into `imagesFolder`, body data into `bodyDataFolder`; returns every written path.
std::vector<fs::path> writeBreedSlot(const fs::path& imagesFolder, const fs::path& bodyDataFolder,
                                     const BreedSlotFiles& files);

} // namespace quorbel::test
