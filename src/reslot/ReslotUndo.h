#pragma once
// The undo of one reslot: its undo log, which holds every step that puts a change back, and the
// copy store behind it. Before a genome, agent, exported creature or world genome is changed in
// place, a copy of it goes into a folder of its own in the system temporary folder and the log
// records "put the copy back", so that a reslot that fails half-way can put every changed file
// back through the log's rollback. The folder lives only as long as the store (unless kept, see
// keepFolder).
//
// The copies are written through a DurableBatch: a step that knows which files it will change
// stages all their copies first (stageCopy) and makes them durable together (makeStagedDurable),
// one sync pass instead of one sync per copy. keepCopy makes a copy durable before it returns, so
// a file is never changed before the bytes that put it back are on disk.

#include "platform/DurableBatch.h"
#include "platform/FileSystem.h"
#include "platform/UndoLog.h"
#include "reslot/ReslotResult.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

class ReslotUndo {
public:
    ReslotUndo() = default;
    ReslotUndo(const ReslotUndo&) = delete;
    ReslotUndo& operator=(const ReslotUndo&) = delete;
    // Rolls back what the log still holds (an exit that neither committed nor rolled back), then
    // removes the undo folder with its copies, unless keepFolder was called.
    ~ReslotUndo();

    // Makes sure the store holds a durable copy of `file` as it is now (once per file: a later call
    // copies nothing; a copy staged before is made durable with every other staged one). True when
    // a copy exists afterwards or the file is not there; false with `error` set when no copy could
    // be made.
    bool keepCopy(const std::filesystem::path& file, std::string& error);
    // Writes a copy of `file` as it is now, not yet durable (once per file). True when a copy is
    // staged or kept afterwards or the file is not there; false with `error` set.
    bool stageCopy(const std::filesystem::path& file, std::string& error);
    // One sync pass over every staged copy, then each under its name in the undo folder and the
    // folder synced. False with `error` set, and `file` the kept file whose copy failed; a failed
    // sync fails every later keepCopy too.
    bool makeStagedDurable(std::string& error, std::filesystem::path& file);
    // keepCopy, and on the first copy of `file` the log records how to put it back (restoreCopy
    // under `label`): to be called right before the file is changed.
    bool keepCopy(const std::filesystem::path& file, const std::string& label, std::string& error);
    // The change after the last keepCopy failed and left the file as it was (the file layer's
    // writes are all or nothing), or changed nothing: its undo is dropped.
    void unchanged();

    // Every undo step of the reslot, renames included.
    UndoLog& log() { return log_; }

    // Puts the kept copy back over `file` through a working name beside it; a failure appends one
    // entry (the file's name, `label`, "could not be changed back: ...").
    void restoreCopy(std::vector<FileFailure>& failures, const std::filesystem::path& file,
                     const std::string& label);

    // Removes the undo folder with its copies now, unless keepFolder was called (success then).
    // The store keeps no copies afterwards.
    platform::FsResult discard();

    // Leaves the folder on disk when the store goes: after an undo that failed, its copies may be
    // the only originals left.
    void keepFolder() { keep_ = true; }

    const std::filesystem::path& folder() const { return folder_; }
    const std::map<std::filesystem::path, std::filesystem::path>& copies() const { return copies_; }

private:
    bool makeFolder(std::string& error);
    bool placeStaged(std::string& error, std::filesystem::path& file);

    std::filesystem::path folder_;
    // Lexically normal path of a kept file -> its copy in folder_.
    std::map<std::filesystem::path, std::filesystem::path> copies_;
    // Copies written and not yet durable: lexically normal path of a kept file -> its staged copy.
    std::map<std::filesystem::path, platform::DurableBatch::Staged> staged_;
    std::uint64_t nextNumber_ = 1;
    bool keep_ = false;
    bool discarded_ = false;
    bool recordedLast_ = false;              // the last keepCopy recorded an undo
    std::set<std::filesystem::path> logged_; // files whose put-back the log was given once
    UndoLog log_;
    platform::DurableBatch batch_; // the copies of staged_ and every copy on its way to copies_
};

} // namespace quorbel
