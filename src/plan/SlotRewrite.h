#pragma once
// Rewriting breed file names, agent packages and exported creatures for new genus slots.
//
// Mappings are used in list order: for any one name the first mapping whose source genus and
// slot match decides. Their region limits concern genome rewriting only, never file names.

#include "game/formats/Pray.h"
#include "game/formats/Types.h"
#include "plan/GenomeConflictResult.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct SlotFileRename {
    std::string name;        // the new file name, or the given one unchanged
    bool isSlotFile = false; // a breed file name with a sprite or ".att" extension
    bool matched = false;    // some mapping's source is the name's genus and slot
};

// The new name of one breed file name (no folder part).
SlotFileRename renameSlotFile(std::string_view name, const std::vector<GenusSlotMapping>& mappings);
// The same for a tag value naming one file, with or without its extension.
std::string renameSlotFileValue(std::string_view value, const std::vector<GenusSlotMapping>& mappings);

// Two FILE blocks of one package that a rewrite would give the same name, ignoring case.
struct FileNameConflict {
    std::string oldName; // the block's name, left as it was
    std::string newName; // the name it would have had

    friend bool operator==(const FileNameConflict&, const FileNameConflict&) = default;
};

// What rewriting a block list changed and what it had to leave as it was. A caller that writes
// the blocks back should treat anything but `changedBlocks` as a problem: the file would still
// name the old slot in some place.
struct BlockRewriteReport {
    std::size_t changedBlocks = 0;
    // Old names of FILE blocks whose new name is longer than a block name can hold.
    std::vector<std::string> tooLongNames;
    // FILE blocks not renamed because another block of the package would get the same name.
    std::vector<FileNameConflict> nameConflicts;
    // Blocks that needed rewriting but could not be read: tag blocks that do not decode, genome
    // blocks that do not parse.
    std::vector<UnreadableBlock> unrewritable;

    bool complete() const { return tooLongNames.empty() && nameConflicts.empty() && unrewritable.empty(); }
};

// Rewrites, in place, the FILE block names, the genomes of ".gen" blocks, the file names in the
// tag values of "EGGS", "AGNT" and "DSAG" blocks and the quoted file names of their scripts.
// With a genome plan, its new names are applied on top of the slot renames.
BlockRewriteReport reslotPackageBlocks(std::vector<PrayBlock>& blocks,
                                       const std::vector<GenusSlotMapping>& mappings,
                                       const GenomeConflictResult* plan = nullptr);

// Rewrites, in place, the "GENE" blocks and the "Head Gallery" tags of an exported creature.
BlockRewriteReport reslotCreatureBlocks(std::vector<PrayBlock>& blocks,
                                        const std::vector<GenusSlotMapping>& mappings);

} // namespace quorbel
