#pragma once
// Small grids and body-file indexes for the planning tests.

#include "game/formats/BodyFiles.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "records/InstallRecord.h"
#include "support/BreedFiles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::test {

inline BreedInfo breedAt(Genus genus, std::uint8_t slot, BreedKind kind = BreedKind::ThirdParty,
                         std::string name = {}) {
    BreedInfo breed;
    breed.genus = genus;
    breed.slot = slot;
    breed.kind = kind;
    breed.name = std::move(name);
    breed.primary = true;
    return breed;
}

// Sprite (".c16") and body-data names of the letters for (genus, slot), age 0, first sex.
inline void addParts(BodyFileIndex& index, Genus genus, std::uint8_t slot, std::string_view spriteLetters,
                     std::string_view attachmentLetters = {}) {
    for (char c : spriteLetters) {
        indexBodyFile(index, breedFileName(c, static_cast<int>(genus), 0, slot, "c16"));
    }
    for (char c : attachmentLetters) {
        indexBodyFile(index, breedFileName(c, static_cast<int>(genus), 0, slot, "att"));
    }
}

inline GenusSlotMapping move(Genus fromGenus, std::uint8_t from, Genus toGenus, std::uint8_t to) {
    return {fromGenus, from, toGenus, to, std::nullopt};
}
inline GenusSlotMapping move(std::uint8_t from, std::uint8_t to) {
    return move(Genus::Norn, from, Genus::Norn, to);
}

// A record entry of a file the install wrote (nothing replaced).
inline InstallRecordEntry writtenFile(std::string category, std::string name, std::string sha1) {
    InstallRecordEntry entry;
    entry.category = std::move(category);
    entry.name = std::move(name);
    entry.sha1 = std::move(sha1);
    return entry;
}

} // namespace quorbel::test
