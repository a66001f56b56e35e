/*
 * Starts the program as a separate process over a fresh AppHome and judges it from outside, by its
 * exit code, the "dialog:" and "closing:" lines on standard error, and the config.ini it leaves.
 * Arguments, game folders and settings have to be in place before home.run(), which returns after
 * the program has ended.
 */
#include "AppFixture.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::AppHome;
using test::readText;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program opens its windows: without a display these are skipped like the in-process ones.
using ProgramStart = test::GuiTest;

TEST_F(ProgramStart, FirstStartAsksForTheFoldersThenSavesAtExit) {
    AppHome home;
    const auto run = home.run();
    // The exit code is -1 unless the process ended by itself, so this comes first and prints the
    // captured output.
    ASSERT_TRUE(run.exited) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_TRUE(contains(run.standardError, "dialog: Settings: \n")) << run.standardError;
    EXPECT_TRUE(contains(run.standardError, "closing: Quorbel v1.0.1\n")) << run.standardError;
    const std::string ini = readText(home.settingsFolder() / "config.ini");
    // The line ends are part of the text searched for, which pins both folders as empty rather
    // than merely present.
    EXPECT_TRUE(contains(ini, "[Directories]\nDS=\nC3=\n")) << ini;
    EXPECT_TRUE(contains(ini, "LastGenus=0")) << ini;
    EXPECT_TRUE(contains(ini, "[Windows/MainFrame]")) << ini;
}

TEST_F(ProgramStart, UnknownOptionEndsStartUpBeforeTheSettings) {
    AppHome home;
    home.options.arguments = {"--no-such-option"};
    const auto run = home.run();
    ASSERT_TRUE(run.exited) << run.standardError;
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(contains(run.standardError, "closing:")) << run.standardError;
    EXPECT_FALSE(std::filesystem::exists(home.settingsFolder() / "config.ini"));
}

TEST_F(ProgramStart, OpensOverAConfiguredGameWithoutAsking) {
    AppHome home;
    for (const char* sub : {"Genetics", "Images", "Body Data"}) {
        std::filesystem::create_directories(home.dir / "DS" / sub);
    }
    // The value "Body Data" needs its own quotes because it contains a space.
    home.dir.write("DS/machine.cfg", "\"Genetics Directory\" Genetics\n\"Images Directory\" Images\n"
                                     "\"Body Data Directory\" \"Body Data\"\n");
    // This file names no backup folder, so the Directory entry checked below must have been filled
    // in by the program from the DS folder.
    home.dir.write("config/quorbel/config.ini", "[Directories]\nDS=" + (home.dir / "DS").string() + "\n");
    const auto run = home.run();
    ASSERT_TRUE(run.exited) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(contains(run.standardError, "dialog:")) << run.standardError;
    EXPECT_TRUE(contains(run.standardError, "closing: Quorbel v1.0.1\n"));
    const std::string ini = readText(home.settingsFolder() / "config.ini");
    EXPECT_TRUE(contains(ini, "Directory=" + (home.dir / "DS" / "Backups").string())) << ini;
}

} // namespace
} // namespace quorbel
