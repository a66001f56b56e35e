#pragma once
// A GUI test with its own configuration folder and a freshly loaded settings store.

#include "settings/AppSettings.h"
#include "support/GuiTest.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <wx/window.h>

#include <filesystem>
#include <string>

namespace quorbel::test {

class SettingsGuiTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        AppSettings::instance().resetForTesting();
    }
    void TearDown() override { AppSettings::instance().resetForTesting(); }

    static AppSettings& settings() { return AppSettings::instance(); }
    std::filesystem::path configFolder() const { return dir / "config" / "quorbel"; }
    std::filesystem::path configFile() const { return configFolder() / "config.ini"; }
    std::string configText() const {
        return std::filesystem::exists(configFile()) ? readText(configFile()) : std::string();
    }
    void loadSettings(const std::string& ini = {}) {
        if (!ini.empty()) {
            dir.write("config/quorbel/config.ini", ini);
        }
        settings().resetForTesting();
        settings().load();
    }

    TempDir dir;
    ScopedEnv configHome{"XDG_CONFIG_HOME", (dir / "config").string()};
};

// The first window below `root` (itself included) that is a T and passes the test.
template <typename T, typename Test>
T* findWindow(wxWindow* root, Test test) {
    if (auto* window = dynamic_cast<T*>(root); window != nullptr && test(window)) {
        return window;
    }
    for (wxWindow* child : root->GetChildren()) {
        if (T* found = findWindow<T>(child, test)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace quorbel::test
