/*
 * Runs the real program as a child process in a throwaway home, tells it through
 * QUORBEL_TEST_CRASH how to crash, and then examines what is left: the end of the process, the
 * report files and the standard error text. The helpers at the top check file names and split a
 * report into its parts, failing the test at the first line that breaks the layout. The
 * environment must be changed before run(), since the child is started there. The tests share no
 * state, as each run has its own home.
 */
#include "AppFixture.h"
#include "support/GuiTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace quorbel {
namespace {

using test::AppHome;
using test::readText;

// Begins with the blank line that closes the call stack, because parse() keeps that line in the
// remainder it compares with this text.
const std::string kInstructions =
    "\n=== Instructions ===\n"
    "Email this crash report to " QUORBEL_CONTACT_ADDRESS ".\n\n"
    "Include the steps that led to the crash, how often it happens, and any agent "
    "files you can share.\n";

// Searched for inside the standard error output, so other output around it does no harm, but the
// path must stand exactly as given here.
std::string messageFor(const std::filesystem::path& report) {
    return "Quorbel Crash: Quorbel crashed and saved a report at\n\n" + report.string() +
           "\n\nEmail the report to " QUORBEL_CONTACT_ADDRESS ".\n";
}

// Eight digits, an underscore and six digits in local time, the form isStamp() accepts.
std::string localStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

// True when the text from `from` to its very end is exactly `count` characters out of `digits`. A
// longer or shorter text fails, and so does a count of 0; callers that check a middle part must
// cut the text off behind it first.
bool allOf(const std::string& text, std::size_t from, std::size_t count, const char* digits) {
    if (text.size() != from + count) {
        return false;
    }
    for (std::size_t i = from; i < text.size(); ++i) {
        if (std::strchr(digits, text[i]) == nullptr) {
            return false;
        }
    }
    return count > 0;
}

// The length is tested first, which keeps s[8] and both substr calls in range. Only the shape
// counts: a month of 99 would pass.
bool isStamp(const std::string& s) {
    return s.size() == 15 && s[8] == '_' && allOf(s.substr(0, 8), 0, 8, "0123456789") &&
           allOf(s.substr(9), 0, 6, "0123456789");
}

// The total length is compared first, so nothing extra can hide in the name. With process id 4321
// and suffix "-2" the tail is "_4321-2.txt", and the name has 14 + 15 + 11 = 40 characters.
bool isReportName(const std::string& name, pid_t pid, const std::string& suffix = "") {
    const std::string prefix = "Quorbel_crash_";
    const std::string tail = "_" + std::to_string(pid) + suffix + ".txt";
    return name.size() == prefix.size() + 15 + tail.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           isStamp(name.substr(prefix.size(), 15)) &&
           name.compare(prefix.size() + 15, tail.size(), tail) == 0;
}

// The report's structure: the head, the type block, the call stack and the instructions.
struct ParsedReport {
    // The hexadecimal digits after "0x", in lower case.
    std::string code;
    // The lines between the address and the call stack, each with its line break, ready to compare
    // with a whole expected block.
    std::string typeBlock;
    // The text behind the address of each frame; the list index is the frame number.
    std::vector<std::string> frames;
};

// Problems are recorded with ADD_FAILURE, which does not stop the test, as the fatal ASSERT macros
// cannot be used in a function that returns a value. After a failure the caller goes on with
// whatever was filled in so far.
ParsedReport parse(const std::string& text) {
    ParsedReport parsed;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each line must end in a line break, so a report cut off in the middle of a line is noticed
    // here.
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            ADD_FAILURE() << "report does not end with a line break";
            return parsed;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    auto fail = [&](std::size_t at) {
        ADD_FAILURE() << "unexpected line " << at << " in report:\n" << text;
        return parsed;
    };
    const std::string codeLead = "Exception Code: 0x";
    const std::string addressLead = "Exception Address: 0x";
    if (lines.size() < 10 || lines[0] != "=== Quorbel Crash Report ===" || lines[1] != "Version: 1.0.1") {
        return fail(0);
    }
    if (lines[2].compare(0, 6, "Time: ") != 0 || !isStamp(lines[2].substr(6)) || !lines[3].empty()) {
        return fail(2);
    }
    // The lead is compared before its length is subtracted, so the subtraction cannot wrap. The
    // code has no leading zeros, and allOf() refuses an empty one, so the index in the last
    // condition is valid.
    if (lines[4].compare(0, codeLead.size(), codeLead) != 0 ||
        !allOf(lines[4], codeLead.size(), lines[4].size() - codeLead.size(), "0123456789abcdef") ||
        lines[4][codeLead.size()] == '0') {
        return fail(4);
    }
    parsed.code = lines[4].substr(codeLead.size());
    // Unlike the code, the address is padded to 16 digits and written in upper case.
    if (lines[5].compare(0, addressLead.size(), addressLead) != 0 ||
        !allOf(lines[5], addressLead.size(), 16, "0123456789ABCDEF") || !lines[6].empty()) {
        return fail(5);
    }
    std::size_t at = 7;
    for (; at < lines.size() && !lines[at].empty(); ++at) {
        parsed.typeBlock += lines[at] + "\n";
    }
    // Steps over the blank line that ended the type block; the bounds check covers a report that
    // stops there.
    if (++at >= lines.size() || lines[at] != "=== Call Stack ===") {
        return fail(at);
    }
    // Frame numbers must run from 0 without gaps, since the expected lead is built from the number
    // of frames taken so far.
    for (++at; at < lines.size() && !lines[at].empty(); ++at) {
        const std::string lead = "#" + std::to_string(parsed.frames.size()) + "  0x";
        // In "#3  0x4f2a name" the lead has 6 characters and the space is at 10, so the 4
        // characters between are checked as the address and "name" is kept.
        const std::size_t space = lines[at].find(' ', lead.size());
        if (lines[at].compare(0, lead.size(), lead) != 0 || space == std::string::npos ||
            !allOf(lines[at].substr(0, space), lead.size(), space - lead.size(), "0123456789abcdef") ||
            space + 1 >= lines[at].size()) {
            return fail(at);
        }
        parsed.frames.push_back(lines[at].substr(space + 1));
    }
    std::string rest;
    for (; at < lines.size(); ++at) {
        rest += lines[at] + "\n";
    }
    EXPECT_EQ(rest, kInstructions);
    return parsed;
}

// The program is started as a child and opens its window before it crashes (or, in a normal run,
// closes it), so it needs a display as much as the window tests do.
class CrashReport : public test::GuiTest {};

// Looks for a part of the frame text, so whatever else the line holds beside the function name
// does not matter.
bool anyFrameNames(const ParsedReport& report, const std::string& name) {
    for (const auto& f : report.frames) {
        if (f.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(CrashReport, EachKindOfCrashLeavesAReportAndEndsTheProcess) {
    struct Case {
        const char* kind;
        int signal;
        const char* code;
        const char* typeBlock;
        const char* frame; // a function that must show in the call stack
    };
    // Several kinds end in the same signal, so the signal alone proves little: "abort" and "throw"
    // differ in their code, "segv" and "write" only in the operation line and the frame.
    const Case cases[] = {
        {"segv", SIGSEGV, "c0000005",
         "Exception Type: Access Violation (0xC0000005)\n  Operation: Read\n  Address: 0x0\n",
         "quorbel::crash_test::readAddressZero()"},
        {"write", SIGSEGV, "c0000005",
         "Exception Type: Access Violation (0xC0000005)\n  Operation: Write\n  Address: 0x0\n",
         "quorbel::crash_test::writeAddressZero()"},
        {"stack", SIGSEGV, "c00000fd", "Exception Type: Stack Overflow (0xC00000FD)\n",
         "quorbel::crash_test::recurseForever(int)"},
        {"thread-stack", SIGSEGV, "c00000fd", "Exception Type: Stack Overflow (0xC00000FD)\n",
         "quorbel::crash_test::recurseForever(int)"},
        {"fpe", SIGFPE, "c0000094", "Exception Type: Integer Divide by Zero (0xC0000094)\n",
         "quorbel::crash_test::divideByZero()"},
        {"ill", SIGILL, "c000001d", "Exception Type: Unknown\n",
         "quorbel::crash_test::executeInvalidInstruction()"},
        {"bus", SIGBUS, "c0000006", "Exception Type: Unknown\n", "quorbel::crash_test::readBeyondFileEnd()"},
        {"abort", SIGABRT, "40000015", "Exception Type: Unknown\n", "quorbel::crash_test::crashIfAsked()"},
        {"throw", SIGABRT, "e06d7363", "Exception Type: Unknown\n", "quorbel::crash_test::throwFromThread()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new home for each kind, so that the single report expected below can only come from
        // this run.
        AppHome home;
        home.options.environment["QUORBEL_TEST_CRASH"] = c.kind;
        const auto run = home.run();
        ASSERT_FALSE(run.timedOut);
        // Writing the report must not swallow the crash: the process still has to die from the
        // signal that belongs to its kind.
        EXPECT_TRUE(run.signaled) << run.standardError;
        EXPECT_EQ(run.signal, c.signal);

        const auto reports = AppHome::files(home.settingsFolder());
        // Fatal, because reports[0] is read next.
        ASSERT_EQ(reports.size(), 1u) << run.standardError;
        EXPECT_TRUE(isReportName(reports[0], run.pid)) << reports[0];
        const auto path = home.settingsFolder() / reports[0];
        EXPECT_NE(run.standardError.find(messageFor(path)), std::string::npos) << run.standardError;

        const auto report = parse(readText(path));
        EXPECT_EQ(report.code, c.code);
        EXPECT_EQ(report.typeBlock, c.typeBlock);
        EXPECT_FALSE(report.frames.empty());
        EXPECT_LE(report.frames.size(), 128u);
        EXPECT_TRUE(anyFrameNames(report, c.frame)) << readText(path);
        // The temporary folder is only the fallback, so nothing may be left there when the
        // settings folder works.
        EXPECT_TRUE(AppHome::files(home.tmp()).empty());
    }
}

TEST_F(CrashReport, StackOverflowStackIsCutAt128Frames) {
    AppHome home;
    home.options.environment["QUORBEL_TEST_CRASH"] = "stack";
    home.run();
    const auto reports = AppHome::files(home.settingsFolder());
    ASSERT_EQ(reports.size(), 1u);
    // The test of all kinds only sets 128 as the upper limit; endless recursion must fill it
    // exactly.
    EXPECT_EQ(parse(readText(home.settingsFolder() / reports[0])).frames.size(), 128u);
}

TEST_F(CrashReport, ReportOfTheSameSecondIsNotOverwritten) {
    // Earlier reports under the names this run would take (its process id, this second and the
    // next few): the new report must go beside them under a "-2" name.
    AppHome home;
    home.options.environment["QUORBEL_TEST_CRASH"] = "segv";
    std::vector<std::filesystem::path> earlier;
    // The names contain the process id, which is known only once the child exists, so the files
    // are written from this hook.
    home.options.beforeStart = [&](pid_t pid) {
        const std::time_t now = std::time(nullptr);
        // Covers the current second and the four after it, as the child needs some time before it
        // crashes. A crash later than that would find its name free, and no "-2" report would turn
        // up.
        for (int s = 0; s < 5; ++s) {
            earlier.push_back(home.dir.write("config/quorbel/Quorbel_crash_" + localStamp(now + s) + "_" +
                                                 std::to_string(pid) + ".txt",
                                             "earlier report"));
        }
    };
    const auto run = home.run();
    ASSERT_TRUE(run.signaled);
    for (const auto& e : earlier) {
        EXPECT_EQ(readText(e), "earlier report");
    }
    const auto reports = AppHome::files(home.settingsFolder());
    // One file more than before: the new report replaced none of the earlier ones and came alone.
    ASSERT_EQ(reports.size(), earlier.size() + 1);
    std::vector<std::string> added;
    for (const auto& r : reports) {
        // The earlier files do not match, as their names lack the suffix and are two characters
        // shorter.
        if (isReportName(r, run.pid, "-2")) {
            added.push_back(r);
        }
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(parse(readText(home.settingsFolder() / added[0])).code, "c0000005");
    EXPECT_NE(run.standardError.find(messageFor(home.settingsFolder() / added[0])), std::string::npos);
}

TEST_F(CrashReport, TwoThreadsCrashingTogetherLeaveTwoCompleteReports) {
    AppHome home;
    home.options.environment["QUORBEL_TEST_CRASH"] = "threads";
    const auto run = home.run();
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(run.signaled);
    const auto reports = AppHome::files(home.settingsFolder());
    // Both reports carry the same process id and may fall into the same second, so two files also
    // show that neither thread took the other's name.
    ASSERT_EQ(reports.size(), 2u) << run.standardError;
    for (const auto& r : reports) {
        SCOPED_TRACE(r);
        // parse() checks the layout from the first line to the last, so text of the two threads
        // mixed in one file would fail here.
        const auto report = parse(readText(home.settingsFolder() / r));
        EXPECT_EQ(report.code, "c0000005");
        EXPECT_TRUE(anyFrameNames(report, "quorbel::crash_test::readAddressZero()"));
    }
}

TEST_F(CrashReport, UnusableSettingsFolderSendsTheReportToTheTemporaryFolder) {
    // The settings folder cannot be made: a file stands where its parent should be.
    AppHome home;
    home.dir.write("config", "not a folder");
    home.options.environment["QUORBEL_TEST_CRASH"] = "segv";
    const auto run = home.run();
    ASSERT_TRUE(run.signaled);
    const auto reports = AppHome::files(home.tmp());
    ASSERT_EQ(reports.size(), 1u) << run.standardError;
    EXPECT_EQ(parse(readText(home.tmp() / reports[0])).code, "c0000005");
    EXPECT_NE(run.standardError.find(messageFor(home.tmp() / reports[0])), std::string::npos)
        << run.standardError;
}

TEST_F(CrashReport, MessageNamesTheFullPathWhenTheTemporaryFolderIsGivenRelative) {
    AppHome home;
    home.dir.write("config", "not a folder");
    // Relative to the working directory of the test; the folder itself is the same, so it is still
    // listed through home.tmp() below.
    home.options.environment["TMPDIR"] = std::filesystem::relative(home.tmp()).string();
    home.options.environment["QUORBEL_TEST_CRASH"] = "segv";
    const auto run = home.run();
    ASSERT_TRUE(run.signaled);
    const auto reports = AppHome::files(home.tmp());
    ASSERT_EQ(reports.size(), 1u) << run.standardError;
    // The expected text has the absolute path right after the blank line, so a message that
    // repeats the relative TMPDIR is not found.
    EXPECT_NE(run.standardError.find(messageFor(std::filesystem::absolute(home.tmp()) / reports[0])),
              std::string::npos)
        << run.standardError;
}

TEST_F(CrashReport, NormalRunWritesNoReport) {
    AppHome home;
    const auto run = home.run();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // Checked separately because files() returns an empty list for a folder it cannot open, which
    // would not tell a missing folder from an empty one.
    EXPECT_TRUE(std::filesystem::is_directory(home.settingsFolder()));
    // Comparing the whole list catches a stray file of any name, not just one that looks like a
    // report.
    EXPECT_EQ(AppHome::files(home.settingsFolder()), std::vector<std::string>{"config.ini"})
        << "no report beside it";
}

} // namespace
} // namespace quorbel
