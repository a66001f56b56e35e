#pragma once
// Slot codes, slot labels and the grammar of breed file names (sprites and body data):
// [overlay prefix] part letter, genus+sex digit, age digit, slot text, '.', extension.
// Every function is pure; none throws for bad input. Out-values mean something only on true.

#include "game/formats/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorbel {

// "Norn", "Grendel", "Ettin", "Geat"; "Unknown" for any other value.
std::string genusName(Genus genus);

// Slots 0-25 are one lower-case letter; the rest two hexadecimal digits in the asked case.
std::string slotCode(std::uint8_t slot, bool upper);

// What the user sees for a slot, e.g. "1A (26)".
std::string slotCodeLabel(std::uint8_t slot);

// "over", any digits, '_' at the start of the name (any case, kept as written), or empty.
std::string overlayPrefix(std::string_view name);

// True when the name has the breed file-name shape; the slot text is not read yet.
bool splitSlotFileName(std::string_view name, char& part, std::uint8_t& genusSex, std::uint8_t& age,
                       std::string& slotText, std::string& ext, std::string& prefix);

// True when the name is a breed file name of slot 0-254. `slotText`, when given, receives the
// slot text as written.
bool parseSlotFileName(std::string_view name, char& part, std::uint8_t& genusSex, std::uint8_t& age,
                       std::uint8_t& slot, std::string& ext, std::string& prefix,
                       std::string* slotText = nullptr);

// A breed file name taken apart: the out-values of parseSlotFileName in one record.
struct SlotFileName {
    char part = 0;
    std::uint8_t genusSex = 0;
    std::uint8_t age = 0;
    std::uint8_t slot = 0;
    std::string extension;
    std::string prefix;
    std::string slotText;

    Genus genus() const { return genusFromIndex(genusSex & 3); }
};

// parseSlotFileName for callers that want the parts as one value; none when it does not parse.
std::optional<SlotFileName> parseSlotFileName(std::string_view name);

// Builds a breed file name; `ext` comes without its '.'. Values are not checked.
std::string formatSlotFileName(char part, std::uint8_t genusSex, std::uint8_t age, std::uint8_t slot,
                               std::string_view ext, std::string_view prefix, bool upper);

// True for a breed-shaped name whose slot text is "ff" in any case (the reserved slot).
bool isReservedSlotFile(std::string_view name);

} // namespace quorbel
