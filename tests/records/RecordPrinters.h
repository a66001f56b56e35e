/*
 * Prints each value on one line for GoogleTest, which finds PrintTo through argument-dependent
 * lookup, so both functions must stay in the namespace of the types.
 */
#pragma once
// Readable failure output for record values.

#include "records/InstallRecord.h"

#include <ostream>

namespace quorbel {

inline void PrintTo(const InstallRecordEntry& e, std::ostream* os) {
    *os << "{" << e.category << " | " << e.name << " | sha1 " << e.sha1 << " | replaced " << e.replaced
        << " | backup " << e.backupPath << " | backupName " << e.backupName << " | previous "
        << e.previousSha1 << "}";
}

// Gives counts instead of the lists themselves, which keeps a failure message short.
inline void PrintTo(const InstallRecord& r, std::ostream* os) {
    *os << "{loaded " << r.loaded << ", incomplete " << r.incomplete << ", source " << r.source
        << ", installed " << r.installed << ", " << r.files.size() << " files, " << r.slots.size()
        << " slots, " << r.mappings.size() << " mappings}";
}

} // namespace quorbel
