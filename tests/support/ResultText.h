#pragma once
// Everything a reslot's or delete's result says, in one text, for tests to look names up in.

#include "platform/FileFailure.h"
#include "reslot/ReslotResult.h"

#include <string>

namespace quorbel::test {

inline std::string resultText(const ReslotResult& result) {
    std::string text = result.message;
    for (const FileFailure& failure : result.failures) {
        text += "\n" + describeFailure(failure);
    }
    for (const std::string& warning : result.warnings) {
        text += "\n" + warning;
    }
    return text;
}

} // namespace quorbel::test
