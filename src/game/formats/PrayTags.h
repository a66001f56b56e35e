#pragma once
// Tag blocks inside PRAY blocks ("AGNT", "DSAG", "EGGS", "DSEX", ...): named integers and named
// strings, and the egg and dependency facts taken from them. Nothing here throws for bad data.

#include "game/formats/Pray.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct PrayIntegerTag {
    std::string name; // bytes as stored
    std::int32_t value = 0;
};

struct PrayStringTag {
    std::string name;  // bytes as stored
    std::string value; // bytes as stored
};

struct PrayTags {
    bool ok = false; // both counts and every tag fitted into the data
    std::vector<PrayIntegerTag> integerTags;
    std::vector<PrayStringTag> stringTags;

    // Names may repeat; every look-up takes the last tag of the exact name.
    const PrayStringTag* lastString(std::string_view name) const;
    const PrayIntegerTag* lastInteger(std::string_view name) const;

    // Appends the UTF-8 form of the last string tag `name` to `list` unless the value is blank
    // (only spaces and tabs) or already in the list.
    void collectValue(std::string_view name, std::vector<std::string>& list) const;
};

// Glyph and gallery sprite names of an "EGGS" block (stored values, without extension).
struct EggArtwork {
    std::vector<std::string> glyphFiles;
    std::vector<std::string> galleryFiles;
};

struct PrayDependency {
    std::string name;           // UTF-8
    std::int32_t category = -1; // -1 when the block gives none
};

PrayTags parsePrayTags(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encodePrayTags(const PrayTags& tags);

EggArtwork eggArtwork(const PrayBlock& block);
std::vector<PrayDependency> collectDependencies(const std::vector<PrayBlock>& blocks);

// "Genetics File" and the mother and father genome tags, both spellings ("Genetic"/"Genetics").
bool isGeneticsTag(std::string_view name);

// Problem codes of hasEggsBlock.
enum EggsProblem : int {
    kEggsNoProblem = 0,
    kEggsCannotOpen = 1,  // cannot be opened or its size cannot be had
    kEggsNotPray = 2,     // no "PRAY" magic
    kEggsBrokenBlocks = 3 // block structure broken or incomplete
};

// Whether the agent file holds an "EGGS" block, reading only block headers. `problem` (when
// given) receives one of the codes above; true always comes with kEggsNoProblem.
bool hasEggsBlock(const std::filesystem::path& path, int* problem = nullptr);
bool hasEggsBlock(std::span<const std::uint8_t> bytes, int* problem = nullptr);

} // namespace quorbel
