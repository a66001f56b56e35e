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

} // namespace quorbel::test
