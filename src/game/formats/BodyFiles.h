#pragma once
// Body regions of part letters, the body-file extensions (".c16", ".s16", ".s32" sprites and
// ".att" body data), the per-slot body-file index and small case-insensitive name helpers.

#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel {

struct SlotFileName;

// "Head", "Body", "Legs", "Arms", "Tail", "Hair"; "Unknown" for any other value.
std::string bodyRegionName(BodyRegion region);

// Region of a lower-case part letter a-q; none for anything else (upper case included).
std::optional<BodyRegion> regionOfPartLetter(char letter);

// ".c16", ".s16", ".s32": every sprite format.
const std::vector<std::string>& spriteExtensions();
// ".s32", ".c16": the sprite formats that show which regions a slot covers (".s16" does not).
const std::vector<std::string>& regionSpriteExtensions();

// From the last '.' to the end, '.' included, lower-cased; empty without a '.'.
std::string lowerExtension(std::string_view name);
// The name without its last '.' and what follows; the whole name without a '.'.
std::string stemOf(std::string_view name);

// Extension tests accept the extension with or without its '.', in any case; empty matches nothing.
bool isSpriteExtension(std::string_view ext);
bool isRegionSpriteExtension(std::string_view ext);
bool isAttachmentFile(std::string_view ext);
// 0 ".c16", 1 ".s16", 2 ".s32"; any other extension gives 0.
std::uint8_t spriteFormatIndex(std::string_view ext);

// Case-insensitive match with '?' (any one character) and '*' (any run, none included).
bool wildcardMatch(std::string_view pattern, std::string_view text);

struct BodyFileEntry {
    RegionSet spriteRegions;          // regions with a ".c16" or ".s32" sprite
    RegionSet attachmentRegions;      // regions with an ".att" file
    std::uint64_t fileCount = 0;      // every indexed body file, overlays and ".s16" included
    std::set<char> spriteLetters;     // lower-case a-q
    std::set<char> attachmentLetters; // lower-case a-q

    // Adds the regions, letters and file count of `other` (two source slots moved onto one).
    void merge(const BodyFileEntry& other);

    friend bool operator==(const BodyFileEntry&, const BodyFileEntry&) = default;
};

// Slots 0-254 (the sex bit of a file name's digit dropped); ordered by genus, then slot.
using BodyFileIndex = std::map<SlotKey, BodyFileEntry>;

// Adds the file to the index when it is a sprite or ".att" breed file name; ignores it otherwise.
void indexBodyFile(BodyFileIndex& index, std::string_view name);
// The same for a name parseSlotFileName has parsed already.
void indexBodyFile(BodyFileIndex& index, std::string_view name, const SlotFileName& parsed);

// indexBodyFile for the many names of a folder walk: the same entries, gathered per slot without
// a map lookup per name, then added to an index in one go.
class BodyFileTally {
public:
    void add(std::string_view name, const SlotFileName& parsed);
    // Adds what was gathered to `index` as indexBodyFile would have for each name.
    void addTo(BodyFileIndex& index) const;

private:
    struct Slot {
        std::uint64_t fileCount = 0;
        std::uint32_t spriteRegions = 0; // bit per BodyRegion
        std::uint32_t attachmentRegions = 0;
        std::uint32_t spriteLetters = 0; // bit per letter from 'a'
        std::uint32_t attachmentLetters = 0;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(static_cast<std::size_t>(kGenusCount) * 256);
};

// Appends the name as written unless its lower-cased form is already in `seen` (which it joins).
void appendUniqueName(std::vector<std::string>& list, std::set<std::string>& seen, std::string_view name);
// The value mapped to the lower-cased name, or the name itself.
std::string renamedName(const std::map<std::string, std::string>& renames, std::string_view name);
// Whether the lower-cased name is in a set of lower-cased names.
bool containsName(const std::set<std::string>& lowerNames, std::string_view name);

} // namespace quorbel
