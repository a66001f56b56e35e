/*
 * Runs the AVX2-level check against a simulated processor whose CPUID and XCR0 answers come from
 * plain fields, then once against the real machine. The check reaches the fake through two static
 * callbacks and a context pointer, and the fake records which leaves were asked and whether XCR0
 * was read. The tests use these records to pin the result as well as the order of the queries and
 * the stop at the first failure.
 */
#include "platform/CpuFeatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorbel {
namespace {

using platform::CpuidRegisters;

// A made-up processor with the whole AVX2 level; each case takes one thing away.
struct FakeProcessor {
    std::uint32_t maxLeaf = 0xD;
    std::uint32_t leaf1Ecx = 0x7FFAFBFF; // everything of a recent processor, hypervisor bit off
    std::uint32_t leaf7Ebx = 0x029C67AF;
    std::uint32_t maxExtendedLeaf = 0x80000008;
    std::uint32_t extendedEcx = 0x00000121;
    // Bit 0 is x87 state, bit 1 SSE and bit 2 AVX; the check needs both bits 1 and 2.
    std::uint64_t xcr0 = 0x7;
    bool xcr0Read = false;
    std::vector<std::uint32_t> asked; // the CPUID leaves, in the order asked

    // Static because the source holds plain callbacks, so the instance has to come back through
    // the context pointer.
    static CpuidRegisters cpuid(std::uint32_t leaf, std::uint32_t subleaf, void* context) {
        auto& p = *static_cast<FakeProcessor*>(context);
        EXPECT_EQ(subleaf, 0u);
        p.asked.push_back(leaf);
        // A leaf not handled below answers with zeros, so a feature looked up in the wrong leaf or
        // register reads as absent.
        CpuidRegisters r{0, 0, 0, 0};
        if (leaf == 0) {
            r.eax = p.maxLeaf;
        } else if (leaf == 1) {
            r.ecx = p.leaf1Ecx;
        } else if (leaf == 7) {
            r.ebx = p.leaf7Ebx;
        } else if (leaf == 0x80000000u) {
            r.eax = p.maxExtendedLeaf;
        } else if (leaf == 0x80000001u) {
            r.ecx = p.extendedEcx;
        }
        return r;
    }
    static std::uint64_t readXcr0(void* context) {
        auto& p = *static_cast<FakeProcessor*>(context);
        // XGETBV faults as an invalid instruction when the system has not enabled it.
        EXPECT_NE(p.leaf1Ecx & (1u << 27), 0u) << "XGETBV used without OSXSAVE";
        p.xcr0Read = true;
        return p.xcr0;
    }
    bool check() {
        platform::CpuFeatureSource source;
        source.cpuid = cpuid;
        source.xcr0 = readXcr0;
        // The source points at this object, so the answers and the records belong to the same
        // instance.
        source.context = this;
        return platform::meetsAvx2Level(source);
    }
};

TEST(CpuFeatures, EachMissingFeatureFailsTheCheck) {
    struct Case {
        const char* what;
        void (*take)(FakeProcessor&);
    };
    const Case cases[] = {
        {"basic leaves end before 7", [](FakeProcessor& p) { p.maxLeaf = 6; }},
        {"SSE3", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 0); }},
        {"SSSE3", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 9); }},
        {"FMA", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 12); }},
        {"CMPXCHG16B", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 13); }},
        {"SSE4.1", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 19); }},
        {"SSE4.2", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 20); }},
        {"MOVBE", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 22); }},
        {"POPCNT", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 23); }},
        {"XSAVE", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 26); }},
        {"OSXSAVE", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 27); }},
        {"AVX", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 28); }},
        {"F16C", [](FakeProcessor& p) { p.leaf1Ecx &= ~(1u << 29); }},
        {"BMI1", [](FakeProcessor& p) { p.leaf7Ebx &= ~(1u << 3); }},
        {"AVX2", [](FakeProcessor& p) { p.leaf7Ebx &= ~(1u << 5); }},
        {"BMI2", [](FakeProcessor& p) { p.leaf7Ebx &= ~(1u << 8); }},
        {"extended leaves end before 0x80000001", [](FakeProcessor& p) { p.maxExtendedLeaf = 0x80000000u; }},
        {"LAHF/SAHF", [](FakeProcessor& p) { p.extendedEcx &= ~(1u << 0); }},
        {"LZCNT", [](FakeProcessor& p) { p.extendedEcx &= ~(1u << 5); }},
        {"system does not save AVX state", [](FakeProcessor& p) { p.xcr0 = 0x3; }},
        {"system does not save SSE state", [](FakeProcessor& p) { p.xcr0 = 0x5; }},
    };
    // The untouched fake has to pass first; otherwise the failures below would not prove that the
    // one removed feature caused them.
    FakeProcessor complete;
    EXPECT_TRUE(complete.check());
    EXPECT_TRUE(complete.xcr0Read);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fake for each case, so that exactly one feature is missing at a time.
        FakeProcessor p;
        c.take(p);
        EXPECT_FALSE(p.check());
    }
}

TEST(CpuFeatures, ExactlyTheListedFeaturesSufficeAndAreAskedInOrder) {
    FakeProcessor minimal;
    minimal.maxLeaf = 7;
    // Bits 0, 9, 12, 13, 19, 20, 22, 23, 26, 27, 28 and 29: just those the cases above clear one
    // by one. Likewise 0x128 is bits 3, 5 and 8, and 0x21 is bits 0 and 5. A check that demanded
    // one more feature would fail here.
    minimal.leaf1Ecx = 0x3CD83201;
    minimal.leaf7Ebx = 0x128;
    minimal.maxExtendedLeaf = 0x80000001;
    minimal.extendedEcx = 0x21;
    minimal.xcr0 = 0x6;
    EXPECT_TRUE(minimal.check());
    EXPECT_EQ(minimal.asked, (std::vector<std::uint32_t>{0, 1, 7, 0x80000000u, 0x80000001u}));

    // The first test that fails ends the check: nothing further is asked.
    FakeProcessor old;
    old.maxLeaf = 6;
    EXPECT_FALSE(old.check());
    EXPECT_EQ(old.asked, (std::vector<std::uint32_t>{0}));
    EXPECT_FALSE(old.xcr0Read);
    FakeProcessor noLzcnt;
    // Keeps LAHF/SAHF (bit 0) but drops LZCNT (bit 5). XCR0 staying unread shows that it comes
    // after the extended leaf.
    noLzcnt.extendedEcx = 0x1;
    EXPECT_FALSE(noLzcnt.check());
    EXPECT_FALSE(noLzcnt.xcr0Read);
}

TEST(CpuFeatures, ThisMachinePasses) {
    // The release build and its tests run here with -march=x86-64-v3, so this processor has the level.
    EXPECT_TRUE(platform::meetsAvx2Level(platform::processorFeatureSource()));
}

} // namespace
} // namespace quorbel
