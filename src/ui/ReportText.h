#pragma once
// Shared helpers of the operation dialogs: grouped text reports of the files an install, reslot
// or delete will touch (shown in the text box of a collapsible pane), labels that carry their
// full text as a tooltip when they may not fit, and a word wrapper that also breaks words wider
// than the line.

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class wxCollapsiblePane;
class wxStaticText;
class wxWindow;

namespace quorbel {

// One planned change of one file. Texts are UTF-8, as the engines give them.
struct FileChange {
    std::string file;    // name or path as shown; for a rename, the old name
    std::string group;   // heading it is listed under ("DS Genetics", "My Agents", ...)
    std::string kind;    // "modify", "rename", "delete", ...; only "modify" marks the line
    std::string newName; // for a rename, the new name; empty otherwise
};

// "No files affected." for no change; otherwise one "[heading]" block per group, headings in
// byte order, changes of a group in list order, an empty line between groups.
wxString formatFileList(const std::vector<FileChange>& changes);
// The same blocks, with renames shown as "old -> new" and modifications marked "(modified)".
wxString formatChangeReport(const std::vector<FileChange>& changes);

// One "- line" line each, in the list's order, without a line break at the end; "" for none.
// The reports list a result's warnings this way.
wxString bulletLines(const std::vector<std::string>& lines);
// "\n\nWarnings:\n" and the warnings as bullet lines, for the end of a report's text; "" for none.
wxString warningsSection(const std::vector<std::string>& warnings);

// Put the report into the first text control of the pane's inner window; a null pane, or one
// without a text control, is left alone.
void showFileListInPane(wxCollapsiblePane* pane, const std::vector<FileChange>& changes);
void showChangeReportInPane(wxCollapsiblePane* pane, const std::vector<FileChange>& changes);

// Sets the label; when the control's best width exceeds its minimum width, the tooltip (or, when
// that is empty, the label) shows the full text, otherwise no tooltip shows. Null is ignored.
void setLabelWithTooltip(wxWindow* control, const wxString& label, const wxString& tooltip);

// Wraps the static text's label at `width` device-independent pixels. Words wider than the line
// (long paths) are cut into pieces that fit; blanks and line breaks stay as they are; the library
// then wraps at the blanks. Null is ignored.
void wrapLabel(wxStaticText* text, int width);

// The label that wrapLabel sets, before the library's own wrap: each word wider than `pixels`
// cut into pieces by `partialExtents` (the width from the word's start up to and including each
// character; an empty result leaves the word whole), `extent` measuring a whole word.
wxString breakLongWords(const wxString& label, int pixels, const std::function<int(const wxString&)>& extent,
                        const std::function<std::vector<int>(const wxString&)>& partialExtents);

} // namespace quorbel
