#pragma once
// The processor features that the release build relies on (the x86-64 level with AVX2), read
// with CPUID and XGETBV. Its implementation is built for baseline x86-64 and runs before anything
// else of ours, so this interface holds only plain data and functions (no inline code that an
// AVX2-built file could also instantiate).

#include <cstdint>

namespace quorbel::platform {

struct CpuidRegisters {
    std::uint32_t eax;
    std::uint32_t ebx;
    std::uint32_t ecx;
    std::uint32_t edx;
};

// Where the answers come from: the processor, or a test's made-up processor.
struct CpuFeatureSource {
    CpuidRegisters (*cpuid)(std::uint32_t leaf, std::uint32_t subleaf, void* context);
    // XCR0, the register state the operating system saves; asked only when CPUID reports OSXSAVE.
    std::uint64_t (*xcr0)(void* context);
    void* context;
};

// The real processor.
CpuFeatureSource processorFeatureSource();

// True when the processor has every feature of the AVX2 level (SSE3 to SSE4.2, SSSE3, FMA,
// CMPXCHG16B, MOVBE, POPCNT, XSAVE, OSXSAVE, AVX, F16C, BMI1, AVX2, BMI2, LAHF/SAHF, LZCNT) and
// the operating system saves SSE and AVX register state. Tests run in order and stop at the first
// that fails.
bool meetsAvx2Level(const CpuFeatureSource& source);

} // namespace quorbel::platform
