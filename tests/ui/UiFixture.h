#pragma once
// A GUI test with its own configuration folder and a freshly loaded settings store.

#include "platform/FaultSeam.h"
#include "settings/AppSettings.h"
#include "support/GuiTest.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/Theme.h"

#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>

#include <wx/window.h>

#include <filesystem>
#include <functional>
#include <string>

namespace quorbel::test {

// One forced engine failure through a dialog: `prepare`, then `operation` with file step `step`
// failing, then `verify` while the seam still remembers the failed step. The engine tests fail
// every step in turn; a dialog only has to show that it reports a failure and keeps what the
// engine left.
inline void failStepThroughDialog(int step, const std::function<void()>& prepare,
                                  const std::function<bool()>& operation,
                                  const std::function<void(int)>& verify) {
    prepare();
    const platform::ScopedFault fault(step);
    operation();
    verify(step);
}

// The lowest contrast of the static texts below `root` that have a colour of their own, against
// the dialog background (21 when none has one). Each figure is printed with `what` and the theme.
inline double lowestTextContrast(wxWindow* root, const char* what) {
    double lowest = 21.0;
    const wxColour background = dialogBackgroundColour();
    const auto walk = [&](const auto& self, wxWindow* window) -> void {
        auto* text = dynamic_cast<wxStaticText*>(window);
        if (text != nullptr && text->UseForegroundColour()) {
            lowest = std::min(lowest, contrastRatio(text->GetForegroundColour(), background));
        }
        for (wxWindow* child : window->GetChildren()) {
            self(self, child);
        }
    };
    walk(walk, root);
    std::printf("text contrast of the %s in the %s theme: %.2f:1\n", what, isDarkTheme() ? "dark" : "light",
                lowest);
    return lowest;
}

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
