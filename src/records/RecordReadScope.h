#pragma once
// One operation's view of the install records. While a RecordReadScope lives on a thread, each
// record read and each listing of a record folder is kept for the rest of the scope, so an
// operation that asks many questions of the records reads every record file once and lists the
// record folder once. A record written or removed through this library updates what is kept (a
// written record is read again when asked for; a write that fails drops everything kept). Outside a scope
// every read goes to the disk, as before.

#include "game/formats/SlotKey.h"
#include "records/InstallRecord.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

class RecordReadScope {
public:
    // A scope opened inside another joins it; the outermost one ends the caching.
    RecordReadScope();
    ~RecordReadScope();
    RecordReadScope(const RecordReadScope&) = delete;
    RecordReadScope& operator=(const RecordReadScope&) = delete;
};

// Record files read from the disk on this thread, by folder and key, since the last reset; for
// tests that check an operation reads each record once.
class RecordReadLog {
public:
    static void reset();
    static std::map<std::pair<std::string, SlotKey>, int> reads();
};

namespace record_cache {

// Whether a scope is open on this thread.
bool active();
std::optional<InstallRecord> find(const std::filesystem::path& backupFolder, SlotKey key);
void keep(const std::filesystem::path& backupFolder, SlotKey key, const InstallRecord& record);
std::optional<std::vector<SlotKey>> findListing(const std::filesystem::path& backupFolder);
// The record keys of a listing and the names of every entry of the record folder it saw.
void keepListing(const std::filesystem::path& backupFolder, const std::vector<SlotKey>& keys,
                 const std::set<std::string>& names);
// The entry names of the record folder as last listed in this scope, if it was.
std::optional<std::set<std::string>> findNames(const std::filesystem::path& backupFolder);
// A record file `name` of `key` was written (its old contents are dropped) or removed.
void recordWritten(const std::filesystem::path& backupFolder, SlotKey key, const std::string& name);
void recordRemoved(const std::filesystem::path& backupFolder, SlotKey key, const std::string& name);
void forget();
void noteRead(const std::filesystem::path& backupFolder, SlotKey key);

} // namespace record_cache

} // namespace quorbel
