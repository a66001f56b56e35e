#include "platform/UndoLog.h"

#include <exception>
#include <new>

namespace quorbel {

UndoLog::~UndoLog() {
    if (!steps_.empty()) {
        rollback();
    }
}

void UndoLog::record(Action undo) {
    steps_.push_back(std::move(undo));
}

void UndoLog::record(std::string where, FileAction undo) {
    steps_.push_back([where = std::move(where), undo = std::move(undo)](std::vector<FileFailure>& failures) {
        if (platform::FsResult undone = undo(); !undone) {
            failures.push_back(fileFailure(undone, where));
        }
    });
}

void UndoLog::dropLast() {
    if (!steps_.empty()) {
        steps_.pop_back();
    }
}

std::vector<FileFailure> UndoLog::rollback() {
    // Taken out first, so that an undo that records again cannot disturb the walk.
    std::vector<Action> steps = std::move(steps_);
    steps_.clear();
    std::vector<FileFailure> failures;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        try {
            (*step)(failures);
        } catch (const std::bad_alloc&) {
            // One undo that cannot run to its end must not keep the others from running.
            failures.push_back({{}, {}, "an undo step stopped: not enough memory"});
        } catch (const std::exception& e) {
            failures.push_back({{}, {}, std::string("an undo step stopped: ") + e.what()});
        }
    }
    return failures;
}

} // namespace quorbel
