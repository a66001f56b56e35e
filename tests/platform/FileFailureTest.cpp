/*
 * Checks how a failed file operation becomes a FileFailure, and how that becomes one line of text.
 * The file's name comes from the result's path, while the folder is the label the caller passes
 * in.
 */
#include "platform/FileFailure.h"
#include "support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(FileFailure, ConvertsAFileLayerResult) {
    test::TempDir dir;
    // The Images folder is never created, so the removal fails with a real ENOENT that carries the
    // full path.
    const platform::FsResult missing = platform::removeFile(dir / "Images" / "a0028.c16");
    struct Case {
        const char* what;
        platform::FsResult result;
        std::string prefix;
        FileFailure expected;
    };
    const Case cases[] = {
        {"a system failure gives the file's name and the reason alone",
         missing,
         "",
         {"a0028.c16", "DS/Images", "No such file or directory"}},
        {"a prefix goes before the reason",
         missing,
         "could not be changed back: ",
         {"a0028.c16", "DS/Images", "could not be changed back: No such file or directory"}},
        {"a folder given with a trailing separator is named by itself",
         platform::FsResult::failure("Cannot list it", "it is gone", dir / "Body Data/", ENOENT),
         "",
         {"Body Data", "DS/Images", "it is gone"}},
        {"without a reason of its own the whole error text is the reason",
         platform::FsResult::failure("the install record could not be saved"),
         "",
         {"", "DS/Images", "the install record could not be saved"}},
    };
    // For the missing file, a path ending in Images/a0028.c16 yields the name "a0028.c16", and the
    // temporary folder's own path does not show. A result without a path yields an empty name but
    // keeps the folder label.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fileFailure(c.result, "DS/Images", c.prefix), c.expected);
    }
}

TEST(FileFailure, DescribesItselfAsOneLine) {
    EXPECT_EQ(describeFailure({"a0028.c16", "DS/Images", "No such file or directory"}),
              "a0028.c16 (DS/Images): No such file or directory");
    // With an empty folder the parentheses are dropped too, not printed empty.
    EXPECT_EQ(describeFailure({"Tabby.agents", "", "the package contained no files to install"}),
              "Tabby.agents: the package contained no files to install");
}

} // namespace
} // namespace quorbel
