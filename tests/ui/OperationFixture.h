#pragma once
// The delete and reslot dialogs over a fake installation: a scanned grid in a stand-in main
// window, backups into the installation's backup folder, answers for the dialogs they open, and
// snapshots of every file below the installation.

#include "FakeMainWindow.h"
#include "UiFixture.h"
#include "game/formats/Digest.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"
#include "scan/BreedScanner.h"
#include "support/DialogAnswers.h"
#include "support/FakeInstallation.h"

#include <wx/checklst.h>
#include <wx/collpane.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <span>
#include <string>

namespace quorbel::test {

// relative path -> content ("<dir>" for folders).
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshotOf(const fs::path& root) {
    Snapshot shot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        shot[fs::relative(it->path(), root).generic_string()] =
            it->is_directory() ? std::string("<dir>") : readText(it->path());
    }
    return shot;
}

inline std::string sha1Of(std::string_view text) {
    return sha1Hex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Every label of the static texts below the window, in creation order, joined by "|".
inline std::string staticTexts(wxWindow* root) {
    std::string all;
    if (auto* text = dynamic_cast<wxStaticText*>(root)) {
        all += text->GetLabel().utf8_string() + "|";
    }
    for (wxWindow* child : root->GetChildren()) {
        all += staticTexts(child);
    }
    return all;
}

inline wxStaticText* textStartingWith(wxWindow* root, const std::string& start) {
    return findWindow<wxStaticText>(
        root, [&](wxStaticText* t) { return t->GetLabel().utf8_string().rfind(start, 0) == 0; });
}

inline std::string paneText(wxCollapsiblePane* pane) {
    auto* text = findWindow<wxTextCtrl>(pane->GetPane(), [](wxTextCtrl*) { return true; });
    return text == nullptr ? std::string() : text->GetValue().utf8_string();
}

class OperationDialogTest : public SettingsGuiTest {
protected:
    void SetUp() override {
        SettingsGuiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::create_directories(dir / "tmp");
        loadSettings();
        settings().backupDirectory = game.backupDir();
        settings().backupEnabled = true;
        window.dsDirs = game.ds();
    }

    void scan() {
        BreedScanResult result = BreedScanner::scan(game.ds(), nullptr, {}, game.backupDir(), settings());
        ASSERT_TRUE(result.success) << result.error;
        window.slotGrid = std::move(result.grid);
    }

    // "mover" in Norn 40 ("28"): a genome whose Head and Body come from its slot and whose Legs
    // come from Norn 41 ("29"), sprites a and b and their body data in both slots,
    // and an install record that lists both slots and every file, and the `extras`.
    void addLinkedBreed(const std::vector<InstallRecordEntry>& extras = {}) {
        game.addGenome(Game::Ds, "mover.gen",
                       GenomeBuilder()
                           .genusGene(Genus::Norn)
                           .appearance(BodyRegion::Head, 40, Genus::Norn)
                           .appearance(BodyRegion::Body, 40, Genus::Norn)
                           .appearance(BodyRegion::Legs, 41, Genus::Norn));
        std::vector<fs::path> art;
        for (const std::uint8_t slot : {40, 41}) {
            for (const fs::path& file : game.addBreedArt(
                     Game::Ds, {.genus = 0, .slot = slot, .letters = "ab", .ages = {0}, .sexes = {0, 1}})) {
                art.push_back(file);
            }
        }
        InstallRecord record;
        record.loaded = true;
        record.source = "mover.agents";
        record.installed = "2024-01-01_00-00-00";
        record.slots = {{Genus::Norn, 40}, {Genus::Norn, 41}};
        const fs::path genome = game.folder(Game::Ds, GameFolder::Genetics) / "mover.gen";
        record.files.push_back({"Genetics", "mover.gen", sha1Of(readText(genome)), false, "", "", ""});
        for (const fs::path& file : art) {
            const std::string category =
                file.parent_path() == game.folder(Game::Ds, GameFolder::Images) ? "Images" : "Body Data";
            record.files.push_back(
                {category, file.filename().string(), sha1Of(readText(file)), false, "", "", ""});
        }
        record.files.insert(record.files.end(), extras.begin(), extras.end());
        ASSERT_TRUE(writeInstallRecord(record, game.backupDir(), Genus::Norn, 40));
    }

    Snapshot gameFiles() const { return snapshotOf(game.installFolder(Game::Ds)); }
    bool exists(GameFolder folder, const std::string& name) const {
        return fs::exists(game.folder(Game::Ds, folder) / name);
    }

    FakeInstallation game{dir / "games"};
    ScopedEnv temp{"TMPDIR", (dir / "tmp").string()};
    ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    FakeMainWindow window;
    DialogAnswers answers;
};

} // namespace quorbel::test
