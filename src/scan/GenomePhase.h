#pragma once
// What the scan's genome phase reads from each genome file and hands on to the agent phase.

#include "game/formats/Genome.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {

// One genome file as its task read it.
struct GenomeParseTask {
    std::filesystem::path path;
    bool isDs = true;
    GenomeInfo genome;
    // Every (slot, genus) an appearance gene names, slot 255 left out; ordered by slot, then genus.
    std::set<SlotKey, SlotFirstOrder> referencedSlots;
    bool usesNonOfficialSlot = false;
    std::string gnoName; // the ".gno" companion's file name; empty when none
};

// A genome file with appearance genes, as the later phases see it.
struct GenomeRecord {
    std::string fileName; // case as on disk
    std::filesystem::path path;
    bool isDs = true;
    std::set<SlotKey> slots; // its non-official slots
    std::optional<SlotKey> owner;
};

// A genome that names non-official slots, kept for linking the slots of one breed.
struct GenomeLink {
    std::vector<SlotKey> slots; // by slot, then genus
    SlotKey owner{};
    std::vector<AppearanceGene> genes;
    bool hasGenusGene = false;
    std::uint8_t genusGene = 0;
};

// One breed spread over several slots.
struct LinkGroup {
    SlotKey owner{};
    std::vector<SlotKey> linked;
};

// Reads one genome file; the body of each reading task. It does not throw: an unreadable file,
// a read error or memory running out gives genome.ok false with the reason.
// With `gnoFiles` (the ".gno" index of the genome's folder) the companion is found without a
// listing of its own.
GenomeParseTask scanGenomeFile(std::filesystem::path path, bool isDs,
                               const GnoFolderIndex* gnoFiles = nullptr);

} // namespace quorbel
