/*
 * Turns lists of file changes and warnings into plain text and fits text into wx controls. Both
 * change reports run through one grouping routine and differ only in the function that formats a
 * line; the pane functions build such a report and hand it to the pane's text box. Label wrapping
 * measures words with a device context, while the cutting itself works on widths from callbacks
 * and so needs no window.
 */
#include "ui/ReportText.h"

#include "ui/GuiText.h"

#include <wx/collpane.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <map>

namespace quorbel {

namespace {

// Groups in ascending byte order of their heading; changes of one group in list order.
template <typename Line> wxString groupedReport(const std::vector<FileChange>& changes, Line line) {
    if (changes.empty()) {
        return "No files affected.";
    }
    // The groups hold pointers into `changes`, which stays alive and unchanged for the whole call,
    // so no change is copied.
    std::map<std::string, std::vector<const FileChange*>> groups;
    for (const FileChange& change : changes) {
        groups[change.group].push_back(&change);
    }
    wxString report;
    bool first = true;
    for (const auto& [heading, members] : groups) {
        if (!first) {
            report += "\n";
        }
        first = false;
        report += "[" + toGui(heading) + "]\n";
        for (const FileChange* change : members) {
            report += line(*change);
        }
    }
    return report;
}

// Searches only the direct children of the inner window; a text box nested in a further panel is
// not found.
void showInPane(wxCollapsiblePane* pane, const wxString& report) {
    if (pane == nullptr || pane->GetPane() == nullptr) {
        return;
    }
    for (wxWindow* child : pane->GetPane()->GetChildren()) {
        if (auto* box = dynamic_cast<wxTextCtrl*>(child)) {
            // ChangeValue, unlike SetValue, sends no text event, so filling the box does not run
            // handlers for edits.
            box->ChangeValue(report);
            return;
        }
    }
}

// Slashes, backslashes and hyphens don't count, so a path without blanks is one word and can be
// cut anywhere.
bool isSeparator(wxUniChar ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

} // namespace

wxString formatFileList(const std::vector<FileChange>& changes) {
    return groupedReport(changes, [](const FileChange& change) { return "  " + toGui(change.file) + "\n"; });
}

wxString formatChangeReport(const std::vector<FileChange>& changes) {
    return groupedReport(changes, [](const FileChange& change) -> wxString {
        // A new name decides the form before `kind` is looked at: a "modify" change that also has
        // a different new name shows the arrow and no "(modified)".
        if (!change.newName.empty() && change.newName != change.file) {
            return "  " + toGui(change.file) + " -> " + toGui(change.newName) + "\n";
        }
        if (change.kind == "modify") {
            return "  " + toGui(change.file) + " (modified)\n";
        }
        return "  " + toGui(change.file) + "\n";
    });
}

wxString bulletLines(const std::vector<std::string>& lines) {
    wxString text;
    for (const std::string& line : lines) {
        // The text is empty only before the first line, as even an empty line adds "- "; the break
        // therefore falls between lines.
        text += (text.empty() ? "- " : "\n- ") + toGui(line);
    }
    return text;
}

wxString warningsSection(const std::vector<std::string>& warnings) {
    return warnings.empty() ? wxString() : "\n\nWarnings:\n" + bulletLines(warnings);
}

void showFileListInPane(wxCollapsiblePane* pane, const std::vector<FileChange>& changes) {
    showInPane(pane, formatFileList(changes));
}

void showChangeReportInPane(wxCollapsiblePane* pane, const std::vector<FileChange>& changes) {
    showInPane(pane, formatChangeReport(changes));
}

void setLabelWithTooltip(wxWindow* control, const wxString& label, const wxString& tooltip) {
    if (control == nullptr) {
        return;
    }
    // File names may hold '&', which a control's label would take for a mnemonic.
    if (auto* labelled = dynamic_cast<wxControl*>(control)) {
        labelled->SetLabelText(label);
    } else {
        control->SetLabel(label);
    }
    // The best size is cached, so it is dropped before it is measured for the new label.
    control->InvalidateBestSize();
    wxSize best = control->GetBestSize();
    const wxSize min = control->GetMinSize();
    const wxSize max = control->GetMaxSize();
    if (max.x >= 0 && best.x > max.x) {
        best.x = max.x;
    }
    if (min.x >= 0 && best.x < min.x) {
        best.x = min.x;
    }
    // With a minimum of 200 and a maximum of 300, a best width of 450 becomes 300 and sets the
    // tooltip, while 150 becomes 200 and removes it. An unset minimum is -1, which any best width
    // exceeds.
    if (best.x > min.x) {
        control->SetToolTip(tooltip.empty() ? label : tooltip);
    } else {
        control->UnsetToolTip();
    }
}

wxString breakLongWords(const wxString& label, int pixels, const std::function<int(const wxString&)>& extent,
                        const std::function<std::vector<int>(const wxString&)>& partialExtents) {
    wxString result;
    const auto emit = [&](const wxString& word) {
        if (word.empty()) {
            return;
        }
        if (extent(word) <= pixels) {
            result += word;
            return;
        }
        const std::vector<int> widths = partialExtents(word);
        // Cutting needs one width per character; when measuring failed and the list is empty, the
        // word stays whole.
        if (widths.size() != word.length()) {
            result += word;
            return;
        }
        std::size_t begin = 0;
        int base = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            // Widths count from the word's start, so `base` takes off what earlier pieces used.
            // With 10 pixels and widths 4, 8, 12, 16, 20, "abcde" becomes "ab", "cd", "e". The
            // test `i > begin` gives each piece at least one character, even one wider than the
            // line.
            if (widths[i] - base > pixels && i > begin) {
                result += word.Mid(begin, i - begin) + "\n";
                begin = i;
                base = widths[i - 1];
            }
        }
        result += word.Mid(begin);
    };
    wxString word;
    for (const wxUniChar ch : label) {
        if (isSeparator(ch)) {
            emit(word);
            word.clear();
            result += ch;
        } else {
            word += ch;
        }
    }
    // The last word has no separator after it, so it is emitted here.
    emit(word);
    return result;
}

void wrapLabel(wxStaticText* text, int width) {
    if (text == nullptr) {
        return;
    }
    const int pixels = text->FromDIP(wxSize(width, 0)).x;
    const wxString label = text->GetLabelText();
    if (!label.empty()) {
        wxClientDC dc(text);
        // Measures with the label's own font, so that the pieces fit as drawn.
        dc.SetFont(text->GetFont());
        const auto extent = [&dc](const wxString& word) { return dc.GetTextExtent(word).x; };
        const auto partial = [&dc](const wxString& word) {
            wxArrayInt widths;
            if (!dc.GetPartialTextExtents(word, widths)) {
                return std::vector<int>();
            }
            return std::vector<int>(widths.begin(), widths.end());
        };
        // The breaks become part of the label, and a later call keeps them; set the full text
        // again before wrapping to another width.
        text->SetLabelText(breakLongWords(label, pixels, extent, partial));
    }
    text->Wrap(pixels);
}

} // namespace quorbel
