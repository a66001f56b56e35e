// Memory running out while a record is read makes that record unreadable, never a crash.

#include "records/InstallRecord.h"

#include "support/MemoryLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace quorbel {
namespace {

using test::ScopedMemoryLimit;

TEST(RecordMemory, RecordWhoseEntriesDoNotFitIsNotLoaded) {
    // 13 bytes a file line on disk, some 200 in memory: the file fits below the limit, its list does not.
    constexpr std::size_t kLimit = 256 * 1024;
    std::string big = "Quorbel install manifest 1\r\n";
    for (int i = 0; i < 10000; ++i) {
        big += "file\tA\ta\ts\r\n";
    }
    ASSERT_LT(big.size(), kLimit);
    test::TempDir dir;
    dir.write("manifests/0-40.manifest", big);
    dir.write("manifests/0-41.manifest", "Quorbel install manifest 1\r\nsource\tsmall\r\n");
    InstallRecord tooBig, small;
    {
        const ScopedMemoryLimit limit(kLimit);
        tooBig = readInstallRecord(dir.path(), Genus::Norn, 40);
        small = readInstallRecord(dir.path(), Genus::Norn, 41);
    }
    EXPECT_FALSE(tooBig.loaded);
    EXPECT_TRUE(tooBig.files.empty());
    EXPECT_TRUE(small.loaded);
    EXPECT_EQ(small.source, "small");
}

} // namespace
} // namespace quorbel
