/*
 * Spells the file names of a breed slot and writes matching files for tests. Both name lists come
 * from slotNames, which combines letters, sexes and ages and has breedFileName build the text.
 * writeBreedSlot feeds those lists to writeNamedFiles, which creates the folder and returns the
 * paths in the order of the names.
 */
#include "support/BreedFiles.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quorbel::test {

namespace {

// Changes a to z only and ignores the locale; digits, '.' and '_' stay.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::vector<std::string> slotNames(const BreedSlotFiles& files, std::string_view ext,
                                   std::string_view prefix) {
    std::vector<std::string> names;
    for (char part : files.letters)
        for (std::uint8_t sex : files.sexes)
            for (std::uint8_t age : files.ages) {
                // A non-zero sex adds 4, so genus 1 gives digit 1 or 5. With genus at most 3 the
                // sum stays within one digit.
                std::string name =
                    breedFileName(part, files.genus + (sex ? 4 : 0), age, files.slot, ext, prefix);
                names.push_back(files.upperCase ? upper(std::move(name)) : std::move(name));
            }
    return names;
}

void writeOne(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this check covers it as well as the
    // write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

std::string slotCodeText(std::uint8_t slot) {
    if (slot < 26)
        return std::string(1, static_cast<char>('a' + slot));
    // Room for two digits and the terminator: slot 26 gives "1a", slot 254 "fe".
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(slot));
    return buffer;
}

std::string breedFileName(char part, int genusSex, int age, std::uint8_t slot, std::string_view ext,
                          std::string_view prefix) {
    std::string name(prefix);
    name += part;
    // Holds for 0 to 9 only. Part 'a', genusSex 4, age 2, slot 30 and "c16" give "a421e.c16".
    name += static_cast<char>('0' + genusSex);
    name += static_cast<char>('0' + age);
    name += slotCodeText(slot);
    name += '.';
    name += ext;
    return name;
}

std::vector<std::string> breedSpriteNames(const BreedSlotFiles& files) {
    return slotNames(files, files.spriteExtension, files.prefix);
}

std::vector<std::string> breedBodyDataNames(const BreedSlotFiles& files) {
    // files.prefix is left out on purpose, but upperCase still applies.
    return slotNames(files, "att", "");
}

std::vector<fs::path> writeNamedFiles(const fs::path& folder, const std::vector<std::string>& names) {
    fs::create_directories(folder);
    std::vector<fs::path> paths;
    for (const std::string& name : names) {
        paths.push_back(folder / name);
        writeOne(paths.back(), name);
    }
    return paths;
}

std::vector<fs::path> writeNamedFiles(const fs::path& folder, const std::vector<std::string>& names,
                                      std::string_view bytes) {
    fs::create_directories(folder);
    std::vector<fs::path> paths;
    for (const std::string& name : names) {
        paths.push_back(folder / name);
        writeOne(paths.back(), bytes);
    }
    return paths;
}

std::vector<fs::path> writeBreedSlot(const fs::path& imagesFolder, const fs::path& bodyDataFolder,
                                     const BreedSlotFiles& files) {
    std::vector<fs::path> paths = writeNamedFiles(imagesFolder, breedSpriteNames(files));
    for (fs::path& path : writeNamedFiles(bodyDataFolder, breedBodyDataNames(files)))
        paths.push_back(std::move(path));
    return paths;
}

} // namespace quorbel::test
