/*
 * Resolves a slot's name from the official table first and custom storage second. The base class
 * applies that rule and leaves storage to two virtual methods, which BreedNameMap implements with
 * a map.
 */
#include "game/model/BreedNames.h"

#include "game/model/OfficialBreeds.h"

namespace quorbel {

std::string BreedNames::breedName(Genus genus, std::uint8_t slot) const {
    if (std::string official = OfficialBreeds::name(genus, slot); !official.empty()) {
        return official;
    }
    return customName(genus, slot);
}

void BreedNames::setBreedName(Genus genus, std::uint8_t slot, const std::string& name) {
    if (!OfficialBreeds::isOfficial(genus, slot)) {
        storeCustomName(genus, slot, name);
    }
}

std::string BreedNameMap::customName(Genus genus, std::uint8_t slot) const {
    const auto it = names.find(SlotKey{genus, slot});
    return it == names.end() ? std::string() : it->second;
}

void BreedNameMap::storeCustomName(Genus genus, std::uint8_t slot, const std::string& name) {
    // Erasing instead of storing an empty string keeps unnamed slots out of the map.
    if (name.empty()) {
        names.erase(SlotKey{genus, slot});
    } else {
        names[SlotKey{genus, slot}] = name;
    }
}

} // namespace quorbel
