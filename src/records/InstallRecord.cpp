/*
 * Reads, writes, removes and updates install records, tab-separated text files named by genus and
 * slot in a subfolder of the backup folder. A read asks the record cache first and parses the file
 * only on a miss; writes and removals report to the cache afterwards, so it must stay in step with
 * the disk. Parser and formatter share one line layout and have to be changed together. File names
 * are checked on both sides, because they are later joined to a game folder.
 */
#include "records/InstallRecord.h"

#include "game/formats/FileRead.h"
#include "game/model/FileLookup.h"
#include "game/model/InstallServices.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "records/BackupFolders.h"
#include "records/RecordReadScope.h"

#include <cerrno>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// installRecordFolderWritable in BackupFolders.cpp spells out the same name. The two must agree,
// or its probe would test a folder that no record goes to.
constexpr std::string_view kRecordFolder = "manifests";

// Empty fields are kept, so n tabs give n + 1 fields and an empty line still gives one; the parser
// relies on this when it reads the first field untested. The views point into the line and live no
// longer than its text.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Signs and blanks are refused. The digit limit is what keeps decimalValue from overflowing: nine
// digits reach 999999999 at most, which fits in 32 bits.
bool allDigits(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Expects text that allDigits has passed with a limit of nine digits or fewer; it checks nothing
// itself.
std::uint32_t decimalValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// A genus and slot field pair: 1-3 digits each (leading zeros allowed), genus 0-3, slot 0-254.
bool readSlotFields(std::string_view genusText, std::string_view slotText, SlotKey& key) {
    if (!allDigits(genusText, 3) || !allDigits(slotText, 3)) {
        return false;
    }
    const std::uint32_t genus = decimalValue(genusText);
    const std::uint32_t slot = decimalValue(slotText);
    const std::optional<SlotKey> made = SlotKey::make(genus, slot);
    if (!made || slot >= kReservedSlot) {
        return false;
    }
    // Set only after both fields have passed, so the caller's key is unchanged on failure.
    key = *made;
    return true;
}

// Either separator counts: "b\a.dat" and "b/a.dat" both give "a.dat". A path that ends in a
// separator gives an empty text.
std::string_view lastPathComponent(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The tab goes in front, after the line's kind or the previous field. Sanitizing keeps a tab or
// line break inside a value from starting a new field or line.
void appendField(std::string& out, std::string_view text) {
    out += '\t';
    out += sanitizeRecordField(text);
}

void appendNumber(std::string& out, unsigned value) {
    out += '\t';
    out += std::to_string(value);
}

// The record file as spelled on disk, found as existingPathIgnoringCase does; from the names of
// the operation's listing of the record folder when there is one.
fs::path existingRecordPath(const fs::path& backupFolder, Genus genus, std::uint8_t slot) {
    fs::path path = installRecordPath(backupFolder, genus, slot);
    const std::optional<std::set<std::string>> names =
        path.empty() ? std::nullopt : record_cache::findNames(backupFolder);
    if (!names) {
        return existingPathIgnoringCase(path);
    }
    const std::string wanted = path.filename().string();
    std::error_code ec;
    // The listing may name a file that has gone since, so a name from it counts only if it still
    // exists.
    if (names->contains(wanted) && fs::exists(path, ec)) {
        return path;
    }
    fs::path found;
    int matches = 0;
    for (const std::string& name : *names) {
        std::error_code statusError;
        if (!equalsIgnoreAsciiCase(name, wanted) || !fs::exists(path.parent_path() / name, statusError)) {
            continue;
        }
        // Two other spellings leave no way to choose, so the path built from genus and slot is
        // returned, though no file has that exact name.
        if (++matches > 1) {
            return path;
        }
        found = path.parent_path() / name;
    }
    return matches == 1 ? found : path;
}

} // namespace

// Each tab or line break becomes one space, so the length stays the same, but the original text
// cannot be recovered from the record.
std::string sanitizeRecordField(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

// Derives the backup's name for lines that lack that field. For the entry "Map.dat", a path ending
// in "map.dat" gives an empty text, meaning the copy has the entry's own name, while "Map_1.dat"
// is returned as it is.
std::string legacyBackupName(const InstallRecordEntry& entry) {
    if (entry.backupPath.empty()) {
        return {};
    }
    const std::string_view last = lastPathComponent(entry.backupPath);
    if (toLowerAscii(last) == toLowerAscii(entry.name)) {
        return {};
    }
    return std::string(last);
}

bool isSafeRecordFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The length 4 is given because the set holds a NUL, at which a view made from the plain
    // literal would end. The colon keeps out drive letters.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// "1-5" gives genus 1 and slot 5. The split is at the first dash, so a second one lands in the
// slot text and fails the digit check. The key is left alone on failure.
bool parseSlotKeyText(std::string_view text, SlotKey& key) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return false;
    }
    SlotKey parsed;
    if (!readSlotFields(text.substr(0, dash), text.substr(dash + 1), parsed)) {
        return false;
    }
    // "01-5" or "0-05" would give a second name for the same record.
    if (std::to_string(genusIndex(parsed.genus)) + "-" + std::to_string(parsed.slot) != text) {
        return false;
    }
    key = parsed;
    return true;
}

// Genus index 1 and slot 5 give "1-5.manifest". Without a backup folder the path is empty, which
// means "no record" to a read or removal and is an error for a write.
fs::path installRecordPath(const fs::path& backupFolder, Genus genus, std::uint8_t slot) {
    if (backupFolder.empty()) {
        return {};
    }
    return backupFolder / kRecordFolder /
           (std::to_string(genusIndex(genus)) + "-" + std::to_string(slot) + ".manifest");
}

namespace {

// Only a wrong or absent header rejects the whole text. Lines of an unknown kind, with too few
// fields or with bad values are skipped, and fields beyond the known ones are ignored, so one
// damaged line does not cost the rest of the record.
InstallRecord parseRecordLines(std::string_view text) {
    InstallRecord record;
    bool haveCount = false;
    std::uint32_t fileCount = 0;
    bool first = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Set before the checks below, since each continue relies on the position already being
        // past this line.
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // Only a CR right before the LF ends the line; one at the very end of a cut-off file is text.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (first) {
            if (line != kInstallRecordHeader) {
                return {};
            }
            first = false;
            continue;
        }
        if (line.empty()) {
            continue;
        }
        const auto f = splitTabs(line);
        const std::string_view kind = f[0];
        SlotKey key;
        if (kind == "source" && f.size() >= 2) {
            record.source = std::string(f[1]);
        } else if (kind == "installed" && f.size() >= 2) {
            record.installed = std::string(f[1]);
        } else if (kind == "filecount") {
            // Anything but a plain count forgets an earlier one.
            haveCount = f.size() >= 2 && allDigits(f[1], 9);
            fileCount = haveCount ? decimalValue(f[1]) : 0;
        } else if (kind == "primary" && f.size() >= 3) {
            if (readSlotFields(f[1], f[2], key)) {
                record.hasPrimary = true;
                record.primaryGenus = key.genus;
                record.primarySlot = key.slot;
            }
        } else if (kind == "slot" && f.size() >= 3) {
            if (readSlotFields(f[1], f[2], key)) {
                record.slots.insert(key);
            }
        } else if (kind == "map" && f.size() >= 5) {
            SlotKey target;
            // Both pairs must be valid; half a mapping is not kept.
            if (readSlotFields(f[1], f[2], key) && readSlotFields(f[3], f[4], target)) {
                record.mappings.push_back({key.genus, key.slot, target.genus, target.slot, std::nullopt});
            }
        } else if (kind == "file" && f.size() >= 4) {
            // The name is joined to a game folder later: one that could leave it is dropped.
            if (!isSafeRecordFileName(f[2])) {
                continue;
            }
            InstallRecordEntry entry;
            entry.category = std::string(f[1]);
            entry.name = std::string(f[2]);
            entry.sha1 = std::string(f[3]);
            // Fields from the fifth on are optional, and the file line counts without them. Only
            // the exact text "1" marks an entry as replaced.
            if (f.size() > 4) {
                entry.backupPath = std::string(f[4]);
            }
            entry.replaced = f.size() > 5 && f[5] == "1";
            if (f.size() > 6) {
                entry.previousSha1 = std::string(f[6]);
            }
            // An eighth field that is present but empty is an answer in itself: the backup has the
            // entry's own name. Only a line without the field has the name derived from the path.
            if (f.size() > 7) {
                entry.backupName = std::string(f[7]);
            } else {
                entry.backupName = legacyBackupName(entry);
            }
            // A restore puts the copy back under this name in the game folder: the same rule holds.
            if (!entry.backupName.empty() && !isSafeRecordFileName(entry.backupName)) {
                continue;
            }
            record.files.push_back(std::move(entry));
        }
    }
    if (first) {
        return {}; // no header line at all
    }
    record.loaded = true;
    // A file line dropped above counts as missing too: a count of 3 with two usable lines makes
    // the record incomplete. Without a valid count nothing can be compared, and the record passes
    // as complete.
    record.incomplete = haveCount && fileCount != record.files.size();
    return record;
}

} // namespace

InstallRecord parseInstallRecord(std::string_view text) {
    try {
        return parseRecordLines(text);
    } catch (const std::bad_alloc&) {
        // A file near the size limit may hold more lines than memory does: that record cannot be read.
        return {};
    }
}

namespace {

// Keeps three outcomes apart: no record, a record file that could not be read, and parsed text. A
// file with a wrong header comes back like no record, without a read failure.
InstallRecord readRecordFromDisk(const fs::path& backupFolder, Genus genus, std::uint8_t slot) {
    record_cache::noteRead(backupFolder, {genus, slot});
    const fs::path path = existingRecordPath(backupFolder, genus, slot);
    if (path.empty()) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    if (platform::FsResult read = tryReadFile(path, bytes); !read) {
        InstallRecord none;
        // An absent file is the normal state of a slot without a record. Any other error is handed
        // on, so that a caller does not mistake an unreadable record for none.
        if (read.errorCode != ENOENT) {
            // unreadableRecordMessage prints this path, so it must name the record file.
            read.path = path;
            none.readFailure = std::move(read);
        }
        return none;
    }
    return parseInstallRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

InstallRecord readInstallRecord(const fs::path& backupFolder, Genus genus, std::uint8_t slot) {
    if (std::optional<InstallRecord> kept = record_cache::find(backupFolder, {genus, slot})) {
        return std::move(*kept);
    }
    InstallRecord record = readRecordFromDisk(backupFolder, genus, slot);
    // The result goes to the cache whatever came of the read, including an empty record or a read
    // failure.
    record_cache::keep(backupFolder, {genus, slot}, record);
    return record;
}

InstallRecord readInstallRecord(const BackupPolicy& policy, Genus genus, std::uint8_t slot) {
    return readInstallRecord(policy.folder, genus, slot);
}

// Expects the failure that readRecordFromDisk stores in the record. The closing sentence is true
// only if the caller stops before it changes anything.
std::string unreadableRecordMessage(const platform::FsResult& readFailure) {
    return "The install record " + readFailure.path.string() + " could not be read (" + readFailure.why() +
           "). Nothing was changed.";
}

// Field order and count must match what parseRecordLines expects, as the fields carry no names.
// Lines end in CR LF, and the parser takes off the CR.
std::string formatInstallRecord(const InstallRecord& record) {
    constexpr std::string_view kEnd = "\r\n";
    std::string out;
    out += kInstallRecordHeader;
    out += kEnd;
    out += "source";
    appendField(out, record.source);
    out += kEnd;
    out += "installed";
    appendField(out, record.installed);
    out += kEnd;
    out += "filecount";
    // Taken from the list itself, so a file that later loses some of its lines is recognised as
    // incomplete when read.
    appendNumber(out, static_cast<unsigned>(record.files.size()));
    out += kEnd;
    // The parser sets hasPrimary from this line alone, so a record without a primary slot must not
    // write one.
    if (record.hasPrimary) {
        out += "primary";
        appendNumber(out, static_cast<unsigned>(genusIndex(record.primaryGenus)));
        appendNumber(out, record.primarySlot);
        out += kEnd;
    }
    for (const SlotKey& key : record.slots) {
        out += "slot";
        appendNumber(out, static_cast<unsigned>(genusIndex(key.genus)));
        appendNumber(out, key.slot);
        out += kEnd;
    }
    // Source pair first, then target pair. The optional last member of a mapping is not written,
    // and the parser leaves it empty.
    for (const GenusSlotMapping& m : record.mappings) {
        out += "map";
        appendNumber(out, static_cast<unsigned>(genusIndex(m.fromGenus)));
        appendNumber(out, m.fromSlot);
        appendNumber(out, static_cast<unsigned>(genusIndex(m.toGenus)));
        appendNumber(out, m.toSlot);
        out += kEnd;
    }
    // All eight fields are written even when empty. Leaving out an empty backup name would make
    // the reader derive one from the backup path.
    for (const InstallRecordEntry& e : record.files) {
        out += "file";
        appendField(out, e.category);
        appendField(out, e.name);
        appendField(out, e.sha1);
        appendField(out, e.backupPath);
        out += e.replaced ? "\t1" : "\t0";
        appendField(out, e.previousSha1);
        appendField(out, e.backupName);
        out += kEnd;
    }
    return out;
}

// Applies the parser's own name rules before writing; an entry that breaks them would be dropped
// at the next read and leave the record incomplete. Returns the reason for the first such entry,
// or an empty text.
std::string unsafeRecordEntry(const InstallRecord& record) {
    for (const InstallRecordEntry& e : record.files) {
        // The names as the file will hold them: the reader sees the sanitized text.
        for (const std::string* name : {&e.name, &e.backupName}) {
            // The pointer tells which of the two names is being looked at: a backup name may be
            // empty, the entry's own name may not.
            if (name == &e.backupName && name->empty()) {
                continue; // no backup under another name
            }
            const std::string written = sanitizeRecordField(*name);
            if (!isSafeRecordFileName(written)) {
                return "the entry \"" + written + "\" is not a plain file name";
            }
        }
    }
    return {};
}

platform::FsResult writeInstallRecord(const InstallRecord& record, const fs::path& backupFolder, Genus genus,
                                      std::uint8_t slot) {
    // Starts from the spelling on disk, so a record file with different letter case is replaced
    // and does not get a second one beside it.
    const fs::path path = existingRecordPath(backupFolder, genus, slot);
    if (path.empty()) {
        return platform::FsResult::failure("Cannot write an install record: no backup folder is set",
                                           "no backup folder is set");
    }
    // Checked before the folder is made, so a refused record leaves the disk as it was.
    if (std::string unsafe = unsafeRecordEntry(record); !unsafe.empty()) {
        return platform::FsResult::failure("Cannot write " + path.string() + ": " + unsafe, unsafe, path);
    }
    if (platform::FsResult made = platform::createDirectories(path.parent_path()); !made) {
        return made;
    }
    platform::FsResult written = platform::writeFileReplacing(path, formatInstallRecord(record));
    if (written) {
        // Reported only after the write has succeeded, and under the name actually used on disk,
        // which may differ in case from the one built from genus and slot.
        record_cache::recordWritten(backupFolder, {genus, slot}, path.filename().string());
    } else {
        record_cache::forget(); // what the folder holds now is not known
    }
    return written;
}

platform::FsResult writeInstallRecord(const InstallRecord& record, const BackupPolicy& policy, Genus genus,
                                      std::uint8_t slot) {
    return writeInstallRecord(record, policy.folder, genus, slot);
}

// The goal is that no record remains, so a missing backup folder setting or a file already gone
// counts as success.
platform::FsResult removeInstallRecord(const fs::path& backupFolder, Genus genus, std::uint8_t slot) {
    const fs::path path = existingRecordPath(backupFolder, genus, slot);
    if (path.empty()) {
        return platform::FsResult::success();
    }
    platform::FsResult removed = platform::removeFile(path);
    if (removed) {
        record_cache::recordRemoved(backupFolder, {genus, slot}, path.filename().string());
        return removed;
    }
    std::error_code ec;
    // Asks about the entry itself and does not follow a link, so a dangling link that could not be
    // removed is still reported as a failure.
    const auto status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        record_cache::recordRemoved(backupFolder, {genus, slot}, path.filename().string());
        return platform::FsResult::success(); // there was nothing to remove
    }
    record_cache::forget();
    return removed;
}

platform::FsResult removeInstallRecord(const BackupPolicy& policy, Genus genus, std::uint8_t slot) {
    return removeInstallRecord(policy.folder, genus, slot);
}

// Merges one install into the record. Entries are identified by category and name through
// installRecordKey; new ones are appended, and known ones keep their place in the list.
void InstallRecord::addInstall(const std::string& sourceText, const std::string& timestamp,
                               const std::vector<InstallRecordEntry>& entries) {
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < files.size(); ++i) {
        index[installRecordKey(files[i].category, files[i].name)] = i;
    }
    for (const InstallRecordEntry& entry : entries) {
        const std::string key = installRecordKey(entry.category, entry.name);
        const auto known = index.find(key);
        if (known == index.end()) {
            // The size before the append is the new entry's position. Adding it to the index lets
            // a repeat within the same batch find it and not be listed twice.
            index.emplace(key, files.size());
            files.push_back(entry);
        } else {
            // Only the checksum of the installed file changes. Backup path, previous checksum and
            // replaced flag stay as first recorded, so they still describe what was there before
            // the first install and not a file this record put there.
            files[known->second].sha1 = entry.sha1;
        }
    }
    // With source "A", installing "B" gives "A + B", while installing "A" again leaves "A". A
    // record that was not loaded takes the new text alone.
    if (loaded && !source.empty() && source != sourceText) {
        source += " + ";
        source += sourceText;
    } else {
        source = sourceText;
    }
    installed = timestamp;
    loaded = true;
}

// A slot has one target per source: a mapping with a known source overwrites the target in place,
// and others are appended. When the new list repeats a source, its last mapping wins.
void InstallRecord::mergeMappings(const std::vector<GenusSlotMapping>& more) {
    for (const GenusSlotMapping& m : more) {
        bool merged = false;
        for (GenusSlotMapping& own : mappings) {
            if (own.fromGenus == m.fromGenus && own.fromSlot == m.fromSlot) {
                own.toGenus = m.toGenus;
                own.toSlot = m.toSlot;
                merged = true;
                break;
            }
        }
        if (!merged) {
            mappings.push_back(m);
        }
    }
}

// Each key is moved at most once, by the first move that matches, and results are not looked up
// again. The moves 1-5 to 1-6 and 1-6 to 1-5 therefore swap the two slots.
void InstallRecord::applySlotMoves(const std::vector<GenusSlotMapping>& moves) {
    auto moved = [&](SlotKey key) {
        for (const GenusSlotMapping& m : moves) {
            if (m.fromGenus == key.genus && m.fromSlot == key.slot) {
                return SlotKey{m.toGenus, m.toSlot};
            }
        }
        return key;
    };
    // Built as a separate set, because changing the one being walked could meet a moved key again
    // and move it a second time.
    SlotSet rebuilt;
    for (const SlotKey& key : slots) {
        rebuilt.insert(moved(key));
    }
    slots = std::move(rebuilt);
    // Only the target side follows the move. The source side is what mergeMappings matches on and
    // must stay as recorded.
    for (GenusSlotMapping& m : mappings) {
        const SlotKey target = moved({m.toGenus, m.toSlot});
        m.toGenus = target.genus;
        m.toSlot = target.slot;
    }
    // Without the flag the primary fields mean nothing, so they are left alone.
    if (hasPrimary) {
        const SlotKey primary = moved({primaryGenus, primarySlot});
        primaryGenus = primary.genus;
        primarySlot = primary.slot;
    }
}

} // namespace quorbel
