// An install whose genome name is taken in Genetics: whose genome is there decides the rename, and
// what the rename leaves open is told in the install's result.

#include "install/BreedInstaller.h"
#include "support/FakeInstallation.h"
#include "support/GenomeBuilder.h"
#include "support/InstallSetup.h"
#include "support/PrayBuilder.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::Game;
using test::GameFolder;
using test::GenomeBuilder;
using Renames = std::vector<std::pair<std::string, std::string>>;

struct GenomeNameFixture : ::testing::Test, test::InstallSetup {
    void TestBody() override {}

    // The package: a breed of Norn slot 10 (installed into Norn 40) with its genome "bengal.gen".
    GenomeNameFixture() {
        test::TagBuilder tags;
        tags.string("Genetics File", "bengal");
        test::PrayBuilder package;
        package.plain("EGGS", "Bengal egg", tags.bytes());
        package.plain("FILE", "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 10).bytes());
        package.plain("FILE", "a04k.c16", "head sprite");
        dir.write("downloads/Bengal.agents", package.bytes());
    }
    InstallResult install() {
        return BreedInstaller::installFromPray(request(dir / "downloads/Bengal.agents"));
    }
    // Another breed's egg in My Agents that hatches the genomes the pattern selects.
    void eggSelecting(const std::string& pattern) const {
        game.addFile(
            Game::Ds, GameFolder::Agents, "other.agents",
            test::PrayBuilder()
                .plain("EGGS", "other egg", test::TagBuilder().string("Genetics File", pattern).bytes())
                .bytes());
    }
};

// A genome under the package's name is this breed's only when every appearance gene is on a
// target slot; one that draws only some genes from there is another breed's and stays, and the
// package's genome takes the slot's name.
TEST(InstallGenomeNames, ASameNamedGenomeIsForeignUnlessAllItsGenesAreOnTheTargets) {
    struct Case {
        const char* what;
        GenomeBuilder there;
        Renames renames;
    };
    const Case cases[] = {
        {"head on the target, body elsewhere",
         GenomeBuilder()
             .genusGene(Genus::Norn)
             .appearance(BodyRegion::Head, 40, Genus::Norn)
             .appearance(BodyRegion::Body, 50, Genus::Norn),
         Renames{{"bengal.gen", "bengal.norn40.gen"}}},
        {"every gene on the target", GenomeBuilder::forBreed(Genus::Norn, 40), Renames{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenomeNameFixture fx;
        const fs::path genetics = fx.game.folder(Game::Ds, GameFolder::Genetics);
        const fs::path existing = fx.game.addGenome(Game::Ds, "Bengal.gen", c.there);
        const std::string before = test::readText(existing);
        const InstallResult result = fx.install();
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(result.genomeRenames, c.renames);
        if (c.renames.empty()) {
            EXPECT_NE(test::readText(existing), before); // the breed's own genome is updated
        } else {
            EXPECT_EQ(test::readText(existing), before);
            EXPECT_TRUE(fs::exists(genetics / "bengal.norn40.gen"));
        }
    }
}

// What findGenomeConflicts warns of after choosing the new name reaches the result.
TEST(InstallGenomeNames, TheRenameWarningsReachTheResult) {
    struct Case {
        const char* what;
        const char* pattern;     // of another breed's egg
        bool earlierCopy;        // an earlier copy of this breed under the slot's name in C3 Genetics
        const char* newName;     // the package's genome
        const char* warningHead; // the warning starts so
    };
    const Case cases[] = {
        {"every free name can be hatched", "*40*", false, "bengal.norn40.gen",
         "Another breed's egg can also select this genome. It may hatch a creature using this breed's "
         "genome."},
        {"an earlier copy can be hatched", "BENGAL*", true, "n40.bengal.gen",
         "Another breed's egg may use bengal.norn40.gen from an earlier install in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenomeNameFixture fx;
        fx.game.addGenome(Game::Ds, "bengal.gen", GenomeBuilder::forBreed(Genus::Norn, 50));
        if (c.earlierCopy) {
            fx.game.addGenome(Game::C3, "Bengal.Norn40.gen", GenomeBuilder::forBreed(Genus::Norn, 40));
        }
        fx.eggSelecting(c.pattern);
        const InstallResult result = fx.install();
        ASSERT_TRUE(result.success) << result.message;
        EXPECT_EQ(result.genomeRenames, (Renames{{"bengal.gen", c.newName}}));
        ASSERT_EQ(result.warnings.size(), 1u) << ::testing::PrintToString(result.warnings);
        EXPECT_TRUE(result.warnings[0].starts_with(c.warningHead)) << result.warnings[0];
    }
}

} // namespace
} // namespace quorbel
