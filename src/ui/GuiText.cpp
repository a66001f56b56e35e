#include "ui/GuiText.h"

namespace quorbel {

wxString toGui(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty()) {
        converted = wxString(text.data(), wxConvISO8859_1, text.size());
    }
    return converted;
}

wxString toGui(const std::filesystem::path& path) { return toGui(std::string_view(path.native())); }

std::string fromGui(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

std::filesystem::path pathFromGui(const wxString& text) { return std::filesystem::path(fromGui(text)); }

} // namespace quorbel
