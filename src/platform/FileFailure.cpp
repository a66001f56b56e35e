/*
 * Turns a failed file operation into message text, either as parts that describeFailure joins into
 * one line or as a finished string, with any note on what was left behind after the reason.
 */
#include "platform/FileFailure.h"

namespace quorbel {

FileFailure fileFailure(const platform::FsResult& failed, std::string where, std::string_view reasonPrefix) {
    // A folder given with a trailing separator has an empty last element; its own name is the one before.
    std::filesystem::path name = failed.path.filename();
    // For "c/pack/" the parent path is "c/pack", which gives "pack"; a bare root still gives an
    // empty name.
    if (name.empty()) {
        name = failed.path.parent_path().filename();
    }
    // The prefix is joined as it stands, so it must bring its own trailing space or punctuation.
    std::string reason(reasonPrefix);
    reason += failed.why();
    if (!failed.leftBehind.empty()) {
        reason += ". " + platform::leftBehindNote(failed);
    }
    return {name.string(), std::move(where), std::move(reason)};
}

std::string withReason(std::string_view text, const platform::FsResult& failed) {
    std::string out(text);
    // Without a system reason the brackets are dropped too, so the text never ends in "()".
    if (!failed.why().empty()) {
        out += " (" + failed.why() + ")";
    }
    if (!failed.leftBehind.empty()) {
        out += ". " + platform::leftBehindNote(failed);
    }
    return out;
}

std::string whyAndLeftover(const platform::FsResult& failed) {
    std::string out = failed.why();
    if (!failed.leftBehind.empty()) {
        out += ". " + platform::leftBehindNote(failed);
    }
    return out;
}

// File "a.spr", where "Images" and reason "disk full" give "a.spr (Images): disk full"; an empty
// where gives "a.spr: disk full".
std::string describeFailure(const FileFailure& failure) {
    std::string line = failure.file;
    if (!failure.where.empty()) {
        line += " (" + failure.where + ")";
    }
    line += ": " + failure.reason;
    return line;
}

} // namespace quorbel
