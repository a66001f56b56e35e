/*
 * Lists the record files of a backup folder and answers questions that compare records, entries or
 * slots with each other. Listings go through record_cache, so inside a RecordReadScope a folder
 * that was listed whole is not listed again. filesClaimedByOtherRecords builds on that listing and
 * reads each record it names, while the other queries work on the values they are given. An
 * unknown digest is not treated as a match.
 */
#include "records/RecordQueries.h"

#include "game/formats/Digest.h"
#include "game/model/InstallServices.h"
#include "platform/AsciiCase.h"
#include "platform/FolderListing.h"
#include "records/BackupFolders.h"
#include "records/RecordReadScope.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordExtension = ".manifest";

// Every possible record name, tried one by one, for a folder that cannot be listed.
std::vector<SlotKey> probeEveryRecord(const fs::path& backupFolder) {
    std::vector<SlotKey> keys;
    for (int genus = 0; genus < kGenusCount; ++genus) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const SlotKey key{genusFromIndex(genus), static_cast<std::uint8_t>(slot)};
            std::error_code ec;
            // An error counts as absent, so one unreadable name does not end the probing.
            if (fs::exists(installRecordPath(backupFolder, key.genus, key.slot), ec)) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

// `names` gets the name of every entry of the folder, or stays unset when it was not listed whole.
std::vector<SlotKey> listRecordFolder(const fs::path& backupFolder,
                                      std::optional<std::set<std::string>>& found) {
    const fs::path folder = backupFolder / "manifests";
    std::error_code ec;
    // symlink_status does not follow a link, so a dangling "manifests" link is not taken for a
    // missing folder: it goes on to the listing, whose failure leads to the probing.
    if (fs::symlink_status(folder, ec).type() == fs::file_type::not_found) {
        // An empty set, unlike an unset one, says the folder is known to hold nothing, so the
        // caller can keep this result.
        found.emplace();
        return {}; // no record was ever written; probing every name would find none
    }
    // Names are gathered locally and handed out only after a whole listing; a partial set would
    // make existing files look absent.
    std::set<std::string> names;
    std::vector<SlotKey> keys;
    fs::directory_iterator it(folder, ec);
    platform::countListing(folder);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        names.insert(name);
        // A separate error code keeps a failed type check on one entry from ending the loop and
        // discarding the listing.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        // The length check drops a file named just ".manifest", which would leave no key text to
        // parse.
        if (name.size() <= kRecordExtension.size() || !name.ends_with(kRecordExtension)) {
            continue;
        }
        SlotKey key;
        if (parseSlotKeyText(std::string_view(name).substr(0, name.size() - kRecordExtension.size()), key)) {
            keys.push_back(key);
        }
    }
    if (ec) {
        // `found` stays unset here, so the probed keys are returned but not cached.
        return probeEveryRecord(backupFolder);
    }
    // Listing order differs between file systems; callers get the same order everywhere.
    std::sort(keys.begin(), keys.end());
    found = std::move(names);
    return keys;
}

} // namespace

std::vector<SlotKey> listInstallRecords(const fs::path& backupFolder) {
    if (backupFolder.empty()) {
        return {};
    }
    if (std::optional<std::vector<SlotKey>> kept = record_cache::findListing(backupFolder)) {
        return std::move(*kept);
    }
    std::optional<std::set<std::string>> names;
    std::vector<SlotKey> keys = listRecordFolder(backupFolder, names);
    // Without names the listing was incomplete, and a later call tries the folder again.
    if (names) {
        record_cache::keepListing(backupFolder, keys, *names);
    }
    return keys;
}

std::vector<SlotKey> listInstallRecords(const BackupPolicy& policy) {
    return listInstallRecords(policy.folder);
}

ClaimedFiles filesClaimedByOtherRecords(const BackupPolicy& policy, Genus genus, std::uint8_t slot) {
    ClaimedFiles claimed;
    const SlotKey own{genus, slot};
    for (const SlotKey& key : listInstallRecords(policy)) {
        if (key == own) {
            continue;
        }
        const InstallRecord record = readInstallRecord(policy, key.genus, key.slot);
        if (!record.loaded) {
            continue;
        }
        for (const InstallRecordEntry& entry : record.files) {
            // An entry without a digest claims nothing, so a file missing from the result may
            // still be named by another record.
            if (!entry.sha1.empty()) {
                claimed[installRecordKey(entry.category, entry.name)].insert(entry.sha1);
            }
        }
    }
    return claimed;
}

// Compares the last path component of each piece as a whole. With the source "C:\in\Ab.zip +
// cd.zip" and the name "ab.zip", the first piece is cut to "Ab.zip" and matches; "b.zip" would
// match neither piece.
bool recordSourceIncludes(const InstallRecord& record, std::string_view packageFileName) {
    if (packageFileName.empty() || record.source.empty()) {
        return false;
    }
    const std::string wanted = toLowerAscii(packageFileName);
    const std::string_view source = record.source;
    constexpr std::string_view kJoin = " + ";
    std::size_t start = 0;
    for (;;) {
        const std::size_t join = source.find(kJoin, start);
        std::string_view piece =
            source.substr(start, join == std::string_view::npos ? std::string_view::npos : join - start);
        const std::size_t cut = piece.find_last_of("\\/");
        if (cut != std::string_view::npos) {
            piece.remove_prefix(cut + 1);
        }
        if (toLowerAscii(piece) == wanted) {
            return true;
        }
        if (join == std::string_view::npos) {
            return false;
        }
        start = join + kJoin.size();
    }
}

// The strongest evidence `a` has decides alone: its recorded previous digest, else its backup
// copy, else its own content. A mismatch at one level gives 0 without trying the next. The
// arguments are not interchangeable, since only `a` is asked what it overwrote.
int compareRecordEntries(const InstallRecordEntry& a, const InstallRecordEntry& b) {
    // Without this check two entries lacking digests would compare equal below and give 1.
    if (b.sha1.empty()) {
        return 0;
    }
    if (!a.previousSha1.empty()) {
        return a.previousSha1 == b.sha1 ? 2 : 0;
    }
    if (!a.backupPath.empty()) {
        // The path comes from a record file: hash only a regular file, never a device or pipe
        // that would not end.
        std::error_code ec;
        const fs::path copy(a.backupPath);
        return fs::is_regular_file(copy, ec) && fileSha1(copy) == b.sha1 ? 2 : 0;
    }
    return a.sha1 == b.sha1 ? 1 : 0;
}

SlotKey InstallRecordIndex::ownerOf(Genus genus, std::uint8_t slot) const {
    const SlotKey key{genus, slot};
    if (coveredSlots.contains(key)) {
        return key;
    }
    // The map is ordered by key, so the first hit is the lowest covering record.
    for (const auto& [owner, covered] : coveredSlots) {
        if (covered.contains(key)) {
            return owner;
        }
    }
    return key;
}

// A slot that `key` has present is still in the result when another record has it present too.
SlotSet InstallRecordIndex::slotsHeldByOthers(SlotKey key) const {
    SlotSet held;
    for (const auto& [owner, present] : presentSlots) {
        if (owner != key) {
            held.insert(present.begin(), present.end());
        }
    }
    return held;
}

fs::path backupCopyInside(const fs::path& backupFolder, std::string_view backupPath) {
    if (backupFolder.empty() || backupPath.empty()) {
        return {};
    }
    // Normalising first folds ".." away: "/b/x/../../etc/f" becomes "/etc/f", which relative to
    // "/b" is "../etc/f" and is refused below.
    fs::path copy = fs::path(backupPath).lexically_normal();
    std::error_code ec;
    // Only the backup folder is made absolute; a relative backup path is refused rather than
    // resolved against the current directory.
    fs::path root = fs::absolute(backupFolder, ec).lexically_normal();
    if (ec || !copy.is_absolute()) {
        return {};
    }
    if (root.filename().empty()) {
        root = root.parent_path(); // "/backups/" names the same folder as "/backups"
    }
    // An empty result means the paths have no common root, "." is the backup folder itself, and a
    // leading ".." lies outside it.
    const fs::path inside = copy.lexically_relative(root);
    if (inside.empty() || inside == "." || *inside.begin() == "..") {
        return {};
    }
    return copy;
}

} // namespace quorbel
