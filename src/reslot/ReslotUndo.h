#pragma once
// The undo of one reslot: its undo log, which holds every step that puts a change back, and the
// reslot's RestoreStore behind it. Before a genome, agent, exported creature or world genome is
// changed in place, a copy of it goes into the store as a copy needed until the reslot ends (in
// the reslot's folder of the state folder) and the log records "put the copy back", so that a
// reslot that fails half-way can put every changed file back through the log's rollback. The
// copies go with the store's folder when the reslot ends whole or is rolled back whole, and stay
// (keepFolder) when an undo failed.
//
// The copies are written through the store's DurableBatch: a step that knows which files it will
// change stages all their copies first (stageCopy) and makes them durable together
// (makeStagedDurable), one sync pass instead of one sync per copy. keepCopy makes a copy durable
// before it returns, so a file is never changed before the bytes that put it back are on disk.
// With a journal, every copy placed is added to it (once per makeStagedDurable) before that call
// returns, so that a reslot cut short names where the originals are.

#include "platform/FileSystem.h"
#include "platform/UndoLog.h"
#include "records/OperationJournal.h"
#include "records/RestoreStore.h"
#include "reslot/ReslotResult.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorbel {

class ReslotUndo {
public:
    // The copies go into `store` (which must outlive the undo); with a `journal` that is active,
    // each copy placed is added to it.
    explicit ReslotUndo(RestoreStore& store, OperationJournal* journal = nullptr)
        : store_(store), journal_(journal) {}
    ReslotUndo(const ReslotUndo&) = delete;
    ReslotUndo& operator=(const ReslotUndo&) = delete;
    // Rolls back what the log still holds (an exit that neither committed nor rolled back), then
    // closes the store (its folder goes with the copies), unless keepFolder was called.
    ~ReslotUndo();

    // Makes sure the store holds a durable copy of `file` as it is now (once per file: a later call
    // copies nothing; a copy staged before is made durable with every other staged one). True when
    // a copy exists afterwards or the file is not there; false with `error` set when no copy could
    // be made.
    bool keepCopy(const std::filesystem::path& file, std::string& error);
    // Writes a copy of `file` as it is now, not yet durable (once per file). True when a copy is
    // staged or kept afterwards or the file is not there; false with `error` set.
    bool stageCopy(const std::filesystem::path& file, std::string& error);
    // One sync pass over every staged copy, then each under its name in the store and the folders
    // synced (and the copies added to the journal). False with `error` set, and `file` the kept
    // file whose copy failed; a failed sync fails every later keepCopy too.
    bool makeStagedDurable(std::string& error, std::filesystem::path& file);
    // keepCopy, and on the first copy of `file` the log records how to put it back (restoreCopy
    // under `label`): to be called right before the file is changed.
    bool keepCopy(const std::filesystem::path& file, const std::string& label, std::string& error);
    // The change after the last keepCopy failed and left the file as it was (the file layer's
    // writes are all or nothing), or changed nothing: its undo is dropped.
    void unchanged();

    // Every undo step of the reslot, renames included.
    UndoLog& log() { return log_; }

    // Puts the kept copy back over `file`, durably (RestoreStore::putBack); a failure appends one
    // entry (the file's name, `label`, "could not be put back: ...; its copy is <copy>").
    void restoreCopy(std::vector<FileFailure>& failures, const std::filesystem::path& file,
                     const std::string& label);

    // Closes the store now (its folder goes with the copies), unless keepFolder was called
    // (success then). The undo keeps no copies afterwards.
    platform::FsResult discard();

    // Leaves the store's folder on disk, with its copies: after an undo that failed, its copies
    // may be the only originals left.
    void keepFolder() { store_.keep(); }

    const std::filesystem::path& folder() const { return store_.folder(); }
    // Lexically normal path of each kept file -> where its copy is.
    std::map<std::filesystem::path, std::filesystem::path> copies() const;

private:
    RestoreStore& store_;
    OperationJournal* journal_;
    // Lexically normal path of a kept file -> its placed copy.
    std::map<std::filesystem::path, RestoreStore::Copy> copies_;
    // Copies written and not yet durable: lexically normal path of a kept file -> its staged copy.
    std::map<std::filesystem::path, RestoreStore::Copy> staged_;
    bool discarded_ = false;
    bool recordedLast_ = false;              // the last keepCopy recorded an undo
    std::set<std::filesystem::path> logged_; // files whose put-back the log was given once
    UndoLog log_;
};

} // namespace quorbel
