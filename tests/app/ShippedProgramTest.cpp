// The program a player runs has none of the test hooks: the variables that make the test variant
// answer dialogs, close its window, crash or record what it opens do nothing in it.
#include "AppFixture.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace quorbel {
namespace {

using test::AppHome;
using test::readText;

const char* const kTestVariables[] = {"QUORBEL_TEST_MESSAGE_ANSWER", "QUORBEL_TEST_CLOSE_AFTER_START",
                                      "QUORBEL_TEST_CRASH", "QUORBEL_TEST_OPEN_LOG"};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(ShippedProgram, NamesNoTestVariable) {
    const std::string shipped = fileBytes(QUORBEL_SHIPPED_PROGRAM);
    const std::string variant = fileBytes(QUORBEL_PROGRAM);
    ASSERT_FALSE(shipped.empty());
    for (const char* name : kTestVariables) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(contains(shipped, name));
        EXPECT_TRUE(contains(variant, name)) << "the test variant reads it, so the search would find it";
    }
}

TEST(ShippedProgram, RefusalAtStartUpIsNotAnsweredByATest) {
#ifdef QUORBEL_COMPATIBLE_BUILD
    GTEST_SKIP() << "the compatible build has no processor check";
#endif
    // Without a display the refusal can only be answered No; a test answer of Yes would open the
    // download page.
    for (const bool shipped : {true, false}) {
        SCOPED_TRACE(shipped ? "shipped program" : "test variant");
        AppHome home;
        home.options.environment.insert_or_assign("ORVANE_CPUCHECK_FORCE_FAIL", std::string("1"));
        home.options.environment.insert_or_assign("QUORBEL_TEST_MESSAGE_ANSWER", std::string("yes"));
        home.options.environment.insert_or_assign("DISPLAY", std::nullopt);
        home.options.environment.insert_or_assign("WAYLAND_DISPLAY", std::nullopt);
        if (shipped) {
            home.options.program = QUORBEL_SHIPPED_PROGRAM;
        }
        const auto run = home.run();
        ASSERT_TRUE(run.exited) << run.standardError;
        EXPECT_EQ(run.exitCode, 1);
        if (shipped) {
            EXPECT_FALSE(std::filesystem::exists(home.openLog()));
        } else {
            EXPECT_EQ(readText(home.openLog()), QUORBEL_DOWNLOAD_URL "\n");
        }
    }
}

using ShippedProgramWindow = test::GuiTest;

TEST_F(ShippedProgramWindow, KeepsRunningWithEveryTestVariableSet) {
    // The test variant would crash at once here; without the crash it would answer the settings
    // dialog of a first start and close its window within a second.
    AppHome home;
    home.options.program = QUORBEL_SHIPPED_PROGRAM;
    home.options.environment["QUORBEL_TEST_CRASH"] = "segv";
    home.options.environment["QUORBEL_TEST_MESSAGE_ANSWER"] = "yes";
    home.options.timeout = std::chrono::seconds(5);
    const auto run = home.run();
    EXPECT_TRUE(run.timedOut) << run.standardError;
    EXPECT_FALSE(contains(run.standardError, "dialog:")) << run.standardError;
    EXPECT_FALSE(contains(run.standardError, "closing:")) << run.standardError;
    for (const std::string& name : AppHome::files(home.settingsFolder())) {
        EXPECT_FALSE(contains(name, "_crash_")) << name;
    }
    EXPECT_TRUE(AppHome::files(home.tmp()).empty());
}

} // namespace
} // namespace quorbel
