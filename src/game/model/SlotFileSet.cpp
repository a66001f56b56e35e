/*
 * Packs breed file names into bit sets and turns the bits back into names. Collecting parses each
 * name, keeps those of one genus and slot, and sets a bit or stores the text. The queries then
 * combine both forms, bits first and stored names second. The add methods, the name builders and
 * the region test share one bit layout, so a change to it must be made in all of them.
 */
#include "game/model/SlotFileSet.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <utility>

namespace quorbel {

namespace {

// 10 ages times 2 sexes times 3 formats; body data has no format, hence 20.
constexpr std::size_t kSpriteBitsPerLetter = 60;
constexpr std::size_t kAttachmentBitsPerLetter = 20;
constexpr std::size_t kBodyPartLetters = 17; // a-q
// Indexed by the format number in the sprite bit, so the order must stay as it is.
constexpr const char* kSpriteFormatExtensions[3] = {"c16", "s16", "s32"};

bool containsIgnoringCase(const std::vector<std::string>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& entry) { return equalsIgnoreAsciiCase(entry, name); });
}

// The first spelling seen is the one kept: adding "X.att" after "x.att" changes nothing.
void appendOnce(std::vector<std::string>& list, std::string_view name) {
    if (!containsIgnoringCase(list, name))
        list.emplace_back(name);
}

// Part letter of a name, lower-cased; false when the name is not a breed file name.
bool partLetterOf(std::string_view name, char& letter, std::string* ext = nullptr) {
    std::optional<SlotFileName> parsed = parseSlotFileName(name);
    if (!parsed)
        return false;
    // Lower-casing lets an upper-case name, which is kept as text, count for the same body part as
    // its lower-case form.
    letter = toLowerAscii(parsed->part);
    if (ext)
        *ext = std::move(parsed->extension);
    return true;
}

bool isBodyPartLetter(char letter) {
    return letter >= 'a' && letter <= 'q';
}

// Undoes the packing in addSprite. Bit 83 gives letter 83 / 60 = 1 (b), age 83 / 6 % 10 = 3, sex
// 83 / 3 % 2 = 1 and format 83 % 3 = 2 (s32).
std::string spriteBitName(std::size_t bit, std::uint8_t genus, std::uint8_t slot) {
    const char letter = static_cast<char>('a' + bit / 60);
    const auto age = static_cast<std::uint8_t>(bit / 6 % 10);
    const auto sex = static_cast<std::uint8_t>(bit / 3 % 2);
    // The sex is folded into the genus digit by adding 4, the reverse of the split in matchesSlot.
    return formatSlotFileName(letter, static_cast<std::uint8_t>(genus + 4 * sex), age, slot,
                              kSpriteFormatExtensions[bit % 3], "", false);
}

// Undoes the packing in addAttachment: bit 49 gives letter c, age 4 and sex 1.
std::string attachmentBitName(std::size_t bit, std::uint8_t genus, std::uint8_t slot) {
    const char letter = static_cast<char>('a' + bit / 20);
    const auto age = static_cast<std::uint8_t>(bit / 2 % 10);
    const auto sex = static_cast<std::uint8_t>(bit % 2);
    return formatSlotFileName(letter, static_cast<std::uint8_t>(genus + 4 * sex), age, slot, "att", "",
                              false);
}

template <std::size_t N> bool anyBitBelow(const std::bitset<N>& bits, std::size_t end) {
    for (std::size_t bit = 0; bit < end; ++bit)
        if (bits.test(bit))
            return true;
    return false;
}

// True when the name is of the wanted genus and slot; gives its part letter, age, sex and extension.
bool matchesSlot(const std::string& name, std::uint8_t genus, std::uint8_t slot, char& part,
                 std::uint8_t& age, bool& sex, std::string& ext) {
    std::uint8_t genusSex = 0, nameSlot = 0;
    std::string prefix;
    if (!parseSlotFileName(name, part, genusSex, age, nameSlot, ext, prefix))
        return false;
    // The low two bits hold the genus and values above 3 mean the second sex: 6 is genus 2 with
    // sex true. The outputs are only meaningful when the result is true.
    if ((genusSex & 3) != genus || nameSlot != slot)
        return false;
    sex = genusSex > 3;
    return true;
}

} // namespace

void SlotFileSet::addSprite(char part, std::uint8_t age, bool sex, std::uint8_t format,
                            std::string_view name) {
    // A format above 2 would reach into the next age's (or past the last letter's) bits, so such
    // a name is kept as text like every other name the bits cannot express.
    if (part >= 'a' && part <= 'z' && age <= 9 && format <= 2) {
        // Letter b, age 3, sex true and format 2 set bit 60 + 18 + 3 + 2 = 83. The range check
        // above keeps the highest bit at 1559, the last one in the set.
        sprites.set(static_cast<std::size_t>(part - 'a') * kSpriteBitsPerLetter + age * std::size_t{6} +
                    (sex ? 3u : 0u) + format);
        return;
    }
    appendOnce(extraSprites, name);
}

void SlotFileSet::addAttachment(char part, std::uint8_t age, bool sex, std::string_view name) {
    if (part >= 'a' && part <= 'z' && age <= 9) {
        attachments.set(static_cast<std::size_t>(part - 'a') * kAttachmentBitsPerLetter +
                        age * std::size_t{2} + (sex ? 1u : 0u));
        return;
    }
    // Upper-case letters end up here too, since the bits cover only a-z.
    appendOnce(extraAttachments, name);
}

void SlotFileSet::merge(const SlotFileSet& other) {
    sprites |= other.sprites;
    attachments |= other.attachments;
    // Every name of a set merged into itself is already there; returning also keeps the loops
    // below from appending to the list they read.
    if (&other == this)
        return;
    // Names already here keep their place and spelling; new ones follow in the other set's order.
    for (const std::string& name : other.overlays)
        appendOnce(overlays, name);
    for (const std::string& name : other.extraSprites)
        appendOnce(extraSprites, name);
    for (const std::string& name : other.extraAttachments)
        appendOnce(extraAttachments, name);
}

bool SlotFileSet::coversRegion(BodyRegion region) const {
    for (std::size_t index = 0; index < kBodyPartLetters; ++index) {
        const char letter = static_cast<char>('a' + index);
        if (regionOfPartLetter(letter) != region)
            continue;
        for (std::size_t age = 0; age < 10; ++age) {
            for (std::size_t sex = 0; sex < 2; ++sex) {
                const std::size_t base = index * kSpriteBitsPerLetter + age * 6 + sex * 3;
                // Offsets 0 and 2 are c16 and s32; offset 1 is s16, which does not count.
                if (sprites.test(base) || sprites.test(base + 2))
                    return true;
            }
        }
    }
    // Names kept as text can cover a region as well, so they are parsed again under the same
    // extension rule.
    for (const std::string& name : extraSprites) {
        char letter = 0;
        std::string ext;
        if (partLetterOf(name, letter, &ext) && isRegionSpriteExtension(ext) &&
            regionOfPartLetter(letter) == region)
            return true;
    }
    return false;
}

bool SlotFileSet::hasBodyPartFiles() const {
    // Letters a-q take the lowest bits, so testing those below 17 * 60 = 1020 for sprites and 17 *
    // 20 = 340 for body data leaves out r-z.
    if (anyBitBelow(sprites, kBodyPartLetters * kSpriteBitsPerLetter))
        return true;
    if (anyBitBelow(attachments, kBodyPartLetters * kAttachmentBitsPerLetter))
        return true;
    for (const auto* list : {&extraSprites, &extraAttachments}) {
        for (const std::string& name : *list) {
            char letter = 0;
            if (partLetterOf(name, letter) && isBodyPartLetter(letter))
                return true;
        }
    }
    return false;
}

std::vector<std::string> SlotFileSet::spriteFileNames(std::uint8_t genus, std::uint8_t slot) const {
    std::vector<std::string> names;
    names.reserve(sprites.count() + extraSprites.size());
    // Rising bit order sorts the names by letter, then age, sex and format. A bit holds no
    // spelling, so each name is rebuilt from the caller's genus and slot, which must be those the
    // set was filled for.
    for (std::size_t bit = 0; bit < kSpriteBits; ++bit)
        if (sprites.test(bit))
            names.push_back(spriteBitName(bit, genus, slot));
    names.insert(names.end(), extraSprites.begin(), extraSprites.end());
    return names;
}

std::vector<std::string> SlotFileSet::attachmentFileNames(std::uint8_t genus, std::uint8_t slot) const {
    std::vector<std::string> names;
    names.reserve(attachments.count() + extraAttachments.size());
    for (std::size_t bit = 0; bit < kAttachmentBits; ++bit)
        if (attachments.test(bit))
            names.push_back(attachmentBitName(bit, genus, slot));
    names.insert(names.end(), extraAttachments.begin(), extraAttachments.end());
    return names;
}

std::vector<std::string> SlotFileSet::invalidPartFileNames(std::uint8_t genus, std::uint8_t slot) const {
    std::vector<std::string> names;
    // Starts where the body part letters end, so each set bit from here on stands for a letter
    // r-z.
    for (std::size_t bit = kBodyPartLetters * kSpriteBitsPerLetter; bit < kSpriteBits; ++bit)
        if (sprites.test(bit))
            names.push_back(spriteBitName(bit, genus, slot));
    for (std::size_t bit = kBodyPartLetters * kAttachmentBitsPerLetter; bit < kAttachmentBits; ++bit)
        if (attachments.test(bit))
            names.push_back(attachmentBitName(bit, genus, slot));
    // Overlays are checked here although hasBodyPartFiles ignores them. A name that cannot be
    // parsed is listed too.
    for (const auto* list : {&extraSprites, &extraAttachments, &overlays}) {
        for (const std::string& name : *list) {
            char letter = 0;
            if (!partLetterOf(name, letter) || !isBodyPartLetter(letter))
                names.push_back(name);
        }
    }
    return names;
}

void collectSlotFiles(SlotFileSet& set, std::span<const std::string> spriteNames,
                      std::span<const std::string> overlayNames, std::span<const std::string> bodyDataNames,
                      std::uint8_t genus, std::uint8_t slot) {
    // Reused for every name; matchesSlot fills them before each use.
    char part = 0;
    std::uint8_t age = 0;
    bool sex = false;
    std::string ext;
    for (const std::string& name : spriteNames)
        if (matchesSlot(name, genus, slot, part, age, sex, ext))
            set.addSprite(part, age, sex, spriteFormatIndex(ext), name);
    for (const std::string& name : overlayNames)
        if (matchesSlot(name, genus, slot, part, age, sex, ext))
            appendOnce(set.overlays, name);
    for (const std::string& name : bodyDataNames)
        if (matchesSlot(name, genus, slot, part, age, sex, ext))
            set.addAttachment(part, age, sex, name);
}

} // namespace quorbel
