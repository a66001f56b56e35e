#pragma once
// Small install-engine services that install records and the planning checks share.

#include "game/formats/BodyFiles.h"
#include "game/formats/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorbel {

// One breed slot a package uses: its appearance genes name it, or only its files do.
struct SourceSlot {
    Genus genus = Genus::Norn;
    std::uint8_t slot = 0;       // 255 can occur here; package checks refuse it later
    std::uint64_t geneCount = 0; // appearance genes naming this slot; 0 when only files do
    RegionSet regions;           // body regions of those genes; empty means no restriction

    friend bool operator==(const SourceSlot&, const SourceSlot&) = default;
};
using PackageSlot = SourceSlot;

// The identity of a record entry: category, "/", name, lower-cased (ASCII letters only). Two
// entries with the same key are the same file for every merge and comparison of records.
std::string installRecordKey(std::string_view category, std::string_view name);

// Whether the package brings sprites or body data for the slot: its index entry has a region with
// either, and, when the slot lists regions, one of them is among those.
bool slotHasFiles(const SourceSlot& slot, const BodyFileIndex& index);

} // namespace quorbel
