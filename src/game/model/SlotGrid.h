#pragma once
// The slot model: one record per occupied breed slot, and the grid of every genus's 256 cells.
// It sits in the game library because the install records and the scanner both build on it.

#include "game/formats/Genome.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/SlotFileSet.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel {

enum class BreedKind : std::int32_t { Available = 0, Official = 1, ThirdParty = 2 };

// "Available", "Official", "Third-Party"; "Unknown" for any other value.
std::string_view breedKindName(BreedKind kind);

// How well a slot's art fits a set of body regions; higher is better, compared numerically.
enum class ArtStanding : std::int32_t { NoArt = 0, OtherArt = 1, MatchingArt = 2 };

// A genome of the slot beyond the breed's DS and C3 genome.
struct ExtraGenome {
    std::string fileName;
    std::string gnoName; // ".gno" companion; empty when none
    bool isDs = false;   // in the DS Genetics folder; false: the C3 one

    friend bool operator==(const ExtraGenome&, const ExtraGenome&) = default;
};

// An agent file whose eggs are of the breed.
struct BreedAgent {
    std::string fileName;
    std::string eggName;
    bool isDs = false;    // in the DS agent folder; false: the C3 one
    bool primary = false; // the agent's egg entry for this slot is its primary one

    friend bool operator==(const BreedAgent&, const BreedAgent&) = default;
};

// Another slot of the same breed; a breed holds at most one link per genus and slot.
struct SlotLink {
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;
    bool fromRecord = false;     // both slots belong to one install record
    bool fromDependency = false; // an agent's dependency list ties the slots together

    friend bool operator==(const SlotLink&, const SlotLink&) = default;
};

// One slot's breed. A fresh record is empty, of kind Available, at Norn slot 0.
struct BreedInfo {
    std::uint8_t slot = 0;
    Genus genus = Genus::Norn;
    BreedKind kind = BreedKind::Available;
    std::string name;
    std::string dsGenome;
    std::string c3Genome;
    std::string dsGno;
    std::string c3Gno;
    std::vector<AppearanceGene> genes;
    bool hasGenusGene = false;
    Genus genusGene = Genus::Norn; // the breed's genetic genus; valid when hasGenusGene
    std::vector<ExtraGenome> extraGenomes;
    SlotFileSet files; // DS and C3 merged
    std::vector<BreedAgent> agents;
    std::vector<std::string> exports; // exported-creature files an install placed for the breed
    bool inDs = false;
    bool inC3 = false;
    std::vector<SlotLink> links;
    bool primary = false; // the breed's own slot; false for a secondary slot reached through links

    // The name every view and message shows: the name, else the first agent's egg name, else
    // fallbackName(). Only the first agent is asked.
    std::string displayName() const;
    // The DS genome, else the C3 genome, else the first extra genome's file name, else empty.
    std::string fallbackName() const;
    // Genomes, companions, sprite and body-data bits and the listed names of `files`; agents
    // and exports are not the slot's files and are not counted.
    std::uint64_t fileCount() const;
    // Gives spare capacity of the lists back (those of `files` are left as they are).
    void shrinkToFit();
};

// Per genus 256 cells (slot 255 included, never filled through put), each an optional record.
// Each genus's cells are one heap block made with the grid, so filling and clearing it allocates
// nothing per cell. Movable, not copyable; a grid that was moved from is empty and still usable.
class SlotGrid {
public:
    using Cell = std::optional<BreedInfo>;
    static constexpr int kCellsPerGenus = 256;

    SlotGrid();
    SlotGrid(SlotGrid&& other); // NOLINT(performance-noexcept-move-constructor): allocates
    SlotGrid& operator=(SlotGrid&& other) noexcept;
    SlotGrid(const SlotGrid&) = delete;
    SlotGrid& operator=(const SlotGrid&) = delete;
    ~SlotGrid() = default;

    // Genus 1-3 select the Grendel, Ettin and Geat cells; every other value the Norn cells.
    Cell& cell(Genus genus, std::uint8_t slot) { return cells_[arrayIndex(genus)][slot]; }
    const Cell& cell(Genus genus, std::uint8_t slot) const { return cells_[arrayIndex(genus)][slot]; }

    // Empties every cell and `referenced`; the cell blocks stay.
    void clear();
    // Stores a copy of the record (replacing the whole of an engaged cell); slot 255 is left alone.
    // Neither touches `referenced` nor checks the record's own genus and slot.
    void put(Genus genus, std::uint8_t slot, const BreedInfo& breed);
    // Empties the cell; slot 255 is left alone.
    void erase(Genus genus, std::uint8_t slot);
    void shrinkToFit();

    // Seeds the cells of the game's own breeds with official records, replacing what they held.
    void addOfficialBreeds();

    // Every genus and slot (255 never) that an appearance gene of a scanned genome names.
    std::set<SlotKey> referenced;

private:
    static constexpr int arrayIndex(Genus genus) {
        const int value = static_cast<int>(genus);
        return value >= 1 && value <= 3 ? value : 0;
    }
    static std::unique_ptr<Cell[]> makeCells();

    std::array<std::unique_ptr<Cell[]>, kGenusCount> cells_;
};

} // namespace quorbel
