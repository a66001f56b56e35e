#pragma once
// The install-record phase of a delete, after every file is staged and before the commit: the
// files the breed's install overwrote go back, overwritten files without a copy are reported, the
// remaining copies are handed to the other records, the breed's record goes, and the files of the
// linked slots that stay are recorded under one of them. Only putting files back can fail the
// delete; the record changes after it add warnings and are not undone.

#include "delete/DeleteRestore.h"
#include "delete/DeleteState.h"

namespace quorbel {

// False when a file could not be put back (the failures are in the result); no record has
// changed then. Runs only for a breed whose record was found.
bool updateRecordsForDelete(DeleteState& state, OverwrittenRestore& restore);

} // namespace quorbel
