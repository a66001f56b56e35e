/*
 * Checks the texts that dialogs show about files and finished operations, mostly by comparing
 * whole strings. The first tests call plain functions with hand-made lists and measuring
 * callbacks, so they need no window. The LabelHelpers tests build real frames, labels and panes,
 * because wrapping, tooltips and text boxes depend on fonts and child windows. The last test fills
 * reslot, install and batch results with the same two warnings and looks for them in the text made
 * from each result. Expected strings are exact down to line feeds, so a change of wording in the
 * UI code has to be made here too.
 */
#include "ui/ReportText.h"
#include "support/GuiTest.h"
#include "ui/BatchReslotDialog.h"
#include "ui/DeleteDialog.h"
#include "ui/InstallDialog.h"
#include "ui/ReslotDialog.h"

#include <wx/collpane.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

namespace quorbel {
namespace {

TEST(FileReports, GroupsSortedByHeadingWithAnEmptyLineBetween) {
    const std::vector<FileChange> changes = {
        {"egg.agents", "My Agents", "delete", ""},
        {"norn.gen", "DS Genetics", "rename", "norn2.gen"},
        {"b.att", "My Agents", "modify", ""}, // same heading again, further down the list
        {"same.gen", "DS Genetics", "rename", "same.gen"},
        {"x.gen", "DS Genetics", "rename", ""},
        {"m.c16", "Body Data", "modify", "n.c16"}, // a new name wins over the kind
        {"Ünï.gen", "C3 Genetics", "modify", ""},
    };
    EXPECT_EQ(formatFileList(changes), wxString::FromUTF8("[Body Data]\n  m.c16\n\n"
                                                          "[C3 Genetics]\n  Ünï.gen\n\n"
                                                          "[DS Genetics]\n  norn.gen\n  same.gen\n  x.gen\n\n"
                                                          "[My Agents]\n  egg.agents\n  b.att\n"));
    // A new name that differs from the old one gives an arrow, whatever the kind says. An equal or
    // empty new name gives the bare file name, as for same.gen and x.gen. Without a new name,
    // "modify" adds "(modified)" and "delete" adds nothing.
    EXPECT_EQ(formatChangeReport(changes),
              wxString::FromUTF8("[Body Data]\n  m.c16 -> n.c16\n\n"
                                 "[C3 Genetics]\n  Ünï.gen (modified)\n\n"
                                 "[DS Genetics]\n  norn.gen -> norn2.gen\n  same.gen\n  x.gen\n\n"
                                 "[My Agents]\n  egg.agents\n  b.att (modified)\n"));
    // An empty list gives a sentence instead of an empty string, so a pane filled from it is not
    // blank.
    EXPECT_EQ(formatFileList({}), "No files affected.");
    EXPECT_EQ(formatChangeReport({}), "No files affected.");
}

// breakLongWords gets its measuring functions as arguments, so the cuts can be checked with fixed
// widths instead of a real font.
TEST(WordBreaking, LongWordsAreCutToTheWidthAndSeparatorsKept) {
    // Ten pixels per character.
    const auto extent = [](const wxString& word) { return static_cast<int>(word.length()) * 10; };
    // Partial extents are running totals: "abc" gives 10, 20, 30, and entry i - 1 is the width of
    // the first i characters.
    const auto partial = [](const wxString& word) {
        std::vector<int> widths;
        for (std::size_t i = 1; i <= word.length(); ++i) {
            widths.push_back(static_cast<int>(i) * 10);
        }
        return widths;
    };
    // Stands for a measurement that yields no widths at all.
    const auto none = [](const wxString&) { return std::vector<int>(); };
    struct Case {
        const char* what;
        const char* label;
        int pixels;
        const char* expected;
    };
    // At 40 pixels a piece holds four characters, so the twelve of "/abcdefgh/ij" become three
    // pieces. "ab cd" is 50 pixels wide in all, but each word takes 20 of the 30 allowed, so
    // nothing is cut. At 5 pixels not even one character fits, and a piece still takes one. The
    // umlauts count as one character each, not as their two UTF-8 bytes.
    const Case cases[] = {
        {"words that fit are left to the library", "ab cd", 30, "ab cd"},
        {"a long path is cut into pieces of the width", "/abcdefgh/ij", 40, "/abc\ndefg\nh/ij"},
        {"blank runs, tabs and line feeds stay", "a   b\n\tc", 10, "a   b\n\tc"},
        {"a character wider than the line is a piece of its own", "abc", 5, "a\nb\nc"},
        {"multi-byte characters are never split", "ÄÖÜäöü", 30, "ÄÖÜ\näöü"},
        {"empty", "", 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(breakLongWords(wxString::FromUTF8(c.label), c.pixels, extent, partial),
                  wxString::FromUTF8(c.expected));
    }
    // The word is 60 pixels wide for a limit of 20, so it would be cut if there were widths to cut
    // by.
    EXPECT_EQ(breakLongWords("abcdef", 20, extent, none), "abcdef") << "no partial extents: left whole";
}

using LabelHelpers = test::GuiTest;

// The font on the test machine decides where lines break, so this checks properties of the result
// and not an exact text: no character lost, no line too wide.
TEST_F(LabelHelpers, WrappedLabelFitsTheWidthOnScreen) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wrap");
    auto* text = new wxStaticText(frame, wxID_ANY, wxString());
    // Has blanks where the library can break and a long file name without any, which has to be cut
    // inside the word.
    const wxString path = "/home/player/Creatures/Docking Station/My Agents/"
                          "AVeryLongBreedPackageNameWithoutAnyBlanksInIt_version_2_final.agents";
    text->SetLabelText(path);
    wrapLabel(text, 120);
    const wxString wrapped = text->GetLabelText();
    // The library's own wrap turns the blanks it breaks at into line breaks.
    wxString joined = wrapped;
    wxString original = path;
    // A break may stand in place of a blank or inside a word. Taking line feeds and blanks out of
    // both strings makes the two kinds compare alike.
    joined.Replace("\n", "");
    joined.Replace(" ", "");
    original.Replace(" ", "");
    EXPECT_EQ(joined, original) << "nothing but line breaks was added";
    wxClientDC dc(text);
    dc.SetFont(text->GetFont());
    // wrapLabel takes its width in device-independent pixels, while the text extents are in real
    // ones, so the limit is converted before comparing.
    const int limit = text->FromDIP(wxSize(120, 0)).x;
    int lines = 0;
    // Empty lines are returned as tokens too, so they count as lines.
    for (const wxString& line : wxStringTokenize(wrapped, "\n", wxTOKEN_RET_EMPTY_ALL)) {
        ++lines;
        EXPECT_LE(dc.GetTextExtent(line).x, limit) << line;
    }
    EXPECT_GT(lines, 2);
    // A null label is accepted; the test passes if the call returns.
    wrapLabel(nullptr, 100);
    frame->Destroy();
}

// The tooltip depends on whether the new text fits the label: none if it fits, otherwise the given
// text, or the label's own text if the given one is empty.
TEST_F(LabelHelpers, TooltipOnlyWhenTheLabelMayNotFit) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "labels");
    auto* text = new wxStaticText(frame, wxID_ANY, "-", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    // Gives the label a small minimum width: the seven characters of "a&b.gen" fit, the 71 of
    // `many` do not.
    text->SetMinSize(wxSize(120, -1));
    setLabelWithTooltip(text, "a&b.gen", "");
    EXPECT_EQ(text->GetLabelText(), "a&b.gen") << "'&' is part of a file name, not a mnemonic";
    EXPECT_EQ(text->GetToolTipText(), "") << "fits: no tooltip";

    const wxString many = "one_long_genome_name.gen, another_long_genome_name.gen, a_third_one.gen";
    setLabelWithTooltip(text, many, "full\nlist");
    EXPECT_EQ(text->GetToolTipText(), "full\nlist");
    setLabelWithTooltip(text, many, "");
    EXPECT_EQ(text->GetToolTipText(), many) << "no tooltip text given: the label itself";
    // The label still has the tooltip from the call before, so this also covers taking an old one
    // away.
    setLabelWithTooltip(text, "-", "");
    EXPECT_EQ(text->GetToolTipText(), "") << "fits again: the tooltip goes";
    setLabelWithTooltip(nullptr, "x", "y");
    frame->Destroy();
}

TEST_F(LabelHelpers, PaneSettersFillTheFirstTextBoxOnly) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panes");
    auto* pane = new wxCollapsiblePane(frame, wxID_ANY, "Files");
    // Comes before the text boxes among the pane's children, so the setters have to pass over it.
    new wxStaticText(pane->GetPane(), wxID_ANY, "caption");
    auto* first =
        new wxTextCtrl(pane->GetPane(), wxID_ANY, "old", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    auto* second = new wxTextCtrl(pane->GetPane(), wxID_ANY, "untouched");
    const std::vector<FileChange> changes = {{"a.gen", "DS Genetics", "rename", "b.gen"}};
    showFileListInPane(pane, changes);
    EXPECT_EQ(first->GetValue(), "[DS Genetics]\n  a.gen\n");
    showChangeReportInPane(pane, changes);
    EXPECT_EQ(first->GetValue(), "[DS Genetics]\n  a.gen -> b.gen\n") << "replaced, not appended";
    EXPECT_EQ(second->GetValue(), "untouched");

    // A pane without a text box, and no pane at all, leave the setters nothing to fill; both calls
    // must simply return.
    auto* empty = new wxCollapsiblePane(frame, wxID_ANY, "Nothing");
    new wxStaticText(empty->GetPane(), wxID_ANY, "no text box");
    showFileListInPane(empty, changes);
    showChangeReportInPane(nullptr, changes);
    frame->Destroy();
}

// Where the engines tell what they left behind (an undo folder kept, working files left, copies
// still in the backup folder): every report, of a success or a failure, shows each warning of its
// result in the engine's order.
TEST(OperationReports, EveryReportShowsEveryWarningInOrder) {
    const std::vector<std::string> warnings = {
        "The undo folder with the only originals was kept: /g/.qrl-undo",
        "A working file was left: a0028.c16.qrl-new"};
    // A failed and a finished result of each kind share the same warnings, so one pair of strings
    // can be looked for in every text below.
    ReslotResult failed;
    failed.message = "1 file could not be moved.";
    failed.failures = {{"a0028.c16", "DS/Images", "in use"}};
    failed.warnings = warnings;
    ReslotResult done;
    done.success = true;
    done.warnings = warnings;
    InstallResult installFailed;
    installFailed.message = "disk full";
    installFailed.warnings = warnings;
    InstallResult installed;
    installed.success = true;
    installed.warnings = warnings;
    installed.genomeRenames = {{"old.gen", "new.gen"}};
    // One breed on Norn slot 40 with a single move to slot 6. In file names slot 40 is written 28
    // and slot 6 is written g, hence a0028.c16 to a00g.c16 further down.
    const BatchMove move{40, {{Genus::Norn, 40, Genus::Norn, 6, std::nullopt}}};
    BatchReslotTally batchFailed;
    // The caller sets the total; addToTally adds the outcome of one breed and puts the breed's
    // label, "28 (40): ", before its messages and warnings.
    batchFailed.total = 1;
    addToTally(batchFailed, move, failed);
    BatchReslotTally batchDone;
    batchDone.total = 1;
    addToTally(batchDone, move, done);
    const auto joined = [](const std::vector<wxString>& notes) {
        wxString text;
        for (const wxString& note : notes) {
            text += note + "\n";
        }
        return text;
    };

    struct Case {
        const char* report;
        wxString text;
        std::string prefix; // what each warning starts with in this report
    };
    // Where a success text holds counts only, the warnings are taken from bulletLines instead.
    const Case cases[] = {
        {"delete failed", deleteFailureText(failed), ""},
        {"delete done", deleteSuccessReport(done).text, ""},
        {"reslot failed", reslotFailureText(failed), ""},
        {"reslot done", bulletLines(done.warnings), ""},
        {"batch failed", batchReslotIncompleteText(batchFailed), "28 (40): "},
        {"batch done", bulletLines(batchDone.warnings), "28 (40): "},
        {"install failed", installFailureText(installFailed), ""},
        {"install done", joined(installNotes(installed)), ""},
        {"agent install failed", agentOnlyFailureText(installFailed), ""},
        {"agent install done", agentOnlySuccessText(installed), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const std::string text = c.text.utf8_string();
        const std::size_t first = text.find(c.prefix + warnings[0]);
        const std::size_t second = text.find(c.prefix + warnings[1]);
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_NE(second, std::string::npos) << text;
        // npos is the largest std::size_t, so a second warning that was not found would pass this
        // comparison; the two checks before it rule that out.
        EXPECT_LT(first, second) << text;
    }
    // A failure report keeps its problems first and gives the warnings a heading of their own.
    EXPECT_TRUE(deleteFailureText(failed).utf8_string().ends_with("(DS/Images): in use\n\nWarnings:\n- " +
                                                                  warnings[0] + "\n- " + warnings[1]));
    // Without a list of failed files the warnings' heading follows the message directly.
    EXPECT_EQ(installFailureText(installFailed).utf8_string(),
              "Install failed: disk full\n\nWarnings:\n- " + warnings[0] + "\n- " + warnings[1]);
    // The batch's failure names the breed's message after its files, the warnings after both.
    EXPECT_EQ(batchReslotIncompleteText(batchFailed).utf8_string(),
              "Reslotted 0 of 1 breeds.\n1 failed:\n\n- 28 (40): could not move a0028.c16 to a00g.c16 "
              "(DS/Images): in use\n- 28 (40): 1 file could not be moved.\n\nWarnings:\n- 28 (40): " +
                  warnings[0] + "\n- 28 (40): " + warnings[1]);
    // The tally holds both warnings, yet this text leaves them out.
    EXPECT_EQ(batchReslotCompleteText(batchDone).utf8_string(),
              "Reslotted 1 breeds.\n\nGenomes updated: 0\nFiles renamed: 0\nAgents updated: 0");
}

} // namespace
} // namespace quorbel
