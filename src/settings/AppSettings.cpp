#include "settings/AppSettings.h"

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

#include <wx/app.h>
#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stdpaths.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Folder names come from the file system as bytes, which need not be UTF-8 (a folder made on a
// system with another encoding). Bytes that are not UTF-8 become characters of a private-use
// plane, which the UTF-8 settings file stores like any other and which turn back into the same
// bytes when read, so such a value survives a save and a load byte for byte.
const wxMBConvUTF8& lossless() {
    static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conv;
}

wxString toWx(std::string_view bytes) {
    return wxString(bytes.data(), lossless(), bytes.size());
}

std::string fromWx(const wxString& text) {
    const wxScopedCharBuffer bytes = text.mb_str(lossless());
    return std::string(bytes.data(), bytes.length());
}

wxString pathToWx(const fs::path& path) {
    return toWx(std::string_view(path.native()));
}

fs::path toPath(const wxString& text) {
    return fs::path(fromWx(text));
}

// A breed-name key as written: decimal genus 0-3, "-", decimal slot 0-254, nothing else. Names
// from elsewhere (" 2-7", "2-7x", "+1-5") are not ours and are skipped.
std::optional<SlotKey> parseBreedKey(std::string_view name) {
    auto number = [&](std::size_t& pos, unsigned limit) -> std::optional<unsigned> {
        const std::size_t start = pos;
        unsigned value = 0;
        for (; pos < name.size() && name[pos] >= '0' && name[pos] <= '9'; ++pos) {
            value = value * 10 + static_cast<unsigned>(name[pos] - '0');
            if (value > limit) {
                return std::nullopt;
            }
        }
        if (pos == start) {
            return std::nullopt;
        }
        return value;
    };
    std::size_t pos = 0;
    const auto genus = number(pos, kGenusCount - 1);
    if (!genus || pos >= name.size() || name[pos] != '-') {
        return std::nullopt;
    }
    ++pos;
    const auto slot = number(pos, kSlotCount - 1);
    if (!slot || pos != name.size()) {
        return std::nullopt;
    }
    return SlotKey::make(*genus, *slot);
}

// An integer key; none when it is missing, not a number or beyond 32 bits.
std::optional<std::int32_t> readInt(const wxFileConfig& config, const wxString& key) {
    long value = 0;
    if (!config.Read(key, &value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t readInt(const wxFileConfig& config, const wxString& key, std::int32_t fallback) {
    return readInt(config, key).value_or(fallback);
}

void readPathIfSet(const wxFileConfig& config, const wxString& key, fs::path& field) {
    wxString text;
    if (config.Read(key, &text) && !text.empty()) {
        field = toPath(text);
    }
}

wxString windowKey(const std::string& name, const char* entry) {
    return "/Windows/" + toWx(std::string_view(name)) + "/" + entry;
}

} // namespace

fs::path settingsFolder() {
    if (wxAppConsole::GetInstance()) {
        wxStandardPaths& paths = wxStandardPaths::Get();
        paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
        return toPath(paths.GetUserConfigDir()) / "quorbel";
    }
    // The library's paths need its application object; before there is one, the same XDG rule.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome) {
        return fs::path(configHome) / "quorbel";
    }
    return platform::homeFolder() / ".config" / "quorbel";
}

AppSettings::AppSettings() = default;
AppSettings::~AppSettings() = default;

AppSettings& AppSettings::instance() {
    static AppSettings store;
    return store;
}

void AppSettings::load() {
    // The library would show its own complaints about a bad file or value; the defaults stand in.
    wxLogNull quiet;
    if (!config_) {
        const fs::path folder = settingsFolder();
        platform::createDirectories(folder); // a failure shows at the first save
        file_ = folder / "config.ini";
        // A FIFO or device in place of the file would make the library's read wait forever: it is
        // read as an empty file, and the first save puts a regular file in its place.
        platform::InputFile probe;
        const platform::FsResult opened = platform::InputFile::open(file_, probe);
        probe.close();
        if (opened.kind == platform::FailureKind::notRegular) {
            wxStringInputStream empty(wxEmptyString);
            config_ = std::make_unique<wxFileConfig>(empty, wxConvAuto());
        } else {
            config_ = std::make_unique<wxFileConfig>("Quorbel", wxEmptyString, pathToWx(file_), wxEmptyString,
                                                     wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
        }
        // Names and folders hold what the user typed: "$HOME" or "%USERPROFILE%" is no variable.
        config_->SetExpandEnvVars(false);
        // Every change is flushed by save(); a write at exit, after the library is gone, is none of ours.
        config_->DisableAutoSave();
    }
    const wxFileConfig& config = *config_;
    readPathIfSet(config, "/Directories/DS", dsDirectory);
    readPathIfSet(config, "/Directories/C3", c3Directory);
    backupEnabled = config.ReadBool("/Backup/Enabled", true);
    readPathIfSet(config, "/Backup/Directory", backupDirectory);
    windowX = readInt(config, "/Window/X", -1);
    windowY = readInt(config, "/Window/Y", -1);
    windowWidth = readInt(config, "/Window/Width", 1024);
    windowHeight = readInt(config, "/Window/Height", 768);
    windowMaximized = config.ReadBool("/Window/Maximized", false);
    if (const auto genus = readInt(config, "/UI/LastGenus")) {
        if (*genus >= 0 && *genus < kGenusCount) {
            lastGenus = static_cast<std::uint8_t>(*genus);
        }
    } else {
        lastGenus = 0;
    }
    showNameInGrid = config.ReadBool("/UI/ShowNameInGrid", true);
    showScanWarnings = config.ReadBool("/UI/ShowScanWarnings", false);
    gridCellSize = readInt(config, "/UI/GridCellSize", 1);
    if (gridCellSize < 0 || gridCellSize > 2) {
        gridCellSize = 1;
    }

    breedNames.clear();
    if (config_->HasGroup("/BreedNames")) {
        config_->SetPath("/BreedNames");
        wxString entry;
        long cookie = 0;
        for (bool more = config_->GetFirstEntry(entry, cookie); more;
             more = config_->GetNextEntry(entry, cookie)) {
            const auto key = parseBreedKey(entry.utf8_string());
            wxString value;
            if (key && config_->Read(entry, &value)) {
                breedNames[*key] = fromWx(value);
            }
        }
        config_->SetPath("/");
    }
}

platform::FsResult AppSettings::save() {
    if (!config_) {
        return platform::FsResult::success();
    }
    // A value the library's string cannot hold would be saved empty: refuse the save instead.
    for (const auto& [what, bytes] :
         {std::pair<const char*, const std::string*>{"the DS folder", &dsDirectory.native()},
          {"the C3 folder", &c3Directory.native()},
          {"the backup folder", &backupDirectory.native()}}) {
        if (fromWx(toWx(*bytes)) != *bytes) {
            return platform::FsResult::failure(std::string("The settings could not be saved: ") + what +
                                               " cannot be stored: " + *bytes);
        }
    }
    for (const auto& [key, name] : breedNames) {
        if (fromWx(toWx(name)) != name) {
            return platform::FsResult::failure("The settings could not be saved: the breed name of " +
                                               std::to_string(genusIndex(key.genus)) + "-" +
                                               std::to_string(key.slot) + " cannot be stored");
        }
    }
    wxFileConfig& config = *config_;
    config.Write("/Directories/DS", pathToWx(dsDirectory));
    config.Write("/Directories/C3", pathToWx(c3Directory));
    config.Write("/Backup/Enabled", backupEnabled);
    config.Write("/Backup/Directory", pathToWx(backupDirectory));
    config.Write("/Window/X", static_cast<long>(windowX));
    config.Write("/Window/Y", static_cast<long>(windowY));
    config.Write("/Window/Width", static_cast<long>(windowWidth));
    config.Write("/Window/Height", static_cast<long>(windowHeight));
    config.Write("/Window/Maximized", windowMaximized);
    config.Write("/UI/LastGenus", static_cast<long>(lastGenus));
    config.Write("/UI/ShowNameInGrid", showNameInGrid);
    config.Write("/UI/ShowScanWarnings", showScanWarnings);
    config.Write("/UI/GridCellSize", static_cast<long>(gridCellSize));
    config.DeleteGroup("/BreedNames");
    for (const auto& [key, name] : breedNames) {
        config.Write(wxString::Format("/BreedNames/%u-%u", static_cast<unsigned>(genusIndex(key.genus)),
                                      unsigned{key.slot}),
                     toWx(std::string_view(name)));
    }
    return flush();
}

platform::FsResult AppSettings::flush() {
    if (platform::FsResult folder = platform::createDirectories(file_.parent_path()); !folder) {
        return platform::FsResult::failure("The settings could not be saved: " + folder.error);
    }
    // The library's own failure message would pop up as a dialog; the caller reports instead.
    wxLogNull quiet;
    // The text is made in memory and written by the file layer, so a failed save leaves the old
    // file whole and no working copy behind.
    wxStringOutputStream text;
    if (!config_->Save(text, wxConvUTF8)) {
        return platform::FsResult::failure("The settings could not be saved: cannot write " + file_.string());
    }
    const wxScopedCharBuffer utf8 = text.GetString().utf8_str();
    if (platform::FsResult written =
            platform::writeFileReplacing(file_, std::string_view(utf8.data(), utf8.length()));
        !written) {
        return platform::FsResult::failure("The settings could not be saved: " + written.error,
                                           written.reason);
    }
    return platform::FsResult::success();
}

std::string AppSettings::customName(Genus genus, std::uint8_t slot) const {
    const auto it = breedNames.find(SlotKey{genus, slot});
    return it == breedNames.end() ? std::string() : it->second;
}

void AppSettings::storeCustomName(Genus genus, std::uint8_t slot, const std::string& name) {
    const SlotKey key{genus, slot};
    if (name.empty()) {
        breedNames.erase(key);
    } else {
        breedNames[key] = name;
    }
}

std::optional<WindowGeometry> AppSettings::readWindowGeometry(const std::string& name,
                                                              bool withMaximized) const {
    if (!config_ || !config_->HasGroup("/Windows/" + toWx(std::string_view(name)))) {
        return std::nullopt;
    }
    WindowGeometry geometry;
    geometry.x = readInt(*config_, windowKey(name, "X"), -1);
    geometry.y = readInt(*config_, windowKey(name, "Y"), -1);
    geometry.width = readInt(*config_, windowKey(name, "Width"), -1);
    geometry.height = readInt(*config_, windowKey(name, "Height"), -1);
    if (geometry.x == -1 || geometry.y == -1 || geometry.width == -1 || geometry.height == -1) {
        return std::nullopt;
    }
    if (withMaximized) {
        wxLogNull quiet;
        geometry.maximized = config_->ReadBool(windowKey(name, "Maximized"), false);
    }
    return geometry;
}

platform::FsResult AppSettings::writeWindowGeometry(const std::string& name, const WindowGeometry& geometry,
                                                    bool withMaximized) {
    if (!config_) {
        return platform::FsResult::success();
    }
    config_->Write(windowKey(name, "X"), static_cast<long>(geometry.x));
    config_->Write(windowKey(name, "Y"), static_cast<long>(geometry.y));
    config_->Write(windowKey(name, "Width"), static_cast<long>(geometry.width));
    config_->Write(windowKey(name, "Height"), static_cast<long>(geometry.height));
    if (withMaximized) {
        config_->Write(windowKey(name, "Maximized"), geometry.maximized);
    }
    return flush();
}

void AppSettings::resetForTesting() {
    config_.reset();
    file_.clear();
    static_cast<SettingsValues&>(*this) = SettingsValues{};
}

} // namespace quorbel
