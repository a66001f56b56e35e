// The program's entry until the application object takes over start-up; it installs the crash
// handler as the application object will.
#include "app/CrashReport.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The settings folder ($XDG_CONFIG_HOME/quorbel, else ~/.config/quorbel), until the settings
// store provides it.
std::filesystem::path settingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "quorbel";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config" / "quorbel";
    }
    return {};
}

} // namespace

int main() {
    quorbel::installCrashHandler("Quorbel", "1.0.1", settingsFolder());
    return 0;
}
