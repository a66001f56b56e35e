#pragma once
// The undo store of one reslot: before a genome, agent, exported creature or world genome is
// changed in place, a copy of it goes into a folder of its own in the system temporary folder, so
// that a reslot that fails half-way can put every changed file back. The folder lives only as
// long as the store (unless kept, see keepFolder).

#include "platform/FileSystem.h"
#include "reslot/ReslotResult.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorbel {

class ReslotUndo {
public:
    ReslotUndo() = default;
    ReslotUndo(const ReslotUndo&) = delete;
    ReslotUndo& operator=(const ReslotUndo&) = delete;
    // Removes the undo folder with its copies, unless keepFolder was called.
    ~ReslotUndo();

    // Makes sure the store holds `file` as it is now (once per file: a later call copies nothing).
    // True when a copy exists afterwards or the file is not there; false with `error` set when no
    // copy could be made.
    bool keepCopy(const std::filesystem::path& file, std::string& error);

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

    std::filesystem::path folder_;
    // Lexically normal path of a kept file -> its copy in folder_.
    std::map<std::filesystem::path, std::filesystem::path> copies_;
    std::uint64_t nextNumber_ = 1;
    bool keep_ = false;
    bool discarded_ = false;
};

} // namespace quorbel
