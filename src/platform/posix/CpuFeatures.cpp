// Built for baseline x86-64 (see src/platform/CMakeLists.txt): it decides whether the AVX2 code
// of the rest of the program may run at all.
#include "platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace quorbel::platform {

namespace {

constexpr std::uint32_t kLeaf1EcxMask =
    0x3CD83201; // SSE3 SSSE3 FMA CX16 SSE4.1 SSE4.2 MOVBE POPCNT XSAVE OSXSAVE AVX F16C
constexpr std::uint32_t kLeaf7EbxMask = 0x128; // BMI1 AVX2 BMI2
constexpr std::uint32_t kExtEcxMask = 0x21;    // LAHF/SAHF in 64-bit mode, LZCNT
constexpr std::uint64_t kXcr0SseAvx = 0x6;     // SSE and AVX state saved by the system

CpuidRegisters processorCpuid(std::uint32_t leaf, std::uint32_t subleaf, void*) {
    CpuidRegisters r{0, 0, 0, 0};
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(leaf, subleaf, &a, &b, &c, &d) != 0) {
        r.eax = a;
        r.ebx = b;
        r.ecx = c;
        r.edx = d;
    }
#else
    (void)leaf;
    (void)subleaf;
#endif
    return r;
}

std::uint64_t processorXcr0(void*) {
#if defined(__x86_64__) || defined(__i386__)
    std::uint32_t low = 0, high = 0;
    // The mnemonic, not the intrinsic: the intrinsic needs the file built with -mxsave.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t(high) << 32) | low;
#else
    return 0;
#endif
}

bool allSet(std::uint64_t value, std::uint64_t mask) {
    return (value & mask) == mask;
}

} // namespace

CpuFeatureSource processorFeatureSource() {
    CpuFeatureSource source;
    source.cpuid = processorCpuid;
    source.xcr0 = processorXcr0;
    source.context = nullptr;
    return source;
}

bool meetsAvx2Level(const CpuFeatureSource& s) {
    if (s.cpuid(0, 0, s.context).eax < 7) {
        return false;
    }
    if (!allSet(s.cpuid(1, 0, s.context).ecx, kLeaf1EcxMask)) {
        return false;
    }
    if (!allSet(s.cpuid(7, 0, s.context).ebx, kLeaf7EbxMask)) {
        return false;
    }
    if (s.cpuid(0x80000000u, 0, s.context).eax < 0x80000001u) {
        return false;
    }
    if (!allSet(s.cpuid(0x80000001u, 0, s.context).ecx, kExtEcxMask)) {
        return false;
    }
    // XGETBV is an invalid instruction unless OSXSAVE was reported, which the leaf 1 test ensured.
    return allSet(s.xcr0(s.context), kXcr0SseAvx);
}

} // namespace quorbel::platform
