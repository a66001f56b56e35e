/*
 * Formats one failure as "file (where): reason", leaving out the parentheses when `where` is
 * empty.
 */
#include "reslot/ReslotResult.h"

namespace quorbel {

std::string failureLine(const FileFailure& failure) {
    std::string line = failure.file;
    if (!failure.where.empty()) {
        line += " (" + failure.where + ")";
    }
    line += ": " + failure.reason;
    return line;
}

} // namespace quorbel
