/*
 * Converts between UTF-8 narrow text and wxString, folds letter case from fixed code-point ranges,
 * and packs integers into the client-data pointers of choice items. The two item functions are a
 * pair: a value stored by one must be read back by the other, since both depend on the same offset
 * of one. None of the functions keeps state.
 */
#include "ui/GuiText.h"

#include <wx/choice.h>

#include <cstdint>

namespace quorbel {

wxString toGui(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // FromUTF8 returns an empty string for invalid bytes. Empty input has already returned, so an
    // empty result here can only mean a failed conversion.
    wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty()) {
        converted = wxString(text.data(), wxConvISO8859_1, text.size());
    }
    return converted;
}

wxString toGui(const std::filesystem::path& path) {
    return toGui(std::string_view(path.native()));
}

namespace {

// Lower case of one code point; the tables below keep the fold independent of the C locale,
// which is "C" (ASCII only) when the program starts without a language set.
wxUniChar::value_type foldChar(wxUniChar::value_type c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    // The two exclusions are the multiplication sign and an unassigned code point, neither of
    // which has a lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F)) {
        return c + 32;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) {
            return 'i';
        }
        if (c == 0x178) {
            return 0xFF;
        }
        if (c == 0x17F) {
            return 's';
        }
        // In these two ranges the capitals sit on odd code points, elsewhere in the block on even
        // ones: 0x141 becomes 0x142, and 0x100 becomes 0x101.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool evenUpper = !oddUpper && c != 0x131 && c != 0x138 && c != 0x149;
        if ((oddUpper && c % 2 == 1) || (evenUpper && c % 2 == 0)) {
            return c + 1;
        }
        return c;
    }
    switch (c) {
    case 0x386:
        return 0x3AC;
    case 0x38C:
        return 0x3CC;
    default:
        break;
    }
    // The accented Greek capitals lie at other distances: 0x388 + 37 gives 0x3AD.
    if (c >= 0x388 && c <= 0x38A) {
        return c + 37;
    }
    if (c == 0x38E || c == 0x38F) {
        return c + 63;
    }
    if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) && c % 2 == 0) {
        return c + 1;
    }
    return c;
}

} // namespace

wxString foldCase(const wxString& text) {
    wxString folded;
    folded.reserve(text.length());
    for (const wxUniChar ch : text) {
        folded += wxUniChar(foldChar(ch.GetValue()));
    }
    return folded;
}

std::string fromGui(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

std::filesystem::path pathFromGui(const wxString& text) {
    return std::filesystem::path(fromGui(text));
}

void* choiceItemValue(int value) {
    // The GUI library keeps an item's data as a pointer; the value travels in its bits.
    const std::intptr_t bits = static_cast<std::intptr_t>(value) + 1;
    return reinterpret_cast<void*>(bits); // NOLINT(performance-no-int-to-ptr)
}

std::optional<int> choiceValue(const wxChoice* choice) {
    if (choice == nullptr || choice->GetSelection() == wxNOT_FOUND) {
        return std::nullopt;
    }
    const auto data =
        reinterpret_cast<std::intptr_t>(choice->GetClientData(static_cast<unsigned>(choice->GetSelection())));
    // A stored 0 comes back as 1 and so differs from a null pointer.
    if (data <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(data - 1);
}

} // namespace quorbel
