/*
 * Converts slots to codes and labels, and takes breed file names apart or builds them. Parsing
 * runs in two stages: splitSlotFileName checks the shape and leaves the slot text unread, then
 * parseSlotFileName turns that text into a number. isReservedSlotFile uses only the first stage,
 * because the second refuses the reserved slot just as it refuses malformed text.
 */
#include "game/formats/SlotCode.h"

#include "platform/AsciiCase.h"

#include <cstdio>
#include <utility>

namespace quorbel {

namespace {

// Per-byte tests on ASCII only: a UTF-8 byte above 127 is never a letter, digit or blank here.
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiAlnum(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexValue(char c) {
    if (isAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Marks a character that is no hexadecimal digit; a real digit gives 0 to 15.
    return -1;
}

// Reads a two-character slot text as the C conversion "%2X" does: leading blanks skipped, an
// optional sign (which uses up width), then hexadecimal digits up to the width. Done by hand so
// the locale cannot change which bytes count as blanks.
bool readTwoCharHex(std::string_view text, std::uint32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    std::size_t width = 2;
    bool negative = false;
    // The sign takes one of the two places, leaving one digit: "+5" gives 5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
        --width;
    }
    std::uint32_t result = 0;
    std::size_t digits = 0;
    while (i < text.size() && digits < width) {
        const int digit = hexValue(text[i]);
        // A bad character after a digit ends the number without failing it, so "1g" reads as 1;
        // with no digit at all, the text is refused below.
        if (digit < 0)
            break;
        result = result * 16 + static_cast<std::uint32_t>(digit);
        ++digits;
        ++i;
    }
    if (digits == 0)
        return false;
    // Negation wraps as unsigned: "-1" becomes 0xFFFFFFFF, which the caller's upper limit rejects,
    // while "-0" stays 0.
    value = negative ? 0u - result : result;
    return true;
}

} // namespace

std::string genusName(Genus genus) {
    switch (genus) {
    case Genus::Norn:
        return "Norn";
    case Genus::Grendel:
        return "Grendel";
    case Genus::Ettin:
        return "Ettin";
    case Genus::Geat:
        return "Geat";
    }
    // Reached when the enum holds a value outside its four names, which a cast can produce.
    return "Unknown";
}

std::string slotCode(std::uint8_t slot, bool upper) {
    // Slot 0 gives "a" and 25 gives "z"; slot 26 is the first in hexadecimal, "1a". The upper flag
    // has no effect on the single letters.
    if (slot < 26)
        return std::string(1, static_cast<char>('a' + slot));
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, upper ? "%02X" : "%02x", static_cast<unsigned>(slot));
    return buffer;
}

std::string slotCodeLabel(std::uint8_t slot) {
    std::string code = slotCode(slot, false);
    // The label is upper case for letter codes too, so slot 0 reads "A (0)"; slotCode alone would
    // leave the letter small.
    for (char& c : code)
        c = toUpperAscii(c);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s (%d)", code.c_str(), static_cast<int>(slot));
    return buffer;
}

std::string overlayPrefix(std::string_view name) {
    // The shortest prefix is "over_", five characters.
    if (name.size() < 5)
        return {};
    static constexpr std::string_view over = "over";
    for (std::size_t i = 0; i < over.size(); ++i)
        if (toLowerAscii(name[i]) != over[i])
            return {};
    std::size_t i = over.size();
    while (i < name.size() && isAsciiDigit(name[i]))
        ++i;
    // Without the underscore there is no prefix: "Over12_a00a.s16" yields "Over12_", but
    // "over12a.s16" yields nothing and is then judged as a plain name.
    if (i < name.size() && name[i] == '_')
        return std::string(name.substr(0, i + 1));
    return {};
}

bool splitSlotFileName(std::string_view name, char& part, std::uint8_t& genusSex, std::uint8_t& age,
                       std::string& slotText, std::string& ext, std::string& prefix) {
    std::string foundPrefix = overlayPrefix(name);
    const std::string_view rest = name.substr(foundPrefix.size());
    if (rest.empty())
        return false;
    // The last dot separates the extension, so earlier dots stay in the stem and end up in the
    // slot text.
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view stem = rest.substr(0, dot);
    // Part, genus+sex digit and age digit, plus at least one character of slot text.
    if (stem.size() < 4)
        return false;
    if (!isAsciiAlnum(stem[0]))
        return false;
    // The digit stops at 7: the low two bits carry the genus, leaving one bit above them.
    if (!isAsciiDigit(stem[1]) || stem[1] > '7')
        return false;
    if (!isAsciiDigit(stem[2]))
        return false;
    // The out-values are written only after every test has passed, so a refused name leaves them
    // untouched.
    part = stem[0];
    genusSex = static_cast<std::uint8_t>(stem[1] - '0');
    age = static_cast<std::uint8_t>(stem[2] - '0');
    slotText.assign(stem.substr(3));
    ext.assign(rest.substr(dot + 1));
    prefix = std::move(foundPrefix);
    return true;
}

bool parseSlotFileName(std::string_view name, char& part, std::uint8_t& genusSex, std::uint8_t& age,
                       std::uint8_t& slot, std::string& ext, std::string& prefix, std::string* slotText) {
    std::string text;
    if (!splitSlotFileName(name, part, genusSex, age, text, ext, prefix))
        return false;
    // One character has to be a letter, so "5" is refused. Two characters are read as hexadecimal
    // even for low slots: "0a" gives slot 10, which slotCode writes as "k", so a parsed name need
    // not be rebuilt letter for letter.
    if (text.size() == 1) {
        const char c = toLowerAscii(text[0]);
        if (c < 'a' || c > 'z')
            return false;
        slot = static_cast<std::uint8_t>(c - 'a');
    } else if (text.size() == 2) {
        std::uint32_t value = 0;
        // The limit is tested on the 32-bit value, before narrowing; a wrapped negative would
        // otherwise turn into a plausible slot.
        if (!readTwoCharHex(text, value) || value >= kReservedSlot)
            return false;
        slot = static_cast<std::uint8_t>(value);
    } else {
        return false;
    }
    if (slotText)
        *slotText = std::move(text);
    return true;
}

std::optional<SlotFileName> parseSlotFileName(std::string_view name) {
    SlotFileName parsed;
    if (!parseSlotFileName(name, parsed.part, parsed.genusSex, parsed.age, parsed.slot, parsed.extension,
                           parsed.prefix, &parsed.slotText)) {
        return std::nullopt;
    }
    return parsed;
}

std::string formatSlotFileName(char part, std::uint8_t genusSex, std::uint8_t age, std::uint8_t slot,
                               std::string_view ext, std::string_view prefix, bool upper) {
    std::string name;
    // Six covers the part letter, two digits, a slot code of up to two characters and the dot.
    name.reserve(prefix.size() + 6 + ext.size());
    name.append(prefix);
    name.push_back(part);
    name.push_back(static_cast<char>('0' + genusSex));
    name.push_back(static_cast<char>('0' + age));
    name.append(slotCode(slot, upper));
    name.push_back('.');
    name.append(ext);
    return name;
}

bool isReservedSlotFile(std::string_view name) {
    char part = 0;
    std::uint8_t genusSex = 0;
    std::uint8_t age = 0;
    std::string slotText, ext, prefix;
    if (!splitSlotFileName(name, part, genusSex, age, slotText, ext, prefix))
        return false;
    // Compares the text itself, since parseSlotFileName returns false for "ff" and gives no
    // reason.
    return slotText.size() == 2 && toLowerAscii(slotText[0]) == 'f' && toLowerAscii(slotText[1]) == 'f';
}

} // namespace quorbel
