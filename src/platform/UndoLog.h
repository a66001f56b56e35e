#pragma once
// The undo side of a change that takes several file steps. Before each step the caller records how
// to undo it; when a later step fails, `rollback` undoes every recorded step, the last one first,
// and hands back each file it could not put back. `commit` keeps the changes. Recording before the
// step means that the undo is in memory before the disk changes: nothing the step did can be
// forgotten because the recording itself ran out of memory.

#include "platform/FileFailure.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorbel {

class UndoLog {
public:
    // Puts one step back; appends a failure for each file it could not put back.
    using Action = std::function<void(std::vector<FileFailure>& failures)>;
    // Puts one step back with a single file step, whose failure is reported under its `where`.
    using FileAction = std::function<platform::FsResult()>;

    UndoLog() = default;
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;
    // A change left neither committed nor rolled back (an early return) is rolled back here; what
    // could not be put back then goes unreported.
    ~UndoLog();

    // Records how to undo the step about to be taken.
    void record(Action undo);
    void record(std::string where, FileAction undo);
    // The step just recorded failed and changed nothing (the file layer's steps are all or
    // nothing): its undo is dropped.
    void dropLast();

    // Runs every recorded undo, the last first, each one even when an earlier one failed, and
    // empties the log. Returns the failures in the order they arose.
    std::vector<FileFailure> rollback();
    // Keeps every step: the recorded undos are forgotten.
    void commit() { steps_.clear(); }

    std::size_t size() const { return steps_.size(); }
    bool empty() const { return steps_.empty(); }

private:
    std::vector<Action> steps_;
};

} // namespace quorbel
