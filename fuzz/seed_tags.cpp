// Seed corpus for fuzz_tags: tag blocks with integer and string tags.

#include "SeedWriter.h"
#include "support/PrayBuilder.h"

using namespace quorbel::test;

int main(int argc, char** argv) {
    quorbel::fuzz::SeedWriter seeds(argc, argv);
    seeds.add(Bytes(8, 0));
    seeds.add(TagBuilder()
                  .integer("Dependency Count", 2)
                  .integer("Dependency Category 1", 2)
                  .string("Dependency 1", "egg.c16")
                  .string("Dependency 2", "egg.s16")
                  .bytes());
    seeds.add(TagBuilder()
                  .string("Egg Glyph File", "norn_egg")
                  .string("Egg Glyph File 2", "norn_egg")
                  .string("Egg Gallery male", "gallery")
                  .string("Egg Gallery female", "gall\xE9ry")
                  .string("Mother Genetic File", "norn.*")
                  .bytes());
    Bytes cut = TagBuilder().integer("n", -1).string("s", "value").bytes();
    cut.pop_back();
    seeds.add(cut);
    return 0;
}
