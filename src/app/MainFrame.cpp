#include "app/MainFrame.h"

#include "game/config/GameConfig.h"
#include "game/config/GameFolders.h"
#include "game/formats/SlotCode.h"
#include "scan/BreedScanner.h"
#include "settings/AppSettings.h"
#include "settings/BackupPolicy.h"
#include "ui/DeleteDialog.h"
#include "ui/DetailsPanel.h"
#include "ui/GuiText.h"
#include "ui/SettingsDialog.h"
#include "ui/SlotGridPanel.h"
#include "ui/Theme.h"
#include "ui/WindowPlacement.h"

#include <wx/aboutdlg.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <exception>

#ifndef QUORBEL_WEBSITE_URL
#error "QUORBEL_WEBSITE_URL must be set by the build"
#endif

namespace quorbel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kWarningsListed = 20;

void warn(const wxString& title, const wxString& text) {
    wxMessageBox(text, title, wxOK | wxICON_WARNING);
}

// The folder that holds the Genetics folder: its last element and trailing separators removed.
fs::path gameFolderOf(const fs::path& genetics) {
    std::string text = genetics.native();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return fs::path(text).parent_path();
}

} // namespace

int scanProgressValue(int step, int total) {
    if (total <= 0) {
        return -1;
    }
    // Computed wide and clamped: a step beyond the total (or below zero) must not overrun the
    // gauge, whose range is fixed.
    const std::int64_t value = static_cast<std::int64_t>(step) * 100 / total;
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 100));
}

MainFrame::MainFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE) {
    SetMinSize(FromDIP(wxSize(800, 600)));

    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_REFRESH, "&Refresh\tF5", "Rescan game directories");
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, "E&xit\tAlt+F4", "Exit the application");
    auto* editMenu = new wxMenu;
    editMenu->Append(wxID_PREFERENCES, "Settings...", "Configure application settings");
    auto* installMenu = new wxMenu;
    installMenu->Append(ID_INSTALL_FILE, "From &File...",
                        "Install a breed from an agent file or ZIP archive");
    installMenu->Append(ID_INSTALL_FOLDER, "From &Folder...", "Install a breed from a folder");
    auto* helpMenu = new wxMenu;
    helpMenu->Append(wxID_ABOUT, "&About...", "About Quorbel");
    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(editMenu, "&Edit");
    menuBar->Append(installMenu, "&Install");
    menuBar->Append(helpMenu, "&Help");
    SetMenuBar(menuBar);

    SetupStatusBar();

    auto* mainPanel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    auto* topRow = new wxBoxSizer(wxHORIZONTAL);
    topRow->Add(new wxButton(mainPanel, ID_REFRESH_BUTTON, "Refresh"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL,
                5);
    topRow->Add(new wxButton(mainPanel, ID_SETTINGS_BUTTON, "Settings"), 0, wxALIGN_CENTER_VERTICAL);
    topRow->AddStretchSpacer(1);
    topRow->Add(new wxStaticText(mainPanel, wxID_ANY, "Search:"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    searchBox = new wxTextCtrl(mainPanel, ID_SEARCH, "", wxDefaultPosition, FromDIP(wxSize(200, -1)), 0);
    searchBox->Bind(wxEVT_KEY_DOWN, &MainFrame::OnSearchKeyDown, this);
    topRow->Add(searchBox, 0, wxALIGN_CENTER_VERTICAL);
    mainSizer->Add(topRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    notebook = new wxNotebook(mainPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_NOPAGETHEME);
    for (int index = 0; index < kGenusCount; ++index) {
        const Genus genus = genusFromIndex(index);
        auto* page =
            new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
        page->SetBackgroundStyle(wxBG_STYLE_PAINT);
        page->SetBackgroundColour(wxColour(255, 255, 255));
        auto* pageSizer = new wxBoxSizer(wxVERTICAL);
        gridPanels[static_cast<std::size_t>(index)] = new SlotGridPanel(page, this, genus);
        pageSizer->Add(gridPanels[static_cast<std::size_t>(index)], 1, wxEXPAND);
        page->SetSizer(pageSizer);
        notebook->AddPage(page, genusName(genus), false);
    }
    mainSizer->Add(notebook, 1, wxEXPAND | wxALL, 5);

    detailsPanel = new DetailsPanel(mainPanel, this);
    mainSizer->Add(detailsPanel, 0, wxEXPAND | wxALL, 5);

    auto* legend = new wxBoxSizer(wxHORIZONTAL);
    const char* legendLabels[] = {"Official", "Third-Party", "Available"};
    for (std::size_t i = 0; i < legendSwatches.size(); ++i) {
        legendSwatches[i] = new wxPanel(mainPanel, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(16, 16)));
        legend->Add(legendSwatches[i], 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
        legend->Add(new wxStaticText(mainPanel, wxID_ANY, legendLabels[i]), 0,
                    wxLEFT | wxALIGN_CENTER_VERTICAL, 3);
    }
    ApplyThemeColours();
    mainSizer->Add(legend, 0, wxALL, 5);
    mainPanel->SetSizer(mainSizer);

    wxAcceleratorEntry focusSearch(wxACCEL_CTRL, 'F', ID_FOCUS_SEARCH);
    SetAcceleratorTable(wxAcceleratorTable(1, &focusSearch));

    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MainFrame::OnGenusPageChanged, this);
    Bind(wxEVT_MENU, &MainFrame::OnRefresh, this, ID_REFRESH);
    Bind(wxEVT_MENU, &MainFrame::OnExit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &MainFrame::OnSettings, this, wxID_PREFERENCES);
    Bind(wxEVT_MENU, &MainFrame::OnInstallMenu, this, ID_INSTALL_FILE);
    Bind(wxEVT_MENU, &MainFrame::OnInstallMenu, this, ID_INSTALL_FOLDER);
    Bind(wxEVT_MENU, &MainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &MainFrame::OnFocusSearch, this, ID_FOCUS_SEARCH);
    Bind(wxEVT_TEXT, &MainFrame::OnSearchChanged, this, ID_SEARCH);
    Bind(wxEVT_BUTTON, &MainFrame::OnRefresh, this, ID_REFRESH_BUTTON);
    Bind(wxEVT_BUTTON, &MainFrame::OnSettings, this, ID_SETTINGS_BUTTON);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &MainFrame::OnSysColourChanged, this);

    if (!restoreWindowGeometry("MainFrame", this)) {
        SetSize(FromDIP(wxSize(1024, 768)));
        Centre(wxBOTH);
    }

    if (LoadConfiguration()) {
        ScanBreeds();
    } else {
        wxCommandEvent settings(wxEVT_MENU, wxID_PREFERENCES);
        OnSettings(settings);
    }

    const std::uint8_t lastGenus = AppSettings::instance().lastGenus;
    currentGenus = genusFromIndex(lastGenus <= 3 ? lastGenus : 0);
    notebook->SetSelection(static_cast<std::size_t>(genusIndex(currentGenus)));
    UpdateStatusBar();
}

MainFrame::~MainFrame() = default;

void MainFrame::SetupStatusBar() {
    wxStatusBar* bar = CreateStatusBar(3, wxSTB_DEFAULT_STYLE);
    const int widths[] = {-2, -2, -1};
    bar->SetStatusWidths(3, widths);
    bar->Bind(wxEVT_LEFT_DCLICK, &MainFrame::OnStatusBarDoubleClick, this);
}

void MainFrame::ApplyThemeColours() {
    // The legend shows the colours the grids are drawn in, so it follows the theme as they do.
    const wxColour colours[] = {officialSlotColour(), thirdPartySlotColour(), availableSlotColour()};
    for (std::size_t i = 0; i < legendSwatches.size(); ++i) {
        legendSwatches[i]->SetBackgroundColour(colours[i]);
        legendSwatches[i]->Refresh();
    }
}

void MainFrame::OnSysColourChanged(wxSysColourChangedEvent& event) {
    ApplyThemeColours();
    event.Skip();
}

bool MainFrame::LoadConfiguration() {
    AppSettings& settings = AppSettings::instance();
    const GameFolders folders =
        loadGameFolders({settings.dsDirectory, settings.c3Directory, settings.backupDirectory, {}});
    for (const std::string& warning : folders.warnings) {
        warn("Configuration Warning", toGui(warning));
    }
    if (!folders.loaded) {
        if (!folders.error.empty()) {
            warn("Configuration Error", toGui(folders.error));
        }
        return false;
    }
    dsDirs = folders.dsDirs;
    c3Dirs = folders.c3Dirs;
    // Saved with the store's next save (the scan that follows saves it).
    settings.backupDirectory = folders.backupDirectory;
    dsSplit = folders.dsSplit;
    c3Split = folders.c3Split;
    if (dsSplit.split) {
        ShowPerUserDataNotice();
    }
    return true;
}

void MainFrame::ShowPerUserDataNotice() {
    wxMessageBox(wxString::Format("Docking Station stores game data in this folder:\n\n    %s\n\n"
                                  "Install, reslot, and delete are unavailable for this setup.",
                                  toGui(dsSplit.userFolder)),
                 "Per-User Game Data Found", wxOK | wxICON_WARNING, this);
}

bool MainFrame::CheckChangesUnavailable() {
    if (!dsSplit.split) {
        return false;
    }
    wxMessageBox(wxString::Format(
                     "Docking Station stores game data in this folder:\n\n    %s\n\n"
                     "Install, reslot, and delete are unavailable for this setup.\n\nNo changes were made.",
                     toGui(dsSplit.userFolder)),
                 "Breed Changes Unavailable", wxOK | wxICON_WARNING, this);
    return true;
}

std::vector<fs::path> MainFrame::SplitWorldRoots() const {
    std::vector<fs::path> roots = dsSplit.worldRoots();
    for (const fs::path& root : c3Split.worldRoots()) {
        roots.push_back(root);
    }
    return roots;
}

std::vector<fs::path> MainFrame::SplitExportRoots() const {
    std::vector<fs::path> roots = dsSplit.creatureRoots();
    for (const fs::path& root : c3Split.creatureRoots()) {
        roots.push_back(root);
    }
    return roots;
}

void MainFrame::ScanBreeds() {
    AppSettings& settings = AppSettings::instance();
    BreedScanResult result;
    {
        wxBusyCursor busy;
        wxProgressDialog progress("Scanning", "Scanning for installed breeds...", 100, this,
                                  wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH);
        // The dialog is redrawn only when what it shows changes: the scan reports far more often
        // than the bar moves.
        int shownValue = -1;
        std::string shownMessage;
        const ProgressCallback report = [&](const std::string& message, int step, int total) {
            const int value = scanProgressValue(step, total);
            if (value >= 0 && (value != shownValue || message != shownMessage)) {
                shownValue = value;
                shownMessage = message;
                progress.Update(value, toGui(message));
            }
        };
        try {
            result = BreedScanner::scan(dsDirs, c3Dirs.complete() ? &c3Dirs : nullptr, report,
                                        backupPolicyOf(settings).folder, settings);
        } catch (const std::exception& failure) {
            // The scanner reports its problems as warnings; anything thrown (memory exhausted,
            // say) is this scan's failure, and the previous results stay.
            result = BreedScanResult{};
            result.success = false;
            result.error = failure.what();
        }
    }
    if (!result.success) {
        wxMessageBox("Breed scan failed: " + toGui(result.error), "Scan Error", wxOK | wxICON_ERROR);
        return;
    }
    slotGrid = std::move(result.grid);
    slotGrid.shrinkToFit();
    (void)AppSettings::instance().save();
    scanWarnings = result.warnings;
    if (!scanWarnings.empty() && settings.showScanWarnings) {
        ShowScanWarnings();
    }
    RefreshViews();
    UpdateStatusBar();
}

void MainFrame::ForgetGame() {
    dsDirs = GameDirectories{};
    c3Dirs = GameDirectories{};
    dsSplit = SplitInstall{};
    c3Split = SplitInstall{};
    slotGrid = SlotGrid();
    scanWarnings.clear();
    RefreshViews();
}

void MainFrame::UpdateStatusBar() {
    const AppSettings& settings = AppSettings::instance();
    wxStatusBar* bar = GetStatusBar();
    if (bar == nullptr) {
        return;
    }
    bar->SetStatusText(settings.dsDirectory.empty() ? wxString("DS: Not configured")
                                                    : "DS: " + toGui(settings.dsDirectory),
                       0);
    bar->SetStatusText(
        c3Dirs.complete() ? "C3: " + toGui(gameFolderOf(c3Dirs.genetics)) : wxString("C3: Not found"), 1);
    wxString backup = settings.backupEnabled ? "Backup: On" : "Backup: Off";
    if (!scanWarnings.empty()) {
        backup += wxString::Format("  |  %zu scan warning%s (double-click)", scanWarnings.size(),
                                   scanWarnings.size() == 1 ? "" : "s");
    }
    bar->SetStatusText(backup, 2);
}

void MainFrame::ShowScanWarnings() {
    wxString text;
    const std::size_t listed = std::min(scanWarnings.size(), kWarningsListed);
    for (std::size_t i = 0; i < listed; ++i) {
        text += toGui(scanWarnings[i]) + "\n";
    }
    if (scanWarnings.size() > kWarningsListed) {
        text += wxString::Format("\n... and %zu more", scanWarnings.size() - kWarningsListed);
    }
    wxMessageBox(text, "Scan Warnings", wxOK | wxICON_WARNING);
}

void MainFrame::OnStatusBarDoubleClick(wxMouseEvent& event) {
    if (!scanWarnings.empty()) {
        ShowScanWarnings();
    }
    event.Skip();
}

void MainFrame::RefreshViews() {
    for (SlotGridPanel* panel : gridPanels) {
        if (panel != nullptr) {
            panel->Refresh(true);
        }
    }
    if (detailsPanel == nullptr || notebook == nullptr) {
        return;
    }
    const int page = notebook->GetSelection();
    if (page < 0 || page >= kGenusCount) {
        return;
    }
    const SlotGridPanel* panel = gridPanels[static_cast<std::size_t>(page)];
    if (panel != nullptr && panel->primarySlot() >= 0) {
        // With the grid's selection, so that a refresh does not collapse what the panel counts.
        detailsPanel->ShowSlot(genusFromIndex(page), static_cast<std::uint8_t>(panel->primarySlot()),
                               &panel->selection());
    }
}

namespace {

// A third-party breed the game has not yet extracted from its agent: no genome, no body-part file.
bool isAgentOnly(const BreedInfo& breed) {
    return breed.dsGenome.empty() && breed.c3Genome.empty() && breed.extraGenomes.empty() &&
           !breed.files.hasBodyPartFiles() && !breed.agents.empty();
}

void configurationRequired() {
    wxMessageBox("Configure game directories in Settings first.", "Configuration Required",
                 wxOK | wxICON_WARNING);
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

void MainFrame::InstallFromFile(Genus genus, int slot) {
    if (CheckChangesUnavailable()) {
        return;
    }
    if (!dsDirs.complete()) {
        configurationRequired();
        return;
    }
    const fs::path picked = dialogs.pickPackageFile(this);
    if (!picked.empty()) {
        InstallPath(picked, genus, slot);
    }
}

void MainFrame::InstallFromFolder(Genus genus, int slot) {
    if (CheckChangesUnavailable()) {
        return;
    }
    if (!dsDirs.complete()) {
        configurationRequired();
        return;
    }
    const fs::path picked = dialogs.pickPackageFolder(this);
    if (!picked.empty()) {
        InstallPath(picked, genus, slot);
    }
}

void MainFrame::InstallPath(const fs::path& path, Genus genus, int slot) {
    if (CheckChangesUnavailable()) {
        return;
    }
    if (!dsDirs.complete()) {
        configurationRequired();
        return;
    }
    // A folder given with a trailing separator is still named by its last element.
    fs::path name = path.filename();
    if (name.empty()) {
        name = path.parent_path().filename();
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        const std::string reason =
            ec ? ec.message() : std::make_error_code(std::errc::no_such_file_or_directory).message();
        wxMessageBox(wxString::Format("%s could not be read: %s.", toGui(name), toGui(reason)), "Cannot Read",
                     wxOK | wxICON_WARNING);
        return;
    }
    bool isAgentFile = false;
    if (!fs::is_directory(status)) {
        const std::string fileName = name.string();
        const std::size_t dot = fileName.rfind('.');
        const std::string extension =
            dot == std::string::npos ? std::string() : lowerAscii(fileName.substr(dot));
        if (extension == ".agent" || extension == ".agents") {
            isAgentFile = true;
        } else if (extension == ".rar") {
            wxMessageBox("Extract the RAR archive, then choose Install > From Folder.", "RAR Archive",
                         wxOK | wxICON_INFORMATION);
            return;
        } else if (extension != ".zip") {
            wxMessageBox("Choose an .agent, .agents, or .zip file, or a folder.", "Unsupported File",
                         wxOK | wxICON_WARNING);
            return;
        }
    }
    if (dialogs.install(*this, path, isAgentFile, genus, slot) == wxID_OK) {
        RefreshViews();
    }
}

void MainFrame::RereadAgentOnlyBreed(Genus genus, std::uint8_t slot) {
    SlotGrid::Cell& cell = slotGrid.cell(genus, slot);
    if (cell.has_value() && cell->kind == BreedKind::ThirdParty && isAgentOnly(*cell)) {
        (void)BreedScanner::rescanSlotFiles(genus, slot, dsDirs, c3Dirs.complete() ? &c3Dirs : nullptr, *cell,
                                            backupPolicyOf(AppSettings::instance()).folder);
    }
}

void MainFrame::ReslotBreed(Genus genus, std::uint8_t slot) {
    if (CheckChangesUnavailable()) {
        return;
    }
    const SlotGrid::Cell& cell = slotGrid.cell(genus, slot);
    if (!cell.has_value() || cell->kind != BreedKind::ThirdParty) {
        return;
    }
    RereadAgentOnlyBreed(genus, slot);
    if (dialogs.reslot(*this, genus, slot) == wxID_OK) {
        RefreshViews();
        if (detailsPanel != nullptr) {
            detailsPanel->Clear();
        }
    }
}

void MainFrame::ReslotBreeds(Genus genus, const std::vector<std::uint8_t>& slots) {
    if (CheckChangesUnavailable()) {
        return;
    }
    if (slots.empty()) {
        return;
    }
    if (slots.size() == 1) {
        ReslotBreed(genus, slots.front());
        return;
    }
    for (const std::uint8_t slot : slots) {
        RereadAgentOnlyBreed(genus, slot);
    }
    if (dialogs.batchReslot(*this, genus, slots) == wxID_OK) {
        RefreshViews();
        if (detailsPanel != nullptr) {
            detailsPanel->Clear();
        }
    }
}

void MainFrame::DoDelete(Genus genus, std::uint8_t slot) {
    if (CheckChangesUnavailable()) {
        return;
    }
    // Resolved before the dialog runs: a delete opened on a linked slot concerns the breed's own
    // slot, and the delete empties the cells this is read from.
    const SlotKey shown = deleteTarget(slotGrid, genus, slot).value_or(SlotKey{genus, slot});
    if (dialogs.deleteBreed(*this, genus, slot) == wxID_OK) {
        RefreshViews();
        if (detailsPanel != nullptr) {
            detailsPanel->ShowSlot(shown.genus, shown.slot);
        }
    }
}

void MainFrame::OnInstallMenu(wxCommandEvent& event) {
    if (event.GetId() == ID_INSTALL_FILE) {
        InstallFromFile(currentGenus, -1);
    } else {
        InstallFromFolder(currentGenus, -1);
    }
}

void MainFrame::OnSearchChanged(wxCommandEvent&) {
    if (searchBox == nullptr) {
        return;
    }
    // UTF-8, as the breed names are.
    const std::string filter = fromGui(foldCase(searchBox->GetValue()));
    for (SlotGridPanel* panel : gridPanels) {
        if (panel != nullptr) {
            panel->SetFilter(filter);
        }
    }
}

void MainFrame::OnClose(wxCloseEvent& event) {
    saveWindowGeometry("MainFrame", this);
    AppSettings& settings = AppSettings::instance();
    settings.lastGenus = static_cast<std::uint8_t>(genusIndex(currentGenus));
    (void)settings.save();
    event.Skip();
}

void MainFrame::OnGenusPageChanged(wxBookCtrlEvent& event) {
    const int page = event.GetSelection();
    if (page >= 0 && page < kGenusCount) {
        currentGenus = genusFromIndex(page);
        if (detailsPanel != nullptr) {
            const SlotGridPanel* panel = gridPanels[static_cast<std::size_t>(page)];
            if (panel != nullptr && panel->primarySlot() >= 0) {
                detailsPanel->ShowSlot(currentGenus, static_cast<std::uint8_t>(panel->primarySlot()),
                                       &panel->selection());
            } else {
                detailsPanel->Clear();
            }
        }
    }
    event.Skip();
}

void MainFrame::OnRefresh(wxCommandEvent&) {
    if (LoadConfiguration()) {
        ScanBreeds();
    }
}

void MainFrame::OnExit(wxCommandEvent&) {
    Close(true);
}

void MainFrame::OnSettings(wxCommandEvent&) {
    SettingsDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    if (dialog.foldersChanged) {
        if (LoadConfiguration()) {
            ScanBreeds();
        } else {
            ForgetGame();
        }
    } else {
        RefreshViews();
    }
    // The backup switch may have changed without a scan; the status bar shows what is in force.
    UpdateStatusBar();
}

void MainFrame::OnAbout(wxCommandEvent&) {
    wxAboutDialogInfo info;
    info.SetName("Quorbel");
    info.SetVersion("1.0.1");
    info.SetDescription("A tool for managing creature breed slots in Creatures 3 and Docking "
                        "Station.\n\n" QUORBEL_WEBSITE_URL);
    wxAboutBox(info, this);
}

void MainFrame::OnFocusSearch(wxCommandEvent&) {
    if (searchBox != nullptr) {
        searchBox->SetFocus();
        searchBox->SelectAll();
    }
}

void MainFrame::OnSearchKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    if (searchBox != nullptr && !searchBox->IsEmpty()) {
        searchBox->Clear();
    }
}

} // namespace quorbel
