/*
 * Answers every question about the game-supplied breeds from one constant table. The single-slot
 * queries share one linear search by genus and slot, while the slot listing filters the table by
 * genus, so a changed row reaches all of them together.
 */
#include "game/model/OfficialBreeds.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace quorbel {

namespace {

struct OfficialBreed {
    Genus genus;
    std::uint8_t slot;
    // Views a string literal, which lives for the whole run; callers get their own copy.
    std::string_view name;
};

// Ordered by genus, then slot. Norn slot 6 (code g) is not a game breed.
constexpr OfficialBreed kOfficialBreeds[] = {
    {Genus::Norn, 0, "Bruin"},      {Genus::Norn, 1, "Bengal"},        {Genus::Norn, 2, "Civet"},
    {Genus::Norn, 3, "ChiChi"},     {Genus::Norn, 4, "Magma"},         {Genus::Norn, 5, "Bondi"},
    {Genus::Norn, 7, "Treehugger"}, {Genus::Norn, 8, "Zebra"},         {Genus::Norn, 9, "Toxic"},
    {Genus::Norn, 10, "Fallow"},    {Genus::Norn, 11, "Siamese"},      {Genus::Norn, 12, "Astro"},
    {Genus::Norn, 13, "Hardman"},   {Genus::Norn, 14, "Harlequin"},    {Genus::Grendel, 0, "Jungle"},
    {Genus::Grendel, 1, "Banshee"}, {Genus::Ettin, 0, "Desert Ettin"},
};

const OfficialBreed* find(Genus genus, std::uint8_t slot) {
    // Both fields must match because slot numbers repeat between genera: slot 0 is Bruin for Norn
    // and Jungle for Grendel.
    const auto it = std::find_if(std::begin(kOfficialBreeds), std::end(kOfficialBreeds),
                                 [&](const OfficialBreed& b) { return b.genus == genus && b.slot == slot; });
    return it == std::end(kOfficialBreeds) ? nullptr : &*it;
}

} // namespace

std::set<std::uint8_t> OfficialBreeds::slots(Genus genus) {
    std::set<std::uint8_t> result;
    for (const OfficialBreed& breed : kOfficialBreeds)
        if (breed.genus == genus)
            result.insert(breed.slot);
    return result;
}

bool OfficialBreeds::isOfficial(Genus genus, std::uint8_t slot) {
    return find(genus, slot) != nullptr;
}

std::string OfficialBreeds::name(Genus genus, std::uint8_t slot) {
    const OfficialBreed* breed = find(genus, slot);
    return breed ? std::string(breed->name) : std::string();
}

} // namespace quorbel
