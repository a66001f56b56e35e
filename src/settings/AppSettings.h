#pragma once
// The program's settings: game folders, backup choice, display options, the genus page shown
// last, custom breed names and the geometry of named windows, kept in "config.ini" in the
// per-user settings folder. One process-wide store; whoever changes a field that must persist
// calls save().

#include "game/formats/SlotKey.h"
#include "game/formats/Types.h"
#include "game/model/BreedNames.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class wxFileConfig;

namespace quorbel {

// The folder of config.ini: the XDG configuration folder of the program
// ($XDG_CONFIG_HOME/quorbel, by default ~/.config/quorbel). Nothing is created here.
std::filesystem::path settingsFolder();

// The stored values and their defaults.
struct SettingsValues {
    std::filesystem::path dsDirectory;     // "/Directories/DS"
    std::filesystem::path c3Directory;     // "/Directories/C3"; empty: not configured
    bool backupEnabled = true;             // "/Backup/Enabled"
    std::filesystem::path backupDirectory; // "/Backup/Directory"; empty: not set
    // "/BreedNames/<genus>-<slot>": custom names (UTF-8) by (genus, slot).
    std::map<SlotKey, std::string> breedNames;
    // "/Window/...": passed through load and save unchanged.
    std::int32_t windowX = -1;
    std::int32_t windowY = -1;
    std::int32_t windowWidth = 1024;
    std::int32_t windowHeight = 768;
    bool windowMaximized = false;
    std::uint8_t lastGenus = 0;    // "/UI/LastGenus", 0-3
    bool showNameInGrid = true;    // "/UI/ShowNameInGrid"
    bool showScanWarnings = false; // "/UI/ShowScanWarnings"
    std::int32_t gridCellSize = 1; // "/UI/GridCellSize": 0 small, 1 medium, 2 large
};

// A window's saved placement, in device-independent pixels; -1 means unset.
struct WindowGeometry {
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t width = -1;
    std::int32_t height = -1;
    bool maximized = false; // kept for frames only

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

class AppSettings : public SettingsValues, public BreedNames {
public:
    // The store, made with the defaults on first use (safe when several threads ask at once) and
    // kept until the program ends. It reads nothing until load().
    static AppSettings& instance();

    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Binds the store to settingsFolder() / "config.ini" (creating the folder when it is
    // missing, as far as it can) on the first call, then reads every key into the fields. A
    // missing or unreadable file, key or value leaves the field's default.
    void load();

    // Writes every field and the breed names (the group "BreedNames" rewritten whole) and flushes
    // the file, creating the settings folder first. Keys the store does not know stay as they
    // were. A folder or file that cannot be written is reported here, never by a message box.
    // Does nothing, successfully, before load().
    platform::FsResult save() override;

    // True once load() has bound the store to its file.
    bool loaded() const { return config_ != nullptr; }

    // breedName and setBreedName (from BreedNames) read and change `breedNames`; a change stays
    // in memory until save().

    // The geometry saved in the group "/Windows/<name>": none before load(), when the group is
    // missing, or when X, Y, Width or Height is missing or -1. `maximized` is read only when
    // `withMaximized` (frames).
    std::optional<WindowGeometry> readWindowGeometry(const std::string& name, bool withMaximized) const;
    // Writes X, Y, Width, Height (and Maximized when `withMaximized`) of "/Windows/<name>" and
    // flushes the file. Does nothing, successfully, before load().
    platform::FsResult writeWindowGeometry(const std::string& name, const WindowGeometry& geometry,
                                           bool withMaximized);

    // For tests: drops the bound file and restores every default, so that the next load() binds
    // afresh to settingsFolder() (for example after XDG_CONFIG_HOME was pointed elsewhere).
    void resetForTesting();

protected:
    std::string customName(Genus genus, std::uint8_t slot) const override;
    void storeCustomName(Genus genus, std::uint8_t slot, const std::string& name) override;

private:
    AppSettings();
    platform::FsResult flush();

    std::unique_ptr<wxFileConfig> config_;
    std::filesystem::path file_;
};

} // namespace quorbel
