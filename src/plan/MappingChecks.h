#pragma once
// Whether a set of slot mappings may be carried out, and the warnings that describe a package's
// artwork before it is installed. Every text is ready for the user; empty means nothing is wrong.

#include "game/formats/BodyFiles.h"
#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/InstallServices.h"
#include "records/BackupFolders.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// Slots in these texts are named by slotLabel (game/formats/SlotKey.h): "Norn 1A (26)".

// Names of the part letters in letter order: "left thigh, left shin and left foot".
std::string partNames(const std::set<char>& letters);

// "This package uses reserved slot FF and cannot be installed." when a slot is 255.
std::string reservedSlotError(const std::vector<PackageSlot>& slots);

// The first conflict: one source to two targets, two sources to one target, or a move onto a slot
// that stays where it is. Swaps, repeats and identity mappings pass.
std::string validateMappings(const std::vector<GenusSlotMapping>& mappings);

// The refusal every operation that writes slots gives before it looks at a package: no mappings,
// a mapping from or to reserved slot FF, a conflict of validateMappings, or a record folder that
// cannot be written ("Cannot <action> because the install-record folder is not writable (...).").
// Empty when the operation may go on. A probe file of the record folder that could not be removed
// is named in the refusal, or in `warnings` when the operation goes on.
std::string openingRefusal(const std::vector<GenusSlotMapping>& mappings, const BackupPolicy& policy,
                           std::string_view action, std::vector<std::string>& warnings);

// Refuses a mapping that would write files of its source slot into an official slot.
std::string officialSlotError(const std::vector<GenusSlotMapping>& mappings, const BodyFileIndex& index);

// At most one text per slot with genes, in slot-list order.
std::vector<std::string> attachmentsWithoutSpritesWarnings(const std::vector<PackageSlot>& slots,
                                                           const BodyFileIndex& index);
std::vector<std::string> missingSpritesWarnings(const std::vector<PackageSlot>& slots,
                                                const BodyFileIndex& index);
std::vector<std::string> missingAttachmentsWarnings(const std::vector<PackageSlot>& slots,
                                                    const BodyFileIndex& index);
std::vector<std::string> officialSlotWarnings(const std::vector<PackageSlot>& slots,
                                              const BodyFileIndex& index);

} // namespace quorbel
