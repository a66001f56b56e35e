#pragma once
// Conversions between the engines' narrow texts and paths and the GUI library's strings. Narrow
// texts on this platform are UTF-8; bytes that are not valid UTF-8 are shown as Latin-1 rather
// than dropped, so a stray file name never blanks a whole message.

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>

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

} // namespace quorbel
