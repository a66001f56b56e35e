#pragma once
// Small file questions the reslot steps share: whether a name is taken, free working names beside
// a file, and the system's text of a failed query. None of them throws.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace quorbel::reslot {

// `base` + `suffix` when no entry of that name exists, else `base` + `suffix` + "-2", "-3", ...
std::filesystem::path freeWorkingName(const std::filesystem::path& base, std::string_view suffix);

// The lower-cased (ASCII) names of every entry of the folder; `ok` false when it cannot be listed.
std::set<std::string> lowerNamesIn(const std::filesystem::path& folder, bool* ok = nullptr);

// Whether the folder holds an entry whose name equals `name` ignoring ASCII case, as the games'
// platform would see it.
bool nameTakenIgnoringCase(const std::filesystem::path& folder, std::string_view name);

} // namespace quorbel::reslot
