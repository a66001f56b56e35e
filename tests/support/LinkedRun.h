#pragma once
// A delete or a reslot run through linked folders (LinkedFolder.h), and its comparison with the
// same run through the folders themselves. Header only: the reslot result comes from the engines.

#include "reslot/ReslotResult.h"
#include "support/LinkedFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorbel::test {

struct LinkedRun {
    ReslotResult result;
    std::map<std::string, std::string> game; // the Docking Station folder afterwards (dropUncompared)
    std::vector<std::string> copies;         // each backup copy's name and bytes (copiesOf)
};

// The run's result and the Docking Station folder's files afterwards; the links are checked.
inline LinkedRun linkedRun(ReslotResult result, std::map<std::string, std::string> gameFolder, Linked linked,
                           const FakeInstallation& game) {
    LinkedRun run{std::move(result), std::move(gameFolder), {}};
    dropUncompared(run.game);
    run.copies = copiesOf(run.result.backupFiles);
    expectLinksKept(linked, game);
    return run;
}

// The run through links succeeded as the plain one did: the same warnings, files and copies.
inline void expectSameAs(const LinkedRun& run, const LinkedRun& plain) {
    ASSERT_TRUE(run.result.success) << run.result.message;
    EXPECT_EQ(run.result.warnings, plain.result.warnings);
    EXPECT_EQ(run.game, plain.game);
    EXPECT_EQ(run.copies, plain.copies);
    EXPECT_EQ(run.result.genomesChanged, plain.result.genomesChanged);
    EXPECT_EQ(run.result.filesChanged, plain.result.filesChanged);
}

} // namespace quorbel::test
