/*
 * Counts the saved creatures whose appearance genes point at the slots being moved or deleted, and
 * turns the result into a question for the user. The scans come in already made;
 * affectedCreaturesQuestion sorts their sources into affected, partly read and unreadable, then
 * writes the title and message without opening a window. confirmAffectedCreatures shows that
 * question, as a dialog with a check box or as a plain message box, and returns the answer.
 * Sources that could not be fully read are reported too, because finding no match there does not
 * prove that nothing is affected.
 */
#include "ui/AffectedCreatures.h"

#include "ui/GuiText.h"
#include "ui/ReportText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdint>

namespace quorbel {

namespace {

wxString listLine(const std::string& entry) {
    return "  - " + toGui(entry) + "\n";
}

// True when one gene matches one key in both genus and slot: a gene for genus 1, slot 4 does not
// match the keys (1, 5) and (2, 4). An empty slot list matches nothing.
bool usesSlots(const SavedCreature& creature, const std::vector<SlotKey>& slots) {
    return std::any_of(
        creature.appearance.begin(), creature.appearance.end(), [&](const SavedAppearance& gene) {
            return std::any_of(slots.begin(), slots.end(), [&](const SlotKey& key) {
                return gene.genus == static_cast<std::uint8_t>(key.genus) && gene.slot == key.slot;
            });
        });
}

// Counts creatures, not genes: one with three matching genes adds 1.
std::size_t affectedCount(const CreatureSource& source, const std::vector<SlotKey>& slots) {
    return static_cast<std::size_t>(
        std::count_if(source.creatures.begin(), source.creatures.end(),
                      [&](const SavedCreature& c) { return usesSlots(c, slots); }));
}

} // namespace

void describeAffectedExports(const ExportImpact& impact, wxString& message) {
    if (!impact.affected.empty()) {
        const std::size_t count = impact.affected.size();
        // The two endings work in opposite directions: 1 gives "creature ... uses", 3 gives
        // "creatures ... use".
        message += wxString::Format("\n%zu exported creature%s in My Creatures also use%s this breed:\n",
                                    count, count == 1 ? "" : "s", count == 1 ? "s" : "");
        for (const std::string& name : impact.affected) {
            message += listLine(name);
        }
        message += impact.updated
                       ? "These exports will be updated to the new slot.\n"
                       : "These exports will remain unchanged and may use different artwork when imported.\n";
    }
    // Independent of the list above, so a message can hold either part or both.
    if (!impact.unreadable.empty()) {
        message += "\nMy Creatures could not be fully read. Some affected exports may not be listed.\n";
        for (const std::string& entry : impact.unreadable) {
            message += listLine(entry);
        }
    }
}

AffectedCreaturesQuestion affectedCreaturesQuestion(const SavedCreatureScan& worlds,
                                                    const std::vector<SlotKey>& slots, CreatureChange mode,
                                                    bool canUpdateGenomes, const SavedCreatureScan* exports) {
    const bool reslot = mode == CreatureChange::Reslot;
    ExportImpact impact;
    impact.updated = reslot;
    // A null scan leaves both export lists empty, so the message says nothing about exports.
    if (exports != nullptr) {
        for (const CreatureSource& source : exports->sources) {
            // Each export lands in one list at most, and the order of the tests decides which: a
            // failed read counts as unreadable whatever was found in it, and an affected export
            // with skipped parts is listed only as affected.
            if (!source.ok) { // NOLINT(bugprone-branch-clone): an affected source is not unreadable
                impact.unreadable.push_back(source.name);
            } else if (affectedCount(source, slots) != 0) {
                impact.affected.push_back(source.name);
            } else if (source.skipped != 0) {
                impact.unreadable.push_back(source.name);
            }
        }
        // Folder-level problems have no source entry of their own, so they follow the export
        // names.
        impact.unreadable.insert(impact.unreadable.end(), exports->problems.begin(), exports->problems.end());
    }

    std::vector<std::pair<std::string, std::size_t>> affectedWorlds;
    std::size_t total = 0;
    // Worlds read to the end but with genomes that could not be used, with their count, and
    // worlds that could not be read in full: the second kind has no meaningful count.
    std::vector<std::string> partlyRead;
    std::uint64_t unreadableCount = 0;
    std::vector<std::string> notRead;
    for (const CreatureSource& source : worlds.sources) {
        // Counted before the readability tests, unlike for exports: a world that yields 2 matches
        // and then fails to read adds 2 to the total and is also listed in notRead.
        const std::size_t count = affectedCount(source, slots);
        if (count != 0) {
            affectedWorlds.emplace_back(source.name, count);
            total += count;
        }
        if (!source.ok) {
            notRead.push_back(source.name);
        } else if (source.skipped != 0) {
            partlyRead.push_back(source.name);
            unreadableCount += source.skipped;
        }
    }
    // A folder problem counts as well, since worlds in that folder may have no entry in the
    // sources.
    const bool worldsUnchecked = !partlyRead.empty() || !notRead.empty() || !worlds.problems.empty();

    AffectedCreaturesQuestion question;
    // Silence needs all four conditions: no match in worlds or exports, and nothing left unread in
    // either.
    if (total == 0 && !worldsUnchecked && impact.affected.empty() && impact.unreadable.empty()) {
        return question;
    }
    question.needed = true;
    const wxString action = reslot ? "reslotting" : "deleting this breed";
    const bool withCheckBox = reslot && canUpdateGenomes;
    wxString& message = question.message;
    if (total != 0) {
        message += total == 1
                       ? wxString::Format("%zu genome in saved worlds references this breed slot. It may "
                                          "belong to a creature, an egg, or an unborn creature.\n\n",
                                          total)
                       : wxString::Format("%zu genomes in saved worlds reference this breed slot. They may "
                                          "belong to creatures, eggs, or unborn creatures.\n\n",
                                          total);
        // The wording follows the number of genomes over all worlds, not the number of worlds.
        const bool one = total == 1;
        if (!reslot) {
            message += one ? "This creature will remain in its world and use fallback artwork.\n\n"
                           : "These creatures will remain in their worlds and use fallback artwork.\n\n";
        } else if (withCheckBox) {
            message += one ? "The genome will point to the new slot so the creature keeps its appearance."
                           : "Their genomes will point to the new slot so they keep their appearance.";
            message += " Clear the checkbox to keep the old slot and use fallback artwork.\n\n";
        } else {
            message +=
                one ? "This creature cannot be moved with the breed and will continue using the old slot.\n\n"
                    : "These creatures cannot be moved with the breed and will continue using the old "
                      "slot.\n\n";
        }
        message += "Affected worlds:\n";
        for (const auto& [name, count] : affectedWorlds) {
            message += wxString::Format("  - %s: %zu\n", toGui(name), count);
        }
        // With matches found, the three kinds of gap get separate paragraphs, because only the
        // partly read worlds have a file count worth showing.
        if (!partlyRead.empty()) {
            message += wxString::Format("\n%llu genome %s could not be read in %s:\n",
                                        static_cast<unsigned long long>(unreadableCount),
                                        unreadableCount == 1 ? "file" : "files",
                                        partlyRead.size() == 1 ? "this world" : "these worlds");
            for (const std::string& name : partlyRead) {
                message += listLine(name);
            }
        }
        if (!notRead.empty()) {
            message += notRead.size() == 1 ? "\nThis world could not be read in full:\n"
                                           : "\nThese worlds could not be read in full:\n";
            for (const std::string& name : notRead) {
                message += listLine(name);
            }
        }
        if (!worlds.problems.empty()) {
            message += "\nA saved-worlds folder could not be read, so its worlds were not checked:\n";
            for (const std::string& problem : worlds.problems) {
                message += listLine(problem);
            }
        }
    } else {
        // Without matches the gaps are merged into one list of names, and the exports may still be
        // the reason for asking.
        message += "The scan found no affected creatures in the worlds it could check.\n";
        if (worldsUnchecked) {
            message += "\nSome worlds could not be checked:\n";
            // Scan order, as the worlds were found.
            for (const CreatureSource& source : worlds.sources) {
                if (!source.ok || source.skipped != 0) {
                    message += listLine(source.name);
                }
            }
            for (const std::string& problem : worlds.problems) {
                message += listLine(problem);
            }
        }
    }
    // Comes after either branch, so exports are described whether or not a world was affected.
    describeAffectedExports(impact, message);
    message += "\nContinue with " + action + "?";

    // The box changes saved worlds only, so it is left out when just exports are affected or
    // something could not be read.
    question.offerCheckBox = withCheckBox && total != 0;
    // The strongest finding names the window. The last title remains for unreadable exports alone,
    // as the early return has already taken the case with nothing to report.
    if (total != 0 || !impact.affected.empty()) {
        question.title = "Creatures Will Be Affected";
    } else if (worldsUnchecked) {
        question.title = "Some Worlds Could Not Be Checked";
    } else {
        question.title = "Some Files Could Not Be Checked";
    }
    return question;
}

bool confirmAffectedCreatures(wxWindow* parent, const SavedCreatureScan& worlds,
                              const std::vector<SlotKey>& slots, CreatureChange mode, bool* updateGenomes,
                              bool backupsOn, const SavedCreatureScan* exports) {
    // Cleared first, so that every way out except a confirmed check box leaves it false.
    if (updateGenomes != nullptr) {
        *updateGenomes = false;
    }
    // A null updateGenomes rules out the check box, so offerCheckBox being true guarantees a
    // pointer to write through below.
    const AffectedCreaturesQuestion question =
        affectedCreaturesQuestion(worlds, slots, mode, updateGenomes != nullptr, exports);
    if (!question.needed) {
        return true;
    }
    const wxString buttonLabel = mode == CreatureChange::Reslot ? "Reslot" : "Delete";
    if (question.offerCheckBox) {
        wxDialog dialog(parent, wxID_ANY, question.title, wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* text = new wxStaticText(&dialog, wxID_ANY, wxString());
        // SetLabelText escapes ampersands, so one in a world name is shown instead of being taken
        // as a keyboard mnemonic. The text has to be set before it is wrapped.
        text->SetLabelText(question.message);
        wrapLabel(text, 460);
        sizer->Add(text, 0, wxALL, 10);
        auto* check = new wxCheckBox(&dialog, wxID_ANY,
                                     backupsOn ? "Update saved creatures' genomes (keep backups)"
                                               : "Update saved creatures' genomes (no backups)");
        check->SetValue(true);
        sizer->Add(check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        wxStdDialogButtonSizer* buttons = dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL);
        // Only the label changes; the button keeps the id wxID_OK that the result of ShowModal is
        // compared with.
        if (wxButton* ok = buttons->GetAffirmativeButton()) {
            ok->SetLabel(buttonLabel);
        }
        sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
        dialog.SetSizerAndFit(sizer);
        dialog.Centre();
        if (dialog.ShowModal() != wxID_OK) {
            return false;
        }
        *updateGenomes = check->GetValue();
        return true;
    }
    // No is the default answer and carries the label "Cancel", so pressing Enter by habit does not
    // start the operation. Anything but Yes counts as a refusal.
    wxMessageDialog box(parent, question.message, question.title, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    box.SetYesNoLabels(buttonLabel, "Cancel");
    return box.ShowModal() == wxID_YES;
}

} // namespace quorbel
