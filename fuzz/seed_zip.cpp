// Seed corpus for fuzz_zip: small archives, stored and deflated, nested, and with hostile names.

#include "SeedWriter.h"
#include "support/ZipBuilder.h"

using quorbel::test::ZipBuilder;

int main(int argc, char** argv) {
    quorbel::fuzz::SeedWriter seeds(argc, argv);
    seeds.add(ZipBuilder().add("a07a.c16", "sprite").add("norn.gen", "genome genome genome", true).build());
    seeds.add(ZipBuilder().addDirectory("sub/").add("sub/b.att", "att").add("/abs/c.txt", "c").build());
    seeds.add(ZipBuilder().add("../evil.gen", "x").add("C:a.c16", "x").add("a\\..\\b.gen", "x").build());
    seeds.add(ZipBuilder().add("same.c16", "one").add("SAME.c16", "two").add("same.c16/x", "three").build());
    const auto inner = ZipBuilder().add("inner.gen", "inner").build();
    seeds.add(ZipBuilder().add({"inner.zip", inner, true, {}, {}, true}).build());
    seeds.add(
        ZipBuilder().add({"lies.gen", std::vector<std::uint8_t>(4096, 0), true, 10u, {}, true}).build());
    seeds.add(ZipBuilder().add({"crc.gen", std::vector<std::uint8_t>(64, 1), false, {}, 1u, true}).build());
    return 0;
}
