#pragma once
// Egg agents and install records for the scan tests.

#include "game/formats/Types.h"
#include "records/InstallRecord.h"
#include "support/BreedFiles.h"
#include "support/PrayBuilder.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorbel::test {

// The tags of an EGGS block: "Genetics File" (when given) and "Dependency 1".. for the names.
inline Bytes eggTags(const std::string& genetics, const std::vector<std::string>& dependencies = {}) {
    TagBuilder tags;
    if (!genetics.empty()) {
        tags.string("Genetics File", genetics);
    }
    tags.integer("Dependency Count", static_cast<std::int32_t>(dependencies.size()));
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        tags.string("Dependency " + std::to_string(i + 1), dependencies[i]);
        tags.integer("Dependency Category " + std::to_string(i + 1), 2);
    }
    return tags.bytes();
}

// An agent file with one compressed EGGS block.
inline Bytes eggAgent(const std::string& eggName, const std::string& genetics,
                      const std::vector<std::string>& dependencies = {}) {
    return PrayBuilder().compressed("EGGS", eggName, eggTags(genetics, dependencies)).bytes();
}

// One age and sex of the given part letters of a slot.
inline BreedSlotFiles slotArt(std::uint8_t genus, std::uint8_t slot, const std::string& letters) {
    BreedSlotFiles files;
    files.genus = genus;
    files.slot = slot;
    files.letters = letters;
    files.ages = {0};
    files.sexes = {0};
    return files;
}

// Writes an install record whose primary slot is its own, with slot lines and file lines.
inline void writeRecord(const std::filesystem::path& backupDir, Genus genus, std::uint8_t slot,
                        const std::string& source, const std::vector<SlotKey>& slots,
                        const std::vector<InstallRecordEntry>& files = {}) {
    InstallRecord record;
    record.source = source;
    record.hasPrimary = true;
    record.primaryGenus = genus;
    record.primarySlot = slot;
    record.slots.insert(slots.begin(), slots.end());
    record.files = files;
    if (!writeInstallRecord(record, backupDir, genus, slot)) {
        throw std::runtime_error("cannot write install record");
    }
}

} // namespace quorbel::test
