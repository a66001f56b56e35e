/*
 * Finds what interrupted operations left on disk and words the advice for putting it right. Folder
 * listings are filtered by name into LeftoverFile entries, while journals are read from the state
 * folder and from a fallback inside the backup folder. leftoverWarnings turns both into text for
 * the scan; leftoversBlocking reuses the same wording to refuse an operation on slots they touch,
 * and an empty result means it may go ahead. Files are only listed and described here, not renamed
 * or deleted.
 */
#include "scan/Leftovers.h"

#include "game/config/GameConfig.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "records/InstallRecord.h"
#include "records/RestoreStore.h"

#include <dirent.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Appends to `out` and judges entries by name alone: subfolders are not entered and an entry's
// type is not checked. An empty path or a folder that cannot be opened adds nothing and gives no
// error.
void scanFolder(const fs::path& folder, const std::string& label, std::vector<LeftoverFile>& out) {
    if (folder.empty()) {
        return;
    }
    platform::countListing(folder);
    // The bare names straight from the system's listing: the folders hold every breed's files, and
    // only the rare working name needs a path.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // A view into the entry, which the next readdir may overwrite, so it must not outlive this
        // pass; `folder / name` makes its own copy.
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Only a first filter: `parts` is dropped, and leftoverOf parses the name again and also
        // turns away the ".new" ending.
        if (platform::WorkingNameParts parts; !platform::parseWorkingName(name, parts)) {
            continue;
        }
        if (LeftoverFile file; leftoverOf(folder / name, label, file)) {
            out.push_back(std::move(file));
        }
    }
    ::closedir(dir);
}

void scanGame(const char* game, const GameDirectories& dirs, std::vector<LeftoverFile>& out,
              std::vector<fs::path>& seen) {
    const std::pair<const char*, const fs::path*> folders[] = {
        {"Genetics", &dirs.genetics},       {"Images", &dirs.images},
        {"Body Data", &dirs.bodyData},      {"Overlay Data", &dirs.overlayData},
        {"My Agents", &dirs.resourceFiles}, {"My Creatures", &dirs.exportedCreatures},
    };
    for (const auto& [name, folder] : folders) {
        // `seen` spans both games, so a folder that DS and C3 share is listed once, under the
        // label of the game scanned first. Paths are compared as written, without asking the disk.
        if (folder->empty() || std::find(seen.begin(), seen.end(), *folder) != seen.end()) {
            continue;
        }
        seen.push_back(*folder);
        scanFolder(*folder, std::string(game) + "/" + name, out);
    }
}

} // namespace

bool leftoverOf(const fs::path& entry, const std::string& folderLabel, LeftoverFile& out) {
    platform::WorkingNameParts parts;
    // ".new" is left out: a player's own file may carry that ending.
    if (!platform::parseWorkingName(entry.filename().string(), parts) ||
        parts.suffix == platform::kNewSuffix) {
        return false;
    }
    // `out` is written only from here on, so a false result leaves it as it was.
    out.path = entry;
    out.folderLabel = folderLabel;
    out.original = parts.original;
    out.shortened = parts.shortened;
    // A working name that sets neither `staged` nor `undoCopy` is what advice() calls an
    // unfinished copy.
    out.staged = parts.suffix == platform::kMovingSuffix || parts.suffix == platform::kRemovingSuffix;
    out.undoCopy = parts.suffix == platform::kUndoSuffix;
    return true;
}

std::string LeftoverFile::advice() const {
    const std::string name = path.filename().string();
    const std::string was = shortened ? "the file whose name begins with " + original : original;
    if (staged) {
        return name + ": rename it back to " + was;
    }
    if (undoCopy) {
        return name + ": the complete original of " + was +
               "; keep it until that file is right, as it may be needed to put it back";
    }
    return name + ": an unfinished copy of " + was + "; it can be deleted";
}

std::vector<LeftoverFile> findLeftoverFiles(const GameDirectories& ds, const GameDirectories* c3) {
    std::vector<LeftoverFile> out;
    std::vector<fs::path> seen;
    scanGame("DS", ds, out, seen);
    if (c3) {
        scanGame("C3", *c3, out, seen);
    }
    // readdir promises no order, so sorting keeps the warnings in the same order from scan to
    // scan.
    std::sort(out.begin(), out.end(),
              [](const LeftoverFile& a, const LeftoverFile& b) { return a.path < b.path; });
    return out;
}

std::vector<fs::path> findLeftoverUndoFolders(const fs::path& temporaryFolder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing or unreadable folder gives an empty list; an error midway ends the walk and keeps
    // what was found so far.
    for (fs::directory_iterator it(temporaryFolder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        // Kept apart from `ec`: a failed type check skips this one entry, where an error in `ec`
        // would end the loop.
        std::error_code typeError;
        if (it->path().filename().string().starts_with(platform::kUndoFolderPrefix) &&
            it->is_directory(typeError)) {
            out.push_back(it->path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<InterruptedOperation> interruptedOperations(const LeftoverPlaces& places) {
    std::vector<InterruptedOperation> out = readInterruptedOperations(places.stateFolder);
    if (places.backupFolder.empty()) {
        return out;
    }
    const fs::path fallback = places.backupFolder / kFallbackStateFolderName;
    std::error_code ec;
    // When the state folder is itself the fallback, reading it again would report its journals
    // twice. A comparison that fails, as when the fallback does not exist, counts as two different
    // folders.
    if (!places.stateFolder.empty() && fs::equivalent(fallback, places.stateFolder, ec)) {
        return out;
    }
    std::vector<InterruptedOperation> more = readInterruptedOperations(fallback);
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return out;
}

std::vector<std::string> leftoverWarnings(const GameDirectories& ds, const GameDirectories* c3,
                                          const LeftoverPlaces& places) {
    std::vector<std::string> warnings;
    std::vector<LeftoverFile> files = findLeftoverFiles(ds, c3);
    if (!places.backupFolder.empty()) {
        // The install records are written through working names of their own folder.
        const fs::path records = installRecordPath(places.backupFolder, Genus::Norn, 0).parent_path();
        // Appended after findLeftoverFiles has sorted its list, so these follow the game folders'
        // files, in listing order.
        scanFolder(records, records.string(), files);
    }
    warnings.reserve(files.size());
    for (const LeftoverFile& file : files) {
        warnings.push_back("An interrupted operation left a file in " + file.folderLabel + ". " +
                           file.advice() + ".");
    }
    if (!places.backupFolder.empty()) {
        // The probe file an operation writes to learn that the records' folder takes files.
        const fs::path probe =
            installRecordPath(places.backupFolder, Genus::Norn, 0).parent_path() / ".write-test";
        if (platform::entryMayExist(probe)) {
            warnings.push_back("An interrupted operation left its test file " + probe.string() +
                               ", written to check that install records can be saved; it can be deleted.");
        }
    }
    // An empty path gives an empty list without a search; the loop keeps the temporary vector
    // alive until it ends.
    for (const fs::path& folder : places.temporaryFolder.empty()
                                      ? std::vector<fs::path>()
                                      : findLeftoverUndoFolders(places.temporaryFolder)) {
        warnings.push_back("An interrupted reslot left its undo folder " + folder.string() +
                           ". It holds the original copies of the files it changed; put back any that "
                           "the game folders miss, then delete it.");
    }
    for (const InterruptedOperation& operation : interruptedOperations(places)) {
        warnings.push_back(interruptedOperationText(operation));
    }
    return warnings;
}

namespace {

std::string slotList(const std::vector<SlotKey>& slots) {
    std::string list;
    for (const SlotKey& key : slots) {
        list += (list.empty() ? "" : ", ") + slotLabel(key);
    }
    return list;
}

// Whether the file was written under a working name beside its target and then renamed over it.
bool putInPlace(const MisplacedFile& file) {
    platform::WorkingNameParts parts;
    return file.kind == MisplacedFile::Kind::renamed &&
           platform::parseWorkingName(file.belongs.filename().string(), parts);
}

// A file an install put in place: the copy of what was there puts it right, or else it is new.
std::string installedAdvice(const MisplacedFile& file, const InterruptedOperation& operation) {
    const std::string at = file.at.string();
    // A copy whose original is this very path shows that the install replaced a file. Without one
    // the path is taken to have been free before, so deleting the file undoes the step.
    const auto copy = std::find_if(operation.copies.begin(), operation.copies.end(),
                                   [&](const JournalCopy& c) { return c.original == file.at; });
    if (copy != operation.copies.end()) {
        return at + ": written by the install over the file that was there; to undo it, put the copy " +
               copy->copy.string() + " back under the name " + file.at.filename().string();
    }
    return at + ": a new file the install wrote; to undo it, delete it";
}

std::string misplacedAdvice(const MisplacedFile& file, const InterruptedOperation& operation) {
    // Has to come before the switch: such a file is of kind `renamed`, and the general advice
    // would be to rename it back to its working name.
    if (operation.plan.operation == "install" && putInPlace(file)) {
        return installedAdvice(file, operation);
    }
    const std::string at = file.at.string();
    switch (file.kind) {
    case MisplacedFile::Kind::renamed:
        return at + ": renamed to the new slot's name; rename it back to " + file.belongs.filename().string();
    case MisplacedFile::Kind::staged:
        return at + ": staged under a working name; rename it back to " + file.belongs.filename().string();
    case MisplacedFile::Kind::moved:
        break;
    }
    return at + ": moved into the backup folder; move it back to " + file.belongs.string();
}

} // namespace

std::string interruptedOperationText(const InterruptedOperation& operation) {
    // Here `journal` is the folder that could not be read, not a journal file, so this returns
    // before its parent is taken for an operation's folder that can be deleted.
    if (operation.unlisted) {
        return "The folder " + operation.journal.string() +
               ", where operations keep their journals and copies, could not be read (" + operation.error +
               "). An interrupted operation's files there cannot be checked.";
    }
    const fs::path folder = operation.journal.parent_path();
    if (operation.damaged) {
        return "The journal " + operation.journal.string() +
               " of an interrupted operation could not be read (" + operation.error +
               "). Its folder may hold copies of the files the operation changed; check the game "
               "folders against them, then delete " +
               folder.string() + ".";
    }
    const OperationPlan& plan = operation.plan;
    std::string text = "An interrupted " + plan.operation +
                       (plan.slots.empty() ? std::string() : " of " + slotList(plan.slots)) +
                       " did not finish (its journal is " + operation.journal.string() + ").";
    if (operation.unsure) {
        // Files that trade names look the same on disk before the renames and after them.
        text += " Whether it renamed its files cannot be told from their names, as they trade names:";
        std::map<fs::path, fs::path> firstName; // a working name -> the name its file had first
        // Steps are followed in plan order, since a later one may start from a working name an
        // earlier one made. Take a swap of a and b through the working name w: "a to w" notes that
        // w had a; "b to a" writes that a holds its own file or b; "w to b" looks up w and writes
        // that b holds its own file or a.
        for (const JournalStep& step : plan.steps) {
            const auto found = firstName.find(step.from);
            const fs::path first = found == firstName.end() ? step.from : found->second;
            if (platform::WorkingNameParts parts;
                platform::parseWorkingName(step.to.filename().string(), parts)) {
                firstName[step.to] = first;
            } else {
                text += " " + step.to.string() + " holds its own file or " + first.filename().string() +
                        " renamed to it;";
            }
        }
        // Entries end in a semicolon, and the last one becomes the full stop; the lists below
        // close the same way.
        text.back() = '.';
        text += " Compare them with the copies and backups before using these slots.";
    }
    if (operation.misplaced.empty() && operation.staleRecords.empty()) {
        // With `unsure` set, saying that nothing is out of place would contradict the sentences
        // above.
        if (!operation.unsure) {
            text += " None of the files it planned to change is out of place.";
        }
    } else {
        text += " Put these right, in this order:";
        // Written in the order `misplaced` holds, without sorting, because the text tells the
        // reader to follow it; the stale records come after the files.
        for (const MisplacedFile& file : operation.misplaced) {
            text += " " + misplacedAdvice(file, operation) + ";";
        }
        for (const fs::path& record : operation.staleRecords) {
            text += " " + record.string() +
                    ": an install record it was changing, which may not match the game folders;";
        }
        text.back() = '.';
    }
    if (!operation.copies.empty()) {
        text += " Complete copies of the originals:";
        for (const JournalCopy& copy : operation.copies) {
            text += " " + copy.copy.string() + " (of " + copy.original.string() + ");";
        }
        text.back() = '.';
    }
    // Deleting the folder is named last, since the journal and copies mentioned above may still be
    // needed until the files are right.
    return text + " Then delete " + folder.string() + ".";
}

std::string leftoversBlocking(const std::vector<LeftoverFile>& leftovers, const SlotSet& slots,
                              const std::vector<std::string>& ownNames,
                              const std::vector<InterruptedOperation>& interrupted) {
    // A name that does not parse as a slot file can still match `ownNames`. Only `fileName` is
    // lower-cased here, so an entry with capitals would not match.
    auto concerns = [&](const std::string& fileName) {
        const std::optional<SlotFileName> parsed = parseSlotFileName(fileName);
        const bool ofSlot = parsed && slots.contains(SlotKey{parsed->genus(), parsed->slot});
        return ofSlot ||
               std::find(ownNames.begin(), ownNames.end(), toLowerAscii(fileName)) != ownNames.end();
    };
    std::string list;
    for (const LeftoverFile& file : leftovers) {
        if (concerns(file.original)) {
            list += (list.empty() ? "" : "; ") + file.advice() + " (" + file.folderLabel + ")";
        }
    }
    std::string text;
    if (!list.empty()) {
        text = "An earlier operation on this breed was interrupted and left files under working names. "
               "Put them right first, then try again: " +
               list + ".";
    }
    for (const InterruptedOperation& operation : interrupted) {
        bool affected = std::any_of(operation.plan.slots.begin(), operation.plan.slots.end(),
                                    [&](const SlotKey& key) { return slots.contains(key); });
        // Both ends of a step are tested, so an operation also counts when its slot list names
        // none of `slots` but a step starts from or ends at one of their files.
        for (const JournalStep& step : operation.plan.steps) {
            affected =
                affected || concerns(step.from.filename().string()) || concerns(step.to.filename().string());
        }
        // A damaged journal does not block an operation here, whatever its plan names;
        // leftoverWarnings still reports it.
        if (affected && !operation.damaged) {
            text += (text.empty() ? "" : " ") + interruptedOperationText(operation) +
                    " Put it right first, then try again.";
        }
    }
    return text;
}

} // namespace quorbel
