/*
 * Runs the confirm-and-delete command for a third-party breed and builds the texts its dialog and
 * message boxes show. The command resolves the clicked slot to the breed's primary slot, previews
 * the delete, lets the user tick linked slots and extra package files, asks about affected
 * creatures, and then hands the ticked items to BreedDeleter. Most other functions here turn a
 * preview, a breed or a result into text or a list and change nothing, so the dialog can call them
 * again whenever a check box changes. One backup policy, read before the preview, serves the
 * preview, the file list, the backup notice and the delete alike.
 */
#include "ui/DeleteDialog.h"

#include "delete/BreedDeleter.h"
#include "game/config/GameConfig.h"
#include "game/formats/Digest.h"
#include "game/formats/PrayTags.h"
#include "game/formats/SlotCode.h"
#include "game/model/FileLookup.h"
#include "game/model/SavedCreatures.h"
#include "plan/InstallChecks.h"
#include "platform/AsciiCase.h"
#include "records/BackupFolders.h"
#include "records/SlotFileQueries.h"
#include "scan/BreedScanner.h"
#include "settings/AppSettings.h"
#include "settings/BackupPolicy.h"
#include "ui/AffectedCreatures.h"
#include "ui/DetailsPanel.h"
#include "ui/GuiText.h"
#include "ui/MainWindow.h"
#include "ui/ReslotDialog.h"
#include "ui/Theme.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/collpane.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <set>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Longest list artworkUsersText writes out before it sums up the rest: 11 users give 8 lines and
// "and 3 more".
constexpr std::size_t kArtUsersListed = 8;

// Zero takes the plural, so a report reads "0 files"; 1 is the single case that gives "file".
const char* plural(std::uint64_t count) {
    return count == 1 ? "file" : "files";
}

wxString slotCaption(SlotKey key) {
    return toGui(slotText(key.genus, key.slot));
}

BackupPolicy backupPolicy() {
    return backupPolicyOf(AppSettings::instance());
}

// True for a breed that has at least one agent but no genome and no body part file. The .gno names
// and the exports are not looked at. runDeleteCommand uses this to decide whether the slot is
// rescanned before the preview.
bool isAgentOnly(const BreedInfo& breed) {
    return breed.dsGenome.empty() && breed.c3Genome.empty() && breed.extraGenomes.empty() &&
           !breed.files.hasBodyPartFiles() && !breed.agents.empty();
}

// The dialog's controls that the command reads after it closed.
struct DeleteControls {
    // Label rewritten by showFiles with the per-kind counts each time a linked slot is ticked or
    // unticked.
    wxStaticText* summary = nullptr;
    wxCollapsiblePane* files = nullptr;
    // Stays null when the preview has no linked slots, so every reader tests it first. Item i
    // stands for preview.linkedSlots[i].
    wxCheckListBox* linked = nullptr;
    // Stays null when the preview has no extras. Item i stands for preview.extras[i].
    wxCheckListBox* extras = nullptr;
};

// The target and the linked slots whose items are checked.
std::vector<SlotKey> slotsThatGo(SlotKey target, const DeletePreview& preview, const wxCheckListBox* linked) {
    // The target comes first and cannot be unticked. With three linked slots and items 0 and 2
    // checked, the result is the target, linkedSlots[0] and linkedSlots[2]; with a null list it is
    // the target alone.
    std::vector<SlotKey> slots{target};
    for (std::size_t i = 0; i < preview.linkedSlots.size(); ++i) {
        if (linked != nullptr && linked->IsChecked(static_cast<unsigned>(i))) {
            slots.push_back({preview.linkedSlots[i].genus, preview.linkedSlots[i].slot});
        }
    }
    return slots;
}

wxStaticText* colouredText(wxWindow* parent, const wxString& text, const wxColour& colour) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    setTextColour(label, colour);
    return label;
}

} // namespace

// Takes the colour meant for a light background and lets readableTextColour fit it to the dialog's
// actual background.
wxColour noteColour(const wxColour& light) {
    return readableTextColour(light, dialogBackgroundColour());
}

bool backupsOn() {
    return backupPolicyOf(AppSettings::instance()).enabled;
}

// Finds the slot a delete should start from. An empty cell or one that is not third-party gives
// nullopt, which the command treats as nothing to delete. A click on a slot the breed merely takes
// along leads to the first linked slot that is filled and primary, so the delete covers the breed
// rather than one of its side slots.
std::optional<SlotKey> deleteTarget(const SlotGrid& grid, Genus genus, std::uint8_t slot) {
    const SlotGrid::Cell& cell = grid.cell(genus, slot);
    if (!cell.has_value() || cell->kind != BreedKind::ThirdParty) {
        return std::nullopt;
    }
    if (!cell->primary) {
        for (const SlotLink& link : cell->links) {
            const SlotGrid::Cell& other = grid.cell(link.genus, link.slot);
            if (other.has_value() && other->primary) {
                return SlotKey{link.genus, link.slot};
            }
        }
    }
    // Reached for a primary cell, and also for a secondary one none of whose links lead to a
    // filled primary cell; such a slot is then its own target.
    return SlotKey{genus, slot};
}

// A named breed gives "Delete Name (slot)?", a nameless one "Delete slot?", where slot is the
// caption of the resolved target, which can differ from the slot that was clicked.
wxString deleteHeading(const BreedInfo& breed, SlotKey target) {
    const wxString where = slotCaption(target);
    return "Delete " + (breed.name.empty() ? where : toGui(breed.name) + " (" + where + ")") + "?";
}

// Builds the rows in display order: genomes, slot files, egg images, agents, exports. Genomes,
// agents and exports come from the breed itself, while breedFiles holds whatever slots the caller
// asked for, so ticking a linked slot changes that part alone. Duplicate names are not merged.
std::vector<FileChange> deleteFileList(const BreedInfo& breed,
                                       const std::vector<std::pair<std::string, std::string>>& breedFiles,
                                       const std::vector<std::pair<std::string, std::string>>& eggImages) {
    std::vector<FileChange> list;
    const auto add = [&list](const std::string& name, const std::string& heading) {
        // Optional files such as a .gno are empty strings when the breed has none, and would
        // otherwise show up as blank rows.
        if (!name.empty()) {
            list.push_back({name, heading, "delete", ""});
        }
    };
    add(breed.dsGenome, "DS Genetics");
    add(breed.dsGno, "DS Genetics");
    add(breed.c3Genome, "C3 Genetics");
    add(breed.c3Gno, "C3 Genetics");
    for (const ExtraGenome& extra : breed.extraGenomes) {
        add(extra.fileName, extra.isDs ? "DS Genetics" : "C3 Genetics");
        add(extra.gnoName, extra.isDs ? "DS Genetics" : "C3 Genetics");
    }
    for (const auto& [name, label] : breedFiles) {
        add(name, label);
    }
    for (const auto& [name, label] : eggImages) {
        add(name, label);
    }
    for (const BreedAgent& agent : breed.agents) {
        add(agent.fileName, "My Agents");
    }
    for (const std::string& exported : breed.exports) {
        add(exported, "My Creatures");
    }
    return list;
}

// Works in three steps: gather the image names the breed's primary agents use, index the names
// used by other agents, then list the images on disk that are in the first set and not in the
// second. Names are compared in lower case, but the result keeps the spelling found on disk. The
// command uses the result for the file list in the dialog and does not pass it to the deleter.
std::vector<std::pair<std::string, std::string>>
deleteEggImages(const BreedInfo& breed, const GameDirectories& ds, const GameDirectories* c3) {
    std::set<std::string> own;
    std::set<std::string> wanted;
    for (const BreedAgent& agent : breed.agents) {
        const fs::path folder =
            agent.isDs ? ds.resourceFiles : (c3 != nullptr ? c3->resourceFiles : fs::path());
        // A C3 agent gets an empty folder when there is no C3 game, and then has no file to read.
        if (!agent.primary || folder.empty()) {
            continue;
        }
        // The breed's own agent files are named to the index below; if they counted as other
        // users, each image would seem to be still in use and none would be listed.
        own.insert(toLowerAscii(agent.fileName));
        for (const EggArtwork& art : agentEggImages(existingPathIgnoringCase(folder / agent.fileName))) {
            addEggImageNames(art, wanted);
        }
    }
    // With no image wanted there is no need to index the agent folders.
    if (wanted.empty()) {
        return {};
    }
    // An image another agent still names stays; with My Agents not read whole, every one stays.
    std::vector<fs::path> agentFolders;
    // c3 may be null here and in the loop over the image folders, so both test the pointer before
    // using it.
    for (const GameDirectories* game : {&ds, c3}) {
        if (game != nullptr && !game->resourceFiles.empty()) {
            agentFolders.push_back(game->resourceFiles);
        }
    }
    const MyAgentsIndex others = indexMyAgents(agentFolders, own);
    if (!others.complete) {
        return {};
    }
    std::vector<std::pair<std::string, std::string>> images;
    for (const auto& [game, label] : {std::pair{&ds, "DS Images"}, std::pair{c3, "C3 Images"}}) {
        if (game == nullptr || game->images.empty()) {
            continue;
        }
        std::vector<std::string> names;
        std::string error;
        // A folder that cannot be listed adds no names; the other game's folder is still tried.
        if (!listFileNamesIn(game->images, names, error)) {
            continue;
        }
        for (const std::string& name : names) {
            const std::string lower = toLowerAscii(name);
            // A name that parses as a slot file is left out, since body part files reach the list
            // through breedFiles.
            if (wanted.contains(lower) && !others.names.contains(lower) && !parseSlotFileName(name)) {
                images.emplace_back(name, label);
            }
        }
    }
    return images;
}

// Genomes, agents and creatures are counted from the breed, the rest summed over the given slots,
// so ticking a linked slot can change the sprite, attachment and overlay counts only. A breed with
// a DS genome, no C3 genome and two extra genomes gives 1 + 0 + 2, shown as "Genome files: 3".
wxString deleteSummary(const SlotGrid& grid, const BreedInfo& breed, const std::vector<SlotKey>& slots) {
    const std::uint64_t genomes =
        (breed.dsGenome.empty() ? 0 : 1) + (breed.c3Genome.empty() ? 0 : 1) + breed.extraGenomes.size();
    std::uint64_t sprites = 0;
    std::uint64_t attachments = 0;
    std::uint64_t overlays = 0;
    for (const SlotKey key : slots) {
        const SlotGrid::Cell& cell = grid.cell(key.genus, key.slot);
        // A linked slot may have an empty cell, and reading through it would be undefined.
        if (!cell.has_value()) {
            continue;
        }
        sprites += cell->files.sprites.count() + cell->files.extraSprites.size();
        attachments += cell->files.attachments.count() + cell->files.extraAttachments.size();
        overlays += cell->files.overlays.size();
    }
    const std::pair<const char*, std::uint64_t> lines[] = {
        {"Genome", genomes},
        {"Sprite", sprites},
        {"Attachment", attachments},
        {"Overlay", overlays},
        {"Agent", breed.agents.size()},
        {"Creature", breed.exports.size()},
    };
    wxString text;
    for (const auto& [what, count] : lines) {
        // Kinds with no files get no line; if all counts are zero the text is empty.
        if (count != 0) {
            text += wxString::Format("%s %s: %llu\n", what, plural(count),
                                     static_cast<unsigned long long>(count));
        }
    }
    // Each line ends in a newline, and the last one would leave a blank row in the label.
    if (text.EndsWith("\n")) {
        text.RemoveLast();
    }
    return text;
}

// Writes the slot, the breed name if there is one, the file count, and then one note for each flag
// that is set. For a slot with 1 file and a changed flag the tail reads "(1 file)   (changed since
// it was installed)". These are the same flags linkedSlotStartsChecked reads, so an item that
// starts unticked shows its reason.
wxString linkedSlotItemText(const UninstallLinkedSlot& linked) {
    wxString text = slotCaption({linked.genus, linked.slot});
    if (!linked.breedName.empty()) {
        text += "  \"" + toGui(linked.breedName) + "\"";
    }
    text += wxString::Format("  (%llu %s)", static_cast<unsigned long long>(linked.fileCount),
                             plural(linked.fileCount));
    if (linked.claimedByOtherInstall) {
        text += "   (also used by another install)";
    }
    if (linked.changedSinceInstall) {
        text += "   (changed since it was installed)";
    }
    if (linked.inferred) {
        text += linked.inferredFromAgent ? "   (inferred from agent)" : "   (inferred from genome)";
    }
    return text;
}

// Any one of the three flags is enough to start the item unticked. The dialog's text above the
// list states this same rule, so the two must change together.
bool linkedSlotStartsChecked(const UninstallLinkedSlot& linked) {
    return !linked.claimedByOtherInstall && !linked.changedSinceInstall && !linked.inferred;
}

wxString extraItemText(const UninstallExtra& extra) {
    wxString text = toGui(extra.category) + " / " + toGui(extra.name);
    if (extra.usedElsewhere) {
        text += "   (used by another install or agent)";
    }
    if (extra.usesUnchecked) {
        text += "   (other uses could not be checked)";
    }
    if (extra.changedSinceInstall) {
        text += "   (changed since it was installed)";
    }
    return text;
}

// Like linkedSlotStartsChecked, but a file whose other uses could not be checked also starts
// unticked: doubt counts as being in use.
bool extraStartsChecked(const UninstallExtra& extra) {
    return !extra.usedElsewhere && !extra.usesUnchecked && !extra.changedSinceInstall;
}

wxString artworkUsersText(const std::vector<ArtUser>& users) {
    wxString text =
        "These breeds will use fallback artwork after deletion. To restore their appearance, reslot "
        "them or reinstall this breed.\n";
    // The smaller of the two keeps the loop inside the vector when there are fewer users than the
    // limit.
    const std::size_t listed = std::min(users.size(), kArtUsersListed);
    for (std::size_t i = 0; i < listed; ++i) {
        const ArtUser& user = users[i];
        text += "\n    " + slotCaption({user.genus, user.slot});
        if (!user.breedName.empty()) {
            text += "  \"" + toGui(user.breedName) + "\"";
        }
        wxString from;
        for (const SlotKey key : user.drawsFrom) {
            // The separator goes in front of every slot but the first, so two slots read "A, B".
            from += (from.empty() ? "" : ", ") + slotCaption(key);
        }
        text += ": draws from " + from;
    }
    if (users.size() > kArtUsersListed) {
        text += wxString::Format("\n    and %zu more", users.size() - kArtUsersListed);
    }
    return text;
}

// The genome, breed file and agent lines appear even at zero; egg sprites, extra files and
// restored files appear when there are some. Warnings do not make the delete a failure, they just
// change the title and the icon.
DeleteReport deleteSuccessReport(const ReslotResult& result) {
    // Widens to the exact type %llu expects, because std::uint64_t is a different type on some
    // platforms.
    const auto count = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    DeleteReport report;
    report.text = wxString::Format(
        "Breed deleted.\n\nFiles removed:\n- %llu genome %s\n- %llu breed %s\n- %llu agent %s",
        count(result.genomesChanged), plural(result.genomesChanged), count(result.filesChanged),
        plural(result.filesChanged), count(result.agentsRemoved), plural(result.agentsRemoved));
    if (result.eggImagesRemoved != 0) {
        report.text += wxString::Format("\n- %llu egg sprite %s", count(result.eggImagesRemoved),
                                        plural(result.eggImagesRemoved));
    }
    if (!result.removedExtras.empty()) {
        report.text += wxString::Format("\n- %zu extra package file%s", result.removedExtras.size(),
                                        result.removedExtras.size() == 1 ? "" : "s");
    }
    if (!result.restoredFiles.empty()) {
        report.text +=
            wxString::Format("\n\nRestored %zu file%s overwritten by this breed.",
                             result.restoredFiles.size(), result.restoredFiles.size() == 1 ? "" : "s");
        for (const fs::path& file : result.restoredFiles) {
            report.text += "\n- " + toGui(file.filename());
        }
    }
    report.text += warningsSection(result.warnings);
    if (result.warnings.empty()) {
        report.title = "Deleted";
        report.icon = wxICON_INFORMATION;
    } else {
        report.title = "Deleted with warnings";
        report.icon = wxICON_WARNING;
    }
    return report;
}

// Puts the overall message first, then one bullet per file with its folder and reason, then the
// warnings.
wxString deleteFailureText(const ReslotResult& result) {
    wxString text = "Failed to delete breed: " + toGui(result.message);
    if (!result.failures.empty()) {
        text += "\n";
        for (const FileFailure& failure : result.failures) {
            text +=
                "\n- " + toGui(failure.file) + " (" + toGui(failure.where) + "): " + toGui(failure.reason);
        }
    }
    return text + warningsSection(result.warnings);
}

// Returns wxID_CANCEL when there is nothing to delete or the user backs out of either question,
// wxID_ABORT when the delete fails, and wxID_OK when it succeeds, with or without warnings.
int runDeleteCommand(wxWindow* parent, MainWindow& window, Genus genus, std::uint8_t slot) {
    const std::optional<SlotKey> found = deleteTarget(window.slotGrid, genus, slot);
    if (!found.has_value()) {
        return wxID_CANCEL;
    }
    const SlotKey target = *found;
    // A non-const reference, as the rescan below is given the cell itself to work on.
    SlotGrid::Cell& cell = window.slotGrid.cell(target.genus, target.slot);
    if (!cell.has_value()) {
        return wxID_CANCEL;
    }
    AppSettings& settings = AppSettings::instance();
    const GameDirectories* c3 = c3Of(window);
    // The rescan has to come before the preview and the heading, which both read this cell.
    if (isAgentOnly(*cell)) {
        (void)BreedScanner::rescanSlotFiles(target.genus, target.slot, window.dsDirs, c3, *cell,
                                            backupPolicyOf(settings).folder);
    }
    // Refers into the window's grid and is read by showFiles while the dialog is open. deleteBreed
    // is handed that same grid, so breed is not used after that call.
    const BreedInfo& breed = *cell;
    const BackupPolicy policy = backupPolicy();
    const DeletePreview preview =
        previewBreedDelete(target.genus, target.slot, window.dsDirs, c3, policy, window.slotGrid);

    wxDialog dialog(parent, wxID_ANY, "Confirm Delete", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog");
    // The controls belong to the dialog, which lives on the stack until the function returns.
    // ShowModal hides it without destroying it, so the ticks can still be read afterwards.
    DeleteControls controls;
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* heading = new wxStaticText(&dialog, wxID_ANY, deleteHeading(breed, target), wxDefaultPosition,
                                     wxDefaultSize, 0, "staticText");
    wrapLabel(heading, 420);
    main->Add(heading, 0, wxALL, 10);

    auto* filesBox = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Files to delete");
    controls.summary = new wxStaticText(filesBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition,
                                        wxDefaultSize, 0, "staticText");
    filesBox->Add(controls.summary, 0, wxALL, 5);
    controls.files =
        new wxCollapsiblePane(filesBox->GetStaticBox(), wxID_ANY, "Show all files...", wxDefaultPosition,
                              wxDefaultSize, wxCP_DEFAULT_STYLE, wxDefaultValidator, "collapsiblePane");
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    auto* fileText = new wxTextCtrl(controls.files->GetPane(), wxID_ANY, "", wxDefaultPosition,
                                    dialog.FromDIP(wxSize(450, 180)),
                                    wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL, wxDefaultValidator, "text");
    paneSizer->Add(fileText, 1, wxEXPAND | wxALL, 5);
    controls.files->GetPane()->SetSizer(paneSizer);
    controls.files->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, relayoutAfterPaneToggle(&dialog));
    filesBox->Add(controls.files, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    main->Add(filesBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    if (!preview.linkedSlots.empty()) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Other slots this breed uses");
        box->Add(
            new wxStaticText(box->GetStaticBox(), wxID_ANY,
                             "Choose which other slots to delete. Slots start checked only if\nthe install "
                             "record links them to this package, their files are\nunchanged, and no other "
                             "install claims them.",
                             wxDefaultPosition, wxDefaultSize, 0, "staticText"),
            0, wxALL, 5);
        controls.linked = new wxCheckListBox(box->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                             dialog.FromDIP(wxSize(450, 100)), 0, nullptr, 0,
                                             wxDefaultValidator, "listBox");
        for (const UninstallLinkedSlot& linked : preview.linkedSlots) {
            // The list is not sorted, so Append gives back the item's place in
            // preview.linkedSlots. A sorting style would break that match, and the ticks would
            // then pick the wrong slots.
            const int item = controls.linked->Append(linkedSlotItemText(linked));
            controls.linked->Check(static_cast<unsigned>(item), linkedSlotStartsChecked(linked));
        }
        box->Add(controls.linked, 1, wxEXPAND | wxALL, 5);
        main->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    if (!preview.artUsers.empty()) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Breeds That Use This Artwork");
        auto* text =
            colouredText(box->GetStaticBox(), artworkUsersText(preview.artUsers), wxColour(160, 80, 0));
        wrapLabel(text, 420);
        box->Add(text, 0, wxALL, 5);
        main->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    // There are three cases: no record and no extras shows the note, any extras show the list, and
    // a record without extras shows nothing.
    if (preview.extras.empty() && !preview.recordFound) {
        main->Add(
            colouredText(&dialog,
                         "No install record was found. Other files from the same package will\nbe left in "
                         "place.",
                         wxColour(100, 100, 100)),
            0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    } else if (!preview.extras.empty()) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Also installed with this breed");
        box->Add(
            new wxStaticText(box->GetStaticBox(), wxID_ANY,
                             "Choose which extra files to remove. Agents already injected into a\nworld may "
                             "lose their sprites if you delete the files they use.",
                             wxDefaultPosition, wxDefaultSize, 0, "staticText"),
            0, wxALL, 5);
        controls.extras = new wxCheckListBox(box->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                             dialog.FromDIP(wxSize(450, 140)), 0, nullptr, 0,
                                             wxDefaultValidator, "listBox");
        for (const UninstallExtra& extra : preview.extras) {
            const int item = controls.extras->Append(extraItemText(extra));
            controls.extras->Check(static_cast<unsigned>(item), extraStartsChecked(extra));
        }
        box->Add(controls.extras, 1, wxEXPAND | wxALL, 5);
        main->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    // Independent of the case above, so this warning can stand below the list of extras.
    if (preview.recordIncomplete) {
        main->Add(
            colouredText(&dialog,
                         "The install record is incomplete.\nSome files may remain after deletion,\nand "
                         "overwritten files may not be restored.",
                         wxColour(160, 80, 0)),
            0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    const bool backups = policy.enabled;
    if (backups) {
        main->Add(new wxStaticText(&dialog, wxID_ANY, "A backup will be created before deletion.",
                                   wxDefaultPosition, wxDefaultSize, 0, "staticText"),
                  0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    } else {
        main->Add(colouredText(&dialog, "Backups are off. You can't restore files deleted here.", *wxRED), 0,
                  wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(&dialog, wxID_OK, "Delete", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->Realize();
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);

    // The summary and the file list name the target and the linked slots that are checked, and
    // follow the check boxes.
    const std::vector<std::pair<std::string, std::string>> eggImages =
        deleteEggImages(breed, window.dsDirs, c3);
    // Recounts everything from the current ticks. The egg images are worked out once beforehand,
    // because they depend on the breed's agents and not on the ticked slots. The captures are
    // references to locals that outlive the dialog.
    const auto showFiles = [&]() {
        const std::vector<SlotKey> slots = slotsThatGo(target, preview, controls.linked);
        controls.summary->SetLabel(deleteSummary(window.slotGrid, breed, slots));
        const SlotSet slotSet(slots.begin(), slots.end());
        showFileListInPane(
            controls.files,
            deleteFileList(breed, listBreedFiles(window.dsDirs, c3, slotSet, policy), eggImages));
    };
    // Fills the label before the sizer measures the dialog, so the first size already fits the
    // summary.
    showFiles();
    if (controls.linked != nullptr) {
        // Bound to the linked slots alone, since the extras are not part of the summary or the
        // file list. The new layout is needed because the summary can gain or lose lines.
        controls.linked->Bind(wxEVT_CHECKLISTBOX, [&](wxCommandEvent&) {
            showFiles();
            dialog.Layout();
            dialog.Fit();
        });
    }

    dialog.SetSizer(main);
    dialog.SetMinSize(wxSize(dialog.FromDIP(400), -1));
    main->SetSizeHints(&dialog);
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK) {
        return wxID_CANCEL;
    }

    // Copies the ticked extras, matched by index; an unticked one is not passed on and so is not
    // asked to be removed.
    std::vector<UninstallExtra> extras;
    for (std::size_t i = 0; i < preview.extras.size(); ++i) {
        if (controls.extras != nullptr && controls.extras->IsChecked(static_cast<unsigned>(i))) {
            extras.push_back(preview.extras[i]);
        }
    }
    std::vector<UninstallLinkedSlot> linkedSlots;
    for (std::size_t i = 0; i < preview.linkedSlots.size(); ++i) {
        if (controls.linked != nullptr && controls.linked->IsChecked(static_cast<unsigned>(i))) {
            linkedSlots.push_back(preview.linkedSlots[i]);
        }
    }
    // The same slots slotsThatGo gives for the final ticks, so the creature question covers what
    // the file list showed.
    std::vector<SlotKey> affected{target};
    for (const UninstallLinkedSlot& linked : linkedSlots) {
        affected.push_back({linked.genus, linked.slot});
    }

    // Worlds and exports are scanned after the dialog is accepted, so cancelling it costs no scan.
    const SavedCreatureScan worlds = scanSavedCreatures(window.dsDirs, c3, settings.dsDirectory,
                                                        settings.c3Directory, window.SplitWorldRoots());
    std::vector<fs::path> exportFolders{window.dsDirs.exportedCreatures};
    if (c3 != nullptr) {
        exportFolders.push_back(c3->exportedCreatures);
    }
    for (const fs::path& folder : window.SplitExportRoots()) {
        exportFolders.push_back(folder);
    }
    // One merged result for the exported creatures of DS, of C3 if present, and of the extra
    // export folders from the settings window's list; unset folders are skipped.
    SavedCreatureScan exports;
    for (const fs::path& folder : exportFolders) {
        if (!folder.empty()) {
            mergeCreatureScan(exports, scanExportedCreatures(folder));
        }
    }
    // The last point where the user can back out with no file deleted. The text depends on whether
    // backups are on.
    if (!confirmAffectedCreatures(parent, worlds, affected, CreatureChange::Delete, nullptr, backups,
                                  &exports)) {
        return wxID_CANCEL;
    }

    // Receives the resolved target, not the clicked slot, and the policy the user was shown in the
    // dialog.
    const ReslotResult result =
        BreedDeleter::deleteBreed(target.genus, target.slot, window.dsDirs, c3, policy, window.slotGrid,
                                  AppSettings::instance(), {}, extras, linkedSlots);
    // The views are refreshed here because a failed delete may already have changed some files.
    if (!result.success) {
        wxMessageBox(deleteFailureText(result), "Error", wxOK | wxICON_ERROR);
        window.RefreshViews();
        return wxID_ABORT;
    }
    const DeleteReport report = deleteSuccessReport(result);
    wxMessageBox(report.text, report.title, wxOK | report.icon);
    return wxID_OK;
}

} // namespace quorbel
