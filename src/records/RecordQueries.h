#pragma once
// Questions asked across all install records, the ownership index built from them, and the game
// folder each record category names. Nothing here writes a file; every query re-reads the records
// it needs, and an empty backup folder means there are no records.

#include "game/formats/SlotKey.h"
#include "records/InstallRecord.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct BackupPolicy;
struct GameDirectories;

// Which record owns which slots.
struct InstallRecordIndex {
    // Per record, the slots its own files name of which at least one file is still as installed.
    std::map<SlotKey, SlotSet> presentSlots;
    // Per record, recordSlots of the record.
    std::map<SlotKey, SlotSet> coveredSlots;

    // The record of the slot itself when there is one, else the lowest record covering it, else
    // the slot itself.
    SlotKey ownerOf(Genus genus, std::uint8_t slot) const;
    // The union of the present slots of every record but `key`.
    SlotSet slotsHeldByOthers(SlotKey key) const;
};

// installRecordKey -> the digests that other records give for that file.
using ClaimedFiles = std::map<std::string, std::set<std::string>>;

// The keys of the record files in <backup folder>/manifests, ascending. Only canonical names
// ("0-26.manifest") count. When the folder cannot be listed, every possible record name is tried.
std::vector<SlotKey> listInstallRecords(const std::filesystem::path& backupFolder);
std::vector<SlotKey> listInstallRecords(const BackupPolicy& policy);

// The record of (genus, slot) when it loads, else the lowest-keyed record whose recordSlots hold
// the slot (its key then goes to the out values), else an empty record.
InstallRecord findCoveringInstallRecord(const BackupPolicy& policy, Genus genus, std::uint8_t slot,
                                        Genus* foundGenus = nullptr, std::uint8_t* foundSlot = nullptr);

// Lower-cased names of the "Overlay Data" entries of any record that are slot files of `slots`.
std::set<std::string> installedOverlayFiles(const std::filesystem::path& backupFolder, const SlotSet& slots);
std::set<std::string> installedOverlayFiles(const BackupPolicy& policy, const SlotSet& slots);

InstallRecordIndex buildRecordIndex(const BackupPolicy& policy, const GameDirectories& ds,
                                    const GameDirectories* c3);
SlotSet slotsHeldByOtherRecords(const BackupPolicy& policy, Genus genus, std::uint8_t slot,
                                const GameDirectories& ds, const GameDirectories* c3);
ClaimedFiles filesClaimedByOtherRecords(const BackupPolicy& policy, Genus genus, std::uint8_t slot);

// Slots named by the record's own (not replaced) slot files, official slots left out.
SlotSet slotsNamedByFiles(const InstallRecord& record);
// slotsNamedByFiles plus the record's non-official `slots`; empty for a record not loaded.
SlotSet recordSlots(const InstallRecord& record);

// Whether one of the " + "-joined sources ends in the package file name (ignoring case).
bool recordSourceIncludes(const InstallRecord& record, std::string_view packageFileName);

// Whether entry b (of another record) holds what entry a overwrote: 2 proven by digest, 1 when
// only their own contents agree, 0 otherwise.
int compareRecordEntries(const InstallRecordEntry& a, const InstallRecordEntry& b);

// The game folder of a record category ("Images", "C3_Genetics", ...); empty when the key is
// unknown, the folder unset, or a "C3_" key meets no C3 installation.
std::filesystem::path folderForRecordKey(std::string_view key, const GameDirectories& ds,
                                         const GameDirectories* c3);

// Where a restore may read an entry's backup copy: the lexically normal backup path when it is
// absolute and lies below the backup folder, else empty.
std::filesystem::path backupCopyInside(const std::filesystem::path& backupFolder,
                                       std::string_view backupPath);
// Where a restore may write an entry's file: its category's folder joined with its name, or empty
// when the category has no folder or the name could leave it.
std::filesystem::path recordEntryTarget(const InstallRecordEntry& entry, const GameDirectories& ds,
                                        const GameDirectories* c3);

} // namespace quorbel
