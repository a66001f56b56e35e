#include "platform/UndoLog.h"

#include <exception>
#include <new>

namespace quorbel {

namespace {

void noteStopped(std::vector<FileFailure>& failures, const char* why) noexcept {
    try {
        failures.push_back({{}, {}, std::string("an undo step stopped: ") + why});
    } catch (...) {
        // Without memory for the note the rollback still goes on with the next undo.
    }
}

} // namespace

UndoLog::~UndoLog() {
    if (steps_.empty()) {
        return;
    }
    try {
        rollback();
    } catch (...) {
        // No memory left even for the failure list: the undos have run as far as they could.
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
        // One undo that cannot run to its end must not keep the others from running.
        try {
            (*step)(failures);
        } catch (const std::bad_alloc&) {
            noteStopped(failures, "not enough memory");
        } catch (const std::exception& e) {
            noteStopped(failures, e.what());
        } catch (...) {
            noteStopped(failures, "an unknown error");
        }
    }
    return failures;
}

} // namespace quorbel
