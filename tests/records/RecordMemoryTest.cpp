// Memory running out while a record is read makes that record unreadable, never a crash. This
// binary's allocator refuses, for one scope, every allocation above a size, as a machine short of
// memory would, while the record file that asks for it stays small.

#include "records/InstallRecord.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

thread_local std::size_t refuseAbove = 0; // 0: every size is served

void* allocate(std::size_t size) {
    if (refuseAbove != 0 && size > refuseAbove) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// Allocations above `bytes` fail for one scope.
struct ScopedMemoryLimit {
    explicit ScopedMemoryLimit(std::size_t bytes) { refuseAbove = bytes; }
    ~ScopedMemoryLimit() { refuseAbove = 0; }
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;
};

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace quorbel {
namespace {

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
