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
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/ReportText.h"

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

constexpr int kGenusChoiceId = 6600;
constexpr int kSlotChoiceId = 6700;
constexpr int kModeBreedId = 6800;
constexpr int kModeAgentId = 6801;
constexpr int kVariantChoiceId = 6900;
constexpr int kGeneticGenusId = 7000;

const wxColour kNoteColour(100, 100, 100);
const wxColour kCautionColour(150, 90, 0);

wxString genusText(Genus genus) {
    return toGui(genusName(genus));
}

wxString genusText(int index) {
    return index >= 0 && index < kGenusCount ? genusText(genusFromIndex(index)) : wxString("Unknown");
}

wxString slotText(Genus genus, std::uint8_t slot) {
    return genusText(genus) + " " + toGui(slotCodeLabel(slot));
}

wxString regionName(BodyRegion region) {
    static const char* const names[] = {"Head", "Body", "Legs", "Arms", "Tail", "Hair"};
    const int index = static_cast<int>(region);
    return index >= 0 && index < kBodyRegionCount ? wxString(names[index]) : wxString("Unknown");
}

// The client data of the choice's selection, minus one; -1 without a selection or data.
int selectedData(const wxChoice* choice) {
    if (choice == nullptr || choice->GetSelection() == wxNOT_FOUND) {
        return -1;
    }
    const auto data = reinterpret_cast<std::intptr_t>(choice->GetClientData(choice->GetSelection()));
    return data == 0 ? -1 : static_cast<int>(data - 1);
}

void* dataOf(int value) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(value + 1));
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

void showError(const wxString& text) {
    wxMessageBox(text, "Error", wxOK | wxICON_ERROR);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(InstallDialog, wxDialog)
    EVT_BUTTON(wxID_OK, InstallDialog::OnOK)
    EVT_RADIOBUTTON(kModeBreedId, InstallDialog::OnInstallModeChanged)
    EVT_RADIOBUTTON(kModeAgentId, InstallDialog::OnInstallModeChanged)
    EVT_BUTTON(kGeneticGenusId, InstallDialog::OnUseGeneticGenus)
wxEND_EVENT_TABLE()
    // clang-format on

    InstallDialog::InstallDialog(wxWindow* parent, MainWindow& frame, const fs::path& source, bool agentFile,
                                 Genus genusIn, int slotIn)
    : wxDialog(parent, wxID_ANY, "Install Breed", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mainFrame(&frame), sourcePath(source), isAgentFile(agentFile), genus(genusIn), slot(slotIn) {
    if (toLowerAscii(sourcePath.extension().string()) == ".zip") {
        isZip = true;
        isAgentFile = false;
    }
    if (!isAgentFile) {
        stagedSource = std::make_unique<StagedSource>(stageInstallSource(sourcePath));
        if (stagedSource->ok) {
            installFolder = stagedSource->folder;
        }
    }
    PrepareSource();

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // Source
    auto* sourceBox = new wxStaticBoxSizer(wxVERTICAL, this, "Source");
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
        paneSizer->Add(new wxTextCtrl(pane, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(450, 180)),
                                      wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
                       1, wxEXPAND | wxALL, 5);
        pane->SetSizer(paneSizer);
    }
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
    BuildMappingRows();
    genusNoteText = new wxStaticText(targetParent, wxID_ANY, "");
    genusNoteText->SetForegroundColour(kCautionColour);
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
            label->SetLabel(toGui(joinWithMore(group.names)) + ":");
            label->SetMinSize(wxSize(std::min(FromDIP(200), label->GetBestSize().x), -1));
            setLabelWithTooltip(label, toGui(joinWithMore(group.names)) + ":", allNames);
            auto* choice = new wxChoice(variantParent, kVariantChoiceId + static_cast<int>(i));
            for (const VariantAlternative& alternative : group.alternatives) {
                wxString item = toGui(variantLabel(alternative));
                if (alternative.fromAgent) {
                    item += "  (bundled in the agent)";
                }
                choice->Append(item);
            }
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
        modeBreedRadio = new wxRadioButton(modeParent, kModeBreedId, "Install breed files now",
                                           wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        modeBreedRadio->SetValue(true);
        modeAgentRadio = new wxRadioButton(modeParent, kModeAgentId, "Install agent only");
        modeHelpText = new wxStaticText(
            modeParent, wxID_ANY, "Extract all sprite, genome, and attachment files to game directories.");
        modeHelpText->SetForegroundColour(kNoteColour);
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
        if (!mainFrame->dsDirs.exportedCreatures.empty()) {
            copyCreaturesCheck =
                new wxCheckBox(creatureParent, wxID_ANY, "Copy exported creatures to My Creatures");
            copyCreaturesCheck->SetValue(true);
            creatureBox->Add(copyCreaturesCheck, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        } else {
            auto* note = new wxStaticText(creatureParent, wxID_ANY,
                                          "My Creatures is unavailable. Exported creatures will be skipped.");
            note->SetForegroundColour(kNoteColour);
            creatureBox->Add(note, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
        }
        mainSizer->Add(creatureBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    validationText = new wxStaticText(this, wxID_ANY, "");
    validationText->SetForegroundColour(*wxRED);
    mainSizer->Add(validationText, 0, wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxStdDialogButtonSizer();
    auto* install = new wxButton(this, wxID_OK, "Install");
    install->SetDefault();
    buttons->AddButton(install);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    mainSizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);

    SetSizer(mainSizer);
    UpdateValidation();
    SetMinSize(wxSize(FromDIP(480), -1));
    mainSizer->SetSizeHints(this);
    CentreOnParent();
}

// The staged source goes with the dialog: a temporary staging folder is removed with it.
InstallDialog::~InstallDialog() = default;

const GameDirectories* InstallDialog::SecondGame() const {
    const GameDirectories& c3 = mainFrame->c3Dirs;
    if (c3.genetics.empty() || c3.images.empty() || c3.bodyData.empty()) {
        return nullptr;
    }
    return &c3;
}

void InstallDialog::PrepareSource() {
    if (isAgentFile) {
        contents = inspectPrayPackage(sourcePath);
    } else if (!installFolder.empty()) {
        const std::vector<VariantGroup> previous = contents.variantGroups;
        contents = inspectFolderPackage(installFolder, previous.empty() ? nullptr : &previous);
    } else {
        contents = PackageContents{};
        contents.ok = false;
        contents.error = stagedSource ? stagedSource->error : std::string("Nothing to install");
    }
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
    plan = planInstall(contents.sourceSlots, contents.bodyFiles, mainFrame->slotGrid, genus, slot, sourcePath,
                       settings.backupDirectory, &mainFrame->dsDirs, SecondGame());
    existingFiles = contents.ok ? findExistingTargetFiles(contents, mainFrame->dsDirs, SecondGame())
                                : std::vector<ExistingTargetFile>{};
}

wxString InstallDialog::DescribeUnpackFailures() const {
    return describeUnpackFailures(contents.unpackFailures);
}

void InstallDialog::BuildMappingRows() {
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
        row.active = i < plan.slotsWithFiles;
        row.label = new wxStaticText(parent, wxID_ANY, slotText(source.genus, source.slot) + " ->");
        mappingGrid->Add(row.label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        if (row.active) {
            row.targetGenusChoice = new wxChoice(parent, kGenusChoiceId + static_cast<int>(i),
                                                 wxDefaultPosition, wxSize(FromDIP(100), -1));
            for (int g = 0; g < kGenusCount; ++g) {
                row.targetGenusChoice->Append(genusText(g), dataOf(g));
            }
            const Genus target = i < plan.mappings.size() ? plan.mappings[i].toGenus : source.genus;
            row.targetGenusChoice->SetSelection(genusIndex(target));
            row.targetSlotChoice = new wxChoice(parent, kSlotChoiceId + static_cast<int>(i),
                                                wxDefaultPosition, wxSize(FromDIP(80), -1));
            row.targetGenusChoice->Bind(wxEVT_CHOICE, &InstallDialog::OnTargetGenusChanged, this);
            row.targetSlotChoice->Bind(wxEVT_CHOICE, &InstallDialog::OnTargetSlotChanged, this);
            mappingGrid->Add(row.targetGenusChoice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
            mappingGrid->Add(row.targetSlotChoice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        } else {
            const bool empty = plan.emptyReferencedSlots.count(SlotKey{source.genus, source.slot}) > 0;
            const wxString text =
                (empty ? "nothing installed at " : "uses existing ") + slotText(source.genus, source.slot);
            auto* uses = new wxStaticText(parent, wxID_ANY, text);
            auto* none = new wxStaticText(parent, wxID_ANY, "(no sprites supplied)");
            uses->SetForegroundColour(empty ? kCautionColour : kNoteColour);
            none->SetForegroundColour(empty ? kCautionColour : kNoteColour);
            mappingGrid->Add(uses, 0, wxALIGN_CENTER_VERTICAL);
            mappingGrid->Add(none, 0, wxALIGN_CENTER_VERTICAL);
        }
        rows.push_back(row);
    }
    wxString intro;
    if (plan.slotsWithFiles >= 2) {
        intro = "Choose a destination for each source slot.";
    } else if (plan.slotsWithFiles == 0 && !plan.slots.empty()) {
        intro = "The genome will keep its original slots.";
    }
    mappingIntroText->SetLabel(intro);
    mappingIntroText->Show(!intro.empty());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const int preferred = rows[j].active && j < plan.mappings.size() ? plan.mappings[j].toSlot : -1;
        FillSlotChoices(j, preferred);
    }
}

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
    const int current = selectedData(row.targetSlotChoice);
    row.targetSlotChoice->Clear();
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
    for (const SlotChoice& candidate : candidates) {
        wxString item = toGui(slotCodeLabel(candidate.slot));
        if (!candidate.empty) {
            const SlotGrid::Cell& cell = mainFrame->slotGrid.cell(target, candidate.slot);
            const std::string name = cell ? cell->displayName() : std::string();
            item += name.empty() ? wxString("  (in use)") : "  (in use by " + toGui(name) + ")";
        } else if (candidate.referenced) {
            item += "  (empty, referenced by another breed)";
        }
        row.targetSlotChoice->Append(item, dataOf(candidate.slot));
    }
    const int chosen =
        pickTargetSlot(candidates, target, SlotKey{row.sourceGenus, row.sourceSlot}, current, preferredSlot);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].slot == chosen) {
            row.targetSlotChoice->SetSelection(static_cast<int>(i));
        }
    }
}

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
    if (mappings.empty() && !rows.empty()) {
        const MappingRow& first = rows.front();
        mappings.push_back(
            {first.sourceGenus, first.sourceSlot, first.sourceGenus, first.sourceSlot, std::nullopt});
    }
    limitMappingsToSpriteRegions(mappings, contents.bodyFiles);
    return mappings;
}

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

void InstallDialog::UpdateValidation() {
    wxWindow* install = FindWindow(wxID_OK);
    auto enableInstall = [install](bool enable) {
        if (install != nullptr) {
            install->Enable(enable);
        }
    };
    if (!contents.ok) {
        genomesLabel->SetLabel("Genomes:");
        setLabelWithTooltip(genomesText, "-", "");
        totalFilesText->SetLabel("-");
        wxString message = "Error: " + toGui(contents.error);
        const bool required =
            stagedSource && std::any_of(stagedSource->problems.begin(), stagedSource->problems.end(),
                                        [](const UnpackProblem& problem) { return problem.required; });
        if (required) {
            message += "\n\n" + DescribeUnpackFailures();
        }
        SetValidationText(message);
        if (genusNoteText != nullptr) {
            genusNoteText->Hide();
        }
        if (geneticGenusButton != nullptr) {
            geneticGenusButton->Hide();
        }
        showFileListInPane(filesPane, {});
        enableInstall(false);
        Layout();
        Fit();
        return;
    }

    wxString joined;
    wxString tooltip;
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

    // Genus note
    wxString note;
    std::vector<wxString> mismatched;
    if (contents.hasGeneticGenus) {
        for (const MappingRow& row : rows) {
            if (row.active && row.targetGenusChoice != nullptr &&
                row.targetGenusChoice->GetSelection() != genusIndex(contents.geneticGenus)) {
                mismatched.push_back(genusText(row.targetGenusChoice->GetSelection()));
            }
        }
        note = mismatched.empty()
                   ? wxString::Format("Genetics: this breed is a %s.", genusText(contents.geneticGenus))
                   : wxString::Format("This breed's genus in Creatures is %s. Its artwork will use %s slots.",
                                      genusText(contents.geneticGenus), joinWithAnd(mismatched));
    }
    const bool mismatch = !mismatched.empty();
    const bool buttonChanges = geneticGenusButton != nullptr && geneticGenusButton->IsShown() != mismatch;
    if (genusNoteText != nullptr) {
        genusNoteText->SetLabel(note);
        genusNoteText->SetForegroundColour(mismatch ? kCautionColour : kNoteColour);
        genusNoteText->Show(!note.empty());
    }
    if (geneticGenusButton != nullptr) {
        if (mismatch) {
            geneticGenusButton->SetLabel(
                wxString::Format("Install into %s slots instead", genusText(contents.geneticGenus)));
        }
        geneticGenusButton->Show(mismatch);
    }
    auto finish = [&] {
        Layout();
        if (buttonChanges) {
            Fit();
        }
    };

    // Unpack failures: a missing breed file blocks; the engine decides which entries are breed files.
    const wxString unpackText = DescribeUnpackFailures();
    if (!unpackText.empty()) {
        for (const std::string& failure : contents.unpackFailures) {
            const std::size_t paren = failure.rfind(" (");
            if (isInstallableFileName(paren == std::string::npos ? failure : failure.substr(0, paren))) {
                SetValidationText(unpackText +
                                  "Required breed files are missing. Install from a fully extracted folder.");
                enableInstall(false);
                finish();
                return;
            }
        }
    }

    if (plan.slots.empty()) {
        SetValidationText(plan.message.empty() ? wxString("No breed slots detected in this archive.")
                                               : toGui(plan.message));
        enableInstall(false);
        finish();
        return;
    }
    for (const MappingRow& row : rows) {
        if (row.active &&
            (row.targetSlotChoice == nullptr || row.targetSlotChoice->GetSelection() == wxNOT_FOUND)) {
            SetValidationText("There aren't enough free slots for this breed. Choose another target genus.");
            enableInstall(false);
            finish();
            return;
        }
    }

    const AppSettings& settings = AppSettings::instance();
    const std::vector<GenusSlotMapping> mappings = BuildMappings();
    wxString text;

    // Replaced breed files: every target of the install, the fallback onto the first slot included.
    std::vector<wxString> replaced;
    for (const GenusSlotMapping& mapping : mappings) {
        const SlotGrid::Cell& cell = mainFrame->slotGrid.cell(mapping.toGenus, mapping.toSlot);
        if (cell && cell->kind == BreedKind::ThirdParty) {
            wxString entry = slotText(mapping.toGenus, mapping.toSlot);
            const std::string name = cell->displayName();
            if (!name.empty()) {
                entry += " (" + toGui(name) + ")";
            }
            replaced.push_back(entry);
        }
    }
    if (!replaced.empty()) {
        text = wxString::Format(
            settings.backupEnabled
                ? "Files with matching names in %s will be replaced. Existing files will be "
                  "backed up."
                : "Files with matching names in %s will be replaced. Backups are off. Replaced "
                  "files can't be restored.",
            joinComma(replaced));
    }

    std::vector<wxString> official;
    for (const GenusSlotMapping& mapping : mappings) {
        if (OfficialBreeds::isOfficial(mapping.toGenus, mapping.toSlot)) {
            official.push_back(slotText(mapping.toGenus, mapping.toSlot));
        }
    }
    if (!official.empty()) {
        prependParagraph(
            text, wxString::Format(official.size() == 1
                                       ? "This genome will be installed alongside an official breed at "
                                         "%s. To remove it later, delete its file from Genetics."
                                       : "This genome will be installed alongside official breeds at "
                                         "%s. To remove it later, delete its file from Genetics.",
                                   joinComma(official)));
    }

    const bool agentOnly = modeAgentRadio != nullptr && modeAgentRadio->GetValue();
    std::vector<NamedInGroup> replacedShared;
    std::vector<NamedInGroup> overrides;
    for (const ExistingTargetFile& file : existingFiles) {
        (file.inSecondGame ? overrides : replacedShared).push_back({file.name, file.label});
    }
    wxString shared;
    if (!replacedShared.empty()) {
        const bool one = replacedShared.size() == 1;
        shared =
            one ? wxString::Format(
                      "This package will replace a shared file: %s. The change affects all worlds.",
                      joinGroupedNames(replacedShared))
                : wxString::Format("This package will replace %zu shared files: %s. The changes affect all "
                                   "worlds.",
                                   replacedShared.size(), joinGroupedNames(replacedShared));
        if (agentOnly) {
            shared += one ? " The file is replaced when the egg is first injected and is not backed up."
                          : " The files are replaced when the egg is first injected and are not backed up.";
        } else if (settings.backupEnabled) {
            shared += one ? " The existing file will be backed up and restored on uninstall."
                          : " The existing files will be backed up and restored on uninstall.";
        } else {
            shared += " Backups are off. Replaced files can't be restored.";
        }
    }
    if (!overrides.empty()) {
        const bool one = overrides.size() == 1;
        if (!shared.empty()) {
            shared += "\n";
        }
        shared += one ? wxString::Format("Creatures will use the Docking Station copy of %s in place of the "
                                         "Creatures 3 copy.",
                                         joinGroupedNames(overrides))
                      : wxString::Format(
                            "Creatures will use the Docking Station copies in place of the Creatures 3 "
                            "copies for %zu files (%s).",
                            overrides.size(), joinGroupedNames(overrides));
        if (agentOnly) {
            shared += one ? " Creatures writes the file when you first use the egg."
                          : " Creatures writes the files when you first use the egg.";
        } else {
            shared += one ? " Uninstalling the breed removes the override."
                          : " Uninstalling the breed removes the overrides.";
        }
    }
    prependParagraph(text, shared);

    if (!plan.emptyReferencedSlots.empty()) {
        std::vector<wxString> empties;
        for (std::size_t i = plan.slotsWithFiles; i < plan.slots.size(); ++i) {
            const PackageSlot& source = plan.slots[i];
            if (plan.emptyReferencedSlots.count(SlotKey{source.genus, source.slot}) == 0) {
                continue;
            }
            wxString entry = slotText(source.genus, source.slot);
            if (!source.regions.empty()) {
                std::vector<wxString> names;
                for (const BodyRegion region : source.regions) {
                    names.push_back(regionName(region));
                }
                entry += " (" + joinComma(names) + ")";
            }
            empties.push_back(entry);
        }
        if (!empties.empty()) {
            prependParagraph(
                text, wxString::Format(empties.size() == 1
                                           ? "This breed references empty slot %s for some body parts. "
                                             "Creatures will draw those parts using fallback artwork."
                                           : "This breed references empty slots %s for some body parts. "
                                             "Creatures will draw those parts using fallback artwork.",
                                       joinComma(empties)));
        }
    }

    if (!plan.reinstallTargets.empty()) {
        std::vector<wxString> again;
        for (const MappingRow& row : rows) {
            const int g = row.active ? selectedData(row.targetGenusChoice) : -1;
            const int s = row.active ? selectedData(row.targetSlotChoice) : -1;
            if (g >= 0 && s >= 0 &&
                plan.reinstallTargets.count(SlotKey{genusFromIndex(g), static_cast<std::uint8_t>(s)}) > 0) {
                again.push_back(slotText(genusFromIndex(g), static_cast<std::uint8_t>(s)));
            }
        }
        if (!again.empty()) {
            prependParagraph(
                text, wxString::Format(again.size() == 1
                                           ? "This package is already installed at %s. Installing again "
                                             "will update that copy. Choose another slot for a second "
                                             "copy."
                                           : "This package is already installed at %s. Installing again "
                                             "will update those copies. Choose other slots for "
                                             "additional copies.",
                                       joinComma(again)));
        }
    }

    if (!contents.notes.empty()) {
        wxString warnings = "Package Warnings\n";
        for (std::size_t i = 0; i < contents.notes.size() && i < 5; ++i) {
            warnings += "  - " + toGui(contents.notes[i]) + "\n";
        }
        if (contents.notes.size() > 5) {
            warnings += wxString::Format("  ...and %zu more\n", contents.notes.size() - 5);
        }
        prependParagraph(text, warnings);
    }
    prependParagraph(text, unpackText);

    SetValidationText(text);
    enableInstall(true);
    finish();
}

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

void InstallDialog::OnTargetSlotChanged(wxCommandEvent& event) {
    const std::size_t changed = static_cast<std::size_t>(event.GetId() - kSlotChoiceId);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != changed) {
            FillSlotChoices(i, -1);
        }
    }
    UpdateValidation();
}

void InstallDialog::OnVariantChanged(wxCommandEvent& event) {
    const std::size_t group = static_cast<std::size_t>(event.GetId() - kVariantChoiceId);
    if (event.GetId() < kVariantChoiceId || group >= contents.variantGroups.size() ||
        group >= variantChoices.size() || variantChoices[group]->GetSelection() == wxNOT_FOUND) {
        return;
    }
    contents.variantGroups[group].selected = static_cast<std::size_t>(variantChoices[group]->GetSelection());
    PrepareSource();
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

void InstallDialog::OnInstallModeChanged(wxCommandEvent&) {
    if (modeHelpText != nullptr) {
        modeHelpText->SetLabel(modeBreedRadio != nullptr && modeBreedRadio->GetValue()
                                   ? "Extract all sprite, genome, and attachment files to game directories."
                                   : "Creatures will extract the breed files when you first use the egg.");
        Layout();
    }
    UpdateValidation();
}

void InstallDialog::OnUseGeneticGenus(wxCommandEvent&) {
    if (!contents.hasGeneticGenus) {
        return;
    }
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

void InstallDialog::OnOK(wxCommandEvent&) {
    if (!contents.ok) {
        return;
    }
    if (rows.empty()) {
        showError("No destination slots could be assigned.");
        return;
    }
    std::set<SlotKey> targets;
    for (const MappingRow& row : rows) {
        if (!row.active) {
            continue;
        }
        const wxString source = genusText(row.sourceGenus) + " " + toGui(slotCodeLabel(row.sourceSlot));
        if (row.targetGenusChoice == nullptr || row.targetGenusChoice->GetSelection() == wxNOT_FOUND) {
            showError(wxString::Format("Select a target genus for %s.", source));
            return;
        }
        const int g = selectedData(row.targetGenusChoice);
        const int s = selectedData(row.targetSlotChoice);
        // An item without its stored value is as good as no choice: the user is told which row.
        if (s < 0) {
            showError(wxString::Format("Select a target slot for %s.", source));
            return;
        }
        if (g < 0) {
            showError(wxString::Format("Select a target genus for %s.", source));
            return;
        }
        if (!targets.insert(SlotKey{genusFromIndex(g), static_cast<std::uint8_t>(s)}).second) {
            showError("Choose a different destination for each source slot.");
            return;
        }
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
    const EggAgentOwner owner =
        isAgentFile ? findEggAgentOwner(sourcePath, ds, mainFrame->slotGrid, mappings, policy)
                    : findFolderEggAgentOwner(installFolder, ds, mainFrame->slotGrid, mappings, policy);
    if (owner.inMyAgents) {
        const wxString ownerGenus = genusText(owner.genus);
        const wxString ownerSlot = toGui(slotCodeLabel(owner.slot));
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
            for (const GenusSlotMapping& mapping : mappings) {
                targetList.push_back(slotText(mapping.toGenus, mapping.toSlot));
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
    if (agentOnly) {
        ReportAgentOnly(BreedInstaller::installAgentOnly(sourcePath, ds, second, policy, mainFrame->slotGrid,
                                                         mappings, &settings));
        return;
    }
    const bool includeCreatures =
        copyCreaturesCheck != nullptr && copyCreaturesCheck->GetValue() && !ds.exportedCreatures.empty();
    const ProgressCallback noProgress;
    const InstallResult result =
        isAgentFile
            ? BreedInstaller::installFromPray(sourcePath, ds, second, policy, mainFrame->slotGrid, mappings,
                                              noProgress, includeCreatures, &settings)
            : BreedInstaller::installFromDirectory(installFolder, ds, second, policy, mainFrame->slotGrid,
                                                   mappings, noProgress, contents.variantGroups, sourcePath,
                                                   includeCreatures, &settings);
    ReportInstall(result);
}

void InstallDialog::ReportAgentOnly(const InstallResult& result) {
    if (!result.success) {
        wxMessageBox(agentOnlyFailureText(result), "Error", wxOK | wxICON_ERROR);
        return;
    }
    wxMessageBox(agentOnlySuccessText(result), "Success", wxOK | wxICON_INFORMATION);
    EndModal(wxID_OK);
}

void InstallDialog::ReportInstall(const InstallResult& result) {
    if (!result.success) {
        wxMessageBox(installFailureText(result), "Error", wxOK | wxICON_ERROR);
        return;
    }
    wxDialog report(this, wxID_ANY, "Install Complete", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxString summary =
        wxString::Format("Files installed: %llu\n", static_cast<unsigned long long>(result.filesInstalled));
    if (result.creaturesInstalled != 0) {
        summary += wxString::Format("Creature files: %llu\n",
                                    static_cast<unsigned long long>(result.creaturesInstalled));
    }
    summary += wxString::Format("Assigned slot: %s (%s)", toGui(slotCodeLabel(result.slot)),
                                genusText(result.genus));
    sizer->Add(new wxStaticText(&report, wxID_ANY, summary), 0, wxALL, 10);
    auto addNote = [&](const wxString& text, const wxColour& colour) {
        auto* label = new wxStaticText(&report, wxID_ANY, text);
        label->SetForegroundColour(colour);
        wrapLabel(label, 420);
        sizer->Add(label, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    };
    const wxColour warningColour(160, 80, 0);
    for (const std::string& warning : result.warnings) {
        addNote(toGui(warning), warningColour);
    }
    if (!result.genomeRenames.empty()) {
        wxString text =
            "Another breed already uses this genome filename. This breed's genome was renamed as shown "
            "below.\n";
        for (const auto& [from, to] : result.genomeRenames) {
            text += wxString::Format("    %s  ->  %s\n", toGui(from), toGui(to));
        }
        addNote(text, warningColour);
    }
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
    sizer->SetSizeHints(&report);
    report.Centre(wxBOTH);
    report.ShowModal();
    EndModal(wxID_OK);
}

} // namespace quorbel
