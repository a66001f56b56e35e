/*
 * Sorts body files by name alone: the extension and part letter say which region of a slot a file
 * serves, as sprite or attachment. markOf decides this for both routes into a BodyFileIndex, the
 * direct indexBodyFile and the BodyFileTally, which gathers bits first and writes them out with
 * addTo, so the two give equal entries. The other functions are helpers for region names,
 * extensions, wildcards and name lists.
 */
#include "game/formats/BodyFiles.h"

#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"

namespace quorbel {

namespace {

// Lower-cased, with a leading '.' unless empty: the one form the extension tests compare.
std::string normalisedExtension(std::string_view ext) {
    std::string out = toLowerAscii(ext);
    if (!out.empty() && out.front() != '.')
        out.insert(out.begin(), '.');
    return out;
}

// Entries must be lower-case with their '.', because only ext is normalised: "C16" becomes ".c16"
// and then has to equal an entry exactly.
bool inList(const std::vector<std::string>& list, std::string_view ext) {
    if (ext.empty())
        return false;
    const std::string normal = normalisedExtension(ext);
    for (const std::string& entry : list)
        if (entry == normal)
            return true;
    return false;
}

} // namespace

std::string bodyRegionName(BodyRegion region) {
    switch (region) {
    case BodyRegion::Head:
        return "Head";
    case BodyRegion::Body:
        return "Body";
    case BodyRegion::Legs:
        return "Legs";
    case BodyRegion::Arms:
        return "Arms";
    case BodyRegion::Tail:
        return "Tail";
    case BodyRegion::Hair:
        return "Hair";
    }
    return "Unknown";
}

std::optional<BodyRegion> regionOfPartLetter(char letter) {
    // Indexed by letter - 'a' for a-q.
    static constexpr BodyRegion regions[17] = {
        BodyRegion::Head, BodyRegion::Body, BodyRegion::Legs, BodyRegion::Legs, BodyRegion::Legs,
        BodyRegion::Legs, BodyRegion::Legs, BodyRegion::Legs, BodyRegion::Arms, BodyRegion::Arms,
        BodyRegion::Arms, BodyRegion::Arms, BodyRegion::Tail, BodyRegion::Tail, BodyRegion::Head,
        BodyRegion::Head, BodyRegion::Hair,
    };
    // The range test guards the table index: 'd' gives 3, Legs, and 'o' gives 14, Head again. 'A'
    // lies below 'a' and is refused, so callers must lower the letter first.
    if (letter < 'a' || letter > 'q')
        return std::nullopt;
    return regions[letter - 'a'];
}

const std::vector<std::string>& spriteExtensions() {
    static const std::vector<std::string> list{".c16", ".s16", ".s32"};
    return list;
}

const std::vector<std::string>& regionSpriteExtensions() {
    static const std::vector<std::string> list{".s32", ".c16"};
    return list;
}

std::string lowerExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return toLowerAscii(name.substr(dot));
}

std::string stemOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool isSpriteExtension(std::string_view ext) {
    return inList(spriteExtensions(), ext);
}

bool isRegionSpriteExtension(std::string_view ext) {
    return inList(regionSpriteExtensions(), ext);
}

bool isAttachmentFile(std::string_view ext) {
    return !ext.empty() && normalisedExtension(ext) == ".att";
}

std::uint8_t spriteFormatIndex(std::string_view ext) {
    const std::string normal = normalisedExtension(ext);
    if (normal == ".s16")
        return 1;
    if (normal == ".s32")
        return 2;
    return 0;
}

bool wildcardMatch(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    // star is the pattern position of the latest '*' and mark the text position where its run
    // currently ends; only that star is retried, so no recursion is needed.
    std::size_t star = std::string_view::npos;
    std::size_t mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || toLowerAscii(pattern[p]) == toLowerAscii(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p;
            mark = t;
            ++p;
        } else if (star != std::string_view::npos) {
            // Mismatch after a star: let it take one more character and try again. "*ab" on "aab"
            // matches the first 'a', fails on the second, then restarts at text position 1 and
            // succeeds.
            ++mark;
            t = mark;
            p = star + 1;
        } else {
            return false;
        }
    }
    // The text is used up, so the rest of the pattern may only be stars: "ab*" matches "ab", "ab?"
    // does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Regions and letters are united while counts add up: two slots with one head sprite each give a
// single Head and a fileCount of 2.
void BodyFileEntry::merge(const BodyFileEntry& other) {
    spriteRegions.insert(other.spriteRegions.begin(), other.spriteRegions.end());
    attachmentRegions.insert(other.attachmentRegions.begin(), other.attachmentRegions.end());
    spriteLetters.insert(other.spriteLetters.begin(), other.spriteLetters.end());
    attachmentLetters.insert(other.attachmentLetters.begin(), other.attachmentLetters.end());
    fileCount += other.fileCount;
}

void indexBodyFile(BodyFileIndex& index, std::string_view name) {
    if (const std::optional<SlotFileName> parsed = parseSlotFileName(name)) {
        indexBodyFile(index, name, *parsed);
    }
}

namespace {

// What one parsed body file adds to its slot's entry.
struct BodyFileMark {
    bool counted = false;             // a sprite or ".att" file
    std::optional<BodyRegion> region; // of an unprefixed file with a region letter
    char letter = 0;                  // the lower-case part letter, with `region`
    bool attachment = false;          // with `region`: an ".att" file, else a region sprite
    bool sprite = false;              // with `region`: a region sprite
};

// Callers see three outcomes: not counted; counted only (a prefixed name, a letter without a
// region, or ".s16"); or counted with exactly one of attachment and sprite set. Either flag
// implies a region, so it can then be dereferenced.
BodyFileMark markOf(std::string_view name, const SlotFileName& parsed) {
    BodyFileMark mark;
    const std::string ext = lowerExtension(name);
    if (!isSpriteExtension(ext) && !isAttachmentFile(ext))
        return mark;
    mark.counted = true;
    if (!parsed.prefix.empty())
        return mark;
    mark.letter = toLowerAscii(parsed.part);
    mark.region = regionOfPartLetter(mark.letter);
    if (!mark.region)
        return mark;
    mark.attachment = ext == ".att";
    mark.sprite = !mark.attachment && isRegionSpriteExtension(ext);
    return mark;
}

} // namespace

void indexBodyFile(BodyFileIndex& index, std::string_view name, const SlotFileName& parsed) {
    const BodyFileMark mark = markOf(name, parsed);
    if (!mark.counted)
        return;
    // operator[] creates a missing entry, so uncounted names must have returned by now or they
    // would leave empty slots in the index.
    BodyFileEntry& entry = index[SlotKey{genusFromIndex(parsed.genusSex), parsed.slot}];
    ++entry.fileCount;
    if (mark.attachment) {
        entry.attachmentRegions.insert(*mark.region);
        entry.attachmentLetters.insert(mark.letter);
    } else if (mark.sprite) {
        entry.spriteRegions.insert(*mark.region);
        entry.spriteLetters.insert(mark.letter);
    }
}

void BodyFileTally::add(std::string_view name, const SlotFileName& parsed) {
    const BodyFileMark mark = markOf(name, parsed);
    if (!mark.counted)
        return;
    // One flat position per genus and slot, which addTo takes apart again: genus index 2 and slot
    // 5 give 2 * 256 + 5 = 517, then 517 / 256 = 2 and 517 % 256 = 5.
    Slot& slot =
        slots_[static_cast<std::size_t>(genusIndex(genusFromIndex(parsed.genusSex))) * 256 + parsed.slot];
    ++slot.fileCount;
    const std::uint32_t regionBit = mark.region ? 1U << static_cast<unsigned>(*mark.region) : 0;
    // Without a region the letter may lie outside a-q and make the shift count invalid, so the bit
    // stays 0. 'c' gives 1 << 2 = 4.
    const std::uint32_t letterBit = mark.region ? 1U << static_cast<unsigned>(mark.letter - 'a') : 0;
    if (mark.attachment) {
        slot.attachmentRegions |= regionBit;
        slot.attachmentLetters |= letterBit;
    } else if (mark.sprite) {
        slot.spriteRegions |= regionBit;
        slot.spriteLetters |= letterBit;
    }
}

// The tally is not cleared: a second call on the same index would double its counts but leave the
// sets unchanged.
void BodyFileTally::addTo(BodyFileIndex& index) const {
    const auto regions = [](std::uint32_t bits, RegionSet& into) {
        for (unsigned r = 0; r < kBodyRegionCount; ++r) {
            if ((bits >> r) & 1U)
                into.insert(static_cast<BodyRegion>(r));
        }
    };
    const auto letters = [](std::uint32_t bits, std::set<char>& into) {
        for (unsigned l = 0; l < 26; ++l) {
            if ((bits >> l) & 1U)
                into.insert(static_cast<char>('a' + l));
        }
    };
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        // add raises fileCount before it sets a bit, so 0 means the slot has nothing to pass on.
        if (slot.fileCount == 0)
            continue;
        BodyFileEntry& entry =
            index[SlotKey{genusFromIndex(static_cast<int>(i / 256)), static_cast<std::uint8_t>(i % 256)}];
        entry.fileCount += slot.fileCount;
        regions(slot.spriteRegions, entry.spriteRegions);
        regions(slot.attachmentRegions, entry.attachmentRegions);
        letters(slot.spriteLetters, entry.spriteLetters);
        letters(slot.attachmentLetters, entry.attachmentLetters);
    }
}

// insert reports whether the lower-cased name was new, so the first spelling wins: "Foo" then
// "foo" keeps only "Foo".
void appendUniqueName(std::vector<std::string>& list, std::set<std::string>& seen, std::string_view name) {
    if (seen.insert(toLowerAscii(name)).second)
        list.emplace_back(name);
}

// Keys must be lower-case to be found. One lookup is made, not a chain: with "a" mapped to "b" and
// "b" to "c", "a" gives "b".
std::string renamedName(const std::map<std::string, std::string>& renames, std::string_view name) {
    const auto found = renames.find(toLowerAscii(name));
    return found != renames.end() ? found->second : std::string(name);
}

bool containsName(const std::set<std::string>& lowerNames, std::string_view name) {
    return lowerNames.count(toLowerAscii(name)) != 0;
}

} // namespace quorbel
