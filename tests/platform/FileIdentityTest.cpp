/*
 * Checks that entryIdentity describes the directory entry itself, without following links, and
 * that sameEntry matches two names of one file.
 */
#include "platform/FileIdentity.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

TEST(EntryIdentity, TellsALinkFromItsTargetAndAHardLinkFromNothing) {
    TempDir dir;
    const fs::path real = dir.write("real.c16", "x");
    fs::create_symlink(real, dir / "soft.c16");
    fs::create_hard_link(real, dir / "hard.c16");

    const auto realId = platform::entryIdentity(real);
    const auto softId = platform::entryIdentity(dir / "soft.c16");
    const auto hardId = platform::entryIdentity(dir / "hard.c16");
    ASSERT_TRUE(realId.exists);
    EXPECT_TRUE(realId.regular);
    EXPECT_FALSE(realId.symlink);
    EXPECT_TRUE(softId.symlink);
    EXPECT_FALSE(softId.regular);
    EXPECT_FALSE(platform::sameEntry(realId, softId)); // the link is not followed
    EXPECT_TRUE(platform::sameEntry(realId, hardId));  // one file under two names

    const auto missing = platform::entryIdentity(dir / "none.c16");
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.missing());
    // A missing entry does not even equal itself, so two absent names are never taken for one
    // file.
    EXPECT_FALSE(platform::sameEntry(missing, missing));

    // The link's target does not exist, so a lookup that followed the link would find nothing
    // instead of a symlink.
    fs::create_symlink(dir / "gone.c16", dir / "dangling.c16");
    EXPECT_TRUE(platform::entryIdentity(dir / "dangling.c16").symlink);
}

} // namespace
} // namespace quorbel
