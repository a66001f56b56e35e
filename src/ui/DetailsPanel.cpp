/*
 * Shows one slot of the main window's slot grid: its names, genome and file counts, and buttons
 * that fit what the slot holds. ShowSlot and Clear set which slot is shown, and the handlers look
 * its breed up in the grid again, so no copy of the breed is kept here. The buttons hand the work
 * to the main window, except for the file list, which is built and shown here. A typed name goes
 * at once into the settings in memory and into the grid, for linked slots too, and is written to
 * disk a little later. That write comes when the timer runs out, on Enter or when the name box
 * loses focus, whichever is first.
 */
#include "ui/DetailsPanel.h"

#include "game/formats/SlotCode.h"
#include "settings/AppSettings.h"
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/ReportText.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

namespace quorbel {

namespace {

// Zero takes the plural: 0 gives "0 files", 1 gives "1 file", 2 gives "2 files".
wxString countText(std::size_t count) {
    return wxString::Format("%zu %s", count, count == 1 ? "file" : "files");
}

wxString genusText(Genus genus) {
    return toGui(genusName(genus));
}

// One genome from either game, an extra genome or body part files are enough. The .gno companions
// are not looked at, so one of them alone does not make a breed count as installed.
bool hasBreedFiles(const BreedInfo& breed) {
    return !breed.dsGenome.empty() || !breed.c3Genome.empty() || !breed.extraGenomes.empty() ||
           breed.files.hasBodyPartFiles();
}

// The headers of the art sections by the installations that hold the breed.
wxString artHeader(const BreedInfo& breed, const char* kind) {
    // For the kind "Images" the three results are "[C3 Images]", "[Images (DS & C3)]" and "[DS
    // Images]". The test for a breed outside DS comes first, so the later test of inC3 only has to
    // tell "both" from "DS alone".
    if (!breed.inDs) {
        return wxString::Format("[C3 %s]\n", kind);
    }
    if (breed.inC3) {
        return wxString::Format("[%s (DS & C3)]\n", kind);
    }
    return wxString::Format("[DS %s]\n", kind);
}

} // namespace

BreedStatus breedStatus(const BreedInfo& breed) {
    // Official and available slots get a dash and an empty tooltip; ShowSlot takes the empty text
    // as the sign to remove the tooltip.
    if (breed.kind != BreedKind::ThirdParty) {
        return {"-", ""};
    }
    const bool breedFiles = hasBreedFiles(breed);
    // The agent list is tested before the breed files, so the two results below can both rely on
    // at least one agent being there.
    if (breed.agents.empty()) {
        return {"Breed Files Only", "Breed files are installed without an agent."};
    }
    if (breedFiles) {
        return {"Agent and Breed Files", "The agent and breed files are installed."};
    }
    return {"Agent Only", "Creatures will extract the breed files when you first use the egg."};
}

// Builds the text section by section, in a fixed order: genomes, images, overlays, body data,
// agents, exported creatures. A section without files leaves out its header too, and a report that
// stays empty becomes "No files found.".
wxString slotFilesReport(const BreedInfo& breed) {
    wxString report;
    // Appends one indented file line to the report, with the tag in brackets when there is one. It
    // holds the report by reference, so it must not outlive this function.
    const auto line = [&report](const std::string& name, const char* tag = nullptr) {
        report += tag == nullptr ? wxString::Format("  %s\n", toGui(name))
                                 : wxString::Format("  %s (%s)\n", toGui(name), tag);
    };
    const bool genetics = !breed.dsGenome.empty() || !breed.c3Genome.empty() || !breed.extraGenomes.empty();
    if (genetics) {
        report += "[Genetics]\n";
        if (!breed.dsGenome.empty()) {
            line(breed.dsGenome, "DS");
            if (!breed.dsGno.empty()) {
                line(breed.dsGno, "DS");
            }
        }
        // When both games use the same genome name, the file is listed once, under the DS tag, and
        // the C3 .gno is left out with it. With different names both genomes appear, each followed
        // by its own companion.
        if (!breed.c3Genome.empty() && breed.c3Genome != breed.dsGenome) {
            line(breed.c3Genome, "C3");
            if (!breed.c3Gno.empty()) {
                line(breed.c3Gno, "C3");
            }
        }
        for (const ExtraGenome& extra : breed.extraGenomes) {
            const char* tag = extra.isDs ? "DS" : "C3";
            line(extra.fileName, tag);
            if (!extra.gnoName.empty()) {
                line(extra.gnoName, tag);
            }
        }
    }
    const auto genus = static_cast<std::uint8_t>(breed.genus);
    // The names are worked out from the genus and slot as well as from the stored file set, so
    // both must belong to this same breed.
    const std::vector<std::string> sprites = breed.files.spriteFileNames(genus, breed.slot);
    if (!sprites.empty()) {
        // The blank line separates this section from the genetics above; without a genetics
        // section the report would otherwise start with an empty line.
        if (genetics) {
            report += "\n";
        }
        report += artHeader(breed, "Images");
        for (const std::string& name : sprites) {
            line(name);
        }
    }
    if (!breed.files.overlays.empty()) {
        report += "\n" + artHeader(breed, "Overlays");
        for (const std::string& name : breed.files.overlays) {
            line(name);
        }
    }
    const std::vector<std::string> bodyData = breed.files.attachmentFileNames(genus, breed.slot);
    if (!bodyData.empty()) {
        report += "\n" + artHeader(breed, "Body Data");
        for (const std::string& name : bodyData) {
            line(name);
        }
    }
    if (!breed.agents.empty()) {
        report += "\n[My Agents]\n";
        for (const BreedAgent& agent : breed.agents) {
            line(agent.fileName);
        }
    }
    if (!breed.exports.empty()) {
        report += "\n[My Creatures]\n";
        for (const std::string& name : breed.exports) {
            line(name);
        }
    }
    return report.empty() ? wxString("No files found.") : report;
}

// The panel keeps a plain pointer to the main window, and most handlers test it for null before
// use. The timer has the panel as its owner, so its events arrive at the handler bound below.
// Windows made with new belong to their parent window, which destroys them.
DetailsPanel::DetailsPanel(wxWindow* parent, MainWindow* mainWindow)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      mainWindow_(mainWindow), nameSaveTimer_(this, ID_NAME_SAVE_TIMER) {
    // The columns and buttons take the static box as their parent, not the panel, since they lie
    // inside it.
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "Details");
    wxWindow* boxParent = box->GetStaticBox();

    const auto valueText = [](wxWindow* owner, long style = 0) {
        return new wxStaticText(owner, wxID_ANY, "-", wxDefaultPosition, wxDefaultSize, style);
    };
    const auto row = [](wxFlexGridSizer* grid, wxWindow* owner, const char* caption, wxWindow* value) {
        grid->Add(new wxStaticText(owner, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(value, 0, wxALIGN_CENTER_VERTICAL);
    };

    auto* left = new wxPanel(boxParent);
    auto* leftGrid = new wxFlexGridSizer(2, 5, 10);
    leftGrid->AddGrowableCol(1, 1);
    // Without wxTE_PROCESS_ENTER the box would not send the wxEVT_TEXT_ENTER event that saves the
    // name on Enter.
    nameBox = new wxTextCtrl(left, ID_NAME, "", wxDefaultPosition, left->FromDIP(wxSize(150, -1)),
                             wxTE_PROCESS_ENTER);
    leftGrid->Add(new wxStaticText(left, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
    leftGrid->Add(nameBox, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    genusValue = valueText(left);
    slotValue = valueText(left);
    typeValue = valueText(left);
    statusValue = valueText(left);
    row(leftGrid, left, "Genus:", genusValue);
    row(leftGrid, left, "Slot:", slotValue);
    row(leftGrid, left, "Type:", typeValue);
    row(leftGrid, left, "Status:", statusValue);
    left->SetSizer(leftGrid);

    auto* middle = new wxPanel(boxParent);
    auto* middleGrid = new wxFlexGridSizer(2, 5, 10);
    middleGrid->AddGrowableCol(1, 1);
    // Two blank cells fill the first row, so that "Genome:" starts level with the second row of
    // the left column instead of beside the name box.
    middleGrid->Add(new wxStaticText(middle, wxID_ANY, " "));
    middleGrid->Add(new wxStaticText(middle, wxID_ANY, " "));
    // A list of genome names can be wider than its column; the label then ends in an ellipsis, and
    // the full list is in the tooltip that ShowSlot sets.
    genomeValue = valueText(middle, wxST_ELLIPSIZE_END);
    genomeValue->SetMinSize(wxSize(middle->FromDIP(120), -1));
    middleGrid->Add(new wxStaticText(middle, wxID_ANY, "Genome:"), 0, wxALIGN_CENTER_VERTICAL);
    middleGrid->Add(genomeValue, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    spritesValue = valueText(middle);
    attachmentsValue = valueText(middle);
    overlaysValue = valueText(middle);
    agentsValue = valueText(middle);
    row(middleGrid, middle, "Sprites:", spritesValue);
    row(middleGrid, middle, "Attachments:", attachmentsValue);
    row(middleGrid, middle, "Overlays:", overlaysValue);
    row(middleGrid, middle, "Agents:", agentsValue);
    middle->SetSizer(middleGrid);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    reslotButton = new wxButton(boxParent, ID_RESLOT, "Reslot...");
    deleteButton = new wxButton(boxParent, ID_DELETE, "Delete...");
    showFilesButton = new wxButton(boxParent, ID_SHOW_FILES, "Show Files...");
    installFileButton = new wxButton(boxParent, ID_INSTALL_FILE, "Install From File...");
    installFolderButton = new wxButton(boxParent, ID_INSTALL_FOLDER, "Install From Folder...");
    for (wxButton* button : {reslotButton, deleteButton, showFilesButton, installFileButton}) {
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 3);
    }
    buttons->Add(installFolderButton, 0, wxEXPAND);

    box->Add(left, 1, wxEXPAND | wxALL, 5);
    box->Add(middle, 1, wxEXPAND | wxALL, 5);
    box->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    SetSizer(box);

    // Button and text events are command events, which travel up from the child to its parents, so
    // the panel can catch them by id.
    Bind(wxEVT_BUTTON, &DetailsPanel::OnReslot, this, ID_RESLOT);
    Bind(wxEVT_BUTTON, &DetailsPanel::OnDelete, this, ID_DELETE);
    Bind(wxEVT_BUTTON, &DetailsPanel::OnShowFiles, this, ID_SHOW_FILES);
    Bind(wxEVT_BUTTON, &DetailsPanel::OnInstallFromFile, this, ID_INSTALL_FILE);
    Bind(wxEVT_BUTTON, &DetailsPanel::OnInstallFromFolder, this, ID_INSTALL_FOLDER);
    Bind(wxEVT_TEXT, &DetailsPanel::OnNameChanged, this, ID_NAME);
    Bind(wxEVT_TIMER, &DetailsPanel::OnNameSaveTimer, this, ID_NAME_SAVE_TIMER);
    nameBox->Bind(wxEVT_TEXT_ENTER, &DetailsPanel::OnNameEnter, this);
    // Focus events do not travel up to the parent, so this handler has to be bound on the text box
    // itself.
    nameBox->Bind(wxEVT_KILL_FOCUS, &DetailsPanel::OnNameFocusLost, this);

    // Comes last because it writes to the labels, the name box and the buttons, which must all
    // exist by then.
    Clear();
}

// Returns a pointer into the grid, or null when no slot is shown, there is no main window or the
// cell is empty. The pointer holds only while that cell keeps its value, so callers fetch it anew
// and do not store it. A result other than null also proves that mainWindow_ is set.
const BreedInfo* DetailsPanel::shownBreed() const {
    if (!hasSlot_ || mainWindow_ == nullptr) {
        return nullptr;
    }
    const SlotGrid::Cell& cell = mainWindow_->slotGrid.cell(shownGenus_, shownSlot_);
    return cell.has_value() ? &*cell : nullptr;
}

// Puts the panel into its state without a slot. Only hasSlot_ marks that state: the last genus,
// slot and selection stay as they were and must not be read as current. A name still waiting to be
// saved is not dropped, since neither the timer nor nameDirty_ is touched.
void DetailsPanel::Clear() {
    hasSlot_ = false;
    slotValue->SetLabel("-");
    typeValue->SetLabel("-");
    statusValue->SetLabel("-");
    statusValue->UnsetToolTip();
    genusValue->SetLabel("-");
    genusValue->UnsetToolTip();
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT. With SetValue, filling the box from code
    // would run OnNameChanged as if the user had typed.
    nameBox->ChangeValue("");
    nameBox->Disable();
    setLabelWithTooltip(genomeValue, "-", "");
    for (wxStaticText* value : {spritesValue, attachmentsValue, overlaysValue, agentsValue}) {
        value->SetLabel("-");
    }
    UpdateReslotButton();
}

// Shows the given slot as the leading one of a selection in the same genus. A null selection means
// this slot alone. The test for an edit in progress has to come before the shown genus and slot
// are overwritten, because it compares the new ones with the old.
void DetailsPanel::ShowSlot(Genus genus, std::uint8_t slot, const std::set<int>* selection) {
    // The user is typing a name for this very slot: the box stays as the user left it (a refresh
    // that follows a linked name change would otherwise push the fallback name in mid-edit).
    const bool editingName = hasSlot_ && genus == shownGenus_ && slot == shownSlot_ &&
                             (nameDirty_ || wxWindow::FindFocus() == nameBox);
    shownGenus_ = genus;
    shownSlot_ = slot;
    hasSlot_ = true;
    // The caller may pass the panel's own selection_ back in for a refresh; it is then already
    // right and is not copied onto itself.
    if (selection == nullptr) {
        selection_ = {slot};
    } else if (selection != &selection_) {
        selection_ = *selection;
    }
    const BreedInfo* breed = shownBreed();

    wxString slotText = toGui(slotCodeLabel(slot));
    if (breed != nullptr) {
        // The linked slots follow the shown slot, each with its genus, because a link can lead to
        // a slot of another genus.
        for (const SlotLink& link : breed->links) {
            slotText += ", " + genusText(link.genus) + " " + toGui(slotCodeLabel(link.slot));
        }
    }
    // The leading slot is already named, so the count leaves it out: three selected slots give
    // "(+2 more)".
    if (selection_.size() >= 2) {
        slotText += wxString::Format(" (+%zu more)", selection_.size() - 1);
    }
    slotValue->SetLabelText(slotText);

    wxString genusLine = genusText(genus);
    // The genus of the slot and the one in the genome can differ. The second is shown only when a
    // genus gene was read and disagrees with the slot.
    if (breed != nullptr && breed->hasGenusGene && breed->genusGene != genus) {
        genusLine += " (genetically " + genusText(breed->genusGene) + ")";
        genusValue->SetToolTip(
            wxString::Format("This breed uses artwork from %s slots. Its genus in Creatures is "
                             "%s, even after reslotting.",
                             genusText(genus), genusText(breed->genusGene)));
    } else {
        genusValue->UnsetToolTip();
    }
    genusValue->SetLabel(genusLine);

    if (breed != nullptr) {
        typeValue->SetLabel(toGui(breedKindName(breed->kind)));
        const BreedStatus status = breedStatus(*breed);
        statusValue->SetLabel(status.value);
        if (status.tooltip.empty()) {
            statusValue->UnsetToolTip();
        } else {
            statusValue->SetToolTip(status.tooltip);
        }
        if (!editingName) {
            nameBox->ChangeValue(toGui(breed->displayName()));
        }
        // The names of official breeds are shown but cannot be edited; OnNameChanged turns them
        // away as well.
        nameBox->Enable(breed->kind != BreedKind::Official);

        // Collects each genome name once, DS first. With "a.gen" for DS and C3 and "b.gen" as an
        // extra, the label reads "a.gen, b.gen" and the tooltip has the two names on separate
        // lines.
        std::vector<std::string> genomes;
        if (!breed->dsGenome.empty()) {
            genomes.push_back(breed->dsGenome);
        }
        // At this point the list holds the DS genome at most, so comparing with the front is
        // enough to find a duplicate.
        if (!breed->c3Genome.empty() && (genomes.empty() || genomes.front() != breed->c3Genome)) {
            genomes.push_back(breed->c3Genome);
        }
        for (const ExtraGenome& extra : breed->extraGenomes) {
            if (std::find(genomes.begin(), genomes.end(), extra.fileName) == genomes.end()) {
                genomes.push_back(extra.fileName);
            }
        }
        if (genomes.empty()) {
            setLabelWithTooltip(genomeValue, "-", "");
        } else {
            wxString label;
            wxString full;
            for (std::size_t i = 0; i < genomes.size(); ++i) {
                label += (i == 0 ? "" : ", ") + toGui(genomes[i]);
                full += (i == 0 ? "" : "\n") + toGui(genomes[i]);
            }
            setLabelWithTooltip(genomeValue, label, full);
        }
        spritesValue->SetLabel(countText(breed->files.sprites.count() + breed->files.extraSprites.size()));
        attachmentsValue->SetLabel(
            countText(breed->files.attachments.count() + breed->files.extraAttachments.size()));
        overlaysValue->SetLabel(countText(breed->files.overlays.size()));
        agentsValue->SetLabel(countText(breed->agents.size()));
    } else {
        // An empty cell is a free slot. Every field is reset here, or the values of the slot shown
        // before would remain.
        typeValue->SetLabel("Available");
        statusValue->SetLabel("-");
        statusValue->UnsetToolTip();
        nameBox->ChangeValue("");
        nameBox->Disable();
        setLabelWithTooltip(genomeValue, "-", "");
        for (wxStaticText* value : {spritesValue, attachmentsValue, overlaysValue, agentsValue}) {
            value->SetLabel("-");
        }
    }
    UpdateReslotButton();
}

// Chooses the buttons from three cases: no slot hides them all, a slot with an official or
// third-party breed shows reslot, delete and the file list, and any other slot shows the two
// install buttons. ShowSlot and Clear call it last, once hasSlot_ and the selection are up to
// date.
void DetailsPanel::UpdateReslotButton() {
    wxButton* all[] = {reslotButton, deleteButton, showFilesButton, installFileButton, installFolderButton};
    if (!hasSlot_) {
        for (wxButton* button : all) {
            button->Hide();
        }
    } else {
        const BreedInfo* breed = shownBreed();
        // A missing breed counts as available. The branch that reads the grid through mainWindow_
        // is therefore reached only when shownBreed found a cell, which means the pointer is set.
        const BreedKind kind = breed != nullptr ? breed->kind : BreedKind::Available;
        if (kind == BreedKind::Official || kind == BreedKind::ThirdParty) {
            const bool thirdParty = kind == BreedKind::ThirdParty;
            std::size_t count = 0;
            // Only third-party breeds in the selection are counted. Four selected slots, of which
            // one is empty and one official, give "Reslot 2 Breeds..." if the leading slot is
            // third-party. OnReslot filters in the same way, so the label and the action agree.
            for (const int slot : selection_) {
                const SlotGrid::Cell& cell =
                    mainWindow_->slotGrid.cell(shownGenus_, static_cast<std::uint8_t>(slot));
                if (cell.has_value() && cell->kind == BreedKind::ThirdParty) {
                    ++count;
                }
            }
            reslotButton->SetLabel(thirdParty && count >= 2 ? wxString::Format("Reslot %zu Breeds...", count)
                                                            : wxString("Reslot..."));
            // For an official breed the two buttons stay visible but disabled, and only the file
            // list can be used.
            reslotButton->Enable(thirdParty);
            deleteButton->Enable(thirdParty);
            reslotButton->Show();
            deleteButton->Show();
            showFilesButton->Show();
            installFileButton->Hide();
            installFolderButton->Hide();
        } else {
            reslotButton->Hide();
            deleteButton->Hide();
            showFilesButton->Hide();
            installFileButton->Show();
            installFolderButton->Show();
        }
    }
    // Buttons coming and going change the panel's height.
    Layout();
    if (GetParent() != nullptr) {
        GetParent()->Layout();
    }
}

// Passes on the third-party slots of the selection as a group when there are at least two. With
// fewer, the shown slot goes alone through the call for a single breed.
void DetailsPanel::OnReslot(wxCommandEvent&) {
    if (!hasSlot_ || mainWindow_ == nullptr) {
        return;
    }
    std::vector<std::uint8_t> slots;
    for (const int slot : selection_) {
        const SlotGrid::Cell& cell = mainWindow_->slotGrid.cell(shownGenus_, static_cast<std::uint8_t>(slot));
        if (cell.has_value() && cell->kind == BreedKind::ThirdParty) {
            slots.push_back(static_cast<std::uint8_t>(slot));
        }
    }
    if (slots.size() >= 2) {
        mainWindow_->ReslotBreeds(shownGenus_, slots);
    } else {
        mainWindow_->ReslotBreed(shownGenus_, shownSlot_);
    }
}

// Works on the leading slot only, however many slots are selected.
void DetailsPanel::OnDelete(wxCommandEvent&) {
    if (hasSlot_ && mainWindow_ != nullptr) {
        mainWindow_->DoDelete(shownGenus_, shownSlot_);
    }
}

void DetailsPanel::OnInstallFromFile(wxCommandEvent&) {
    if (mainWindow_ != nullptr) {
        // The conditional has type int, so -1 stays apart from every slot number, which is an
        // unsigned byte. It tells the main window that no slot is shown.
        mainWindow_->InstallFromFile(shownGenus_, hasSlot_ ? shownSlot_ : -1);
    }
}

void DetailsPanel::OnInstallFromFolder(wxCommandEvent&) {
    if (mainWindow_ != nullptr) {
        mainWindow_->InstallFromFolder(shownGenus_, hasSlot_ ? shownSlot_ : -1);
    }
}

void DetailsPanel::OnShowFiles(wxCommandEvent&) {
    const BreedInfo* breed = shownBreed();
    if (breed == nullptr) {
        return;
    }
    wxDialog dialog(this, wxID_ANY, "Files for " + toGui(breed->displayName()), wxDefaultPosition,
                    FromDIP(wxSize(500, 400)), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The report is turned into text before the dialog opens, so the breed pointer is not needed
    // while the dialog runs.
    sizer->Add(new wxTextCtrl(&dialog, wxID_ANY, slotFilesReport(*breed), wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
               1, wxEXPAND | wxALL, 10);
    // A button with the id wxID_OK closes a modal dialog without a handler of its own.
    auto* close = new wxButton(&dialog, wxID_OK, "Close");
    sizer->Add(close, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    dialog.SetSizer(sizer);
    // The focus starts on Close: a read-only box with the focus shows a text cursor, which
    // reads as a place to type.
    close->SetDefault();
    close->SetFocus();
    dialog.ShowModal();
}

// Runs on each change the user makes in the name box, since the panel's own writes send no event.
// It puts the name into the settings and the grid for the breed's own slot and the slots linked to
// it, then leaves the write to disk to the timer.
void DetailsPanel::OnNameChanged(wxCommandEvent&) {
    const BreedInfo* shown = shownBreed();
    if (shown == nullptr || shown->kind == BreedKind::Official) {
        return;
    }
    const std::string text = fromGui(nameBox->GetValue());
    SlotGrid& grid = mainWindow_->slotGrid;
    Genus targetGenus = shownGenus_;
    std::uint8_t targetSlot = shownSlot_;
    // A linked breed keeps its name under its own (dominant) slot.
    if (!shown->links.empty() && !shown->primary) {
        // Searches the links for the cell marked as primary. If none is found, the target stays
        // the shown slot.
        for (const SlotLink& link : shown->links) {
            const SlotGrid::Cell& cell = grid.cell(link.genus, link.slot);
            if (cell.has_value() && cell->primary) {
                targetGenus = link.genus;
                targetSlot = link.slot;
                break;
            }
        }
    }
    AppSettings& settings = AppSettings::instance();
    settings.setBreedName(targetGenus, targetSlot, text);
    SlotGrid::Cell& target = grid.cell(targetGenus, targetSlot);
    if (target.has_value()) {
        target->name = text;
        // A copy: the loop below writes into the grid this list lives in.
        const std::vector<SlotLink> links = target->links;
        for (const SlotLink& link : links) {
            // The setting is stored for every link, even when its cell is empty; the name in the
            // grid can only be set where there is a breed.
            settings.setBreedName(link.genus, link.slot, text);
            SlotGrid::Cell& linked = grid.cell(link.genus, link.slot);
            if (linked.has_value()) {
                linked->name = text;
            }
        }
        // Other cells have changed too, so the views must be drawn again. Nothing after this call
        // uses the references into the grid.
        if (!links.empty()) {
            nameDirty_ = true; // keeps the box as typed through the refresh
            mainWindow_->RefreshViews();
        }
    }
    nameDirty_ = true;
    // Starting a running timer again restarts its delay, so a run of quick keystrokes leads to one
    // save after the last of them, not one for each.
    nameSaveTimer_.StartOnce(kNameSaveDelayMs);
}

// The shared end of the timer, Enter and focus paths; without a pending change it only stops the
// timer. It saves the settings, not the text in the box, so it still works after another slot has
// been shown.
void DetailsPanel::SavePendingName() {
    nameSaveTimer_.Stop();
    if (nameDirty_) {
        // Cleared before the save because the message box below takes the focus from the name box,
        // which can call this method again through OnNameFocusLost. That second call then finds
        // nothing to do, instead of saving again and opening a second message.
        nameDirty_ = false;
        // The name stays in memory and goes with the next save that works; the player learns
        // that it is not on disk yet.
        const platform::FsResult saved = AppSettings::instance().save();
        if (!saved) {
            wxMessageBox("The breed name could not be saved: " + toGui(saved.error), "Error",
                         wxOK | wxICON_ERROR);
        }
    }
}

void DetailsPanel::OnNameSaveTimer(wxTimerEvent&) {
    SavePendingName();
}

void DetailsPanel::OnNameEnter(wxCommandEvent&) {
    SavePendingName();
}

void DetailsPanel::OnNameFocusLost(wxFocusEvent& event) {
    SavePendingName();
    // Lets the text control handle the focus change itself as well; wxWidgets expects focus
    // handlers to skip the event.
    event.Skip();
}

} // namespace quorbel
