#include "scan/ScanContext.h"
#include "scan/ScanWarnings.h"

namespace quorbel {

// Breed files the game will not load: bad part letters in third-party slots, and slot letters
// still upper case after indexing.
void finishScan(ScanContext& scan) {
    scan.report("Finalizing...", 95);
    const SlotGrid& grid = scan.result.grid;
    std::vector<std::string> invalid;
    for (int genusValue = 0; genusValue < kGenusCount; ++genusValue) {
        for (int slotValue = 0; slotValue < kSlotCount; ++slotValue) {
            const auto genus = static_cast<std::uint8_t>(genusValue);
            const auto slot = static_cast<std::uint8_t>(slotValue);
            const SlotGrid::Cell& cell = grid.cell(genusFromIndex(genusValue), slot);
            if (cell && cell->kind == BreedKind::ThirdParty) {
                const std::vector<std::string> names = cell->files.invalidPartFileNames(genus, slot);
                invalid.insert(invalid.end(), names.begin(), names.end());
            }
        }
    }
    if (!invalid.empty()) {
        scan.warnings().push_back(fileListWarning(kInvalidPartNamesHeading, invalid));
    }
    std::vector<std::string> upper = scan.dsIndex.upperCaseSlotNames;
    upper.insert(upper.end(), scan.c3Index.upperCaseSlotNames.begin(), scan.c3Index.upperCaseSlotNames.end());
    if (!upper.empty()) {
        scan.warnings().push_back(fileListWarning(kUpperCaseSlotNamesHeading, upper));
    }
}

} // namespace quorbel
