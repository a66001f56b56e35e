/*
 * Moves several third-party breeds of one genus to free slots in a single run. The constructor
 * records the slots each selected breed takes along, builds the controls and calls UpdateCapacity,
 * which runs again on each genus change and enables the Reslot All button only when the target has
 * room. Execute then plans the batch against the current grid, asks about referenced target slots
 * and saved creatures, and only after that moves the breeds one at a time. Each result goes
 * through addToTally into one BatchReslotTally, from which the closing text is made.
 */
#include "ui/BatchReslotDialog.h"

#include "game/config/GameConfig.h"
#include "game/formats/SlotCode.h"
#include "game/model/SavedCreatures.h"
#include "plan/BatchPlan.h"
#include "plan/InstallChecks.h"
#include "plan/LinkedSlots.h"
#include "plan/SlotRewrite.h"
#include "platform/FileFailure.h"
#include "records/BackupFolders.h"
#include "records/RecordQueries.h"
#include "records/SlotFileQueries.h"
#include "reslot/BreedReslotter.h"
#include "settings/AppSettings.h"
#include "ui/AffectedCreatures.h"
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/ReportText.h"
#include "ui/Theme.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

namespace quorbel {

namespace {

// Read afresh for each use: the settings may change between breeds of one batch.
BackupPolicy currentBackupPolicy() {
    return backupPolicyOf(AppSettings::instance());
}

// Null for the reserved slot, an empty cell and a breed of another kind, so callers can skip such
// slots with one test. The result points into the grid's cell and must not be kept across a change
// to the grid.
const BreedInfo* thirdPartyBreed(const SlotGrid& grid, Genus genus, std::uint8_t slot) {
    if (slot == kReservedSlot) {
        return nullptr;
    }
    const SlotGrid::Cell& cell = grid.cell(genus, slot);
    return cell && cell->kind == BreedKind::ThirdParty ? &*cell : nullptr;
}

// The slots each selected breed takes along, read once for the dialog: the selection and the grid
// stay as they are while it is open, except through a batch that then ends it.
std::vector<SlotKey> linkedSlotsFor(const MainWindow& window, const BreedInfo& breed,
                                    const std::optional<InstallRecordIndex>& index) {
    // Without an index a null pointer is passed, and the links then have to come from the other
    // arguments.
    return linkedSlotsOfBreed(breed, window.slotGrid, &window.dsDirs, c3Of(window),
                              currentBackupPolicy().folder, index ? &*index : nullptr);
}

// The install records are read from the folder every operation uses, the default one when none
// is chosen.
std::optional<InstallRecordIndex> recordIndexFor(const MainWindow& window) {
    const BackupPolicy policy = currentBackupPolicy();
    // The folder can be empty even after the default was tried; there is then nowhere to read
    // records from.
    if (policy.folder.empty()) {
        return std::nullopt;
    }
    // Reading records needs only the folder, so the backup switch is passed as off whatever the
    // settings say.
    return buildRecordIndex(BackupPolicy{policy.folder, false}, window.dsDirs, c3Of(window));
}

// Falls back to the slot code both for an empty cell and for a breed whose display name is empty,
// so a label is not left blank for want of a name.
std::string breedLabel(const SlotGrid& grid, Genus genus, std::uint8_t slot) {
    const SlotGrid::Cell& cell = grid.cell(genus, slot);
    if (cell) {
        std::string name = cell->displayName();
        if (!name.empty()) {
            return name;
        }
    }
    return slotCodeLabel(slot);
}

} // namespace

// Adds one breed's result, raising either moved or failed by 1, so the two add up to total once
// every move has been added. Failure lines can outnumber failed breeds: a breed with two files
// that could not be moved gives two file lines and then its own message, but counts as one
// failure.
void addToTally(BatchReslotTally& tally, const BatchMove& move, const ReslotResult& result) {
    const std::string slotLabel = slotCodeLabel(move.slot);
    for (const FileFailure& file : result.failures) {
        tally.failures.push_back(slotLabel + ": could not move " + moveFailureText(file, move.mappings));
    }
    for (const std::string& warning : result.warnings) {
        tally.warnings.push_back(slotLabel + ": " + warning);
    }
    // The change counts are added for successful breeds only, so the totals shown at the end leave
    // out a breed that failed.
    if (result.success) {
        ++tally.moved;
        tally.genomes += result.genomesChanged;
        tally.renamed += result.filesChanged;
        tally.agents += result.agentsUpdated;
        tally.worldCreatures += result.worldCreaturesUpdated;
    } else {
        tally.failures.push_back(slotLabel + ": " + result.message);
        ++tally.failed;
    }
}

// "Failed" counts breeds, while the list under it holds a line for each file failure as well and
// may be longer.
wxString batchReslotIncompleteText(const BatchReslotTally& tally) {
    wxString text = wxString::Format("Reslotted %zu of %zu breeds.\n%zu failed:\n\n", tally.moved,
                                     tally.total, tally.failed);
    return text + bulletLines(tally.failures) + warningsSection(tally.warnings);
}

wxString batchReslotCompleteText(const BatchReslotTally& tally) {
    // The casts make each counter match %llu, whatever its own integer type is.
    wxString text = wxString::Format(
        "Reslotted %zu breeds.\n\nGenomes updated: %llu\nFiles renamed: %llu\nAgents updated: %llu",
        tally.moved, static_cast<unsigned long long>(tally.genomes),
        static_cast<unsigned long long>(tally.renamed), static_cast<unsigned long long>(tally.agents));
    // Left out at zero, which is also the outcome when the user chose not to update saved worlds.
    if (tally.worldCreatures != 0) {
        text += wxString::Format("\nCreatures updated in saved worlds: %llu",
                                 static_cast<unsigned long long>(tally.worldCreatures));
    }
    return text;
}

// Adds the new name to a failed rename where that tells the reader more: a failure of "A" that was
// to become "B" is described as one of "A to B". The plain description stays when the mappings do
// not change the name or the reason already mentions the new one.
std::string moveFailureText(const FileFailure& failure, const std::vector<GenusSlotMapping>& mappings) {
    const std::string target = renameSlotFile(failure.file, mappings).name;
    if (target == failure.file || failure.reason.find(target) != std::string::npos) {
        return describeFailure(failure);
    }
    // Works on a copy, since the caller's failure record is const and keeps the bare file name.
    FileFailure named = failure;
    named.file += " to " + target;
    return describeFailure(named);
}

BatchReslotDialog::BatchReslotDialog(wxWindow* parent, MainWindow& mainWindow, Genus sourceGenus,
                                     const std::vector<std::uint8_t>& slots)
    : wxDialog(parent, wxID_ANY, "Reslot Multiple Breeds", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      window(mainWindow), genus(sourceGenus), selectedSlots(slots), targetGenus(sourceGenus) {
    // Handling wxID_OK here without skipping the event replaces wxDialog's own handler, which
    // would close the window at once. The dialog can therefore stay open when a question is
    // refused or the plan fails.
    Bind(wxEVT_BUTTON, &BatchReslotDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_CHOICE, &BatchReslotDialog::OnTargetGenusChanged, this, ID_TARGET_GENUS);
    // The record index is built once and shared by all selected breeds. The map must be filled
    // before UpdateCapacity runs, which looks up each third-party breed in it.
    const std::optional<InstallRecordIndex> index = recordIndexFor(window);
    for (const std::uint8_t slot : selectedSlots) {
        if (const BreedInfo* breed = thirdPartyBreed(window.slotGrid, genus, slot)) {
            linkedSlots_.emplace(slot, linkedSlotsFor(window, *breed, index));
        }
    }

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(new wxStaticText(this, wxID_ANY,
                               wxString::Format("Selected breeds in %s slots (%zu)", toGui(genusName(genus)),
                                                selectedSlots.size())),
              0, wxALL, 10);

    breedList =
        new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(350, 120)), 0, nullptr, wxLB_SINGLE);
    for (const std::uint8_t slot : selectedSlots) {
        std::string item = slotCodeLabel(slot);
        const SlotGrid::Cell& cell = window.slotGrid.cell(genus, slot);
        if (cell) {
            const std::string name = cell->displayName();
            if (!name.empty()) {
                item += ": " + name;
            }
            const auto linked = linkedSlots_.find(slot);
            const std::size_t count = linked != linkedSlots_.end() ? linked->second.size() : 0;
            // The count includes the breed's own slot, so the suffix appears only from 2 on, as in
            // "[3 slots]".
            if (count >= 2) {
                item += " [" + std::to_string(count) + " slots]";
            }
        }
        breedList->Append(toGui(item));
    }
    main->Add(breedList, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* target = new wxFlexGridSizer(2, 10, 10);
    target->Add(new wxStaticText(this, wxID_ANY, "Target Genus:"), 0, wxALIGN_CENTER_VERTICAL);
    targetGenusChoice = new wxChoice(this, ID_TARGET_GENUS, wxDefaultPosition, FromDIP(wxSize(120, -1)));
    for (int value = 0; value < kGenusCount; ++value) {
        // The genus number travels with the item, and OnTargetGenusChanged reads it back from
        // there.
        targetGenusChoice->Append(toGui(genusText(value)), choiceItemValue(value));
    }
    // SetSelection sends no event, so the handler does not run here; targetGenus already got its
    // starting value in the initialiser list.
    targetGenusChoice->SetSelection(genusIndex(genus) < kGenusCount ? genusIndex(genus) : 0);
    target->Add(targetGenusChoice, 0, wxALIGN_CENTER_VERTICAL);
    main->Add(target, 0, wxALL, 10);

    capacityText = new wxStaticText(this, wxID_ANY, "");
    main->Add(capacityText, 0, wxLEFT | wxRIGHT, 10);

    filesPane = new wxCollapsiblePane(this, wxID_ANY, "Show all files...");
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    paneSizer->Add(new wxTextCtrl(filesPane->GetPane(), wxID_ANY, "", wxDefaultPosition,
                                  FromDIP(wxSize(380, 200)), wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
                   1, wxEXPAND | wxALL, 5);
    filesPane->GetPane()->SetSizer(paneSizer);
    // The dialog grows with the open pane and shrinks back when it closes.
    filesPane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) {
        // Layout places the controls for the new pane state, then Fit resizes the window around
        // them.
        Layout();
        Fit();
    });
    main->Add(filesPane, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    messageText = new wxStaticText(this, wxID_ANY, "");
    setTextColour(messageText, wxColour(255, 0, 0));
    main->Add(messageText, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* reslotAll = new wxButton(this, wxID_OK, "Reslot All");
    reslotAll->SetDefault();
    buttons->AddButton(reslotAll);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);

    SetSizer(main);
    // Runs after the button, labels and pane exist, because it uses them all, and before
    // SetSizeHints, so that the window is measured with its real text.
    UpdateCapacity();
    SetMinSize(FromDIP(wxSize(400, 300)));
    main->SetSizeHints(this);
    Centre(wxBOTH);
    // The list only shows what goes; a highlighted row would read as the only one chosen. The
    // list takes no focus (which would select its first row) and drops any row clicked.
    breedList->SetCanFocus(false);
    breedList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { breedList->SetSelection(wxNOT_FOUND); });
    breedList->SetSelection(wxNOT_FOUND);
}

BatchReslotDialog::~BatchReslotDialog() = default;

// Recomputes the slot counts, the file list and the state of the Reslot All button for the current
// targetGenus. It changes only controls, so it can run as often as the choice changes.
void BatchReslotDialog::UpdateCapacity() {
    const SlotGrid& grid = window.slotGrid;
    const GameDirectories* c3 = c3Of(window);

    // The slots the batch moves, counted as the planner takes them: a selected breed that an
    // earlier one takes along moves with it, and a slot two breeds share counts once.
    SlotSet needed;
    SlotSet inferred;
    for (const std::uint8_t slot : selectedSlots) {
        const BreedInfo* breed = thirdPartyBreed(grid, genus, slot);
        // For example, with slots 1 and 2 selected and 1 taking 2 along, the first pass inserts
        // both and the second skips slot 2, so two slots are needed rather than three or four.
        if (breed == nullptr || needed.contains({genus, slot})) {
            continue;
        }
        // Links without an install record behind them are guesses from the breed's files. They are
        // gathered per breed, and only those that really move with it count as inferred.
        SlotSet unconfirmed;
        for (const SlotLink& link : breed->links) {
            if (!link.fromRecord) {
                unconfirmed.insert({link.genus, link.slot});
            }
        }
        // The at() lookup throws for a missing slot. It succeeds because the constructor filled
        // the map with the same thirdPartyBreed test, on a grid that stays unchanged while the
        // dialog is open.
        for (const SlotKey& key : linkedSlots_.at(slot)) {
            needed.insert(key);
            if (unconfirmed.contains(key)) {
                inferred.insert(key);
            }
        }
    }

    // A slot is free when its cell is empty or holds an entry of kind Available.
    std::size_t freeCount = 0;
    for (int value = 0; value < kSlotCount; ++value) {
        const SlotGrid::Cell& cell = grid.cell(targetGenus, static_cast<std::uint8_t>(value));
        if (!cell || cell->kind == BreedKind::Available) {
            ++freeCount;
        }
    }

    wxString capacity = wxString::Format("Slots needed: %zu\nFree %s slots: %zu", needed.size(),
                                         toGui(genusName(targetGenus)), freeCount);
    if (!inferred.empty()) {
        capacity +=
            wxString::Format("\n\nThis batch includes %zu %s inferred from breed files.\nTo choose which "
                             "slots to move, reslot each breed separately.",
                             inferred.size(), inferred.size() == 1 ? "slot" : "slots");
    }
    capacityText->SetLabel(capacity);

    std::vector<FileChange> files;
    const BackupPolicy policy = currentBackupPolicy();
    for (const std::uint8_t slot : selectedSlots) {
        const BreedInfo* breed = thirdPartyBreed(grid, genus, slot);
        if (breed == nullptr) {
            continue;
        }
        const std::string prefix = "[" + breedLabel(grid, genus, slot) + "] ";
        // Each genome is listed only when the breed has one for that game, so a breed living in a
        // single game adds one genetics line.
        if (!breed->dsGenome.empty()) {
            files.push_back({breed->dsGenome, prefix + "DS Genetics", "modify", ""});
        }
        if (!breed->c3Genome.empty()) {
            files.push_back({breed->c3Genome, prefix + "C3 Genetics", "modify", ""});
        }
        // The set holds the breed's own slot and those of its links, so a slot named twice is
        // searched for files once.
        SlotSet slots{{breed->genus, breed->slot}};
        for (const SlotLink& link : breed->links) {
            slots.insert({link.genus, link.slot});
        }
        for (const auto& [name, folder] : listBreedFiles(window.dsDirs, c3, slots, policy)) {
            files.push_back({name, prefix + folder, "rename", ""});
        }
        for (const BreedAgent& agent : breed->agents) {
            files.push_back({agent.fileName, prefix + "My Agents", "modify", ""});
        }
    }
    showFileListInPane(filesPane, files);

    // The button is found by its id, so it must have been created before the first call.
    wxWindow* reslotAll = FindWindow(wxID_OK);
    // Needing exactly as many slots as are free is allowed: 4 needed and 4 free enables the
    // button, 5 needed disables it. With nothing needed the last branch disables it too, as the
    // batch would be empty.
    if (needed.size() > freeCount) {
        messageText->SetLabel("Choose a genus with more free slots.");
        reslotAll->Enable(false);
    } else if (!needed.empty()) {
        messageText->SetLabel("");
        reslotAll->Enable(true);
    } else {
        messageText->SetLabel("No third-party slots available to reslot.");
        reslotAll->Enable(false);
    }
    // The labels may have changed length or number of lines, so their places are worked out again.
    Layout();
}

void BatchReslotDialog::OnTargetGenusChanged(wxCommandEvent&) {
    // With no usable value in the choice the previous target genus stays in force.
    if (const std::optional<int> value = choiceValue(targetGenusChoice); value && *value < kGenusCount) {
        targetGenus = genusFromIndex(*value);
    }
    UpdateCapacity();
}

void BatchReslotDialog::OnOK(wxCommandEvent&) {
    Execute();
}

// EndModal may only be called on a dialog shown modally; otherwise just the return code is stored
// for whoever reads it.
void BatchReslotDialog::Finish(int code) {
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
    }
}

// Runs the batch in a fixed order: plan, questions, moves, report. Every return before the
// progress window leaves the breeds where they were and the dialog open, so the user can pick
// another genus and try again.
void BatchReslotDialog::Execute() {
    AppSettings& settings = AppSettings::instance();
    SlotGrid& grid = window.slotGrid;
    const GameDirectories* c3 = c3Of(window);

    // Planned afresh from the grid and the current backup folder, not from the counts on display,
    // so the plan has the final say on whether the batch fits.
    const BatchReslotPlan plan = planBatchReslot(grid, genus, selectedSlots, targetGenus, &window.dsDirs, c3,
                                                 currentBackupPolicy().folder);
    if (!plan.ok) {
        wxMessageBox(toGui(plan.message), "Error", wxOK | wxICON_ERROR);
        return;
    }

    // These targets are empty, yet another breed points at them, so filling one could change that
    // breed's looks. The user has to agree, with No as the default.
    if (!plan.referencedTargets.empty()) {
        wxString list;
        for (const SlotKey& key : plan.referencedTargets) {
            if (!list.empty()) {
                list += ", ";
            }
            list += toGui(genusName(key.genus) + " " + slotCodeLabel(key.slot));
        }
        const wxString question =
            plan.referencedTargets.size() == 1
                ? wxString::Format(
                      "Another breed references empty slot %s. Moving a breed there may change how "
                      "the other breed looks.\n\nReslot anyway?",
                      list)
                : wxString::Format(
                      "Moving breeds into these empty slots (%s) may change how breeds that already "
                      "use them look.\n\nReslot anyway?",
                      list);
        if (wxMessageBox(question, "Slot Used by Another Breed", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                         this) != wxYES) {
            return;
        }
    }

    // Only the slots that really change place concern saved creatures; a slot two breeds share is
    // listed with the first of them, which moves it.
    std::vector<SlotKey> moving;
    for (const BatchMove& move : plan.moves) {
        for (const GenusSlotMapping& mapping : move.mappings) {
            // A mapping from slot 3 to slot 3 of the same genus moves nothing and is skipped; 3 to
            // 7, or 3 to 3 in another genus, is kept.
            if (mapping.toGenus != mapping.fromGenus || mapping.toSlot != mapping.fromSlot) {
                moving.push_back({mapping.fromGenus, mapping.fromSlot});
            }
        }
    }
    const SavedCreatureScan worlds = scanSavedCreatures(window.dsDirs, c3, settings.dsDirectory,
                                                        settings.c3Directory, window.SplitWorldRoots());
    bool updateSavedWorlds = false;
    // One answer covers the whole batch, and updateSavedWorlds is then handed to every move.
    // Exports are passed as null, so this question does not mention them.
    if (!confirmAffectedCreatures(this, worlds, moving, CreatureChange::Reslot, &updateSavedWorlds,
                                  currentBackupPolicy().enabled, nullptr)) {
        return;
    }

    const std::size_t total = plan.moves.size();
    BatchReslotTally tally;
    tally.total = total;
    {
        // The block around the progress window destroys it before any result is shown; as an
        // application-modal window it would otherwise keep the others disabled.
        wxProgressDialog progress("Reslotting Breeds", "Preparing...", static_cast<int>(total), this,
                                  wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH);
        // The bar shows the breeds already finished: with three breeds it is set to 0, 1 and 2. It
        // does not reach the maximum, which would let wxPD_AUTO_HIDE close it while the last breed
        // is still moving.
        for (std::size_t position = 0; position < total; ++position) {
            const BatchMove& move = plan.moves[position];
            // The label is read before the move: afterwards the cell is empty.
            progress.Update(static_cast<int>(position),
                            wxString::Format("Reslotting %s (%zu of %zu)...",
                                             toGui(breedLabel(grid, genus, move.slot)), position + 1, total));
            // A failed breed is recorded and the loop goes on, so one failure does not stop the
            // rest.
            addToTally(tally, move,
                       BreedReslotter::reslotBreed(move.slot, genus, move.mappings, window.dsDirs, c3,
                                                   currentBackupPolicy(), grid, AppSettings::instance(), {},
                                                   updateSavedWorlds));
        }
    }

    if (tally.failed > 0) {
        wxMessageBox(batchReslotIncompleteText(tally), "Batch Reslot Incomplete", wxOK | wxICON_WARNING);
        // With at least one breed moved, the list and counts on display no longer match the grid,
        // so the dialog ends with OK. With none moved it stays open for another attempt.
        if (tally.moved > 0) {
            grid.shrinkToFit();
            Finish(wxID_OK);
        }
        return;
    }

    wxDialog done(this, wxID_ANY, "Batch Reslot Complete");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&done, wxID_ANY, batchReslotCompleteText(tally)), 0, wxALL, 10);
    // Warnings do not make the batch incomplete; every breed moved, and they are shown in their
    // own colour under the totals.
    if (!tally.warnings.empty()) {
        auto* warningText = new wxStaticText(&done, wxID_ANY, bulletLines(tally.warnings));
        setTextColour(warningText, wxColour(160, 80, 0));
        // Wrapped because a warning can be a long line that would stretch the window.
        wrapLabel(warningText, 460);
        sizer->Add(warningText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    auto* restart = new wxStaticText(&done, wxID_ANY, "Restart Creatures before using these breeds.");
    setTextColour(restart, wxColour(255, 0, 0));
    sizer->Add(restart, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(done.CreateButtonSizer(wxOK), 0, wxALIGN_CENTER | wxALL, 10);
    done.SetSizer(sizer);
    sizer->SetSizeHints(&done);
    done.Centre();
    done.ShowModal();
    // Reached only when no breed failed; the grid work is finished before the dialog hands control
    // back to its caller.
    grid.shrinkToFit();
    Finish(wxID_OK);
}

} // namespace quorbel
