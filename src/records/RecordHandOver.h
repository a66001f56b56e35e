#pragma once
// When a breed is deleted, other records that overwrote its files take over what the deleted
// record knew of the files' true originals, so that deleting them later restores the right file
// (or removes one nobody had before) instead of the deleted breed's version.

#include "records/InstallRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel {

struct BackupPolicy;

// One entry of another record that may take over a deleted entry.
struct HandOverCandidate {
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;
    std::size_t entryIndex = 0; // position in that record's files
    bool takesOriginal = false; // it overwrote exactly the deleted install's version
    bool sameContent = false;   // its digest equals the deleted entry's
    bool notOlder = false;      // its record was not installed before the deleted one
    std::string installed;
};

// Hands the deleted record's entries over and writes every record that changed. For each record
// that could not be saved, `unsaved` (when given) gets its genus name and slot label ("Norn 1A (26)").
void reassignOverwrittenFiles(const BackupPolicy& policy, Genus genus, std::uint8_t slot,
                              const std::vector<InstallRecordEntry>& deleted,
                              const std::string& deletedInstalled,
                              std::vector<std::string>* unsaved = nullptr);

} // namespace quorbel
