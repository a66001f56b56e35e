#pragma once
// Many file changes made durable together. Syncing every file on its own costs a disk commit
// each; a batch writes all its new files first (each one's write-back started right after its
// write), makes them durable in one pass, then renames, then syncs each folder that changed once.
//
// The order an operation follows, so that no original file is changed or removed before the bytes
// that can restore it are on disk, and success is claimed only once the renames are:
//   1. createFolders for the folders that receive files (backup folders included);
//   2. stageCopy / stageBytes: backup and undo copies first, then the new files;
//   3. makeDurable: one sync pass over every staged file (place, rename, moveInto and remove run
//      it themselves when files are still waiting, so nothing moves ahead of its copies);
//   4. place / rename / moveInto / remove, recording each one's undo in the UndoLog before it;
//   5. syncFolders; only then is the operation a success. When it fails, the operation rolls back
//      and calls resyncFolders so that the restored names reach the disk too.
// A staged file that was never placed is removed by discardUnplaced or by the destructor.
//
// Every step counts in the fault seam (FaultSeam.h): "mkdir" per created folder; "open" and
// "write" for stageBytes; "open source", "create copy" and one "write copy" per MiB read for
// stageCopy; one "sync" per file of the pass and one "sync folder" per folder; "rename" for a
// no-replace rename or moveInto, "move" for a replacing one; "remove"; "discard" per working file
// dropped. The sync counters of the seam count the syncs really done.

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

namespace quorbel::platform {

class DurableBatch {
public:
    // Which file a staged working file will become; returned by the staging calls.
    using Staged = std::size_t;
    enum class Placing : std::uint8_t {
        noReplace, // an existing entry at the target makes the rename fail
        replacing, // an existing file at the target is replaced in one step
    };

    DurableBatch() = default;
    // Removes every working file that was staged and never placed; failures go unreported here.
    ~DurableBatch();
    DurableBatch(const DurableBatch&) = delete;
    DurableBatch& operator=(const DurableBatch&) = delete;

    // Creates the folder and its missing parents; each folder created counts as a change of its
    // parent, so syncFolders makes the new entries durable too. An existing folder is fine.
    FsResult createFolders(const fs::path& folder);

    // Writes the bytes into a new working file beside `target` ("<target><suffix>", created
    // exclusively and never through a link; a taken name makes it try the next) and starts its
    // write-back. Nothing is left of a failed attempt. Failures name `target`.
    FsResult stageBytes(const fs::path& target, std::span<const std::uint8_t> bytes, Staged& staged,
                        std::string_view suffix = kPartSuffix);
    // The same with the bytes of a regular file (a real copy of its bytes, never a link); a failure
    // to read names `source`, any other failure `target`. `seen`, when set, sees every chunk as it
    // is written (to hash the copy without reading it again).
    using ChunkSeen = std::function<void(std::span<const std::uint8_t>)>;
    FsResult stageCopy(const fs::path& source, const fs::path& target, Staged& staged,
                       std::string_view suffix = kPartSuffix, const ChunkSeen& seen = {});

    // One sync of every staged file not yet durable. A failure names the target of the file that
    // could not be synced, and every later pass (and so every later change) fails with it: the
    // operation must roll back.
    FsResult makeDurable();

    // Renames a staged file's working file to its target (after makeDurable, when files wait).
    FsResult place(Staged staged, Placing how);
    // Renames an existing file (after makeDurable, when files wait). Different file systems give
    // a failure with EXDEV and change nothing.
    FsResult rename(const fs::path& from, const fs::path& to, Placing how);
    // Renames a file into `folder` under its own name, never replacing; `moved` receives the new
    // path. EXDEV as for rename: the caller copies instead.
    FsResult moveInto(const fs::path& file, const fs::path& folder, fs::path& moved);
    // Removes one file (after makeDurable, when files wait).
    FsResult remove(const fs::path& path);

    // Removes the working file of one staged file that was not placed.
    FsResult discard(Staged staged);
    // Removes every working file not placed; returns the failures, one per file left behind.
    std::vector<FsResult> discardUnplaced();

    // One sync of each folder changed since the last successful sync of it.
    FsResult syncFolders();
    // After a rollback: syncs every folder the batch ever changed again, each once, going on past
    // a failure; returns the first failure.
    FsResult resyncFolders();

    const fs::path& workingPath(Staged staged) const { return files_.at(staged).working; }
    const fs::path& targetPath(Staged staged) const { return files_.at(staged).target; }
    bool isPlaced(Staged staged) const { return files_.at(staged).state == State::placed; }
    // Staged files still waiting for the sync pass, and folders waiting for their sync.
    std::size_t unsyncedFiles() const { return written_; }
    std::size_t unsyncedFolders() const { return dirtyFolders_.size(); }

    // The identity of a working file, so that the sync pass opens the file it wrote, not one put
    // under its name since.
    struct FileId {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

private:
    enum class State : std::uint8_t { written, durable, placed, discarded };
    struct File {
        fs::path target;
        fs::path working;
        FileId id;
        State state = State::written;
    };

    FsResult stageFile(const fs::path& target, std::string_view suffix, const char* step, Staged& staged,
                       const std::function<FsResult(int fd, const fs::path& working)>& fill);
    static FsResult syncOne(const File& file);
    FsResult durableBeforeChange();
    void changed(const fs::path& path);

    std::vector<File> files_;
    std::size_t written_ = 0;           // files_ still waiting for the sync pass
    fs::path lastChanged_;              // the folder changed last, in both sets below
    FsResult syncFailure_;              // the first failed sync of a file; every later pass reports it
    std::set<fs::path> dirtyFolders_;   // changed since their last sync
    std::set<fs::path> touchedFolders_; // every folder changed, for the resync after a rollback
    std::set<fs::path> madeFolders_;    // found or made by createFolders, not walked again
};

} // namespace quorbel::platform
