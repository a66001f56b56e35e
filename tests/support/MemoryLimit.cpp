/*
 * Replaces global operator new and delete with versions over malloc and free, and makes requests
 * above a per-thread threshold throw std::bad_alloc. ScopedMemoryLimit sets the threshold and its
 * destructor clears it; the forms of new defined here all reach allocate(), which reads it.
 */
#include "support/MemoryLimit.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t refuseAbove = 0; // 0: every size is served

void* allocate(std::size_t size) {
    // With a limit of 1000, a request for 1000 bytes is served and one for 1001 fails.
    if (refuseAbove != 0 && size > refuseAbove) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

namespace quorbel::test {

ScopedMemoryLimit::ScopedMemoryLimit(std::size_t bytes) {
    refuseAbove = bytes;
}
ScopedMemoryLimit::~ScopedMemoryLimit() {
    refuseAbove = 0;
}

} // namespace quorbel::test

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so the refusal becomes a
    // null pointer here.
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
