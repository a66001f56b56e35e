// File-name helpers of the install engine.

#include "install/NameHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::TempDir;

TEST(SanitizeFileName, ReplacesReservedCharactersAndTrimsDotsAndBlanks) {
    // In the first case the blank and dots at the front and the dots and blanks at the end are
    // dropped, and the colon, star and question mark each become an underscore. Dots inside a name
    // stay, as "_.._evil.gen" shows.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" ..a:b*c?.txt. . ", "a_b_c_.txt"},
        {". . ..", ""},
        {"", ""},
        {"a\\b/c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"..\\..\\evil.gen", "_.._evil.gen"},
        {"ok name.gen", "ok name.gen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitizeFileName(c.in), c.out) << c.in;
    }
}

TEST(AppendListSummary, ShowsFiveNamesThenCountsTheRest) {
    std::string text = "Skipped:";
    // Seven names give five lines and a count of two. Exactly five, as below, get no count line,
    // and an empty list leaves the text untouched.
    appendListSummary(text, {"a", "b", "c", "d", "e", "f", "g"});
    EXPECT_EQ(text, "Skipped:\n    a\n    b\n    c\n    d\n    e\n    ...and 2 more");

    std::string five;
    appendListSummary(five, {"a", "b", "c", "d", "e"});
    EXPECT_EQ(five, "\n    a\n    b\n    c\n    d\n    e");

    std::string none = "x";
    appendListSummary(none, {});
    EXPECT_EQ(none, "x");
}

TEST(IsInstallableFileName, GoesByTheLastExtensionInAnyCase) {
    for (const char* yes : {"A01A.C16", "x.AGENTS", "a.agent", "n.gen", "n.GNO", "b.s16", "b.S32", "b.att"}) {
        EXPECT_TRUE(isInstallableFileName(yes)) << yes;
    }
    // "c16" has no dot and so no extension, and "archive.c16.bak" counts as .bak.
    for (const char* no : {"", "readme.txt", "c16", "archive.c16.bak", "a.zip", ".c16x"}) {
        EXPECT_FALSE(isInstallableFileName(no)) << no;
    }
}

TEST(DropDuplicateNames, KeepsTheFirstSpellingAndTheOrder) {
    std::vector<std::string> names{"a.gen", "A.GEN", "b.gen", "B.Gen", "c.gen"};
    dropDuplicateNamesIgnoringCase(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a.gen", "b.gen", "c.gen"}));
}

TEST(CaseFolding, ChangesOnlyAsciiLetters) {
    // "É" in UTF-8 and in Latin-1 must not fold onto anything, nor bytes above 0x7f onto letters.
    std::vector<std::string> names{"\xc3\x89.gen", "\xc3\xa9.gen", "\xc9.gen", "\xe9.gen"};
    // In both encodings the two forms differ by 0x20, just as ASCII cases do (0x89 and 0xa9, 0xc9
    // and 0xe9), so a fold that flips that bit without checking for a letter would merge them.
    dropDuplicateNamesIgnoringCase(names);
    EXPECT_EQ(names.size(), 4u);
}

TEST(FindFileIgnoringCase, ReturnsTheSpellingOnDisk) {
    TempDir dir;
    dir.write("A00A.C16", "x");
    dir.write("Sub/inner.gen", "x");
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "a00a.c16"), "A00A.C16");
    // Folders are matched as well as files.
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "SUB"), "Sub");
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "inner.gen"), ""); // not recursive
    // A missing folder gives an empty name, not an exception.
    EXPECT_EQ(findFileIgnoringCase(dir / "missing", "a00a.c16"), "");
}

} // namespace
} // namespace quorbel
