#pragma once
// What a reslot would do to the look of the breeds: the body-file index of the art folders and of
// the files the breed's agents carry, and the appearance warnings for a set of moves. Also the
// small folder and existence helpers the reslot steps share.

#include "game/formats/BodyFiles.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/SlotGrid.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// The warnings of moving the breed of cell (genus, slot) by the mappings; nothing for an empty
// cell or no mappings. The slot comes first, as in the reslot itself.
std::vector<std::string> reslotArtWarnings(std::uint8_t slot, Genus genus,
                                           const std::vector<GenusSlotMapping>& mappings,
                                           const GameDirectories& ds, const GameDirectories* c3,
                                           const BackupPolicy& backup, const SlotGrid& grid);

// Images and Body Data of both games (links to folders resolved first), merged with the FILE
// blocks of the breed's agent files.
BodyFileIndex agentCarriedFiles(const BreedInfo& breed, const std::vector<SlotKey>& slots,
                                const SlotGrid& grid, const GameDirectories& ds, const GameDirectories* c3,
                                const BackupPolicy& backup);

// Merges the FILE blocks of the breed's agent files into an index of the art folders.
void addAgentCarriedFiles(BodyFileIndex& index, const BreedInfo& breed, const std::vector<SlotKey>& slots,
                          const SlotGrid& grid, const GameDirectories& ds, const GameDirectories* c3,
                          const BackupPolicy& backup);

// The agent folder of one game: DS's when `inMainGame`, else C3's; empty when that one is unset.
std::filesystem::path agentFolderFor(bool inMainGame, const GameDirectories& ds, const GameDirectories* c3);

// True when a status of the path can be read; false when it is not there or the query failed
// (`error`, when given, then holds the system's text).
bool fileExists(const std::filesystem::path& path, std::string* error = nullptr);

// The path of a UTF-8 file name.
std::filesystem::path pathFromText(std::string_view text);

// The breed's own slot, then each linked slot in list order.
std::vector<SlotKey> breedSlotList(const BreedInfo& breed);

} // namespace quorbel
