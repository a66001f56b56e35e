#pragma once
// The new names an install gives its genomes so that no installed breed's egg hatches them.

#include <map>
#include <string>
#include <vector>

namespace quorbel {

struct GenomeConflictResult {
    // Lower-cased file name of a package genome (or its ".gno" companion) -> the name it is
    // installed under, in the case it was built with. Names that keep their name have no entry.
    std::map<std::string, std::string> newNames;
    std::vector<std::string> warnings;
    // What was put before the renamed genomes' names ("g26", "g26-2", ...); empty when the
    // renamed genomes took slot-specific names instead, or nothing was renamed.
    std::string renamedGenomePrefix;
    // "<folder>: <reason>" of the first game folder that could not be listed: the answer is then
    // not known, and an install must not go on. Empty when every listing succeeded.
    std::string listingError;
};

} // namespace quorbel
