#pragma once
// The names shown for slots: the official breed's game name, else a custom name that the user or
// an egg agent gave the slot. The settings store keeps the custom names between runs; the scan is
// handed a store instead of reaching for one, so its callers decide where the names live.

#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <map>
#include <string>

namespace quorbel {

class BreedNames {
public:
    virtual ~BreedNames() = default;

    // The official breed's name when the slot has one, else the custom name, else empty.
    std::string breedName(Genus genus, std::uint8_t slot) const;
    // Sets (non-empty) or erases (empty) the custom name of a slot; official slots are left alone.
    void setBreedName(Genus genus, std::uint8_t slot, const std::string& name);
    // Keeps the custom names past this run, where the store keeps them at all; an operation that
    // changed names calls it once. A store in memory has nothing to do.
    virtual platform::FsResult save() { return platform::FsResult::success(); }

protected:
    BreedNames() = default;
    BreedNames(const BreedNames&) = default;
    BreedNames& operator=(const BreedNames&) = default;

    // The stored custom name of a non-official slot, empty when none.
    virtual std::string customName(Genus genus, std::uint8_t slot) const = 0;
    // Stores (non-empty) or erases (empty) the custom name of a non-official slot.
    virtual void storeCustomName(Genus genus, std::uint8_t slot, const std::string& name) = 0;
};

// Custom names in memory only.
class BreedNameMap : public BreedNames {
public:
    std::map<SlotKey, std::string> names;

protected:
    std::string customName(Genus genus, std::uint8_t slot) const override;
    void storeCustomName(Genus genus, std::uint8_t slot, const std::string& name) override;
};

} // namespace quorbel
