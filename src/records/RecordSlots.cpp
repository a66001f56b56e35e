/*
 * Works out which breed slots a record stands for and where its files belong in the game folders.
 * Slots come from the names of the record's own files and from its `slots` list, with official
 * slots left out. buildRecordIndex combines this with a check of the files on disk, giving for
 * each loaded record the slots it covers and those still present. folderForRecordKey maps a
 * category to a folder, both for that check and for restore targets.
 */
#include "records/RecordQueries.h"

#include "game/config/GameConfig.h"
#include "game/formats/Digest.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "game/model/OfficialBreeds.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"

#include <array>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The (genus, slot) of a breed slot file name; the genus+sex digit names the genus modulo 4.
bool slotOfFileName(std::string_view name, SlotKey& key) {
    // `key` is left unchanged when the name does not parse.
    const std::optional<SlotFileName> parsed = parseSlotFileName(name);
    if (!parsed) {
        return false;
    }
    key = {parsed->genus(), parsed->slot};
    return true;
}

bool isOfficialSlot(SlotKey key) {
    return OfficialBreeds::isOfficial(key.genus, key.slot);
}

// A present copy of the record's file of (genus, slot) proves the slot is still in place.
bool slotStillInPlace(const InstallRecord& record, SlotKey key, const GameDirectories& ds,
                      const GameDirectories* c3) {
    // One matching file is enough; a missing or changed file only moves the search on to the next
    // entry.
    for (const InstallRecordEntry& entry : record.files) {
        SlotKey named;
        // A replaced entry is no proof, since the file was there before this install;
        // slotsNamedByFiles leaves such entries out as well.
        if (entry.replaced || !slotOfFileName(entry.name, named) || named != key) {
            continue;
        }
        // With no digest to compare, or no known folder to look in, the slot cannot be shown to be
        // gone, so it counts as in place.
        if (entry.sha1.empty()) {
            return true;
        }
        const fs::path folder = folderForRecordKey(entry.category, ds, c3);
        if (folder.empty()) {
            return true;
        }
        // The file may be spelled in another case on disk than in the record.
        const fs::path file = existingPathIgnoringCase(folder / entry.name);
        std::error_code ec;
        if (fs::is_regular_file(file, ec) && fileSha1(file) == entry.sha1) {
            return true;
        }
    }
    return false;
}

} // namespace

// Several files usually name the same slot; the set holds it once.
SlotSet slotsNamedByFiles(const InstallRecord& record) {
    SlotSet slots;
    for (const InstallRecordEntry& entry : record.files) {
        SlotKey key;
        if (!entry.replaced && slotOfFileName(entry.name, key) && !isOfficialSlot(key)) {
            slots.insert(key);
        }
    }
    return slots;
}

SlotSet recordSlots(const InstallRecord& record) {
    if (!record.loaded) {
        return {};
    }
    SlotSet slots = slotsNamedByFiles(record);
    // Adds slots the record lists although none of its own files names them.
    for (const SlotKey& key : record.slots) {
        if (!isOfficialSlot(key)) {
            slots.insert(key);
        }
    }
    return slots;
}

// The slot's own record wins as soon as it loads, without a look at its recordSlots. Otherwise the
// listing's ascending order makes the first covering record the lowest-keyed one.
InstallRecord findCoveringInstallRecord(const BackupPolicy& policy, Genus genus, std::uint8_t slot,
                                        Genus* foundGenus, std::uint8_t* foundSlot) {
    // The out values start as the slot asked for and keep that value when no record covers it, so
    // a caller must look at `loaded` to tell whether one was found.
    if (foundGenus) {
        *foundGenus = genus;
    }
    if (foundSlot) {
        *foundSlot = slot;
    }
    InstallRecord own = readInstallRecord(policy, genus, slot);
    if (own.loaded) {
        return own;
    }
    const SlotKey wanted{genus, slot};
    for (const SlotKey& key : listInstallRecords(policy)) {
        InstallRecord record = readInstallRecord(policy, key.genus, key.slot);
        if (record.loaded && recordSlots(record).contains(wanted)) {
            if (foundGenus) {
                *foundGenus = key.genus;
            }
            if (foundSlot) {
                *foundSlot = key.slot;
            }
            return record;
        }
    }
    return {};
}

std::set<std::string> installedOverlayFiles(const fs::path& backupFolder, const SlotSet& slots) {
    std::set<std::string> names;
    if (backupFolder.empty() || slots.empty()) {
        return names;
    }
    for (const SlotKey& key : listInstallRecords(backupFolder)) {
        const InstallRecord record = readInstallRecord(backupFolder, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        for (const InstallRecordEntry& entry : record.files) {
            SlotKey named;
            // Unlike slotsNamedByFiles, this also counts replaced entries and official slots.
            if (entry.category == "Overlay Data" && slotOfFileName(entry.name, named) &&
                slots.contains(named)) {
                // Lower-cased so that spellings differing only in case fall together; a caller
                // must lower-case a name before looking it up.
                names.insert(toLowerAscii(entry.name));
            }
        }
    }
    return names;
}

std::set<std::string> installedOverlayFiles(const BackupPolicy& policy, const SlotSet& slots) {
    return installedOverlayFiles(policy.folder, slots);
}

// Hashes game files to find the present slots, stopping at the first match for each slot. Both
// maps get the same keys, and a record's present slots are a subset of its covered ones.
InstallRecordIndex buildRecordIndex(const BackupPolicy& policy, const GameDirectories& ds,
                                    const GameDirectories* c3) {
    InstallRecordIndex index;
    if (policy.folder.empty()) {
        return index;
    }
    for (const SlotKey& key : listInstallRecords(policy)) {
        const InstallRecord record = readInstallRecord(policy, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        SlotSet present;
        for (const SlotKey& named : slotsNamedByFiles(record)) {
            if (slotStillInPlace(record, named, ds, c3)) {
                present.insert(named);
            }
        }
        // Stored even when empty: a record whose files are all gone still covers its slots.
        index.presentSlots[key] = std::move(present);
        index.coveredSlots[key] = recordSlots(record);
    }
    return index;
}

// Builds the whole index for one answer, file hashing included. To ask about several slots, build
// the index once and call slotsHeldByOthers on it.
SlotSet slotsHeldByOtherRecords(const BackupPolicy& policy, Genus genus, std::uint8_t slot,
                                const GameDirectories& ds, const GameDirectories* c3) {
    return buildRecordIndex(policy, ds, c3).slotsHeldByOthers({genus, slot});
}

fs::path folderForRecordKey(std::string_view key, const GameDirectories& ds, const GameDirectories* c3) {
    const GameDirectories* dirs = &ds;
    constexpr std::string_view kC3 = "C3_";
    // "C3_Images" becomes "Images" looked up in the C3 directories. Without a C3 installation the
    // result is empty rather than the other game's folder, where the file would not belong.
    if (key.starts_with(kC3)) {
        if (!c3) {
            return {};
        }
        dirs = c3;
        key.remove_prefix(kC3.size());
    }
    // Holds pointers so that no path is copied for the lookup. The names are matched exactly, case
    // included, and the array size must follow the number of rows.
    const std::array<std::pair<std::string_view, const fs::path*>, 9> folders{{
        {"Genetics", &dirs->genetics},
        {"Images", &dirs->images},
        {"Body Data", &dirs->bodyData},
        {"My Agents", &dirs->resourceFiles},
        {"My Creatures", &dirs->exportedCreatures},
        {"Overlay Data", &dirs->overlayData},
        {"Sounds", &dirs->sounds},
        {"Catalogue", &dirs->catalogue},
        {"Backgrounds", &dirs->backgrounds},
    }};
    for (const auto& [name, folder] : folders) {
        if (key == name) {
            // An unset folder is returned as the empty path, which callers treat like an unknown
            // category.
            return *folder;
        }
    }
    return {};
}

fs::path recordEntryTarget(const InstallRecordEntry& entry, const GameDirectories& ds,
                           const GameDirectories* c3) {
    const fs::path folder = folderForRecordKey(entry.category, ds, c3);
    // An empty folder must be caught before the join, or the result would be a bare file name
    // relative to the current directory.
    if (folder.empty() || !isSafeRecordFileName(entry.name)) {
        return {};
    }
    return folder / entry.name;
}

} // namespace quorbel
