// Texts of the install dialog that need no window: unpack failures, grouped file names and the
// reports after an install.
#include "game/formats/SlotCode.h"
#include "ui/GuiText.h"
#include "ui/InstallDialog.h"
#include "ui/ReportText.h"

namespace quorbel {

// The text ends with a line break when there is any, so a caller can put more text straight after
// it. With 7 failures it lists five and closes with "...and 2 more"; with exactly 5 the closing
// line is left out.
wxString describeUnpackFailures(const std::vector<std::string>& failures) {
    if (failures.empty()) {
        return {};
    }
    wxString text = failures.size() == 1
                        ? wxString("1 file could not be unpacked:\n")
                        : wxString::Format("%zu files could not be unpacked:\n", failures.size());
    for (std::size_t i = 0; i < failures.size() && i < 5; ++i) {
        text += "  - " + toGui(failures[i]) + "\n";
    }
    if (failures.size() > 5) {
        text += wxString::Format("  ...and %zu more\n", failures.size() - 5);
    }
    return text;
}

// Renames are told in the future tense because the game, not this install, extracts the genome.
// Warnings follow as paragraphs of their own, without the heading that the failure texts get from
// warningsSection.
wxString agentOnlySuccessText(const InstallResult& result) {
    wxString text = wxString::Format("Agent installed.\n\nAssigned slot: %s (%s)\n\nCreatures will extract "
                                     "the breed files when you first use "
                                     "the egg.",
                                     toGui(slotCodeLabel(result.slot)), toGui(genusName(result.genus)));
    if (!result.genomeRenames.empty()) {
        text +=
            "\n\nAnother breed already uses this genome filename. Creatures will extract this breed's genome "
            "under the name shown below.";
        for (const auto& [from, to] : result.genomeRenames) {
            text += wxString::Format("\n    %s  ->  %s", toGui(from), toGui(to));
        }
    }
    for (const std::string& warning : result.warnings) {
        text += "\n\n" + toGui(warning);
    }
    return text;
}

// Each failure shows its file and, if there is one, its reason; unlike installFailureText, this
// text leaves out `where`.
wxString agentOnlyFailureText(const InstallResult& result) {
    wxString text = "Failed to install agent file: " + toGui(result.message);
    for (const FileFailure& failure : result.failures) {
        text += "\n- " + toGui(failure.file);
        if (!failure.reason.empty()) {
            text += ": " + toGui(failure.reason);
        }
    }
    return text + warningsSection(result.warnings);
}

// Place and reason are optional parts of a failure's line: file "a.gen", where "Genetics" and
// reason "in use" give "- a.gen (Genetics): in use", and with both empty only "- a.gen" remains.
wxString installFailureText(const InstallResult& result) {
    wxString text = "Install failed: " + toGui(result.message);
    // Together with the break that starts each bullet, this leaves an empty line between the
    // message and the list.
    if (!result.failures.empty()) {
        text += "\n";
    }
    for (const FileFailure& failure : result.failures) {
        text += "\n- " + toGui(failure.file);
        if (!failure.where.empty()) {
            text += " (" + toGui(failure.where) + ")";
        }
        if (!failure.reason.empty()) {
            text += ": " + toGui(failure.reason);
        }
    }
    return text + warningsSection(result.warnings);
}

// One entry per warning, then at most one entry that holds all renames together; the result is
// empty when there is nothing to note.
std::vector<wxString> installNotes(const InstallResult& result) {
    std::vector<wxString> notes;
    for (const std::string& warning : result.warnings) {
        notes.push_back(toGui(warning));
    }
    if (!result.genomeRenames.empty()) {
        wxString text =
            "Another breed already uses this genome filename. This breed's genome was renamed as shown "
            "below.\n";
        for (const auto& [from, to] : result.genomeRenames) {
            text += wxString::Format("    %s  ->  %s\n", toGui(from), toGui(to));
        }
        notes.push_back(text);
    }
    return notes;
}

// Only a count of 1 takes the singular; 0 reads "0 files for other slots were skipped."
wxString skippedFilesText(std::size_t count) {
    return wxString::Format("%zu file%s for other slots %s skipped.", count, count == 1 ? "" : "s",
                            count == 1 ? "was" : "were");
}

// Headings follow changes of label from one file to the next, without sorting: labels A, A, B, A
// print the heading A twice, so files of one label must be adjacent to share a block.
wxString installedFilesText(const std::vector<NamedFile>& files) {
    wxString text;
    // Starts empty, so files at the head of the list with an empty label get no heading, and no
    // empty line precedes the first block.
    std::string current;
    for (const auto& [name, label] : files) {
        if (label != current) {
            if (!current.empty()) {
                text += "\n";
            }
            text += "[" + toGui(label) + "]\n";
            current = label;
        }
        text += "  " + toGui(name) + "\n";
    }
    return text;
}

} // namespace quorbel
