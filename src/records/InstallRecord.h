#pragma once
// Install records: one text file per genus and slot under <backup folder>/manifests that says what
// an install put into the game folders, and which files it replaced and where their copies lie.

#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

struct BackupPolicy;

// One file written by an install.
struct InstallRecordEntry {
    std::string category;     // folder key: "Genetics", "Images", ..., or "C3_" + key
    std::string name;         // file name inside that folder
    std::string sha1;         // digest of the file as the install wrote it; may be empty
    bool replaced = false;    // the install overwrote a file that was there
    std::string backupPath;   // full path of the copy of the overwritten file; empty when none
    std::string backupName;   // name of that copy when it differs from `name`, else empty
    std::string previousSha1; // digest of the overwritten file; empty when not known

    friend bool operator==(const InstallRecordEntry&, const InstallRecordEntry&) = default;
};

struct InstallRecord {
    bool loaded = false; // the file was found, opened and began with the header line
    // Not ok when a record file is there but could not be read (open or read error): unlike a
    // missing record, nothing may act as if the slot had none. Its path names the record file.
    platform::FsResult readFailure;
    bool incomplete = false; // its file count differs from the file lines read
    std::string source;      // package path(s), several joined by " + "
    std::string installed;   // time stamp of the last install into the record
    std::vector<InstallRecordEntry> files;
    bool hasPrimary = false;
    Genus primaryGenus = Genus::Norn;
    std::uint8_t primarySlot = 0;
    SlotSet slots;
    std::vector<GenusSlotMapping> mappings;

    // Merges the entries one install wrote: a file already listed (same installRecordKey) takes
    // only the new digest and keeps what the first install knew of the file it replaced.
    void addInstall(const std::string& sourceText, const std::string& timestamp,
                    const std::vector<InstallRecordEntry>& entries);
    // A mapping with a source already listed retargets the first such mapping; others are appended.
    void mergeMappings(const std::vector<GenusSlotMapping>& more);
    // Follows a reslot: slots, mapping targets and the primary slot that are the source of a move
    // take its target (the first matching move wins). File names are left to the caller.
    void applySlotMoves(const std::vector<GenusSlotMapping>& moves);

    friend bool operator==(const InstallRecord&, const InstallRecord&) = default;
};

inline constexpr std::string_view kInstallRecordHeader = "Quorbel install manifest 1";

// <backup folder>/manifests/<genus>-<slot>.manifest; empty for an empty backup folder.
std::filesystem::path installRecordPath(const std::filesystem::path& backupFolder, Genus genus,
                                        std::uint8_t slot);

// Reads a record; never throws: a missing, unreadable or foreign file gives `loaded` false, and an
// unreadable one (there, but it could not be opened or read) also sets `readFailure`.
InstallRecord readInstallRecord(const std::filesystem::path& backupFolder, Genus genus, std::uint8_t slot);
InstallRecord readInstallRecord(const BackupPolicy& policy, Genus genus, std::uint8_t slot);
// Parses the bytes of a record file (the reader without the file).
InstallRecord parseInstallRecord(std::string_view text);

// Writes the record through "<file>.qrl-new" and a replacing move; on any failure the previous record
// file is as it was and no working file is left. A record with an entry the reader would drop (see
// unsafeRecordEntry) is refused before anything is written, so a record on disk always reads back
// whole; the failure's reason then names that entry.
platform::FsResult writeInstallRecord(const InstallRecord& record, const std::filesystem::path& backupFolder,
                                      Genus genus, std::uint8_t slot);
platform::FsResult writeInstallRecord(const InstallRecord& record, const BackupPolicy& policy, Genus genus,
                                      std::uint8_t slot);
// The reason the reader would drop one of the record's entries (a file or backup name that is not a
// plain file name, see isSafeRecordFileName), naming it; empty when every entry reads back.
std::string unsafeRecordEntry(const InstallRecord& record);
// The exact bytes writeInstallRecord puts into the file.
std::string formatInstallRecord(const InstallRecord& record);

// The text that stops an operation on an unreadable record: names the record file and the reason.
std::string unreadableRecordMessage(const platform::FsResult& readFailure);

// Deletes the record's file; succeeds when it is gone afterwards (also when there was none).
platform::FsResult removeInstallRecord(const std::filesystem::path& backupFolder, Genus genus,
                                       std::uint8_t slot);
platform::FsResult removeInstallRecord(const BackupPolicy& policy, Genus genus, std::uint8_t slot);

// TAB, LF and CR become spaces, so a value cannot break the line format.
std::string sanitizeRecordField(std::string_view text);

// Backup name of an entry from a line written before the backup-name column existed: the last
// component of its backup path when that differs from `name` ignoring case, else empty.
std::string legacyBackupName(const InstallRecordEntry& entry);

// A file name a record may name (its own name, and its backup name when it has one): not empty,
// not "." or "..", and free of "/", "\", ":" and NUL, so that joining it to a game folder never
// leaves that folder.
bool isSafeRecordFileName(std::string_view name);

// Reads "<genus>-<slot>" in its canonical form only (digits, no sign, no leading zeros, genus
// 0-3, slot 0-254).
bool parseSlotKeyText(std::string_view text, SlotKey& key);

} // namespace quorbel
