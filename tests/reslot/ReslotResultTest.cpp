/*
 * Checks the line describeFailure builds, where an empty folder drops the brackets as well.
 */
#include "reslot/ReslotResult.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(ReslotResult, FailureLineNamesFileFolderAndReason) {
    EXPECT_EQ(describeFailure({"a05a.c16", "DS/Images", "is busy"}), "a05a.c16 (DS/Images): is busy");
    EXPECT_EQ(describeFailure({"x", "", "gone"}), "x: gone");
}

} // namespace
} // namespace quorbel
