// Seed corpus for fuzz_genome: small valid genomes and the damaged shapes the parser must survive.
#include "SeedWriter.h"
#include "support/GenomeBuilder.h"

using quorbel::BodyRegion;
using quorbel::Genus;
using quorbel::test::GenomeBuilder;

int main(int argc, char** argv) {
    quorbel::fuzz::SeedWriter seeds(argc, argv);
    seeds.add(GenomeBuilder().bytes());
    seeds.add(GenomeBuilder::forBreed(Genus::Norn, 26).bytes());
    seeds.add(GenomeBuilder::forBreed(Genus::Geat, 254).withoutEnd().bytes());
    seeds.add(GenomeBuilder()
                  .genusGeneValue(4)
                  .appearance(BodyRegion::Head, 5, Genus::Norn)
                  .appearance(BodyRegion::Body, 2, Genus::Grendel)
                  .appearanceBytes(7, 9, 9)
                  .gene(1, 2, {0, 1, 2})
                  .bytes());
    seeds.add(GenomeBuilder().raw("gend").appearance(BodyRegion::Tail, 1, Genus::Ettin).bytes());
    // An appearance gene cut short before its genus byte.
    auto cut = GenomeBuilder().appearance(BodyRegion::Hair, 3, Genus::Norn).withoutEnd().bytes();
    cut.pop_back();
    seeds.add(cut);
    return 0;
}
