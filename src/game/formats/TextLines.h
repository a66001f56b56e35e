#pragma once
// Lines of the games' configuration files: split at LF, a CR before it dropped.

#include <string_view>
#include <vector>

namespace quorbel {

inline std::vector<std::string_view> configLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace quorbel
