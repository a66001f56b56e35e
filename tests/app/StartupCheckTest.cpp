/*
 * Runs the program as a child process with a forced processor-check failure and judges it from
 * outside: exit code, standard error and the files left behind. Each test fills the environment in
 * the fixture's home before calling run(), then reads the result. A refusal must exit with 1 and
 * print the full refusal text; only a yes answer may leave an entry in the open log.
 */
#include "AppFixture.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::AppHome;

// Searched for as one unbroken substring, so a change to the program's wording, line breaks or
// download address must be made here too.
const std::string kRefusal =
    "This version of Quorbel needs a processor with AVX2 (most PCs from 2013 onward).\n"
    "Please download the compatibility version from " QUORBEL_DOWNLOAD_URL ".\n\n"
    "Open the download page?";

class StartupCheck : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef QUORBEL_COMPATIBLE_BUILD
        // A skip in SetUp also keeps the test body from running.
        GTEST_SKIP() << "the compatible build has no processor check";
#endif
    }
    AppHome home;
};

TEST_F(StartupCheck, OnlyExactlyOneInTheVariableForcesTheFailure) {
    if (!test::guiReady()) {
        GTEST_SKIP() << "no display: the values that let the program start need one (scripts/test.sh)";
    }
    // This machine has the AVX2 level, so everything but "1" lets the program start.
    struct Case {
        std::optional<std::string> value;
        bool refused;
    };
    // Unset and empty are separate cases; "11" and " 1" would catch a prefix match or a trimmed
    // comparison.
    const Case cases[] = {{std::nullopt, false}, {"1", true}, {"0", false},
                          {"11", false},         {"", false}, {" 1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "unset");
        home.options.environment["ORVANE_CPUCHECK_FORCE_FAIL"] = c.value;
        const auto run = home.run();
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, c.refused ? 1 : 0);
        // Checks both directions: the text must be there on refusal and absent otherwise.
        EXPECT_EQ(run.standardError.find(kRefusal) != std::string::npos, c.refused) << run.standardError;
        EXPECT_FALSE(std::filesystem::exists(home.openLog()));
    }
}

TEST_F(StartupCheck, RefusalRunsNothingOfTheProgram) {
    // The crash test would crash at once if the program's own start-up ran: it must not.
    home.options.environment["ORVANE_CPUCHECK_FORCE_FAIL"] = "1";
    home.options.environment["QUORBEL_TEST_CRASH"] = "segv";
    const auto run = home.run();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(AppHome::files(home.settingsFolder()).empty());
    EXPECT_TRUE(AppHome::files(home.tmp()).empty());
}

TEST_F(StartupCheck, AnsweringYesOpensTheDownloadPageOnceAndStillExitsWithOne) {
    home.options.environment["ORVANE_CPUCHECK_FORCE_FAIL"] = "1";
    home.options.environment["QUORBEL_TEST_MESSAGE_ANSWER"] = "yes";
    const auto run = home.run();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1);
    // The whole log is compared, so a second logged line would fail the test.
    EXPECT_EQ(test::readText(home.openLog()), QUORBEL_DOWNLOAD_URL "\n");
}

TEST_F(StartupCheck, WithoutDisplayTheMessageOnlyGoesToStandardError) {
    // No test answer: the real message path, which must not wait for a window nobody can see.
    home.options.environment["ORVANE_CPUCHECK_FORCE_FAIL"] = "1";
    home.options.environment["QUORBEL_TEST_MESSAGE_ANSWER"] = std::nullopt;
    home.options.environment["DISPLAY"] = std::nullopt;
    home.options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    const auto run = home.run();
    // Checked first so that a hang is reported as a timeout.
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("Quorbel: " + kRefusal), std::string::npos) << run.standardError;
    EXPECT_FALSE(std::filesystem::exists(home.openLog()));
}

} // namespace
} // namespace quorbel
