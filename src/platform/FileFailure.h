#pragma once
// One file that an operation could not handle, as the engines report it and the dialogs list it.

#include "platform/FileSystem.h"

#include <string>
#include <string_view>

namespace quorbel {

struct FileFailure {
    std::string file;   // the file's name, or a folder's own name for a folder error
    std::string where;  // folder label or record category ("DS/Images", "Genetics"); empty when install-wide
    std::string reason; // a clause that reads after the file's name

    friend bool operator==(const FileFailure&, const FileFailure&) = default;
};

// The failure of a file step, reported under `where`: the last element of the failed result's
// path, and its reason (its whole error text when it has no reason of its own) after `reasonPrefix`,
// followed by the note of a working file it left behind.
FileFailure fileFailure(const platform::FsResult& failed, std::string where,
                        std::string_view reasonPrefix = {});

// The text of a failed step as a message shows it: `text`, the system's reason in parentheses
// ("Failed to create backup (No space left on device)") and the note of a working file the step
// left behind.
std::string withReason(std::string_view text, const platform::FsResult& failed);

// The clause a message puts after a file's name: the failed step's reason, followed by the note of
// a working file it left behind.
std::string whyAndLeftover(const platform::FsResult& failed);

// The line a failure list shows: "file (where): reason", without the parentheses when `where` is empty.
std::string describeFailure(const FileFailure& failure);

} // namespace quorbel
