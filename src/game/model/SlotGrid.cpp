/*
 * Holds the in-memory table of breeds and derives the name and file count shown for a record. The
 * default constructor gives each genus its own heap block of cells; clearing only empties those
 * cells and moving swaps the blocks, so neither leaves a grid without them and cell access needs
 * no null check. put and erase turn the reserved slot away, while cell hands out direct access
 * without that guard. The referenced set sits beside the cells and is emptied by clear, but put
 * and erase do not update it.
 */
#include "game/model/SlotGrid.h"

#include "game/model/OfficialBreeds.h"

namespace quorbel {

std::string_view breedKindName(BreedKind kind) {
    switch (kind) {
    case BreedKind::Available:
        return "Available";
    case BreedKind::Official:
        return "Official";
    case BreedKind::ThirdParty:
        return "Third-Party";
    }
    // Reached when a number cast to BreedKind matches no enumerator. Leaving out a default label
    // lets compilers warn when a new kind has no case.
    return "Unknown";
}

std::string BreedInfo::displayName() const {
    if (!name.empty())
        return name;
    if (!agents.empty() && !agents.front().eggName.empty())
        return agents.front().eggName;
    return fallbackName();
}

std::string BreedInfo::fallbackName() const {
    if (!dsGenome.empty())
        return dsGenome;
    if (!c3Genome.empty())
        return c3Genome;
    if (!extraGenomes.empty())
        return extraGenomes.front().fileName;
    return {};
}

std::uint64_t BreedInfo::fileCount() const {
    std::uint64_t count = 0;
    for (const std::string* own : {&dsGenome, &c3Genome, &dsGno, &c3Gno})
        if (!own->empty())
            ++count;
    // An extra genome counts 1 when gnoName is empty and 2 when it has a companion.
    for (const ExtraGenome& extra : extraGenomes)
        count += extra.gnoName.empty() ? 1 : 2;
    count += files.sprites.count() + files.attachments.count();
    count += files.overlays.size() + files.extraSprites.size() + files.extraAttachments.size();
    return count;
}

void BreedInfo::shrinkToFit() {
    // An emptied vector's shrink_to_fit may keep its block; swapping with a fresh one does not.
    auto shrink = [](auto& list) {
        if (list.empty())
            std::remove_reference_t<decltype(list)>().swap(list);
        else
            list.shrink_to_fit();
    };
    shrink(genes);
    shrink(extraGenomes);
    shrink(agents);
    shrink(exports);
    shrink(links);
}

std::unique_ptr<SlotGrid::Cell[]> SlotGrid::makeCells() {
    return std::make_unique<Cell[]>(kCellsPerGenus);
}

SlotGrid::SlotGrid() {
    for (auto& cells : cells_)
        cells = makeCells();
}

// NOLINTNEXTLINE(performance-noexcept-move-constructor): allocates the fresh blocks left in `other`.
SlotGrid::SlotGrid(SlotGrid&& other) : SlotGrid() {
    // The other grid keeps the fresh blocks, so it stays usable after the move.
    cells_.swap(other.cells_);
    referenced.swap(other.referenced);
}

SlotGrid& SlotGrid::operator=(SlotGrid&& other) noexcept {
    // Without this test a self-assignment would swap nothing and then clear the grid's own
    // contents.
    if (this == &other)
        return *this;
    cells_.swap(other.cells_);
    referenced.clear();
    referenced.swap(other.referenced);
    other.clear(); // this grid's former records go now, as if its blocks had been released
    return *this;
}

void SlotGrid::clear() {
    for (auto& cells : cells_)
        for (int slot = 0; slot < kCellsPerGenus; ++slot)
            cells[slot].reset();
    referenced.clear();
}

void SlotGrid::put(Genus genus, std::uint8_t slot, const BreedInfo& breed) {
    if (slot == kReservedSlot)
        return;
    // An engaged cell is assigned to, so its strings and lists can reuse their storage; an empty
    // one is constructed in place.
    Cell& target = cell(genus, slot);
    if (target)
        *target = breed;
    else
        target.emplace(breed);
}

void SlotGrid::erase(Genus genus, std::uint8_t slot) {
    if (slot == kReservedSlot)
        return;
    cell(genus, slot).reset();
}

void SlotGrid::shrinkToFit() {
    for (auto& cells : cells_)
        for (int slot = 0; slot < kCellsPerGenus; ++slot)
            if (cells[slot])
                cells[slot]->shrinkToFit();
}

void SlotGrid::addOfficialBreeds() {
    // Geat cells are not seeded here. The record starts fresh for each slot, so put leaves nothing
    // of the cell's earlier contents.
    for (Genus genus : {Genus::Norn, Genus::Grendel, Genus::Ettin}) {
        for (std::uint8_t slot : OfficialBreeds::slots(genus)) {
            BreedInfo breed;
            breed.genus = genus;
            breed.slot = slot;
            breed.kind = BreedKind::Official;
            breed.name = OfficialBreeds::name(genus, slot);
            put(genus, slot, breed);
        }
    }
}

} // namespace quorbel
