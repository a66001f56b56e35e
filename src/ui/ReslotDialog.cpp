/*
 * Moves a breed from its source slots to chosen target slots and shows the effect beforehand. The
 * constructor finds the slots, scans the exported creatures once and builds one row per slot. A
 * row's slot list depends on the targets the other rows hold, so a change in one row refills the
 * others before the preview is recomputed. UpdatePreview and Execute both take their plan from
 * BuildMappings, so what is shown and what is run come from the same rows. Execute closes the
 * dialog after a success, while a refusal or failure leaves it open.
 */
#include "ui/ReslotDialog.h"

#include "game/config/GameConfig.h"
#include "game/formats/SlotCode.h"
#include "game/model/SavedCreatures.h"
#include "plan/InstallChecks.h"
#include "plan/LinkedSlots.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"
#include "records/SlotFileQueries.h"
#include "reslot/ArtPreview.h"
#include "reslot/BreedReslotter.h"
#include "reslot/ReslotPreview.h"
#include "settings/AppSettings.h"
#include "settings/BackupPolicy.h"
#include "ui/AffectedCreatures.h"
#include "ui/DeleteDialog.h"
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFailuresListed = 10;

wxString slotCaption(Genus genus, std::uint8_t slot) {
    return toGui(slotText(genus, slot));
}

// Reads the settings at each call instead of keeping a copy, so the preview and the later run each
// work with the values in force at that moment.
BackupPolicy backupPolicy() {
    return backupPolicyOf(AppSettings::instance());
}

// Appends one line ending in a newline. A count of 1 takes the singular label, and 0 takes the
// plural one, as in "Files renamed: 0", so callers that want no zero lines must test the count
// first.
void addCountLine(wxString& text, std::size_t count, const char* one, const char* many) {
    if (count == 1) {
        text += wxString(one) + ": 1\n";
    } else {
        text += wxString::Format("%s: %zu\n", many, count);
    }
}

} // namespace

// The handler keeps the bare pointer, so the dialog has to live at least as long as the pane it is
// bound to. A pane that is a descendant of the dialog meets this, since wxWidgets destroys
// children with their parent.
std::function<void(wxCollapsiblePaneEvent&)> relayoutAfterPaneToggle(wxWindow* dialog) {
    return [dialog](wxCollapsiblePaneEvent&) {
        dialog->Layout();
        dialog->Fit();
    };
}

// The text ends in a newline unless all four counts are 0, when it is empty. UpdatePreview relies
// on this: it appends its own sentence directly and strips a newline left at the end.
wxString reslotCountLines(const ReslotPreviewCounts& counts) {
    wxString text;
    if (counts.genomes != 0) {
        addCountLine(text, counts.genomes, "Genome modified", "Genomes modified");
    }
    if (counts.sprites != 0) {
        addCountLine(text, counts.sprites, "Sprite renamed", "Sprites renamed");
    }
    if (counts.attachments != 0) {
        addCountLine(text, counts.attachments, "Attachment renamed", "Attachments renamed");
    }
    if (counts.agents != 0) {
        addCountLine(text, counts.agents, "Agent modified", "Agents modified");
    }
    return text;
}

// Unlike the preview's lines, the four main counts are shown even when they are 0, so the user
// sees that a kind of file was left alone.
wxString reslotCompleteText(const ReslotResult& result) {
    wxString text = "Reslot complete.\n\n";
    addCountLine(text, result.genomesChanged, "Genome modified", "Genomes modified");
    addCountLine(text, result.filesChanged, "File renamed", "Files renamed");
    addCountLine(text, result.agentsUpdated, "Agent file updated", "Agent files updated");
    addCountLine(text, result.creaturesUpdated, "Exported creature updated", "Exported creatures updated");
    text.RemoveLast(); // the exported-creatures line ends the list
    // The list has just lost its final newline, so this line brings its own in front. It appears
    // only when saved worlds were changed.
    if (result.worldCreaturesUpdated != 0) {
        // The cast makes the argument match %llu whatever integer type the counter has.
        text += wxString::Format("\nCreatures updated in saved worlds: %llu",
                                 static_cast<unsigned long long>(result.worldCreaturesUpdated));
    }
    return text;
}

// A heading is written whenever the folder differs from that of the file before it, so files of
// one folder share a heading only when they are adjacent. Files in folders A, A, B give [A] with
// two lines, an empty line, then [B] with one. An empty result gives empty text.
wxString renamedFilesText(const ReslotResult& result) {
    wxString text;
    // Being optional, it tells "no heading yet" apart from a folder whose name is empty, so the
    // first file gets a heading in either case, without an empty line before it.
    std::optional<std::string> heading;
    for (const RenamedFile& file : result.renamedFiles) {
        if (!heading.has_value() || *heading != file.folder) {
            if (heading.has_value()) {
                text += "\n";
            }
            heading = file.folder;
            text += "[" + toGui(file.folder) + "]\n";
        }
        text += "  " + toGui(file.oldName) + " -> " + toGui(file.newName) + "\n";
    }
    return text;
}

// With 12 failures the first 10 are listed, followed by "... and 2 more"; with 10 or fewer the
// closing line is left out. The warnings are appended whether or not single files failed.
wxString reslotFailureText(const ReslotResult& result) {
    wxString text = "Reslot failed: " + toGui(result.message);
    if (!result.failures.empty()) {
        text += "\n";
        const std::size_t listed = std::min(result.failures.size(), kFailuresListed);
        for (std::size_t i = 0; i < listed; ++i) {
            const FileFailure& failure = result.failures[i];
            text +=
                "\n- " + toGui(failure.file) + " (" + toGui(failure.where) + "): " + toGui(failure.reason);
        }
        if (result.failures.size() > kFailuresListed) {
            text += wxString::Format("\n... and %zu more", result.failures.size() - kFailuresListed);
        }
    }
    return text + warningsSection(result.warnings);
}

// The parameters have their own names so that genus and slot in the body mean the members, which
// may be redirected below to the breed's primary slot. Everything after that point, here and in
// the other methods, must use the members and not the arguments.
ReslotDialog::ReslotDialog(wxWindow* parent, MainWindow& mainWindow, Genus genusArg, std::uint8_t slotArg)
    : wxDialog(parent, wxID_ANY, "Reslot Breed", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      window(mainWindow), genus(genusArg), slot(slotArg) {
    // This handler does not skip the event, so the dialog's default OK handling does not run and
    // the dialog stays open until Execute ends it.
    Bind(wxEVT_BUTTON, &ReslotDialog::OnOK, this, wxID_OK);
    const SlotGrid& grid = window.slotGrid;
    const GameDirectories* c3 = c3Of(window);

    // The breed's own slot.
    const SlotGrid::Cell* cell = &grid.cell(genus, slot);
    // A slot that is not the breed's primary one is exchanged for the first linked slot that is.
    // If no link leads to a primary cell, the slot passed in is kept.
    if (cell->has_value() && !(*cell)->primary) {
        for (const SlotLink& link : (*cell)->links) {
            const SlotGrid::Cell& other = grid.cell(link.genus, link.slot);
            if (other.has_value() && other->primary) {
                genus = link.genus;
                slot = link.slot;
                cell = &other;
                break;
            }
        }
    }
    // Collects links that come from neither a record nor a dependency. Their rows get the "(?)"
    // mark, and FillSlotChoices proposes leaving them in place instead of moving them.
    std::set<SlotKey> referencedOnly;
    // Without a breed in the cell no source slots are gathered, so there are no rows, and
    // UpdatePreview disables the Reslot button.
    if (cell->has_value()) {
        for (const SlotLink& link : (*cell)->links) {
            if (!link.fromRecord && !link.fromDependency) {
                referencedOnly.insert({link.genus, link.slot});
            }
        }
        for (const SlotKey key : linkedSlotsOfBreed(**cell, grid, &window.dsDirs, c3,
                                                    backupPolicyOf(AppSettings::instance()).folder)) {
            sourceSlots.push_back({key.genus, key.slot});
        }
    }

    // Exported creatures that use the slots.
    std::vector<fs::path> exportFolders{window.dsDirs.exportedCreatures};
    if (c3 != nullptr) {
        exportFolders.push_back(c3->exportedCreatures);
    }
    for (const fs::path& folder : window.SplitExportRoots()) {
        exportFolders.push_back(folder);
    }
    // The scan is done once here and its result kept in exportSlotSets, so changing a choice
    // recounts the affected creatures without reading the folders again.
    for (const fs::path& folder : exportFolders) {
        if (folder.empty()) {
            continue;
        }
        const SavedCreatureScan scan = scanExportedCreatures(folder);
        // A failed or partly skipped source does not stop the scan. The flag lets the preview say
        // that its creature count may be too low.
        if (scan.failedCount != 0 || !scan.problems.empty()) {
            exportsIncomplete = true;
        }
        for (const CreatureSource& source : scan.sources) {
            if (!source.ok || source.skipped != 0) {
                exportsIncomplete = true;
            }
            for (const SavedCreature& creature : source.creatures) {
                // A set, so a creature with several appearance genes from one slot holds that slot
                // once. Creatures that use none of the source slots are dropped, and each stored
                // set stands for one creature.
                std::set<SlotKey> uses;
                for (const SavedAppearance& gene : creature.appearance) {
                    for (const SourceSlot& from : sourceSlots) {
                        if (static_cast<std::uint8_t>(from.genus) == gene.genus && from.slot == gene.slot) {
                            uses.insert({from.genus, from.slot});
                        }
                    }
                }
                if (!uses.empty()) {
                    exportSlotSets.push_back(std::move(uses));
                }
            }
        }
    }

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* close = new wxStaticText(this, wxID_ANY, "Close Creatures before reslotting.");
    setTextColour(close, wxColour(200, 0, 0));
    main->Add(close, 0, wxALL, 10);

    auto* mappingBox = new wxStaticBoxSizer(wxVERTICAL, this, "Slot Mappings");
    wxWindow* box = mappingBox->GetStaticBox();
    if (sourceSlots.size() > 1) {
        mappingBox->Add(new wxStaticText(box, wxID_ANY, "Choose a destination for each source slot."), 0,
                        wxALL, 5);
    }
    // The sizer fills its three columns in the order of the Add calls, so the headers come first
    // and each row must add its label, genus choice and slot choice in that order.
    mappingGrid = new wxFlexGridSizer(3, 10, 5);
    mappingGrid->AddGrowableCol(1);
    mappingGrid->AddGrowableCol(2);
    for (const char* header : {"Source", "Target Genus", "Target Slot"}) {
        mappingGrid->Add(new wxStaticText(box, wxID_ANY, header), 0, wxALIGN_CENTER);
    }
    for (std::size_t i = 0; i < sourceSlots.size(); ++i) {
        MappingRow row;
        row.sourceGenus = sourceSlots[i].genus;
        row.sourceSlot = sourceSlots[i].slot;
        row.referencedOnly = referencedOnly.count({row.sourceGenus, row.sourceSlot}) != 0;
        row.label = new wxStaticText(box, wxID_ANY,
                                     slotCaption(row.sourceGenus, row.sourceSlot) +
                                         (row.referencedOnly ? " (?) ->" : " ->"));
        // The row index is encoded in the control ids, and the change handlers get it back by
        // subtraction: row 2 has ids 6402 and 6502. The order of rows must therefore stay fixed
        // once the controls exist.
        const int index = static_cast<int>(i);
        row.genusChoice = new wxChoice(box, ID_GENUS_CHOICE + index);
        for (int g = 0; g < kGenusCount; ++g) {
            row.genusChoice->Append(toGui(genusText(g)), choiceItemValue(g));
        }
        // A source genus outside the known range leaves the choice unselected. FillSlotChoices
        // then adds no slots for that row, and UpdatePreview keeps the button disabled until a
        // genus is picked.
        row.genusChoice->SetSelection(static_cast<int>(row.sourceGenus) < kGenusCount
                                          ? static_cast<int>(row.sourceGenus)
                                          : wxNOT_FOUND);
        row.genusChoice->Bind(wxEVT_CHOICE, &ReslotDialog::OnTargetGenusChanged, this);
        row.slotChoice = new wxChoice(box, ID_SLOT_CHOICE + index);
        row.slotChoice->Bind(wxEVT_CHOICE, &ReslotDialog::OnTargetSlotChanged, this);
        mappingGrid->Add(row.label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        mappingGrid->Add(row.genusChoice, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        mappingGrid->Add(row.slotChoice, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        rows.push_back(row);
    }
    mappingBox->Add(mappingGrid, 0, wxEXPAND | wxALL, 5);
    if (!referencedOnly.empty()) {
        auto* note =
            new wxStaticText(box, wxID_ANY,
                             "(?) This breed references the slot, which may belong to another breed.\n"
                             "Leave it in place unless you know it belongs to this breed.");
        setTextColour(note, wxColour(140, 90, 0));
        mappingBox->Add(note, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    }
    main->Add(mappingBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* filesBox = new wxStaticBoxSizer(wxVERTICAL, this, "Files affected");
    summaryText = new wxStaticText(filesBox->GetStaticBox(), wxID_ANY, "");
    filesBox->Add(summaryText, 0, wxALL, 5);
    filesPane = new wxCollapsiblePane(filesBox->GetStaticBox(), wxID_ANY, "Show all files...");
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    // The text control is not kept in a member. UpdatePreview hands the pane to the helpers that
    // show the planned changes.
    paneSizer->Add(new wxTextCtrl(filesPane->GetPane(), wxID_ANY, "", wxDefaultPosition,
                                  FromDIP(wxSize(450, 180)), wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
                   1, wxEXPAND | wxALL, 5);
    filesPane->GetPane()->SetSizer(paneSizer);
    filesPane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, relayoutAfterPaneToggle(this));
    filesBox->Add(filesPane, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    main->Add(filesBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    warningText = new wxStaticText(this, wxID_ANY, "");
    setTextColour(warningText, *wxRED);
    main->Add(warningText, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* reslot = new wxButton(this, wxID_OK, "Reslot");
    reslot->SetDefault();
    buttons->AddButton(reslot);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);

    SetSizer(main);
    // Runs after all rows exist, because each fill reads the other rows. At this point the later
    // rows hold no slot, so row 0 picks first and row 1 then leaves row 0's target out of its
    // list. The preview comes last, since it needs the finished selections.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FillSlotChoices(i);
    }
    UpdatePreview();
    SetMinSize(wxSize(FromDIP(480), -1));
    main->Fit(this);
    Centre(wxBOTH);
}

ReslotDialog::~ReslotDialog() = default;

// Rebuilds the list and then selects, in this order of preference: the slot held before, the
// default for this kind of row, the first item. The list stays empty when another genus has no
// free slot, which UpdatePreview reports as a lack of slots.
void ReslotDialog::FillSlotChoices(std::size_t index) {
    if (index >= rows.size()) {
        return;
    }
    MappingRow& row = rows[index];
    const std::optional<int> genusValue = choiceValue(row.genusChoice);
    if (!genusValue.has_value()) {
        return;
    }
    const auto target = static_cast<Genus>(*genusValue);
    // Must be read before Clear, which drops the selection along with the items. The value is a
    // slot number and not a position, so it can still be matched when the new list has other items
    // or belongs to another genus.
    const std::optional<int> remembered = choiceValue(row.slotChoice);
    row.slotChoice->Clear();
    const bool ownGenus = target == row.sourceGenus;
    // The breed's own slot is occupied by the breed itself and would be skipped by the loop below,
    // so staying put needs an item of its own, placed at position 0.
    if (ownGenus) {
        row.slotChoice->Append(toGui(slotCodeLabel(row.sourceSlot)) + " (keep current slot)",
                               choiceItemValue(row.sourceSlot));
    }
    // Only targets in the same genus compete: slot 5 of one genus does not block slot 5 of
    // another. Rows with an unset choice block nothing.
    std::set<int> taken;
    for (std::size_t other = 0; other < rows.size(); ++other) {
        if (other == index) {
            continue;
        }
        const std::optional<int> otherGenus = choiceValue(rows[other].genusChoice);
        const std::optional<int> otherSlot = choiceValue(rows[other].slotChoice);
        if (otherGenus.has_value() && otherSlot.has_value() && *otherGenus == *genusValue) {
            taken.insert(*otherSlot);
        }
    }
    int firstFree = wxNOT_FOUND;
    int firstUnreferenced = wxNOT_FOUND;
    int rememberedItem = wxNOT_FOUND;
    // An empty source slot can appear twice, as item 0 and again from the loop. Setting the item
    // here makes "keep current slot" win, because the loop does not replace a remembered item
    // already found.
    if (ownGenus && remembered.has_value() && *remembered == row.sourceSlot) {
        rememberedItem = 0;
    }
    // The loop ends at 254, so 255 is not offered as a target. A cell of kind Available counts as
    // free, just like an empty one.
    for (int s = 0; s < 255; ++s) {
        const auto slotByte = static_cast<std::uint8_t>(s);
        const SlotGrid::Cell& cell = window.slotGrid.cell(target, slotByte);
        if ((cell.has_value() && cell->kind != BreedKind::Available) || taken.count(s) != 0) {
            continue;
        }
        const bool referenced = window.slotGrid.referenced.count({target, slotByte}) != 0;
        const int item = row.slotChoice->Append(
            toGui(slotCodeLabel(slotByte)) + (referenced ? " (empty, referenced by another breed)" : ""),
            choiceItemValue(s));
        if (firstFree == wxNOT_FOUND) {
            firstFree = item;
        }
        if (!referenced && firstUnreferenced == wxNOT_FOUND) {
            firstUnreferenced = item;
        }
        if (remembered.has_value() && *remembered == s && rememberedItem == wxNOT_FOUND) {
            rememberedItem = item;
        }
    }
    // These are list positions and not slot numbers. Say the breed sits in slot 5 and keeps its
    // genus, 0 to 2 are occupied, 3 is referenced and 4 is empty: item 0 is slot 5, item 1 is slot
    // 3 and item 2 is slot 4. With nothing remembered, firstFree is 1 and firstUnreferenced is 2,
    // so slot 4 is selected.
    int selection = rememberedItem;
    if (selection == wxNOT_FOUND) {
        // A slot only referenced keeps its place (item 0); otherwise the first empty
        // unreferenced slot, else the first empty one, else the first item.
        if (!(ownGenus && row.referencedOnly)) {
            selection = firstUnreferenced != wxNOT_FOUND ? firstUnreferenced : firstFree;
        }
        if (selection == wxNOT_FOUND && row.slotChoice->GetCount() > 0) {
            selection = 0;
        }
    }
    if (selection != wxNOT_FOUND) {
        row.slotChoice->SetSelection(selection);
    }
}

std::vector<GenusSlotMapping> ReslotDialog::BuildMappings() const {
    std::vector<GenusSlotMapping> mappings;
    for (const MappingRow& row : rows) {
        const std::optional<int> toGenus = choiceValue(row.genusChoice);
        const std::optional<int> toSlot = choiceValue(row.slotChoice);
        // A row without both choices is left out silently, so the result can be shorter than rows.
        // Callers that must not run a partial plan check the rows themselves, as UpdatePreview and
        // Execute do.
        if (!toGenus.has_value() || !toSlot.has_value()) {
            continue;
        }
        GenusSlotMapping mapping;
        mapping.fromGenus = row.sourceGenus;
        mapping.fromSlot = row.sourceSlot;
        mapping.toGenus = static_cast<Genus>(*toGenus);
        mapping.toSlot = static_cast<std::uint8_t>(*toSlot);
        mappings.push_back(mapping);
    }
    return mappings;
}

void ReslotDialog::UpdatePreview() {
    wxWindow* reslot = FindWindow(wxID_OK);
    const SlotGrid& grid = window.slotGrid;
    const SlotGrid::Cell& own = grid.cell(genus, slot);
    // The grid is asked again on each call, and with no breed in the slot the pane is emptied too,
    // so that no earlier plan stays visible.
    if (!own.has_value()) {
        summaryText->SetLabel("No breed in this slot");
        plannedChanges.clear();
        showFileListInPane(filesPane, plannedChanges);
        // Nothing can be moved.
        if (reslot != nullptr) {
            reslot->Enable(false);
        }
        return;
    }
    const std::vector<GenusSlotMapping> mappings = BuildMappings();
    const GameDirectories* c3 = c3Of(window);
    const BackupPolicy policy = backupPolicy();
    // The preview takes genus before slot, while reslotArtWarnings and reslotBreed take slot
    // before genus.
    const ReslotPreview preview = previewBreedReslot(genus, slot, mappings, window.dsDirs, c3, policy, grid);
    const std::vector<SlotKey>& moving = preview.moving;
    std::vector<FileChange> changes;
    for (const ReslotFileChange& change : preview.changes) {
        changes.push_back({change.name, change.heading, change.kind, change.newName});
    }
    ReslotPreviewCounts counts;
    counts.genomes = preview.genomes;
    counts.sprites = preview.sprites;
    counts.attachments = preview.attachments;
    counts.agents = preview.agents;

    wxString summary = reslotCountLines(counts);
    if (moving.empty()) {
        summary += "Choose a new destination for at least one slot.";
    } else {
        std::size_t exported = 0;
        // A creature counts once however many of its slots move: one that uses two moving slots
        // adds 1, and one whose slots all stay adds nothing.
        for (const std::set<SlotKey>& uses : exportSlotSets) {
            if (std::any_of(moving.begin(), moving.end(),
                            [&uses](SlotKey key) { return uses.count(key) != 0; })) {
                ++exported;
            }
        }
        const wxString incomplete =
            "Some exported creatures could not be read and may still use the old slot.";
        if (exported != 0) {
            summary += exported == 1 ? wxString("Exported creature to update: 1")
                                     : wxString::Format("Exported creatures to update: %zu", exported);
            if (exportsIncomplete) {
                summary += "\n" + incomplete;
            }
        } else if (exportsIncomplete) {
            summary += incomplete;
        }
    }
    // The count lines end in a newline, which is left over when no sentence about exported
    // creatures follows them.
    if (summary.EndsWith("\n")) {
        summary.RemoveLast();
    }
    summaryText->SetLabel(summary);
    plannedChanges = changes;
    showChangeReportInPane(filesPane, plannedChanges);

    bool enable = false;
    // The order of the cases matters. Without source slots there are no rows either, so that case
    // has to be named first, and a row without a slot comes before "nothing moves" because the
    // plan is incomplete. The last case alone enables the button; its art warnings inform but do
    // not block.
    const bool rowWithoutSlot = std::any_of(
        rows.begin(), rows.end(), [](const MappingRow& row) { return !choiceValue(row.slotChoice); });
    if (sourceSlots.empty()) {
        warningText->SetLabel("No third-party slots in this breed.");
    } else if (rowWithoutSlot) {
        warningText->SetLabel("There aren't enough free slots for this breed.\nChoose another target genus.");
    } else if (moving.empty()) {
        warningText->SetLabel("");
    } else {
        wxString warnings;
        for (const std::string& warning :
             reslotArtWarnings(slot, genus, mappings, window.dsDirs, c3, policy, grid)) {
            warnings += (warnings.empty() ? "" : "\n\n") + toGui(warning);
        }
        warningText->SetLabel(warnings);
        // Wrapping works on the text now in the label, so it has to be repeated after each
        // SetLabel.
        wrapLabel(warningText, 460);
        enable = true;
    }
    if (reslot != nullptr) {
        reslot->Enable(enable);
    }

    Layout();
    // The dialog grows for longer texts but does not shrink here, which keeps a size the user has
    // dragged. At 500 by 400 with a best size of 480 by 430 it becomes 500 by 430.
    const wxSize size = GetSize();
    const wxSize best = GetBestSize();
    if (size.x < best.x || size.y < best.y) {
        SetSize(wxSize(std::max(size.x, best.x), std::max(size.y, best.y)));
        Layout();
    }
}

void ReslotDialog::OnTargetGenusChanged(wxCommandEvent& event) {
    const int index = event.GetId() - ID_GENUS_CHOICE;
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) {
        return;
    }
    // The changed row goes first, so it picks its slot around the targets the others hold. The
    // others follow, so that their lists lose its new target and regain its old one. Selecting in
    // code sends no choice event, so these fills do not call the handlers again.
    FillSlotChoices(static_cast<std::size_t>(index));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != static_cast<std::size_t>(index)) {
            FillSlotChoices(i);
        }
    }
    UpdatePreview();
}

void ReslotDialog::OnTargetSlotChanged(wxCommandEvent& event) {
    const int index = event.GetId() - ID_SLOT_CHOICE;
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) {
        return;
    }
    // The changed row keeps its list and the user's selection; the others are refilled because its
    // old target is free again and its new one is taken.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != static_cast<std::size_t>(index)) {
            FillSlotChoices(i);
        }
    }
    UpdatePreview();
}

void ReslotDialog::OnOK(wxCommandEvent&) {
    Execute();
}

void ReslotDialog::Execute() {
    if (rows.empty()) {
        return;
    }
    // Unset choices are passed on as nullopt so that chosenTargetsError can see them. This has to
    // come before BuildMappings, which would drop such rows without a word.
    std::vector<ChosenTarget> chosen;
    for (const MappingRow& row : rows) {
        ChosenTarget target{row.sourceGenus, row.sourceSlot, std::nullopt, std::nullopt};
        if (const std::optional<int> g = choiceValue(row.genusChoice); g && *g < kGenusCount) {
            target.genus = genusFromIndex(*g);
        }
        if (const std::optional<int> s = choiceValue(row.slotChoice)) {
            target.slot = static_cast<std::uint8_t>(*s);
        }
        chosen.push_back(target);
    }
    if (const std::string refusal = chosenTargetsError(chosen); !refusal.empty()) {
        wxMessageBox(toGui(refusal), "Error", wxOK | wxICON_ERROR);
        return;
    }
    const std::vector<GenusSlotMapping> mappings = BuildMappings();
    // Mappings of a slot to itself stay in the plan given to the reslotter but are not counted as
    // moving, neither for the "Nothing to move" test nor for the question about affected
    // creatures.
    std::vector<SlotKey> moving;
    for (const GenusSlotMapping& mapping : mappings) {
        if (mapping.fromGenus != mapping.toGenus || mapping.fromSlot != mapping.toSlot) {
            moving.push_back({mapping.fromGenus, mapping.fromSlot});
        }
    }
    if (moving.empty()) {
        wxMessageBox("Nothing to move.", "Nothing to do", wxOK | wxICON_INFORMATION);
        return;
    }
    const AppSettings& settings = AppSettings::instance();
    const GameDirectories* c3 = c3Of(window);
    const SavedCreatureScan worlds = scanSavedCreatures(window.dsDirs, c3, settings.dsDirectory,
                                                        settings.c3Directory, window.SplitWorldRoots());
    const BackupPolicy policy = backupPolicy();
    // Has to come before the reslot: it gets the address of updateSavedWorlds, whose value is
    // passed to reslotBreed below. When it returns false, nothing has been moved and the dialog
    // stays open.
    if (!confirmAffectedCreatures(this, worlds, moving, CreatureChange::Reslot, &updateSavedWorlds,
                                  policy.enabled, nullptr)) {
        return;
    }
    ReslotResult result;
    {
        // The inner block ends the busy cursor and the notice before a message box or the report
        // opens.
        wxBusyCursor busy;
        wxBusyInfo info(wxBusyInfoFlags().Parent(this).Text("Reslotting breed..."));
        result = BreedReslotter::reslotBreed(slot, genus, mappings, window.dsDirs, c3, policy,
                                             window.slotGrid, AppSettings::instance(), {}, updateSavedWorlds);
    }
    if (!result.success) {
        wxMessageBox(reslotFailureText(result), "Error", wxOK | wxICON_ERROR);
        return;
    }
    ShowResult(result);
    // EndModal is valid only while the dialog runs modally; otherwise just the return code is set.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        SetReturnCode(wxID_OK);
    }
}

// The report can live on the stack because ShowModal returns only after it is closed. Its controls
// are its children and are destroyed with it.
void ReslotDialog::ShowResult(const ReslotResult& result) {
    wxDialog report(this, wxID_ANY, "Reslot Complete", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&report, wxID_ANY, reslotCompleteText(result)), 0, wxALL, 10);
    if (!result.warnings.empty()) {
        auto* warnings = new wxStaticText(&report, wxID_ANY, bulletLines(result.warnings));
        setTextColour(warnings, wxColour(160, 80, 0));
        wrapLabel(warnings, 460);
        sizer->Add(warnings, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    auto* restart = new wxStaticText(&report, wxID_ANY, "Restart Creatures before using this breed.");
    setTextColour(restart, *wxRED);
    sizer->Add(restart, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    if (!result.renamedFiles.empty()) {
        auto* pane = new wxCollapsiblePane(&report, wxID_ANY, "Show renamed files...");
        auto* paneSizer = new wxBoxSizer(wxVERTICAL);
        paneSizer->Add(new wxTextCtrl(pane->GetPane(), wxID_ANY, renamedFilesText(result), wxDefaultPosition,
                                      wxSize(400, 200), wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
                       1, wxEXPAND | wxALL, 5);
        pane->GetPane()->SetSizer(paneSizer);
        sizer->Add(pane, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    }
    sizer->Add(report.CreateButtonSizer(wxOK), 0, wxALIGN_CENTER | wxALL, 10);
    report.SetSizer(sizer);
    report.SetMinSize(report.FromDIP(wxSize(300, 150)));
    report.Fit();
    report.Centre(wxBOTH);
    report.ShowModal();
}

} // namespace quorbel
