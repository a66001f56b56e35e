#include "install/InstallWriter.h"

#include "game/formats/Digest.h"
#include "install/BlockPlacement.h"
#include "install/WorkingFiles.h"
#include "platform/AsciiCase.h"
#include "platform/FileIdentity.h"
#include "platform/FileStreams.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <functional>
#include <new>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;
using platform::FsResult;

namespace {

// Writes the bytes; `sha1` takes their digest once they are synced and closed.
FileWriter byteWriter(const std::vector<std::uint8_t>& bytes, std::string& sha1) {
    return [&bytes, &sha1](const fs::path& target, std::string& error) {
        platform::OutputFile out;
        FsResult result = out.openTruncating(target);
        if (result) {
            result = out.write(bytes);
        }
        if (result) {
            // Synced and closed without error, or not written: a short file is never recorded.
            result = out.finish(true);
        }
        if (!result) {
            error = result.reason;
            return false;
        }
        sha1 = sha1Hex(bytes);
        return true;
    };
}

// Copies the file; `sha1` (when given) takes the digest of the bytes as they were written.
FileWriter copyWriter(const fs::path& source, std::string* sha1) {
    return [&source, sha1](const fs::path& target, std::string& error) {
        Sha1Context context;
        const ChunkObserver hash = [&context](std::span<const std::uint8_t> chunk) {
            sha1Update(context, chunk);
        };
        FsResult result = copyFileContents(source, target, true, sha1 ? hash : ChunkObserver());
        if (!result) {
            error = result.reason;
            return false;
        }
        if (sha1) {
            *sha1 = sha1FinishHex(context);
        }
        return true;
    };
}

bool copyThroughWorkingFile(const fs::path& from, const fs::path& to) {
    std::string error;
    return InstallWriter::atomically(copyWriter(from, nullptr))(to, error);
}

} // namespace

bool restoreFileCopy(const std::string& copy, const fs::path& target) {
    return copyThroughWorkingFile(fs::path(copy), target);
}

InstallWriter::InstallWriter(fs::path backupFolderIn, std::vector<FileFailure>& failuresIn)
    : backupFolder(std::move(backupFolderIn)), failures(failuresIn) {}

InstallWriter::~InstallWriter() {
    // An install that ended without finishInstall is undone while the copies are still there.
    std::vector<FileFailure> ignored = undo.rollback();
    if (!tempCopyFolder.empty()) {
        removeInstallTempFolder(tempCopyFolder);
        tempCopyFolder.clear();
    }
}

FileWriter InstallWriter::atomically(FileWriter writer) {
    return [writer = std::move(writer)](const fs::path& target, std::string& error) -> bool {
        if (!writer) {
            throw std::bad_function_call(); // a programming error, before any file is made
        }
        fs::path working;
        if (FsResult reserved = reserveWorkingFile(target, ".qrl-part", working); !reserved) {
            error = reserved.reason;
            return false;
        }
        // The working file exists now and is ours; every way out below removes or moves it.
        if (!writer(working, error)) {
            platform::removeFile(working);
            return false;
        }
        if (FsResult moved = platform::moveFileReplacing(working, target); !moved) {
            error = moved.reason;
            platform::removeFile(working);
            return false;
        }
        return true;
    };
}

bool InstallWriter::writeBytes(const fs::path& folder, const std::string& category, const std::string& name,
                               const std::vector<std::uint8_t>& bytes) {
    std::string sha1;
    return place(folder, category, name, atomically(byteWriter(bytes, sha1)), sha1);
}

bool InstallWriter::copyIn(const fs::path& source, const fs::path& folder, const std::string& category,
                           const std::string& name) {
    std::string sha1;
    return place(folder, category, name, atomically(copyWriter(source, &sha1)), sha1);
}

bool InstallWriter::writePray(const fs::path& folder, const std::string& category, const std::string& name,
                              const std::vector<PrayBlock>& blocks) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodePray(blocks);
    } catch (const std::bad_alloc&) {
        fail(name, category, "not enough memory to write the file");
        return false;
    }
    if (bytes.empty()) {
        fail(name, category, "a block is larger than 4 GiB");
        return false;
    }
    std::string sha1;
    const FileWriter quiet = [written = atomically(byteWriter(bytes, sha1))](const fs::path& target,
                                                                             std::string& error) {
        const bool ok = written(target, error);
        error.clear(); // a failed PRAY write is reported as "write failed"
        return ok;
    };
    return place(folder, category, name, quiet, sha1);
}

void InstallWriter::fail(const std::string& name, const std::string& category, std::string reason) {
    failures.push_back({name, category, std::move(reason)});
}

bool InstallWriter::place(const fs::path& folder, const std::string& category, const std::string& name,
                          const FileWriter& writer, const std::string& writtenSha1) {
    // Whatever its source, a name the games' folders cannot hold is refused, never written under
    // another name.
    if (std::string problem = packageFileNameProblem(name); !problem.empty()) {
        fail(name, category, std::move(problem));
        return false;
    }
    if (FsResult made = platform::createDirectories(folder); !made) {
        fail(name, category, "could not create the destination folder: " + made.reason);
        return false;
    }
    const std::string actual = existingNameIn(folder, name);
    if (const auto unlisted = listingErrors.find(folder.string()); unlisted != listingErrors.end()) {
        // Without the listing another spelling of the name may be there: never write beside it.
        fail(name, category, "could not list " + folder.string() + ": " + unlisted->second);
        return false;
    }
    const fs::path target = folder / actual;
    const std::string key = installRecordKey(category, actual);
    const auto recorded = entryIndex.find(key);

    // A target whose status cannot be read may well hold a file: never write over it uncopied.
    const platform::EntryIdentity status = platform::entryIdentity(target);
    if (!status.exists && !status.missing()) {
        fail(name, category,
             "could not examine the existing file: " + platform::systemErrorText(status.error));
        return false;
    }
    // One copy of the original per install; again when an earlier identical write let it go, so
    // that a later, different write of the same file can still be undone.
    bool copyNeeded = false;
    if (status.exists) {
        if (recorded == entryIndex.end()) {
            copyNeeded = true;
        } else {
            const InstallRecordEntry& entry = entries[recorded->second];
            copyNeeded = entry.replaced && entry.backupPath.empty() && tempCopies[recorded->second].empty();
        }
    }
    std::string backupPath;
    std::string tempCopy;
    std::string contentBefore;
    if (copyNeeded) {
        contentBefore = fileSha1(target);
        if (!backUpExisting(target, category, backupPath, tempCopy)) {
            fail(name, category, "could not back up the existing file");
            return false;
        }
    }
    const bool copied = copyNeeded;
    const bool replaced = recorded == entryIndex.end() ? status.exists : entries[recorded->second].replaced;
    const std::string previousSha1 =
        recorded == entryIndex.end() ? contentBefore : entries[recorded->second].previousSha1;

    // The undo of this file is known before it is written; it finds the file's entry, if any, when
    // it runs.
    const bool firstWrite = recorded == entryIndex.end();
    if (firstWrite) {
        undo.record([this, key](std::vector<FileFailure>& undoFailures) {
            if (const auto found = entryIndex.find(key); found != entryIndex.end()) {
                undoWrite(found->second, undoFailures);
            }
        });
    }
    std::string error;
    const bool wrote = writer(target, error);
    if (!wrote) {
        if (copied) {
            if (restoreFileCopy(backupPath.empty() ? tempCopy : backupPath, target)) {
                if (!backupPath.empty()) {
                    discardBackup(backupPath);
                }
            } else {
                // The target may hold a part of the new content: keep the copy recorded so that
                // the rollback tries again.
                recordFile(key, category, actual, fileSha1(target), backupPath, true, previousSha1, target,
                           tempCopy);
            }
        }
        fail(name, category, error.empty() ? std::string("write failed") : error);
        if (firstWrite && !entryIndex.contains(key)) {
            undo.dropLast(); // the file is as it was: nothing to undo
        }
        return false;
    }

    // The digest is that of the bytes the writer wrote, never of the file read back.
    const std::string& sha1 = writtenSha1;
    if (copied && !contentBefore.empty() && contentBefore == sha1) {
        // Identical content: the file is as it was, and no copy is needed to undo this write.
        if (!backupPath.empty()) {
            discardBackup(backupPath);
        }
        if (!tempCopy.empty()) {
            platform::removeFile(tempCopy);
        }
        backupPath.clear();
        tempCopy.clear();
    }
    recordFile(key, category, actual, sha1, backupPath, replaced, previousSha1, target, tempCopy);
    return true;
}

const std::string& InstallWriter::existingNameIn(const fs::path& folder, const std::string& name) {
    std::map<std::string, std::string>& names = nameCache[folder.string()];
    if (names.empty() && !listingErrors.contains(folder.string())) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        platform::listingFault(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string onDisk = it->path().filename().string();
            names.emplace(toLowerAscii(onDisk), std::move(onDisk));
        }
        if (ec && ec != std::errc::no_such_file_or_directory) {
            listingErrors.emplace(folder.string(), ec.message());
        }
    }
    return names.emplace(toLowerAscii(name), name).first->second;
}

bool InstallWriter::backUpExisting(const fs::path& existing, const std::string& category,
                                   std::string& backupPath, std::string& tempCopy) {
    if (backupFolder.empty() && tempCopyFolder.empty()) {
        tempCopyFolder = makeInstallTempFolder();
        if (tempCopyFolder.empty()) {
            return false;
        }
    }
    const fs::path folder = (backupFolder.empty() ? tempCopyFolder : backupFolder) / category;
    if (!platform::createDirectories(folder)) {
        return false;
    }
    const fs::path copy = folder / existing.filename();
    if (!copyThroughWorkingFile(existing, copy)) {
        return false;
    }
    if (backupFolder.empty()) {
        tempCopy = copy.string();
    } else {
        backupsMade.push_back(copy);
        backupPath = copy.string();
    }
    return true;
}

void InstallWriter::discardBackup(const std::string& backupPath) {
    const fs::path path(backupPath);
    platform::removeFile(path);
    std::erase_if(backupsMade, [&](const fs::path& made) { return made == path; });
}

void InstallWriter::undoWrite(std::size_t index, std::vector<FileFailure>& undoFailures) {
    const InstallRecordEntry& entry = entries[index];
    const fs::path& target = writtenPaths[index];
    const std::string& copy = entry.backupPath.empty() ? tempCopies[index] : entry.backupPath;

    const platform::EntryIdentity status = platform::entryIdentity(target);
    if (status.exists && !entry.sha1.empty() && fileSha1(target) != entry.sha1) {
        return; // changed by someone else since the install wrote it: theirs now
    }
    if (!copy.empty()) {
        if (!restoreFileCopy(copy, target)) {
            undoFailures.push_back({entry.name, entry.category, "could not put the original file back"});
            return;
        }
        if (!entry.backupPath.empty()) {
            discardBackup(entry.backupPath);
        }
        return;
    }
    if (entry.replaced) {
        return; // there before the install, with the content it had then
    }
    if (!status.exists && status.missing()) {
        return;
    }
    if (!status.exists || !platform::removeFile(target)) {
        undoFailures.push_back({entry.name, entry.category, "could not remove the file this install wrote"});
    }
}

void InstallWriter::recordFile(const std::string& key, const std::string& category, const std::string& name,
                               const std::string& sha1, const std::string& backupPath, bool replaced,
                               const std::string& previousSha1, const fs::path& target,
                               const std::string& tempCopy) {
    // The undo bookkeeping of an install: entries, writtenPaths and tempCopies grow together.
    if (const auto found = entryIndex.find(key); found != entryIndex.end()) {
        InstallRecordEntry& entry = entries[found->second];
        entry.sha1 = sha1;
        if (entry.backupPath.empty() && tempCopies[found->second].empty()) {
            entry.backupPath = backupPath;
            tempCopies[found->second] = tempCopy;
        }
        return;
    }
    entryIndex.emplace(key, entries.size());
    InstallRecordEntry entry;
    entry.category = category;
    entry.name = name;
    entry.sha1 = sha1;
    entry.replaced = replaced;
    entry.backupPath = backupPath;
    entry.previousSha1 = previousSha1;
    entries.push_back(std::move(entry));
    writtenPaths.push_back(target);
    tempCopies.push_back(tempCopy);
}

} // namespace quorbel
