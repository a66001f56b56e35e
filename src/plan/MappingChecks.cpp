/*
 * Judges slot mappings before anything is written and words the warnings about a package's
 * artwork. The refusals stop at the first problem and return its text, while the warning functions
 * go through all slots and collect one text for each slot concerned. Both sides look up a slot's
 * files in the same body file index, keyed by genus and slot. The warnings compare the regions the
 * genes ask for with the part letters and regions that the index found. Nothing is kept between
 * calls.
 */
#include "plan/MappingChecks.h"

#include "game/formats/SlotCode.h"
#include "game/model/OfficialBreeds.h"
#include "platform/FileSystem.h"

#include <map>
#include <optional>
#include <string_view>

namespace quorbel {

namespace {

// Indexed by letter minus 'a', so the order is fixed: 'a' is the head, 'o' (index 14) the left ear
// and 'q' (index 16) the hair. A new entry also needs the upper bound in partName raised.
constexpr std::string_view kPartNames[] = {
    "head",       "body",       "left thigh",   "left shin",   "left foot",     "right thigh",
    "right shin", "right foot", "left humerus", "left radius", "right humerus", "right radius",
    "tail root",  "tail tip",   "left ear",     "right ear",   "hair",
};

// A letter outside a to q gives an empty name instead of reading past the table.
std::string_view partName(char letter) {
    if (letter < 'a' || letter > 'q') {
        return {};
    }
    return kPartNames[letter - 'a'];
}

// Joins with ", " and " and " before the last.
std::string joinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? " and " : ", ";
        }
        text += names[i];
    }
    return text;
}

// Every letter from a to q belongs to exactly one region; the ears (o, p) count as part of the
// head.
std::string_view regionLetters(BodyRegion region) {
    switch (region) {
    case BodyRegion::Head:
        return "aop";
    case BodyRegion::Body:
        return "b";
    case BodyRegion::Legs:
        return "cdefgh";
    case BodyRegion::Arms:
        return "ijkl";
    case BodyRegion::Tail:
        return "mn";
    case BodyRegion::Hair:
        return "q";
    }
    // Reached only by a value that is none of the named regions; it then has no letters and so
    // leads to no warning.
    return {};
}

// Letters of the region that a missing file is reported for: ears and hair fall back quietly.
std::string_view reportedLetters(BodyRegion region) {
    return region == BodyRegion::Head ? "a" : region == BodyRegion::Hair ? "" : regionLetters(region);
}

SlotKey sourceOf(const GenusSlotMapping& m) {
    return {m.fromGenus, m.fromSlot};
}
SlotKey targetOf(const GenusSlotMapping& m) {
    return {m.toGenus, m.toSlot};
}

// The pointer refers into the index, so it is valid only while that entry stays there; null means
// the index knows no files for the slot.
const BodyFileEntry* entryOf(const BodyFileIndex& index, SlotKey key) {
    const auto found = index.find(key);
    return found == index.end() ? nullptr : &found->second;
}

SlotKey keyOf(const PackageSlot& slot) {
    return {slot.genus, slot.slot};
}

} // namespace

// The set is sorted, which gives the letter order: {'e', 'c'} becomes "left thigh and left foot".
std::string partNames(const std::set<char>& letters) {
    std::vector<std::string> names;
    names.reserve(letters.size());
    for (char letter : letters) {
        names.emplace_back(partName(letter));
    }
    return joinNames(names);
}

std::string reservedSlotError(const std::vector<PackageSlot>& slots) {
    for (const PackageSlot& slot : slots) {
        if (slot.slot == kReservedSlot) {
            return "This package uses reserved slot FF and cannot be installed.";
        }
    }
    return {};
}

// The checks on the mappings alone come first and the folder probe last, because the probe touches
// the disk. A request that is refused for its mappings therefore leaves no probe file behind.
std::string openingRefusal(const std::vector<GenusSlotMapping>& mappings, const BackupPolicy& policy,
                           std::string_view action, std::vector<std::string>& warnings) {
    if (mappings.empty()) {
        return "No slot mappings provided";
    }
    for (const GenusSlotMapping& mapping : mappings) {
        // Tested before validateMappings, which knows nothing of the reserved slot and would let a
        // mapping to 255 pass.
        if (mapping.fromSlot == kReservedSlot || mapping.toSlot == kReservedSlot) {
            return "This package uses reserved slot FF and cannot be installed.";
        }
    }
    if (std::string problem = validateMappings(mappings); !problem.empty()) {
        return problem;
    }
    const platform::FsResult probe = installRecordFolderWritable(policy);
    if (!probe) {
        std::string refusal = "Cannot " + std::string(action) +
                              " because the install-record folder is not writable (" + probe.reason + ").";
        if (!probe.leftBehind.empty()) {
            refusal += " " + platform::leftBehindNote(probe);
        }
        return refusal;
    }
    if (!probe.leftBehind.empty()) {
        warnings.push_back(platform::leftBehindNote(probe));
    }
    return {};
}

// Compares each mapping with those accepted before it, so the first conflict in input order is the
// one reported. Only equal targets of different sources are a conflict: 1 to 2 together with 2 to
// 1 passes, and so does the chain 1 to 2, 2 to 3, because a slot that is a target may itself move
// away.
std::string validateMappings(const std::vector<GenusSlotMapping>& mappings) {
    // Source to target of the mappings accepted so far. No two entries share a target, since such
    // a pair ends the function.
    std::map<SlotKey, SlotKey> targets;
    for (const GenusSlotMapping& mapping : mappings) {
        const SlotKey source = sourceOf(mapping);
        const SlotKey target = targetOf(mapping);
        const auto known = targets.find(source);
        if (known != targets.end()) {
            // An exact repeat was already checked when it was first seen.
            if (known->second == target) {
                continue;
            }
            return "Cannot send " + slotLabel(source) + " to two slots at once (" + slotLabel(known->second) +
                   " and " + slotLabel(target) + ").";
        }
        targets.emplace(source, target);
        std::optional<SlotKey> other;
        // At most one earlier source can have this target, so stopping at the first match misses
        // nothing.
        for (const auto& [otherSource, otherTarget] : targets) {
            if (otherSource != source && otherTarget == target) {
                other = otherSource;
                break;
            }
        }
        if (!other) {
            continue;
        }
        // Neither slot stays in place, so two moving slots meet: 26 to 30 and 27 to 30. If one of
        // the sources is the target itself, that slot is mapped onto itself and the text below
        // fits better.
        if (*other != target && source != target) {
            return "Cannot send " + slotLabel(*other) + " and " + slotLabel(source) + " both to " +
                   slotLabel(target) + ": one slot's files would be written over by the other's.";
        }
        // Exactly one of the two is an identity mapping here, as their sources differ. With 30 to
        // 30 and 26 to 30 the mover is 26, whichever of them came first.
        const SlotKey mover = source == target ? *other : source;
        return "Cannot move " + slotLabel(mover) + " to " + slotLabel(target) + " while " +
               slotLabel(target) + " stays there. Their files would conflict.";
    }
    return {};
}

// An official target alone is no reason to refuse: a source slot without files would overwrite
// nothing and passes. Source and target are not compared, so an official slot mapped onto itself
// is refused too when it has files.
std::string officialSlotError(const std::vector<GenusSlotMapping>& mappings, const BodyFileIndex& index) {
    for (const GenusSlotMapping& mapping : mappings) {
        if (!OfficialBreeds::isOfficial(mapping.toGenus, mapping.toSlot)) {
            continue;
        }
        const BodyFileEntry* entry = entryOf(index, sourceOf(mapping));
        if (entry && entry->fileCount > 0) {
            return "Cannot install " + slotLabel(sourceOf(mapping)) + " at " + slotLabel(targetOf(mapping)) +
                   " because it would overwrite an official breed slot.";
        }
    }
    return {};
}

// Looks at whole regions: one that the genes use and that has attachments but not a single sprite.
// Regions with some sprites are left to missingSpritesWarnings.
std::vector<std::string> attachmentsWithoutSpritesWarnings(const std::vector<PackageSlot>& slots,
                                                           const BodyFileIndex& index) {
    std::vector<std::string> warnings;
    for (const PackageSlot& slot : slots) {
        // Slots that no gene names were added for their files alone and have no wanted regions to
        // compare.
        if (slot.geneCount == 0 || !slotHasFiles(slot, index)) {
            continue;
        }
        // The entry is dereferenced without a null test, so this line relies on slotHasFiles
        // having turned away slots that are not in the index. The two functions below do the same.
        const BodyFileEntry& entry = *entryOf(index, keyOf(slot));
        std::vector<std::string> regions;
        for (BodyRegion region : slot.regions) {
            if (entry.attachmentRegions.contains(region) && !entry.spriteRegions.contains(region)) {
                regions.push_back(bodyRegionName(region));
            }
        }
        if (!regions.empty()) {
            warnings.push_back("This package has attachments but no sprites for " + joinNames(regions) +
                               " at " + slotLabel(keyOf(slot)) +
                               ". Those body parts will use the breed already in that slot.");
        }
    }
    return warnings;
}

// Reports single parts missing from a region that has at least one sprite. With leg sprites for c,
// d and e only, the letters f, g and h are missing, and the text names "right thigh, right shin
// and right foot".
std::vector<std::string> missingSpritesWarnings(const std::vector<PackageSlot>& slots,
                                                const BodyFileIndex& index) {
    std::vector<std::string> warnings;
    for (const PackageSlot& slot : slots) {
        if (slot.geneCount == 0 || !slotHasFiles(slot, index)) {
            continue;
        }
        const BodyFileEntry& entry = *entryOf(index, keyOf(slot));
        std::set<char> missing;
        for (BodyRegion region : slot.regions) {
            // A region without any sprites is skipped, or every one of its parts would be listed
            // as missing.
            if (!entry.spriteRegions.contains(region)) {
                continue;
            }
            for (char letter : reportedLetters(region)) {
                if (!entry.spriteLetters.contains(letter)) {
                    missing.insert(letter);
                }
            }
        }
        if (!missing.empty()) {
            warnings.push_back("Missing sprites at " + slotLabel(keyOf(slot)) + ": " + partNames(missing) +
                               ". Those body parts will use fallback artwork.");
        }
    }
    return warnings;
}

// Reports a part only when its sprite is there and its attachment file is not. With sprites for a
// and b and attachments for b alone, a slot using head and body gets a warning for the head.
std::vector<std::string> missingAttachmentsWarnings(const std::vector<PackageSlot>& slots,
                                                    const BodyFileIndex& index) {
    std::vector<std::string> warnings;
    for (const PackageSlot& slot : slots) {
        if (slot.geneCount == 0 || !slotHasFiles(slot, index)) {
            continue;
        }
        const BodyFileEntry& entry = *entryOf(index, keyOf(slot));
        // A slot with no attachments at all gets no warning; only a partly filled set is reported.
        if (entry.attachmentLetters.empty()) {
            continue;
        }
        std::set<char> missing;
        for (BodyRegion region : slot.regions) {
            for (char letter : reportedLetters(region)) {
                if (entry.spriteLetters.contains(letter) && !entry.attachmentLetters.contains(letter)) {
                    missing.insert(letter);
                }
            }
        }
        if (!missing.empty()) {
            warnings.push_back("Missing attachment points for " + partNames(missing) + " at " +
                               slotLabel(keyOf(slot)) + ". Placement may be incorrect.");
        }
    }
    return warnings;
}

// Covers official slots that the genes name and the package also brings files for. Genes that
// merely refer to an official breed's art have no files here and give no warning.
std::vector<std::string> officialSlotWarnings(const std::vector<PackageSlot>& slots,
                                              const BodyFileIndex& index) {
    std::vector<std::string> warnings;
    for (const PackageSlot& slot : slots) {
        if (slot.geneCount == 0 || !OfficialBreeds::isOfficial(slot.genus, slot.slot)) {
            continue;
        }
        const BodyFileEntry* entry = entryOf(index, keyOf(slot));
        if (!entry || entry->fileCount == 0) {
            continue;
        }
        const std::uint64_t n = entry->fileCount;
        warnings.push_back(slotLabel(keyOf(slot)) + " is an official breed slot. These " + std::to_string(n) +
                           (n == 1 ? " file" : " files") +
                           " will be installed to a free slot instead and may not display correctly.");
    }
    return warnings;
}

} // namespace quorbel
