#include "plan/EggGenomeConflicts.h"

#include "PlanFixtures.h"
#include "game/formats/Digest.h"
#include "records/InstallRecord.h"
#include "support/GenomeBuilder.h"
#include "support/PrayBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using test::GenomeBuilder;
using Names = std::map<std::string, std::string>;

constexpr const char* kRelaxed =
    "Another breed's egg can also select this genome. It may hatch a creature using "
    "this breed's genome. Uninstall either breed to resolve the conflict.";

// An install into Grendel slot 26 (code 1A), with DS and C3 Genetics folders and a My Agents.
class GenomeConflicts : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& folder : {ds, c3, agents, backups}) {
            fs::create_directories(folder);
        }
    }

    // Another breed's genome (its genes in Norn 40) under the name.
    void foreign(const fs::path& folder, const std::string& name) {
        test::writeGenome(folder, name, GenomeBuilder::forBreed(Genus::Norn, 40));
    }
    // A genome of the target slot: the breed's own.
    void own(const fs::path& folder, const std::string& name) {
        test::writeGenome(folder, name, GenomeBuilder::forBreed(Genus::Grendel, 26));
    }
    void egg(const std::string& file, const std::string& tag, const std::string& value) {
        dir.write(
            agents / file,
            test::PrayBuilder().plain("EGGS", "egg", test::TagBuilder().string(tag, value).bytes()).bytes());
    }

    GenomeConflictResult run(const std::vector<std::string>& names) {
        return findGenomeConflicts(names, {ds, c3}, mappings, BackupPolicy{backups, false}, {agents});
    }

    test::TempDir dir;
    fs::path ds = dir / "DS/Genetics";
    fs::path c3 = dir / "C3/Genetics";
    fs::path agents = dir / "DS/My Agents";
    fs::path backups = dir / "Backups";
    std::vector<GenusSlotMapping> mappings{test::move(Genus::Norn, 30, Genus::Grendel, 26)};
};

TEST_F(GenomeConflicts, NothingToDoWithoutMappingsFoldersOrCollisions) {
    foreign(ds, "bengal.gen");
    EXPECT_TRUE(findGenomeConflicts({"bengal.gen"}, {ds}, {}, BackupPolicy{}, {agents}).newNames.empty());
    EXPECT_TRUE(
        findGenomeConflicts({"bengal.gen"}, {dir / "none"}, mappings, BackupPolicy{}, {}).newNames.empty());

    // The breed's own genome keeps its name: by its genes, or by a record of a target slot that
    // lists its name and content.
    fs::remove(ds / "bengal.gen");
    own(ds, "bengal.gen");
    foreign(c3, "Tiger.gen");
    InstallRecord record;
    record.loaded = true;
    record.source = "tiger.agents";
    record.slots = {{Genus::Grendel, 26}};
    record.files.push_back(test::writtenFile("Genetics", "tiger.gen", fileSha1(c3 / "Tiger.gen")));
    ASSERT_TRUE(writeInstallRecord(record, backups, Genus::Grendel, 26));
    const GenomeConflictResult result = run({"bengal.gen", "bengal.gno", "tiger.gen"});
    EXPECT_TRUE(result.newNames.empty());
    EXPECT_TRUE(result.warnings.empty());
}

TEST_F(GenomeConflicts, SlotSpecificNamesWhenFree) {
    // Taken in the second game's folder only, under another letter case; the companion follows
    // the new stem, the other genome's companion keeps its name.
    foreign(c3, "BENGAL.GEN");
    const GenomeConflictResult result = run({"Bengal.gen", "Bengal.GNO", "lynx.gen", "lynx.gno"});
    EXPECT_EQ(result.newNames,
              (Names{{"bengal.gen", "Bengal.grendel26.gen"}, {"bengal.gno", "Bengal.grendel26.gno"}}));
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.renamedGenomePrefix, "");
}

TEST_F(GenomeConflicts, EggPatternsAndPrefixedNames) {
    foreign(ds, "bengal.gen");
    struct Case {
        const char* value;
        std::string expected;
    };
    // Patterns of wildcards with at most one other character never block; "bengal*" blocks the
    // slot-specific name, not the prefixed one.
    const Case cases[] = {
        {"*", "bengal.grendel26.gen"},          {"?*?", "bengal.grendel26.gen"},
        {"*a*", "bengal.grendel26.gen"},        {"BENGAL*", "g26.bengal.gen"},
        {"bengal.grendel2?", "g26.bengal.gen"},
    };
    for (const Case& c : cases) {
        egg("egg.agents", "Mother Genetic File", c.value);
        const GenomeConflictResult result = run({"bengal.gen"});
        EXPECT_EQ(result.newNames, (Names{{"bengal.gen", c.expected}})) << c.value;
        EXPECT_TRUE(result.warnings.empty()) << c.value;
    }

    // An earlier copy of this breed under the slot-specific name can still be hatched by that egg.
    own(c3, "Bengal.Grendel26.gen");
    const GenomeConflictResult result = run({"bengal.gen"});
    EXPECT_EQ(result.newNames, (Names{{"bengal.gen", "g26.bengal.gen"}}));
    EXPECT_EQ(result.renamedGenomePrefix, "g26");
    EXPECT_EQ(result.warnings, std::vector<std::string>{
                                   "Another breed's egg may use bengal.grendel26.gen from an "
                                   "earlier install in " +
                                   c3.string() + ". Uninstall that earlier copy to resolve the conflict."});
}

TEST_F(GenomeConflicts, RelaxedPassWhenEveryStrictNameCanBeHatched) {
    foreign(ds, "bengal.gen");
    foreign(ds, "tiger.gen");
    // Every candidate holds "26"; the slot-specific name and the first prefixed pair are taken.
    egg("egg.agents", "Genetics File", "*26*");
    foreign(c3, "bengal.grendel26.gen");
    foreign(c3, "g26.tiger.gen");
    const GenomeConflictResult result = run({"bengal.gen", "tiger.gen"});
    EXPECT_EQ(result.newNames, (Names{{"bengal.gen", "g26-2.bengal.gen"}, {"tiger.gen", "g26-2.tiger.gen"}}));
    EXPECT_EQ(result.renamedGenomePrefix, "g26-2");
    EXPECT_EQ(result.warnings, std::vector<std::string>{kRelaxed});
}

// A folder or a pipe under a genome's name takes the name as well; neither is opened.
TEST_F(GenomeConflicts, EntriesThatAreNoFilesAreForeign) {
    fs::create_directory(ds / "bengal.gen");
    ASSERT_EQ(mkfifo((c3 / "tiger.gen").c_str(), 0600), 0);
    // With a recorded digest for the name, the content would be hashed: a pipe would never answer.
    InstallRecord record;
    record.loaded = true;
    record.source = "tiger.agents";
    record.slots = {{Genus::Grendel, 26}};
    record.files.push_back(test::writtenFile("Genetics", "tiger.gen", std::string(40, 'a')));
    ASSERT_TRUE(writeInstallRecord(record, backups, Genus::Grendel, 26));
    const GenomeConflictResult result = run({"bengal.gen", "tiger.gen"});
    EXPECT_EQ(result.newNames,
              (Names{{"bengal.gen", "bengal.grendel26.gen"}, {"tiger.gen", "tiger.grendel26.gen"}}));
}

TEST_F(GenomeConflicts, CandidatesMustDifferFromThePackagesOwnNames) {
    foreign(ds, "bengal.gen");
    const GenomeConflictResult result = run({"bengal.gen", "BENGAL.grendel26.GEN"});
    EXPECT_EQ(result.newNames.at("bengal.gen"), "g26.bengal.gen");
}

// Genetics and My Agents reached through links, as in Wine prefixes, still count.
TEST_F(GenomeConflicts, LinkedFoldersCount) {
    foreign(ds, "bengal.gen");
    const fs::path linkedGenetics = dir / "linked-genetics";
    const fs::path linkedAgents = dir / "linked-agents";
    fs::create_directory_symlink(ds, linkedGenetics);
    fs::create_directory_symlink(agents, linkedAgents);
    egg("real.agents", "Genetics File", "bengal*");
    fs::rename(agents / "real.agents", dir / "real.agents");
    fs::create_symlink(dir / "real.agents", agents / "linked.agents");
    fs::create_symlink(dir / "missing.agents", agents / "dangling.agents");

    const GenomeConflictResult result =
        findGenomeConflicts({"bengal.gen"}, {linkedGenetics}, mappings, BackupPolicy{}, {linkedAgents});
    EXPECT_EQ(result.newNames, (Names{{"bengal.gen", "g26.bengal.gen"}}));
}

} // namespace
} // namespace quorbel
