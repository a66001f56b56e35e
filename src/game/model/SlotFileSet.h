#pragma once
// Which sprite, body-data and overlay files one breed slot has. Regular names are one bit each;
// names the bits cannot express are kept as text. Genus and slot are those of the record that
// holds the set, so every query that builds names takes them as arguments.

#include "game/formats/Types.h"

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct SlotFileSet {
    // Sprite bit = (letter - 'a') * 60 + age * 6 + sex * 3 + format (0 c16, 1 s16, 2 s32).
    static constexpr std::size_t kSpriteBits = std::size_t{26} * 10 * 2 * 3;
    // Body-data bit = (letter - 'a') * 20 + age * 2 + sex.
    static constexpr std::size_t kAttachmentBits = std::size_t{26} * 10 * 2;

    std::bitset<kSpriteBits> sprites;
    std::bitset<kAttachmentBits> attachments;
    std::vector<std::string> overlays;         // as written
    std::vector<std::string> extraSprites;     // sprite names without a bit, as written
    std::vector<std::string> extraAttachments; // body-data names without a bit, as written

    // Sets the bit for a lower-case letter a-z, age 0-9 and format 0-2; any other value keeps
    // the name in the extra list (once, ignoring ASCII case).
    void addSprite(char part, std::uint8_t age, bool sex, std::uint8_t format, std::string_view name);
    void addAttachment(char part, std::uint8_t age, bool sex, std::string_view name);

    // ORs the other set's bits in and appends its names that are not here yet (ignoring case).
    void merge(const SlotFileSet& other);

    // Whether a ".c16" or ".s32" sprite of the region is present (".s16" and body data never count).
    bool coversRegion(BodyRegion region) const;
    // Whether any sprite or body-data file of a part letter a-q is present; overlays do not count.
    bool hasBodyPartFiles() const;

    // Names of the set bits in bit order, then the extra names as stored.
    std::vector<std::string> spriteFileNames(std::uint8_t genus, std::uint8_t slot) const;
    std::vector<std::string> attachmentFileNames(std::uint8_t genus, std::uint8_t slot) const;
    // Names whose part letter is not a body part (r-z, upper-case outside A-Q, digits, unparsable).
    std::vector<std::string> invalidPartFileNames(std::uint8_t genus, std::uint8_t slot) const;

    friend bool operator==(const SlotFileSet&, const SlotFileSet&) = default;
};

// Adds the names of the given genus and slot from the three lists: sprites to bits or
// `extraSprites`, overlays to `overlays`, body data to bits or `extraAttachments`. Names of other
// slots and names that are not breed file names are skipped.
void collectSlotFiles(SlotFileSet& set, std::span<const std::string> spriteNames,
                      std::span<const std::string> overlayNames, std::span<const std::string> bodyDataNames,
                      std::uint8_t genus, std::uint8_t slot);

} // namespace quorbel
