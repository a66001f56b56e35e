/*
 * Keeps, per thread, the records and folder listings read while at least one RecordReadScope is
 * open. Lookups return nothing and stores do nothing when no scope is open, so callers need not
 * check first. recordWritten and recordRemoved must follow each change of a record file, or later
 * lookups in the scope return the old state. The read log is separate from the cache and survives
 * the end of a scope.
 */
#include "records/RecordReadScope.h"

#include <algorithm>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The maps are keyed by folderKey. `listings` and `names` are filled together from one listing and
// must be updated together.
struct Cache {
    int depth = 0;
    std::map<std::pair<std::string, SlotKey>, InstallRecord> records;
    std::map<std::string, std::vector<SlotKey>> listings;
    std::map<std::string, std::set<std::string>> names;
};

// Thread-local, so no locking is needed, and a scope must end on the thread that opened it.
Cache& cache() {
    thread_local Cache c;
    return c;
}

std::map<std::pair<std::string, SlotKey>, int>& readLog() {
    thread_local std::map<std::pair<std::string, SlotKey>, int> log;
    return log;
}

// Works on the path text alone, so "b/./c" and "b/c" share one key.
std::string folderKey(const fs::path& folder) {
    return folder.lexically_normal().string();
}

} // namespace

RecordReadScope::RecordReadScope() {
    ++cache().depth;
}

RecordReadScope::~RecordReadScope() {
    // Closing an inner scope only lowers the depth; what it read stays for the outer one.
    if (--cache().depth == 0) {
        record_cache::forget();
    }
}

void RecordReadLog::reset() {
    readLog().clear();
}

std::map<std::pair<std::string, SlotKey>, int> RecordReadLog::reads() {
    return readLog();
}

namespace record_cache {

bool active() {
    return cache().depth > 0;
}

std::optional<InstallRecord> find(const fs::path& backupFolder, SlotKey key) {
    if (!active()) {
        return std::nullopt;
    }
    const auto found = cache().records.find({folderKey(backupFolder), key});
    if (found == cache().records.end()) {
        return std::nullopt;
    }
    // Returns a copy, which the caller may change or move from without touching the cache.
    return found->second;
}

void keep(const fs::path& backupFolder, SlotKey key, const InstallRecord& record) {
    if (active()) {
        cache().records[{folderKey(backupFolder), key}] = record;
    }
}

std::optional<std::vector<SlotKey>> findListing(const fs::path& backupFolder) {
    if (!active()) {
        return std::nullopt;
    }
    const auto found = cache().listings.find(folderKey(backupFolder));
    if (found == cache().listings.end()) {
        return std::nullopt;
    }
    return found->second;
}

void keepListing(const fs::path& backupFolder, const std::vector<SlotKey>& keys,
                 const std::set<std::string>& names) {
    if (active()) {
        cache().listings[folderKey(backupFolder)] = keys;
        cache().names[folderKey(backupFolder)] = names;
    }
}

std::optional<std::set<std::string>> findNames(const fs::path& backupFolder) {
    if (!active()) {
        return std::nullopt;
    }
    const auto found = cache().names.find(folderKey(backupFolder));
    if (found == cache().names.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Needs no check for an open scope: outside one the maps are empty and each step finds nothing to
// update.
void recordWritten(const fs::path& backupFolder, SlotKey key, const std::string& name) {
    const std::string folder = folderKey(backupFolder);
    // Dropped rather than replaced, so the next lookup misses and the caller reads the file as
    // written.
    cache().records.erase({folder, key});
    if (const auto names = cache().names.find(folder); names != cache().names.end()) {
        names->second.insert(name);
    }
    const auto keys = cache().listings.find(folder);
    if (keys == cache().listings.end() ||
        name != installRecordPath(backupFolder, key.genus, key.slot).filename()) {
        return; // the listing takes only canonical names
    }
    std::vector<SlotKey>& list = keys->second;
    // Keeps the listing ascending and free of duplicates: with 0-3 and 0-9 kept, writing 0-5
    // inserts it between them, and rewriting 0-3 changes nothing.
    if (const auto at = std::lower_bound(list.begin(), list.end(), key); at == list.end() || *at != key) {
        list.insert(at, key);
    }
}

void recordRemoved(const fs::path& backupFolder, SlotKey key, const std::string& name) {
    const std::string folder = folderKey(backupFolder);
    cache().records.erase({folder, key});
    if (const auto names = cache().names.find(folder); names != cache().names.end()) {
        names->second.erase(name);
    }
    // Removing a file with another name leaves the key listed, because the canonical file may
    // still exist.
    if (const auto keys = cache().listings.find(folder);
        keys != cache().listings.end() &&
        name == installRecordPath(backupFolder, key.genus, key.slot).filename()) {
        std::erase(keys->second, key);
    }
}

// The depth is left alone, so a scope that is still open starts caching afresh.
void forget() {
    cache().records.clear();
    cache().listings.clear();
    cache().names.clear();
}

// Counts whether or not a scope is open.
void noteRead(const fs::path& backupFolder, SlotKey key) {
    ++readLog()[{folderKey(backupFolder), key}];
}

} // namespace record_cache

} // namespace quorbel
