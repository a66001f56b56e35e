#pragma once
// The three staging steps of a delete, in this order: genomes, breed files, agents. They decide
// which files of the deleted slots are staged for removal and which stay, and why. Nothing is
// deleted here; every file that cannot be staged and every folder that cannot be read becomes a
// failure in the result, and all three steps always run to their end.

#include "delete/DeleteState.h"

#include <cstdint>

namespace quorbel {

// Lists each art folder once for every step of the delete (the backups and the staging of the
// breed files) into `artListing`.
void listDeletedArt(DeleteState& state);

// The breed's genomes by name, then the genomes of each Genetics folder that belong only to the
// deleted slots. Sets and returns `genomesChanged`.
std::uint64_t stageDeletedGenomes(DeleteState& state);

// The sprite, body-data and overlay files of each deleted slot in every art folder, but for stock
// overlays no record brought and files the install found in place. Adds to `filesChanged`.
std::uint64_t stageDeletedBreedFiles(DeleteState& state);

// The egg agents of the deleted slots' breeds, unless another install or another breed still
// uses them; fills `otherAgentOwners` and the egg artwork of the staged agents.
void stageDeletedAgents(DeleteState& state);

} // namespace quorbel
