#pragma once
// File-name helpers that package inspection, archive staging and the installers share. Case is
// folded per byte, ASCII letters only, so UTF-8 names from archives keep their other bytes.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// The name, as the folder spells it, of the first entry (file or folder, not recursing) whose name
// equals `wanted` ignoring ASCII case; empty when none does or the folder cannot be listed (a
// folder that is there but cannot be listed puts "<folder>: <reason>" into `listingError`).
std::string findFileIgnoringCase(const std::filesystem::path& folder, std::string_view wanted,
                                 std::string* listingError = nullptr);

// The name with \ / : * ? " < > | turned into "_", trailing dots and blanks dropped, then leading
// blanks and dots dropped. May be empty.
std::string sanitizeFileName(std::string name);

// Appends "\n    name" for the first five names and "\n    ...and N more" when there are more.
void appendListSummary(std::string& text, const std::vector<std::string>& names);

// A breed file: sprites (".c16", ".s16", ".s32"), body data (".att"), agents (".agent",
// ".agents") and genomes (".gen", ".gno"), by the extension after the last dot, any case.
bool isInstallableFileName(std::string_view name);

// Remembers the names it has seen, ignoring case; true for a name seen before.
class DuplicateNameFilter {
public:
    bool operator()(std::string_view name);

private:
    std::set<std::string> seen_;
};

// Drops every name whose case-folded form came earlier; the first spelling stays, order is kept.
void dropDuplicateNamesIgnoringCase(std::vector<std::string>& names);

} // namespace quorbel
