#pragma once
// Conversions between the engines' narrow texts and paths and the GUI library's strings. Narrow
// texts on this platform are UTF-8; bytes that are not valid UTF-8 are shown as Latin-1 rather
// than dropped, so a stray file name never blanks a whole message.

#include <wx/string.h>

#include <optional>

#include <filesystem>
#include <string>
#include <string_view>

class wxChoice;

namespace quorbel {

wxString toGui(std::string_view text);
inline wxString toGui(const std::string& text) {
    return toGui(std::string_view(text));
}
inline wxString toGui(const char* text) {
    return toGui(std::string_view(text));
}
wxString toGui(const std::filesystem::path& path);

// The text in lower case for comparisons that ignore case, the same in every locale: ASCII, the
// Latin-1 and Latin Extended-A letters, Greek and Cyrillic are folded; other characters stay.
wxString foldCase(const wxString& text);

// The UTF-8 bytes of a GUI string, and the path they name.
std::string fromGui(const wxString& text);
std::filesystem::path pathFromGui(const wxString& text);

// The value a choice's items carry as client data: the value plus one, so that 0 means none.
void* choiceItemValue(int value);
// The value of the choice's selected item; none without a choice, a selection or a value.
std::optional<int> choiceValue(const wxChoice* choice);

} // namespace quorbel
