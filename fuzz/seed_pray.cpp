// Seed corpus for fuzz_pray: small whole, damaged and compressed PRAY files.

#include "SeedWriter.h"
#include "support/PrayBuilder.h"

using namespace quorbel::test;

int main(int argc, char** argv) {
    quorbel::fuzz::SeedWriter seeds(argc, argv);
    const Bytes tags = TagBuilder()
                           .integer("Dependency Count", 1)
                           .integer("Dependency Category 1", 2)
                           .string("Dependency 1", "egg.c16")
                           .string("Egg Glyph File", "egg")
                           .string("Genetics File", "norn.bengal")
                           .bytes();
    const PrayBuilder good = PrayBuilder()
                                 .plain("FILE", "a05a.c16", "sprite")
                                 .compressed("EGGS", "Egg", tags)
                                 .compressed("FILE", "caf\xE9.gen", Bytes(200, 'g'));
    seeds.add(bytesOf("PRAY"));
    seeds.add(good.bytes());
    seeds.add(good.cutBy(5));
    seeds.add(PrayBuilder(good.bytes()).append(Bytes(20, 0)).bytes());
    seeds.add(PrayBuilder().header("FILE", "u", 4, 9, 0).append("abcd").plain("AGNT", "agent", tags).bytes());
    seeds.add(PrayBuilder().header("FILE", "z", 3, 1, 1).append("bad").bytes());
    seeds.add(PrayBuilder().compressed("FILE", "zeros", Bytes(4000, 0)).bytes());
    return 0;
}
