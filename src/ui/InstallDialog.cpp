/*
 * Shows the install dialog for an agent file, a folder or a zip, lets the user choose destinations
 * and versions, and runs the installer. The source is inspected into package contents, a plan and
 * a list of existing target files, and the widgets are built from these. Each change of a choice
 * refills the dependent slot lists and then runs the validation again, which sets the message and
 * the state of the Install button. Confirming rereads the choices, settles any conflict over the
 * egg agent, installs and reports. The dialog ends with OK only after a successful install; a
 * failure leaves it open.
 */
#include "ui/InstallDialog.h"

#include "game/formats/SlotCode.h"
#include "game/model/OfficialBreeds.h"
#include "install/BreedInstaller.h"
#include "install/EggAgentOwnership.h"
#include "install/NameHelpers.h"
#include "plan/PackageIndex.h"
#include "plan/VariantSelection.h"
#include "platform/AsciiCase.h"
#include "settings/AppSettings.h"
#include "settings/BackupPolicy.h"
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/ReportText.h"
#include "ui/Theme.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace quorbel {

namespace {

// The genus, slot and variant ids are bases: the control of row or group i gets base + i, and its
// handler subtracts the base to find the index. An event from id 6602 thus belongs to the genus
// choice of row 2.
constexpr int kGenusChoiceId = 6600;
constexpr int kSlotChoiceId = 6700;
constexpr int kModeBreedId = 6800;
constexpr int kModeAgentId = 6801;
constexpr int kVariantChoiceId = 6900;
constexpr int kGeneticGenusId = 7000;

const wxColour kNoteColour(100, 100, 100);
const wxColour kCautionColour(150, 90, 0);

// The value of the choice's selection; -1 without a selection or value.
int selectedData(const wxChoice* choice) {
    return choiceValue(choice).value_or(-1);
}

wxString slotCaption(Genus genus, std::uint8_t slot) {
    return toGui(slotText(genus, slot));
}

wxString genusLabel(Genus genus) {
    return toGui(genusName(genus));
}

wxString joinComma(const std::vector<wxString>& items) {
    wxString result;
    for (const wxString& item : items) {
        if (!result.empty()) {
            result += ", ";
        }
        result += item;
    }
    return result;
}

// Wide enough for the longest item, and never narrower than `minWidth`.
void fitChoiceToItems(wxChoice* choice, int minWidth) {
    int longest = 0;
    for (unsigned int i = 0; i < choice->GetCount(); ++i) {
        longest = std::max(longest, choice->GetTextExtent(choice->GetString(i)).x);
    }
    // Room for the drop-down arrow and the frame beside the text.
    const int width = std::max(minWidth, longest + choice->FromDIP(48));
    choice->SetMinSize(wxSize(width, -1));
    choice->InvalidateBestSize();
}

void showError(const wxString& text) {
    wxMessageBox(text, "Error", wxOK | wxICON_ERROR);
}

} // namespace

// The order of construction matters. The source is staged and inspected first, because its
// contents decide which sections exist; the mapping rows need their intro label and grid; and the
// first validation writes into labels created throughout the constructor.
InstallDialog::InstallDialog(wxWindow* parent, MainWindow& frame, const fs::path& source, bool agentFile,
                             Genus genusIn, int slotIn)
    : wxDialog(parent, wxID_ANY, "Install Breed", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mainFrame(&frame), sourcePath(source), isAgentFile(agentFile), genus(genusIn), slot(slotIn) {
    // OnOK doesn't skip the event, so the default wxDialog handling, which would close the dialog
    // at once, doesn't run. The dialog therefore stays open whenever OnOK returns early.
    Bind(wxEVT_BUTTON, &InstallDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_RADIOBUTTON, &InstallDialog::OnInstallModeChanged, this, kModeBreedId);
    Bind(wxEVT_RADIOBUTTON, &InstallDialog::OnInstallModeChanged, this, kModeAgentId);
    Bind(wxEVT_BUTTON, &InstallDialog::OnUseGeneticGenus, this, kGeneticGenusId);
    // The extension outranks the agentFile argument: a zip takes the same path as a folder from
    // here on. The comparison is on lower case, so "Breed.ZIP" counts as well.
    if (toLowerAscii(sourcePath.extension().string()) == ".zip") {
        isZip = true;
        isAgentFile = false;
    }
    // Folders and zips are staged, agent files are read directly. If staging fails, installFolder
    // stays empty, which PrepareSource takes as the sign to show the staging error instead of
    // inspecting anything.
    if (!isAgentFile) {
        stagedSource = std::make_unique<StagedSource>(stageInstallSource(sourcePath));
        if (stagedSource->ok) {
            installFolder = stagedSource->folder;
        }
    }
    // Must come before the widgets: the variant and creature sections are created only if the
    // contents call for them, and the mapping rows are built from the plan.
    PrepareSource();

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // Source
    auto* sourceBox = new wxStaticBoxSizer(wxVERTICAL, this, "Source");
    // Controls inside a static box sizer are made children of the box itself, as wxWidgets
    // recommends, and not of the dialog. The other sections do the same.
    wxWindow* sourceParent = sourceBox->GetStaticBox();
    auto* sourceGrid = new wxFlexGridSizer(2, 10, 5);
    sourceGrid->AddGrowableCol(1);
    auto addRow = [&](const wxString& caption, wxStaticText* value) {
        sourceGrid->Add(new wxStaticText(sourceParent, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
        sourceGrid->Add(value, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    };
    addRow("Type:", new wxStaticText(sourceParent, wxID_ANY,
                                     isZip ? "ZIP Archive" : (isAgentFile ? "PRAY Archive" : "Directory")));
    sourceLabel =
        new wxStaticText(sourceParent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    sourceLabel->SetMinSize(wxSize(FromDIP(200), -1));
    addRow(isZip || isAgentFile ? "File:" : "Folder:", sourceLabel);
    // A folder path that ends in a separator has an empty filename. For "/breeds/frost/" the
    // parent path is "/breeds/frost", whose filename "frost" is shown.
    fs::path shownName = sourcePath.filename();
    if (shownName.empty()) {
        shownName = sourcePath.parent_path().filename();
    }
    setLabelWithTooltip(sourceLabel, toGui(shownName), toGui(shownName));
    genomesLabel = new wxStaticText(sourceParent, wxID_ANY, "Genomes:");
    genomesText =
        new wxStaticText(sourceParent, wxID_ANY, "-", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    genomesText->SetMinSize(wxSize(FromDIP(200), -1));
    sourceGrid->Add(genomesLabel, 0, wxALIGN_CENTER_VERTICAL);
    sourceGrid->Add(genomesText, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    totalFilesText = new wxStaticText(sourceParent, wxID_ANY, "-");
    addRow("Total Files:", totalFilesText);
    sourceBox->Add(sourceGrid, 0, wxEXPAND | wxALL, 5);
    filesPane = new wxCollapsiblePane(sourceParent, wxID_ANY, "Show all files...", wxDefaultPosition,
                                      wxDefaultSize, wxCP_DEFAULT_STYLE | wxTAB_TRAVERSAL | wxNO_BORDER);
    {
        wxWindow* pane = filesPane->GetPane();
        auto* paneSizer = new wxBoxSizer(wxVERTICAL);
        // Created empty; UpdateValidation hands the file list to showFileListInPane each time the
        // contents are shown.
        paneSizer->Add(new wxTextCtrl(pane, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(450, 180)),
                                      wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
                       1, wxEXPAND | wxALL, 5);
        pane->SetSizer(paneSizer);
    }
    // Opening or closing the pane changes the height the contents need, and the dialog doesn't
    // follow by itself.
    filesPane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) {
        Layout();
        Fit();
    });
    sourceBox->Add(filesPane, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    mainSizer->Add(sourceBox, 0, wxEXPAND | wxALL, 10);

    // Install To
    auto* targetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Install To");
    wxWindow* targetParent = targetBox->GetStaticBox();
    mappingIntroText = new wxStaticText(targetParent, wxID_ANY, "");
    targetBox->Add(mappingIntroText, 0, wxALL, 5);
    mappingGrid = new wxFlexGridSizer(3, 10, 5);
    mappingGrid->AddGrowableCol(1);
    mappingGrid->AddGrowableCol(2);
    targetBox->Add(mappingGrid, 0, wxEXPAND | wxALL, 5);
    // Needs mappingIntroText, whose parent becomes the parent of the row controls, and
    // mappingGrid, which it empties and fills. Both have to exist by now.
    BuildMappingRows();
    genusNoteText = new wxStaticText(targetParent, wxID_ANY, "");
    setTextColour(genusNoteText, kCautionColour);
    targetBox->Add(genusNoteText, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    geneticGenusButton = new wxButton(targetParent, kGeneticGenusId, "");
    targetBox->Add(geneticGenusButton, 0, wxALL, 5);
    mainSizer->Add(targetBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // Alternative Versions
    if (!contents.variantGroups.empty()) {
        auto* variantBox = new wxStaticBoxSizer(wxVERTICAL, this, "Alternative Versions");
        wxWindow* variantParent = variantBox->GetStaticBox();
        variantBox->Add(new wxStaticText(variantParent, wxID_ANY,
                                         "Choose which version to install for each group of files."),
                        0, wxALL, 5);
        auto* variantGrid = new wxFlexGridSizer(2, 10, 5);
        variantGrid->AddGrowableCol(1);
        for (std::size_t i = 0; i < contents.variantGroups.size(); ++i) {
            const VariantGroup& group = contents.variantGroups[i];
            auto* label = new wxStaticText(variantParent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                           wxST_ELLIPSIZE_END | wxALIGN_RIGHT);
            wxString allNames;
            for (const std::string& name : group.names) {
                allNames += (allNames.empty() ? "" : "\n") + toGui(name);
            }
            // The label is set before GetBestSize so that the real text is measured. The minimum
            // width is then the text's own width, capped at 200 DIP; longer text is cut with an
            // ellipsis, and the tooltip lists every name on its own line.
            label->SetLabel(toGui(joinWithMore(group.names)) + ":");
            label->SetMinSize(wxSize(std::min(FromDIP(200), label->GetBestSize().x), -1));
            setLabelWithTooltip(label, toGui(joinWithMore(group.names)) + ":", allNames);
            auto* choice = new wxChoice(variantParent, kVariantChoiceId + static_cast<int>(i));
            // Items are appended in the order of the alternatives and carry no client data, so the
            // position in the list is the index of the alternative. OnVariantChanged stores that
            // position directly, so sorting or filtering the items here would select the wrong
            // version.
            for (const VariantAlternative& alternative : group.alternatives) {
                wxString item = toGui(variantLabel(alternative));
                if (alternative.fromAgent) {
                    item += "  (bundled in the agent)";
                }
                choice->Append(item);
            }
            // An index past the end leaves the choice without a selection.
            if (group.selected < group.alternatives.size()) {
                choice->SetSelection(static_cast<int>(group.selected));
            }
            choice->Bind(wxEVT_CHOICE, &InstallDialog::OnVariantChanged, this);
            variantGrid->Add(label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
            variantGrid->Add(choice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
            variantChoices.push_back(choice);
        }
        variantBox->Add(variantGrid, 0, wxEXPAND | wxALL, 5);
        mainSizer->Add(variantBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    // Install Mode
    if (isAgentFile) {
        auto* modeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Install Mode");
        wxWindow* modeParent = modeBox->GetStaticBox();
        // wxRB_GROUP starts a new group, and the next radio button joins it because it lacks the
        // flag. That makes the two exclude each other.
        modeBreedRadio = new wxRadioButton(modeParent, kModeBreedId, "Install breed files now",
                                           wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        modeBreedRadio->SetValue(true);
        modeAgentRadio = new wxRadioButton(modeParent, kModeAgentId, "Install agent only");
        modeHelpText = new wxStaticText(
            modeParent, wxID_ANY, "Extract all sprite, genome, and attachment files to game directories.");
        setTextColour(modeHelpText, kNoteColour);
        modeBox->Add(modeBreedRadio, 0, wxALL, 5);
        modeBox->Add(modeAgentRadio, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        modeBox->Add(modeHelpText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        mainSizer->Add(modeBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    // Creature Files
    if (!contents.exportedCreatures.empty()) {
        auto* creatureBox = new wxStaticBoxSizer(wxVERTICAL, this, "Creature Files");
        wxWindow* creatureParent = creatureBox->GetStaticBox();
        const std::size_t count = contents.exportedCreatures.size();
        creatureBox->Add(new wxStaticText(creatureParent, wxID_ANY,
                                          wxString::Format("This breed includes %zu exported creature %s.",
                                                           count, count == 1 ? "file" : "files")),
                         0, wxALL, 5);
        // The checkbox is created only if there is a directory to copy to. OnOK reads a missing
        // checkbox as "don't copy", which matches the note shown in its place.
        if (!mainFrame->dsDirs.exportedCreatures.empty()) {
            copyCreaturesCheck =
                new wxCheckBox(creatureParent, wxID_ANY, "Copy exported creatures to My Creatures");
            copyCreaturesCheck->SetValue(true);
            creatureBox->Add(copyCreaturesCheck, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        } else {
            auto* note = new wxStaticText(creatureParent, wxID_ANY,
                                          "My Creatures is unavailable. Exported creatures will be skipped.");
            setTextColour(note, kNoteColour);
            creatureBox->Add(note, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        }
        mainSizer->Add(creatureBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    validationText = new wxStaticText(this, wxID_ANY, "");
    setTextColour(validationText, *wxRED);
    mainSizer->Add(validationText, 0, wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxStdDialogButtonSizer();
    auto* install = new wxButton(this, wxID_OK, "Install");
    install->SetDefault();
    buttons->AddButton(install);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    mainSizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);

    // The sizer holds the minimum width, so that fitting the dialog to its contents keeps it.
    mainSizer->SetMinSize(wxSize(FromDIP(480), -1));
    SetSizer(mainSizer);
    // Comes after SetSizer because it calls Layout and Fit, and before SetSizeHints so that the
    // minimum size is computed with the labels filled and the unneeded controls hidden.
    UpdateValidation();
    mainSizer->SetSizeHints(this);
    CentreOnParent();
}

// The staged source goes with the dialog: a temporary staging folder is removed with it.
InstallDialog::~InstallDialog() = default;

// Planning, the search for existing files and the install itself all take the second set of
// directories from here, so they work with the same one.
const GameDirectories* InstallDialog::SecondGame() const {
    return c3Of(*mainFrame);
}

// Rebuilds contents, plan and existingFiles together from the source and leaves the widgets alone.
// The constructor calls it once, and OnVariantChanged calls it again after storing a new
// selection. A caller whose widgets already exist must then rebuild the rows and validate, or the
// dialog shows an outdated plan.
void InstallDialog::PrepareSource() {
    if (isAgentFile) {
        contents = inspectPrayPackage(sourcePath);
    } else if (!installFolder.empty()) {
        // A copy, because contents is replaced by the assignment below. It carries the user's
        // selected versions into the new inspection; on the first call there are no groups and
        // null is passed.
        const std::vector<VariantGroup> previous = contents.variantGroups;
        contents = inspectFolderPackage(installFolder, previous.empty() ? nullptr : &previous);
    } else {
        contents = PackageContents{};
        contents.ok = false;
        contents.error = stagedSource ? stagedSource->error : std::string("Nothing to install");
    }
    // Staging problems are added after the inspection, which has just replaced contents and would
    // have discarded them. They are added again on every call. One required problem is enough to
    // mark the package as failed, and its message then replaces whatever error the inspection
    // reported.
    if (stagedSource) {
        bool required = false;
        for (const UnpackProblem& problem : stagedSource->problems) {
            contents.unpackFailures.push_back(problem.text);
            required = required || problem.required;
        }
        if (required) {
            contents.ok = false;
            contents.error =
                std::string("Could not extract all required breed files.\n\n") +
                (isZip ? "Extract the archive manually, then choose Install > From Folder."
                       : "Extract the archives inside the folder, then try installing the folder again.");
        }
    }
    const AppSettings& settings = AppSettings::instance();
    // The plan starts from the genus and slot given to the constructor, not from what the rows
    // show now. After a change of version the destinations are therefore planned anew.
    plan = planInstall(contents.sourceSlots, contents.bodyFiles, mainFrame->slotGrid, genus, slot, sourcePath,
                       backupPolicyOf(settings).folder, &mainFrame->dsDirs, SecondGame());
    // A failed package has nothing to write, so the target directories aren't searched for it.
    existingFiles = contents.ok ? findExistingTargetFiles(contents, mainFrame->dsDirs, SecondGame())
                                : std::vector<ExistingTargetFile>{};
}

wxString InstallDialog::DescribeUnpackFailures() const {
    return describeUnpackFailures(contents.unpackFailures);
}

// Discards all row widgets and creates them again from the plan. Clear(true) destroys the old
// controls, so this must not be called from an event handler of a genus or slot choice in these
// rows. The version choices lie outside the grid, which is why their handler may call it.
void InstallDialog::BuildMappingRows() {
    // The rows hold plain pointers to controls that the next line destroys, so they are dropped
    // along with them.
    rows.clear();
    mappingGrid->Clear(true);
    wxWindow* parent = mappingIntroText->GetParent();
    for (const char* heading : {"Source", "Target Genus", "Target Slot"}) {
        mappingGrid->Add(new wxStaticText(parent, wxID_ANY, heading), 0,
                         wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    }
    for (std::size_t i = 0; i < plan.slots.size(); ++i) {
        const PackageSlot& source = plan.slots[i];
        MappingRow row;
        row.sourceGenus = source.genus;
        row.sourceSlot = source.slot;
        row.regions = source.regions;
        // The slots that come with files stand first in plan.slots. With slotsWithFiles = 2 and
        // three slots, rows 0 and 1 get choices, and row 2 is only described in text.
        row.active = i < plan.slotsWithFiles;
        row.label = new wxStaticText(parent, wxID_ANY, slotCaption(source.genus, source.slot) + " ->");
        mappingGrid->Add(row.label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        // The grid has three columns and the label fills the first, so either branch must add
        // exactly two cells. One more or fewer would shift every later row.
        if (row.active) {
            row.targetGenusChoice = new wxChoice(parent, kGenusChoiceId + static_cast<int>(i),
                                                 wxDefaultPosition, wxSize(FromDIP(100), -1));
            for (int g = 0; g < kGenusCount; ++g) {
                row.targetGenusChoice->Append(toGui(genusText(g)), choiceItemValue(g));
            }
            const Genus target = i < plan.mappings.size() ? plan.mappings[i].toGenus : source.genus;
            // Items were appended in index order from 0, so the genus index is also the position
            // to select. If the plan has no mapping for the row, the source genus is the target.
            row.targetGenusChoice->SetSelection(genusIndex(target));
            row.targetSlotChoice = new wxChoice(parent, kSlotChoiceId + static_cast<int>(i),
                                                wxDefaultPosition, wxSize(FromDIP(80), -1));
            row.targetGenusChoice->Bind(wxEVT_CHOICE, &InstallDialog::OnTargetGenusChanged, this);
            row.targetSlotChoice->Bind(wxEVT_CHOICE, &InstallDialog::OnTargetSlotChanged, this);
            mappingGrid->Add(row.targetGenusChoice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
            mappingGrid->Add(row.targetSlotChoice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        } else {
            // Separates a slot whose breed is already installed from one that is referenced but
            // empty; the latter gets the caution colour because the genome would point at nothing
            // there.
            const bool empty = plan.emptyReferencedSlots.count(SlotKey{source.genus, source.slot}) > 0;
            const wxString text =
                (empty ? "nothing installed at " : "uses existing ") + slotCaption(source.genus, source.slot);
            auto* uses = new wxStaticText(parent, wxID_ANY, text);
            auto* none = new wxStaticText(parent, wxID_ANY, "(no sprites supplied)");
            setTextColour(uses, empty ? kCautionColour : kNoteColour);
            setTextColour(none, empty ? kCautionColour : kNoteColour);
            mappingGrid->Add(uses, 0, wxALIGN_CENTER_VERTICAL);
            mappingGrid->Add(none, 0, wxALIGN_CENTER_VERTICAL);
        }
        rows.push_back(row);
    }
    wxString intro;
    // With exactly one slot that has files the intro stays empty and is hidden, as a single
    // destination needs no explanation.
    if (plan.slotsWithFiles >= 2) {
        intro = "Choose a destination for each source slot.";
    } else if (plan.slotsWithFiles == 0 && !plan.slots.empty()) {
        intro = "The genome will keep its original slots.";
    }
    mappingIntroText->SetLabel(intro);
    mappingIntroText->Show(!intro.empty());
    // A second pass, because FillSlotChoices reads the choices of all other rows. While row 0 is
    // filled, the slot choice of row 1 is still empty and takes nothing; when row 1 follows, the
    // slot picked for row 0 counts as taken.
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const int preferred = rows[j].active && j < plan.mappings.size() ? plan.mappings[j].toSlot : -1;
        FillSlotChoices(j, preferred);
    }
}

// Rebuilds the slot list of row r for its current target genus and picks a selection. Inactive
// rows have no choice controls and are left alone. A preferredSlot of -1 is what callers pass when
// they have no slot to suggest.
void InstallDialog::FillSlotChoices(std::size_t r, int preferredSlot) {
    if (r >= rows.size() || !rows[r].active) {
        return;
    }
    MappingRow& row = rows[r];
    const int g = selectedData(row.targetGenusChoice);
    if (g < 0 || g >= kGenusCount) {
        return;
    }
    const Genus target = genusFromIndex(g);
    // Read before Clear, which drops the selection. It goes to pickTargetSlot along with the
    // source slot and the preferred slot.
    const int current = selectedData(row.targetSlotChoice);
    row.targetSlotChoice->Clear();
    // Collects the genus and slot pairs chosen in the other active rows. The row itself is left
    // out, or its own present slot would count as taken; rows with an incomplete choice add
    // nothing.
    SlotSet taken;
    for (std::size_t other = 0; other < rows.size(); ++other) {
        if (other == r || !rows[other].active) {
            continue;
        }
        const int og = selectedData(rows[other].targetGenusChoice);
        const int os = selectedData(rows[other].targetSlotChoice);
        if (og >= 0 && os >= 0) {
            taken.insert(SlotKey{genusFromIndex(og), static_cast<std::uint8_t>(os)});
        }
    }
    const std::vector<SlotChoice> candidates = freeSlotsOf(mainFrame->slotGrid, target, taken);
    // A candidate may be an occupied slot. It stays selectable, and its caption warns that it is
    // in use and names the breed if it has a display name.
    for (const SlotChoice& candidate : candidates) {
        wxString item = toGui(slotCodeLabel(candidate.slot));
        if (!candidate.empty) {
            const SlotGrid::Cell& cell = mainFrame->slotGrid.cell(target, candidate.slot);
            const std::string name = cell ? cell->displayName() : std::string();
            item += name.empty() ? wxString("  (in use)") : "  (in use by " + toGui(name) + ")";
        } else if (candidate.referenced) {
            item += "  (empty, referenced by another breed)";
        }
        // The slot number travels as client data because list positions and slot numbers can
        // differ: if slot 0 is missing from the list, slot 1 is at position 0.
        row.targetSlotChoice->Append(item, choiceItemValue(candidate.slot));
    }
    fitChoiceToItems(row.targetSlotChoice, FromDIP(80));
    const int chosen =
        pickTargetSlot(candidates, target, SlotKey{row.sourceGenus, row.sourceSlot}, current, preferredSlot);
    // Turns the chosen slot into a list position, which works because the items were appended in
    // candidate order. If no candidate matches, nothing is selected, and selectedData then reports
    // -1 for this row.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].slot == chosen) {
            row.targetSlotChoice->SetSelection(static_cast<int>(i));
        }
    }
}

// Reads the rows into the mappings the installer gets. Inactive rows and rows without a complete
// choice are left out, so the result can be shorter than rows and must not be indexed by row;
// ChosenTargets is the list that keeps the positions.
std::vector<GenusSlotMapping> InstallDialog::BuildMappings() const {
    std::vector<GenusSlotMapping> mappings;
    for (const MappingRow& row : rows) {
        if (!row.active) {
            continue;
        }
        const int g = selectedData(row.targetGenusChoice);
        const int s = selectedData(row.targetSlotChoice);
        if (g >= 0 && s >= 0) {
            mappings.push_back({row.sourceGenus, row.sourceSlot, genusFromIndex(g),
                                static_cast<std::uint8_t>(s), std::nullopt});
        }
    }
    // A package that supplies no files for its slots has only inactive rows. Its first source slot
    // is then mapped onto itself, so the installer still gets a destination. The result is empty
    // only if there are no rows at all.
    if (mappings.empty() && !rows.empty()) {
        const MappingRow& first = rows.front();
        mappings.push_back(
            {first.sourceGenus, first.sourceSlot, first.sourceGenus, first.sourceSlot, std::nullopt});
    }
    // Runs last so that the fallback mapping is limited in the same way as the chosen ones.
    limitMappingsToSpriteRegions(mappings, contents.bodyFiles);
    return mappings;
}

// Returns early on unchanged text, which avoids a needless Fit that would undo a size the user has
// dragged. The comparison uses the stored message and not the label, whose text is subject to
// wrapping.
void InstallDialog::SetValidationText(const wxString& text) {
    if (text == validationMessage) {
        return;
    }
    validationMessage = text;
    validationText->SetLabel(text);
    if (!text.empty()) {
        wrapLabel(validationText, 440);
    }
    Layout();
    Fit();
}

// Gives one entry per row in row order, inactive rows included, so that entry i belongs to
// rows[i]. A missing genus or slot stays nullopt and isn't replaced by a default, which lets the
// checks tell an unfinished choice from a real one.
std::vector<ChosenTarget> InstallDialog::ChosenTargets() const {
    std::vector<ChosenTarget> chosen;
    for (const MappingRow& row : rows) {
        ChosenTarget target{row.sourceGenus, row.sourceSlot, std::nullopt, std::nullopt};
        const int g = row.active ? selectedData(row.targetGenusChoice) : -1;
        const int s = row.active ? selectedData(row.targetSlotChoice) : -1;
        if (g >= 0 && g < kGenusCount) {
            target.genus = genusFromIndex(g);
        }
        if (s >= 0) {
            target.slot = static_cast<std::uint8_t>(s);
        }
        chosen.push_back(target);
    }
    return chosen;
}

// Gathers everything checkInstall needs from the contents, the rows and the settings. The plan and
// grid are passed as pointers to the live objects, so the result must be used before either is
// replaced; UpdateValidation uses it at once.
InstallCheckInput InstallDialog::CheckInput() const {
    InstallCheckInput in;
    in.sourceOk = contents.ok;
    in.sourceError = contents.error;
    in.unpackText = fromGui(DescribeUnpackFailures());
    in.unpackRequiredProblem =
        stagedSource && std::any_of(stagedSource->problems.begin(), stagedSource->problems.end(),
                                    [](const UnpackProblem& problem) { return problem.required; });
    // The engine decides which entries are breed files; a failure text names the entry, then the
    // reason in parentheses.
    for (const std::string& failure : contents.unpackFailures) {
        // Searches from the end because the name may hold parentheses itself. "frost (v2).gen
        // (unreadable)" is cut to "frost (v2).gen"; a text without " (" is tested whole. One breed
        // file among the failures is enough to set the flag.
        const std::size_t paren = failure.rfind(" (");
        in.unpackFailedBreedFile =
            in.unpackFailedBreedFile ||
            isInstallableFileName(paren == std::string::npos ? failure : failure.substr(0, paren));
    }
    in.notes = contents.notes;
    in.hasGeneticGenus = contents.hasGeneticGenus;
    in.geneticGenus = contents.geneticGenus;
    // Files labelled as not installed are listed in the dialog but are no part of what will be
    // written, so the check doesn't see them.
    for (const PackageFile& file : contents.files) {
        if (file.label != kNotInstalledLabel) {
            in.writtenFiles.push_back({file.name, file.label});
        }
    }
    for (const ExistingTargetFile& file : existingFiles) {
        in.sharedTargets.push_back({file.name, file.label, file.inSecondGame});
    }
    in.plan = &plan;
    in.rows = ChosenTargets();
    in.mappings = BuildMappings();
    in.grid = &mainFrame->slotGrid;
    in.backupsOn = AppSettings::instance().backupEnabled;
    // False for folders and zips, which have no mode buttons.
    in.agentOnly = modeAgentRadio != nullptr && modeAgentRadio->GetValue();
    return in;
}

// Brings the labels, the file list, the genus note, the message and the Install button into line
// with the current contents and choices. Each handler calls it last, after the rows have settled,
// because it reads them through CheckInput.
void InstallDialog::UpdateValidation() {
    const InstallCheck check = checkInstall(CheckInput());
    // A source that can't be installed gets placeholders in place of its details, an empty file
    // list and a disabled Install button. Returning here also keeps the code below from showing
    // the genus note and button again.
    if (!contents.ok) {
        genomesLabel->SetLabel("Genomes:");
        setLabelWithTooltip(genomesText, "-", "");
        totalFilesText->SetLabel("-");
        SetValidationText(toGui(check.text()));
        if (genusNoteText != nullptr) {
            genusNoteText->Hide();
        }
        if (geneticGenusButton != nullptr) {
            geneticGenusButton->Hide();
        }
        showFileListInPane(filesPane, {});
        if (wxWindow* install = FindWindow(wxID_OK)) {
            install->Enable(false);
        }
        Layout();
        Fit();
        return;
    }

    wxString joined;
    wxString tooltip;
    // The same names are joined twice: with commas for the one-line label, which may be cut off,
    // and one per line for the tooltip.
    for (const std::string& name : contents.genomes) {
        joined += (joined.empty() ? "" : ", ") + toGui(name);
        tooltip += (tooltip.empty() ? "" : "\n") + toGui(name);
    }
    genomesLabel->SetLabel(contents.genomes.size() == 1 ? "Genome:" : "Genomes:");
    setLabelWithTooltip(genomesText, joined, tooltip);
    totalFilesText->SetLabel(
        wxString::Format("%llu", static_cast<unsigned long long>(contents.installCount)));
    std::vector<FileChange> listed;
    for (const PackageFile& file : contents.files) {
        listed.push_back({file.name, file.label, "", ""});
    }
    showFileListInPane(filesPane, listed);

    // Has to be worked out before Show below changes the button's state. Fit runs only if the
    // button appears or disappears, so a refresh that changes neither the button nor the message
    // keeps the dialog's size.
    const bool buttonChanges =
        geneticGenusButton != nullptr && geneticGenusButton->IsShown() != check.genusMismatch;
    if (genusNoteText != nullptr) {
        genusNoteText->SetLabel(toGui(check.genusNote));
        setTextColour(genusNoteText, check.genusMismatch ? kCautionColour : kNoteColour);
        genusNoteText->Show(!check.genusNote.empty());
    }
    if (geneticGenusButton != nullptr) {
        if (check.suggestedGenus) {
            geneticGenusButton->SetLabel(
                wxString::Format("Install into %s slots instead", toGui(genusName(*check.suggestedGenus))));
        }
        geneticGenusButton->Show(check.genusMismatch);
    }
    SetValidationText(toGui(check.text()));
    if (wxWindow* install = FindWindow(wxID_OK)) {
        install->Enable(check.installEnabled);
    }
    Layout();
    if (buttonChanges) {
        Fit();
    }
}

// The changed row is refilled first, since its old slot belongs to the previous genus. The others
// follow, so that their lists take account of its new slot and no longer of the one it gave up.
void InstallDialog::OnTargetGenusChanged(wxCommandEvent& event) {
    const std::size_t changed = static_cast<std::size_t>(event.GetId() - kGenusChoiceId);
    if (event.GetId() < kGenusChoiceId || changed >= rows.size()) {
        return;
    }
    FillSlotChoices(changed, -1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != changed) {
            FillSlotChoices(i, -1);
        }
    }
    UpdateValidation();
}

// Only the other rows are refilled: the changed row already shows the user's pick. Each of them is
// computed again with that pick counted as taken and the earlier one released.
void InstallDialog::OnTargetSlotChanged(wxCommandEvent& event) {
    const std::size_t changed = static_cast<std::size_t>(event.GetId() - kSlotChoiceId);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != changed) {
            FillSlotChoices(i, -1);
        }
    }
    UpdateValidation();
}

// Stores the new selection, inspects the source again and rebuilds what depends on it. The order
// is fixed: PrepareSource reads the stored selections, and the rows are built from the plan it
// makes. Destinations the user had picked are replaced by those of the new plan.
void InstallDialog::OnVariantChanged(wxCommandEvent& event) {
    const std::size_t group = static_cast<std::size_t>(event.GetId() - kVariantChoiceId);
    if (event.GetId() < kVariantChoiceId || group >= contents.variantGroups.size() ||
        group >= variantChoices.size() || variantChoices[group]->GetSelection() == wxNOT_FOUND) {
        return;
    }
    contents.variantGroups[group].selected = static_cast<std::size_t>(variantChoices[group]->GetSelection());
    PrepareSource();
    // The new inspection is the authority on what is selected, so its result is copied back to all
    // choices and not only the changed one.
    for (std::size_t i = 0; i < variantChoices.size() && i < contents.variantGroups.size(); ++i) {
        const VariantGroup& kept = contents.variantGroups[i];
        if (kept.selected < kept.alternatives.size()) {
            variantChoices[i]->SetSelection(static_cast<int>(kept.selected));
        }
    }
    BuildMappingRows();
    UpdateValidation();
    Layout();
    Fit();
}

// The mode feeds the agentOnly input of the check, so the message and the Install button are
// updated as well as the help text.
void InstallDialog::OnInstallModeChanged(wxCommandEvent&) {
    if (modeHelpText != nullptr) {
        modeHelpText->SetLabel(modeBreedRadio != nullptr && modeBreedRadio->GetValue()
                                   ? "Extract all sprite, genome, and attachment files to game directories."
                                   : "Creatures will extract the breed files when you first use the egg.");
        Layout();
    }
    UpdateValidation();
}

// Moves all active rows to the genus found in the genome. SetSelection sends no event, so
// OnTargetGenusChanged doesn't run and the slot lists are refilled here.
void InstallDialog::OnUseGeneticGenus(wxCommandEvent&) {
    if (!contents.hasGeneticGenus) {
        return;
    }
    // All genera are set before the first list is refilled. In a single loop, row 0 would be
    // filled while row 1 still showed its old genus.
    for (MappingRow& row : rows) {
        if (row.active && row.targetGenusChoice != nullptr) {
            row.targetGenusChoice->SetSelection(genusIndex(contents.geneticGenus));
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FillSlotChoices(i, -1);
    }
    UpdateValidation();
}

// Checks run from cheap to costly, and nothing is written until all have passed: contents, rows,
// chosen targets, then ownership of the egg agent. A return before the install leaves the dialog
// open with the choices as they were.
void InstallDialog::OnOK(wxCommandEvent&) {
    if (!contents.ok) {
        return;
    }
    if (rows.empty()) {
        showError("No destination slots could be assigned.");
        return;
    }
    // Only active rows are checked. Inactive ones have no controls, so their targets are always
    // nullopt, which isn't a choice the user left open.
    std::vector<ChosenTarget> chosen;
    const std::vector<ChosenTarget> all = ChosenTargets();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].active) {
            chosen.push_back(all[i]);
        }
    }
    if (const std::string refusal = chosenTargetsError(chosen); !refusal.empty()) {
        showError(toGui(refusal));
        return;
    }
    const bool agentOnly = isAgentFile && modeAgentRadio != nullptr && modeAgentRadio->GetValue();
    const std::vector<GenusSlotMapping> mappings = BuildMappings();
    if (mappings.empty()) {
        showError("No destination slots could be assigned.");
        return;
    }

    AppSettings& settings = AppSettings::instance();
    const BackupPolicy policy = backupPolicyOf(settings);
    const GameDirectories& ds = mainFrame->dsDirs;
    // Looks up whether an agent file of this package is already in My Agents and to which breed it
    // belongs. A folder or zip is searched through its staged folder, an agent file directly. If
    // there is none, the install goes straight on.
    const EggAgentOwner owner =
        isAgentFile ? findEggAgentOwner(sourcePath, ds, mainFrame->slotGrid, mappings, policy)
                    : findFolderEggAgentOwner(installFolder, ds, mainFrame->slotGrid, mappings, policy);
    if (owner.inMyAgents) {
        const wxString ownerGenus = genusLabel(owner.genus);
        const wxString ownerSlot = toGui(slotCodeLabel(owner.slot));
        // Replacing the agent is offered only if all its owners are among the destinations, so no
        // other breed loses its egg agent. No is the default button, and the text says whether a
        // backup will be made.
        if (owner.owned && owner.allOwnersAreTargets) {
            const wxString backupNote = policy.enabled
                                            ? "The existing file will be backed up."
                                            : "Backups are off. The existing file can't be restored.";
            const wxString question = wxString::Format(
                "Replace '%s' in My Agents? It's the agent for %s at %s %s. %s", toGui(owner.fileName),
                owner.breedName.empty() ? wxString("the breed") : toGui(owner.breedName), ownerGenus,
                ownerSlot, backupNote);
            if (wxMessageBox(question, "Replace This Breed's Agent?",
                             wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES) {
                return;
            }
        } else if (owner.owned) {
            std::vector<wxString> targetList;
            targetList.reserve(mappings.size());
            for (const GenusSlotMapping& mapping : mappings) {
                targetList.push_back(slotCaption(mapping.toGenus, mapping.toSlot));
            }
            wxMessageBox(
                wxString::Format("'%s' is the egg agent for %s at %s %s. Installing at %s would overwrite "
                                 "it.\n\nIf you're updating that breed, choose %s %s as the destination.",
                                 toGui(owner.fileName),
                                 owner.breedName.empty() ? wxString("another breed") : toGui(owner.breedName),
                                 ownerGenus, ownerSlot, joinComma(targetList), ownerGenus, ownerSlot),
                "Agent File Conflict", wxOK | wxICON_ERROR);
            return;
        } else {
            wxMessageBox(
                wxString::Format("'%s' already exists in My Agents. It isn't associated with an installed "
                                 "breed.",
                                 toGui(owner.fileName)),
                "Agent File Conflict", wxOK | wxICON_ERROR);
            return;
        }
    }

    const GameDirectories* second = SecondGame();
    // Copies the agent without extracting its breed files, so neither the creature option nor the
    // version choices are passed along.
    if (agentOnly) {
        ReportAgentOnly(BreedInstaller::installAgentOnly(InstallRequest{.source = sourcePath,
                                                                        .dirs = ds,
                                                                        .secondDirs = second,
                                                                        .policy = policy,
                                                                        .grid = mainFrame->slotGrid,
                                                                        .mappings = mappings,
                                                                        .names = &settings}));
        return;
    }
    // The directory is tested again besides the checkbox, so creatures are never requested without
    // a place to put them.
    const bool includeCreatures =
        copyCreaturesCheck != nullptr && copyCreaturesCheck->GetValue() && !ds.exportedCreatures.empty();
    // For a folder or zip, source is the staged folder that is really read, while pickedSource
    // keeps the path the user picked. The version selections travel in options. Designated
    // initializers must follow the declaration order of the struct's members.
    const InstallRequest request{
        .source = isAgentFile ? sourcePath : installFolder,
        .pickedSource = sourcePath,
        .dirs = ds,
        .secondDirs = second,
        .policy = policy,
        .grid = mainFrame->slotGrid,
        .mappings = mappings,
        .options = {.includeCreatures = includeCreatures, .variantGroups = contents.variantGroups},
        .names = &settings};
    const InstallResult result = isAgentFile ? BreedInstaller::installFromPray(request)
                                             : BreedInstaller::installFromDirectory(request);
    ReportInstall(result);
}

// After a failure the dialog stays open, so the user can change a choice and try again. Only
// success ends it with wxID_OK.
void InstallDialog::ReportAgentOnly(const InstallResult& result) {
    if (!result.success) {
        wxMessageBox(agentOnlyFailureText(result), "Error", wxOK | wxICON_ERROR);
        return;
    }
    wxMessageBox(agentOnlySuccessText(result), "Success", wxOK | wxICON_INFORMATION);
    EndModal(wxID_OK);
}

// A failure is shown as a message and leaves the install dialog open. Success builds a report with
// the summary first, then the notes, then the skipped and installed files.
void InstallDialog::ReportInstall(const InstallResult& result) {
    if (!result.success) {
        wxMessageBox(installFailureText(result), "Error", wxOK | wxICON_ERROR);
        return;
    }
    // Lives on the stack as a child of the install dialog, so it has to be finished before that
    // dialog ends.
    wxDialog report(this, wxID_ANY, "Install Complete", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxString summary =
        wxString::Format("Files installed: %llu\n", static_cast<unsigned long long>(result.filesInstalled));
    // The line for creature files is left out when none were copied.
    if (result.creaturesInstalled != 0) {
        summary += wxString::Format("Creature files: %llu\n",
                                    static_cast<unsigned long long>(result.creaturesInstalled));
    }
    summary += wxString::Format("Assigned slot: %s (%s)", toGui(slotCodeLabel(result.slot)),
                                genusLabel(result.genus));
    sizer->Add(new wxStaticText(&report, wxID_ANY, summary), 0, wxALL, 10);
    auto addNote = [&](const wxString& text, const wxColour& colour) {
        auto* label = new wxStaticText(&report, wxID_ANY, text);
        setTextColour(label, colour);
        wrapLabel(label, 420);
        sizer->Add(label, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    };
    for (const wxString& note : installNotes(result)) {
        addNote(note, wxColour(160, 80, 0));
    }
    // The proportion decides which pane takes up the extra height when the report is enlarged: the
    // installed files get 1 and grow, the skipped files get 0 and keep their height.
    auto addPane = [&](const wxString& label, const wxString& text, int height, int proportion) {
        auto* pane = new wxCollapsiblePane(&report, wxID_ANY, label);
        auto* paneSizer = new wxBoxSizer(wxVERTICAL);
        paneSizer->Add(new wxTextCtrl(pane->GetPane(), wxID_ANY, text, wxDefaultPosition, wxSize(400, height),
                                      wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
                       1, wxEXPAND | wxALL, 5);
        pane->GetPane()->SetSizer(paneSizer);
        sizer->Add(pane, proportion, wxEXPAND | wxLEFT | wxRIGHT, 10);
    };
    if (!result.unmappedFiles.empty()) {
        addNote(skippedFilesText(result.unmappedFiles.size()), kNoteColour);
        wxString text;
        for (const std::string& name : result.unmappedFiles) {
            text += "  " + toGui(name) + "\n";
        }
        addPane("Show skipped files...", text, 120, 0);
    }
    if (!result.installedFiles.empty()) {
        addPane("Show installed files...", installedFilesText(result.installedFiles), 200, 1);
    }
    sizer->Add(report.CreateStdDialogButtonSizer(wxOK), 0, wxALIGN_CENTER | wxALL, 10);
    report.SetSizer(sizer);
    report.SetMinSize(FromDIP(wxSize(300, 150)));
    // Comes after the contents and the sizer are in place, since it fits the report to them and
    // sets its minimum size.
    sizer->SetSizeHints(&report);
    report.Centre(wxBOTH);
    // Blocks until the report is closed; only then does the install dialog end.
    report.ShowModal();
    EndModal(wxID_OK);
}

} // namespace quorbel
