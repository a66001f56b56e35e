#pragma once
// The main window over fixture game folders: a temporary configuration folder, Documents folder
// and home, a loaded settings store, and answers for the dialogs the window opens.

#include "app/MainFrame.h"
#include "settings/AppSettings.h"
#include "support/DialogAnswers.h"
#include "support/GuiTest.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <wx/statusbr.h>

#include <filesystem>
#include <string>

namespace quorbel::test {

class MainFrameTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        AppSettings::instance().resetForTesting();
        if (IsSkipped()) {
            return;
        }
        settings().load();
    }
    void TearDown() override {
        if (frame != nullptr) {
            frame->Destroy();
            processEvents(std::chrono::milliseconds(20));
        }
        AppSettings::instance().resetForTesting();
    }

    static AppSettings& settings() { return AppSettings::instance(); }

    // A game folder with machine.cfg naming its Genetics, Images, Body Data and My Agents folders
    // (all made), then `extra` lines.
    std::filesystem::path makeGame(const std::string& name, const std::string& extra = {}) const {
        const std::filesystem::path folder = dir / name;
        for (const char* sub : {"Genetics", "Images", "Body Data", "My Agents"}) {
            std::filesystem::create_directories(folder / sub);
        }
        dir.write(name + "/machine.cfg", "\"Genetics Directory\" Genetics\n"
                                         "\"Images Directory\" Images\n"
                                         "\"Body Data Directory\" \"Body Data\"\n"
                                         "\"Resource Files Directory\" \"My Agents\"\n" +
                                             extra);
        return folder;
    }
    static std::filesystem::path canonical(const std::filesystem::path& path) {
        return std::filesystem::weakly_canonical(path);
    }

    // Builds the window; with no usable Docking Station folder its settings dialog is cancelled.
    MainFrame* open(bool expectSettingsDialog) {
        if (expectSettingsDialog) {
            answers.thenEnd(wxID_CANCEL);
        }
        frame = new MainFrame("Quorbel v1.0.1");
        return frame;
    }
    std::string status(int field) const { return frame->GetStatusBar()->GetStatusText(field).utf8_string(); }
    std::string configText() const {
        const auto file = dir / "config" / "quorbel" / "config.ini";
        return std::filesystem::exists(file) ? readText(file) : std::string();
    }

    TempDir dir;
    ScopedEnv configHome{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv documents{"XDG_DOCUMENTS_DIR", (dir / "Documents").string()};
    ScopedEnv home{"HOME", dir.path().string()};
    DialogAnswers answers;
    MainFrame* frame = nullptr;
};

} // namespace quorbel::test
