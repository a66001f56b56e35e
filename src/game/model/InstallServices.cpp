/*
 * Builds the case-insensitive key that identifies a record entry, and decides from the body file
 * index whether a package has files for a slot.
 */
#include "game/model/InstallServices.h"

#include "platform/AsciiCase.h"

namespace quorbel {

std::string installRecordKey(std::string_view category, std::string_view name) {
    std::string key = toLowerAscii(category);
    key += '/';
    key += toLowerAscii(name);
    return key;
}

bool slotHasFiles(const SourceSlot& slot, const BodyFileIndex& index) {
    const auto found = index.find(SlotKey{slot.genus, slot.slot});
    if (found == index.end()) {
        return false;
    }
    const BodyFileEntry& entry = found->second;
    if (entry.spriteRegions.empty() && entry.attachmentRegions.empty()) {
        return false;
    }
    if (slot.regions.empty()) {
        return true;
    }
    // One shared region is enough: regions {1, 2} against sprites for 2 only still gives true.
    for (BodyRegion region : slot.regions) {
        if (entry.spriteRegions.contains(region) || entry.attachmentRegions.contains(region)) {
            return true;
        }
    }
    return false;
}

} // namespace quorbel
