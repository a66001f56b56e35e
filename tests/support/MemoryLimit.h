#pragma once
// Makes memory run out on purpose. A test binary that uses ScopedMemoryLimit gets this library's
// replacement of the global allocator (the object file comes with the class), so that a test can
// make every allocation above a size fail, as a machine short of memory would, while the data
// that asks for it stays small.

#include <cstddef>

namespace quorbel::test {

// Allocations above `bytes` fail with std::bad_alloc on this thread for one scope.
class ScopedMemoryLimit {
public:
    explicit ScopedMemoryLimit(std::size_t bytes);
    ~ScopedMemoryLimit();
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;
};

} // namespace quorbel::test
