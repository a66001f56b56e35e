#pragma once
// Small install-engine services that install records and the planning checks share.

#include <string>
#include <string_view>

namespace quorbel {

// The identity of a record entry: category, "/", name, lower-cased (ASCII letters only). Two
// entries with the same key are the same file for every merge and comparison of records.
std::string installRecordKey(std::string_view category, std::string_view name);

} // namespace quorbel
