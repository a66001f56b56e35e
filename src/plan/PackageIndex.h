#pragma once
// Which body files and genomes a source brings, per genus and slot: a package folder tree, the
// game's art folders, or the FILE blocks of an agent file. Links are never followed or indexed.

#include "game/formats/BodyFiles.h"
#include "game/formats/Pray.h"
#include "game/formats/Types.h"
#include "plan/GenomeConflictResult.h"
#include "plan/VariantSelection.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// Body files of a package folder tree: loose files and the FILE blocks of its agent files,
// unchosen variant copies left out. A folder tree that cannot be listed completely gives what
// was found, and "<folder>: <reason>" in `error` when asked.
BodyFileIndex bodyFileIndexOfFolder(const std::filesystem::path& folder, const VariantSelection& selection,
                                    std::string* error = nullptr);
// The same from a folder tree already listed.
BodyFileIndex bodyFileIndexOfFolder(PackageFolder& folder, const VariantSelection& selection);
// Body files directly inside each folder (a file in two folders counts twice).
BodyFileIndex bodyFileIndexOfFolders(const std::vector<std::filesystem::path>& folders);
BodyFileIndex bodyFileIndexOfBlocks(const std::vector<PrayBlock>& blocks);

// Genome (".gen", ".gno") names of the same sources, first-seen spelling, unique ignoring case.
std::vector<std::string> genomeNamesInFolder(const std::filesystem::path& folder,
                                             const VariantSelection& selection, std::string* error = nullptr);
std::vector<std::string> genomeNamesInFolder(PackageFolder& folder, const VariantSelection& selection);
std::vector<std::string> genomeNamesInBlocks(const std::vector<PrayBlock>& blocks);

// Limits each mapping to the regions its source slot has sprites for; none when it has none.
void limitMappingsToSpriteRegions(std::vector<GenusSlotMapping>& mappings, const BodyFileIndex& index);

// The new value of a genetics tag (genome names without ".gen", wildcards allowed) after the
// genomes were renamed; empty when the value stays.
std::string renamedGeneticsTag(const GenomeConflictResult& plan, std::string_view value);

} // namespace quorbel
