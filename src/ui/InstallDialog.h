#pragma once
// The modal dialog that installs a breed from an agent file, a ZIP archive or a folder: it stages
// and inspects the source, proposes a target genus and slot for each source slot, explains what
// the install will do, runs it and reports the outcome.
#include "game/formats/Types.h"
#include "install/ExistingTargets.h"
#include "install/InstallResult.h"
#include "install/PackageInspection.h"
#include "install/Staging.h"
#include "plan/InstallChecks.h"
#include "plan/InstallPlan.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class wxButton;
class wxChoice;
class wxCollapsiblePane;
class wxFlexGridSizer;
class wxRadioButton;
class wxStaticText;
class wxCheckBox;

namespace quorbel {

class MainWindow;

// "" for no failures; otherwise a heading with the count and the first five failures.
wxString describeUnpackFailures(const std::vector<std::string>& failures);
// Texts of the reports after an install; each shows every warning of the result, in its order.
wxString agentOnlySuccessText(const InstallResult& result);
wxString agentOnlyFailureText(const InstallResult& result);
wxString installFailureText(const InstallResult& result);
// The notes under the summary of an install that worked: each warning, then the genomes renamed.
std::vector<wxString> installNotes(const InstallResult& result);
wxString skippedFilesText(std::size_t count);
wxString installedFilesText(const std::vector<NamedFile>& files);

class InstallDialog : public wxDialog {
public:
    InstallDialog(wxWindow* parent, MainWindow& mainFrame, const std::filesystem::path& sourcePath,
                  bool isAgentFile, Genus genus, int slot);
    ~InstallDialog() override;

    struct MappingRow {
        Genus sourceGenus = Genus::Norn;
        std::uint8_t sourceSlot = 0;
        RegionSet regions;
        wxStaticText* label = nullptr;
        wxChoice* targetGenusChoice = nullptr; // client data genus + 1
        wxChoice* targetSlotChoice = nullptr;  // client data slot + 1
        bool active = false;
    };

    void PrepareSource();
    wxString DescribeUnpackFailures() const;
    void BuildMappingRows();
    void FillSlotChoices(std::size_t row, int preferredSlot);
    std::vector<GenusSlotMapping> BuildMappings() const;
    // The rows' choices, one per row (none for a row without files), and what checkInstall is given.
    std::vector<ChosenTarget> ChosenTargets() const;
    InstallCheckInput CheckInput() const;
    void UpdateValidation();
    void SetValidationText(const wxString& text);

    // The handlers, public so that a test can run them as a click would.
    void OnTargetGenusChanged(wxCommandEvent& event);
    void OnTargetSlotChanged(wxCommandEvent& event);
    void OnVariantChanged(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnInstallModeChanged(wxCommandEvent& event);
    void OnUseGeneticGenus(wxCommandEvent& event);

    MainWindow* mainFrame;
    std::filesystem::path sourcePath;
    bool isAgentFile;
    bool isZip = false;
    Genus genus;
    int slot;
    std::unique_ptr<StagedSource> stagedSource;
    std::filesystem::path installFolder;
    PackageContents contents;
    InstallPlan plan;
    std::vector<ExistingTargetFile> existingFiles;
    wxStaticText* sourceLabel = nullptr;
    wxStaticText* genomesLabel = nullptr;
    wxStaticText* genomesText = nullptr;
    wxStaticText* totalFilesText = nullptr;
    std::vector<MappingRow> rows;
    wxFlexGridSizer* mappingGrid = nullptr;
    wxStaticText* mappingIntroText = nullptr;
    std::vector<wxChoice*> variantChoices;
    wxRadioButton* modeBreedRadio = nullptr;
    wxRadioButton* modeAgentRadio = nullptr;
    wxStaticText* modeHelpText = nullptr;
    wxStaticText* genusNoteText = nullptr;
    wxButton* geneticGenusButton = nullptr;
    wxStaticText* validationText = nullptr;
    wxString validationMessage;
    wxCollapsiblePane* filesPane = nullptr;
    wxCheckBox* copyCreaturesCheck = nullptr;

private:
    void ReportAgentOnly(const InstallResult& result);
    void ReportInstall(const InstallResult& result);
    const GameDirectories* SecondGame() const;
};

} // namespace quorbel
