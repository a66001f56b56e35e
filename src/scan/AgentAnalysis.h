#pragma once
// What one egg agent tells the scan: the slots its eggs belong to, the slots of the art and the
// dependencies it carries, and the genes of the genomes inside it, with a warning where a carried
// genome would replace an installed one of the same name that uses other slots. Reads the agent
// (and, for a comparison, installed genomes) and changes no file.

#include "game/formats/BodyFiles.h"
#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"
#include "scan/BreedScanner.h"
#include "scan/DirectoryIndex.h"
#include "scan/GenomePhase.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// One slot of one egg.
struct AgentEggSlot {
    std::filesystem::path agentPath;
    std::string eggName; // the EGGS block's name
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0; // never 255, never an official slot
    bool primary = false;  // the egg's own slot
};

// One agent file as its task read it.
struct AgentParseTask {
    std::filesystem::path path;
    bool isDs = true;
    std::vector<AgentEggSlot> eggSlots; // EGGS blocks in file order, slots ascending within one
    std::vector<AppearanceGene> genes;  // of every carried genome that parsed, in block order
    bool ok = false;                    // read as a PRAY file
    std::set<SlotKey> artSlots;         // slots of the carried sprites and body data
    std::set<SlotKey> dependencySlots;  // non-official slots the EGGS dependencies name
    bool incomplete = false;            // the file ends inside a block
    bool hasGenusGene = false;
    bool genusGeneConflict = false;    // two carried genomes name different genera
    std::uint8_t genusGene = 0;        // of the first carried genome that has one
    std::vector<std::string> warnings; // genome mismatch warnings
    std::string error;                 // why reading failed, or where the file was cut
};

struct EggGenomeSlots {
    std::set<SlotKey> slots;
    std::optional<SlotKey> owner;

    friend bool operator==(const EggGenomeSlots&, const EggGenomeSlots&) = default;
};

// Lower-cased genome file name -> positions in the genome record list, ascending.
using GenomeNameIndex = std::map<std::string, std::vector<std::size_t>>;

GenomeNameIndex buildGenomeNameIndex(const std::vector<GenomeRecord>& records);

// Analyses one agent file. Reports every problem through the record; throws only when memory
// runs out.
AgentParseTask scanAgentFile(ScanFile file, const std::vector<GenomeRecord>& genomeRecords,
                             const GenomeNameIndex& genomeNameIndex, const DirectoryIndex& dsIndex,
                             const DirectoryIndex& c3Index);

// The slots and owner of the genomes that a genetics tag value names (without ".gen", wildcards
// '?' and '*' allowed). Records of one name from the agent's own game win over the other game's;
// genomes that disagree give the empty result.
EggGenomeSlots resolveEggGenomeSlots(std::string_view value, const std::vector<const GenomeRecord*>& records,
                                     bool isDs);

// Non-official slots of the breed files that the "Dependency N" tags of a tag block name.
std::set<SlotKey> agentDependencySlots(const PrayTags& tags);

// "Norn 1A (26), Grendel A (0)"; "no breed slot" for an empty set.
std::string describeSlotList(const std::set<SlotKey>& slots);

// The art standing of a slot for a genome carried in an agent: that of the two game indexes,
// extended by the agent's own sprites and body data.
class AgentArtStanding {
public:
    AgentArtStanding(const AgentParseTask& task, const BodyFileIndex& bodyIndex, const DirectoryIndex& ds,
                     const DirectoryIndex& c3)
        : task_(&task), bodyIndex_(&bodyIndex), ds_(&ds), c3_(&c3) {}
    ArtStanding operator()(Genus genus, std::uint8_t slot, const RegionSet& regions) const;

private:
    const AgentParseTask* task_;
    const BodyFileIndex* bodyIndex_;
    const DirectoryIndex* ds_;
    const DirectoryIndex* c3_;
};

} // namespace quorbel
