/*
 * Lays out real folders and machine.cfg files on disk and drops fixture files into them. One
 * table, kFolders, drives both the folder creation and the configuration text, so the two agree.
 * The constructor fills a GameDirectories per game, and the add functions find their target there
 * through folder(). A folder repointed through dirs() therefore receives later files, while
 * machine.cfg keeps the paths written at construction.
 */
#include "support/FakeInstallation.h"

#include <fstream>
#include <stdexcept>

namespace quorbel::test {

namespace {

struct FolderName {
    GameFolder kind;
    const char* name;
    const char* key; // machine.cfg key
};

// A new GameFolder needs a row here and a case in member(): without the row its path is never set
// or written to machine.cfg, and with a row but no case the constructor throws.
constexpr FolderName kFolders[] = {
    {GameFolder::Genetics, "Genetics", "Genetics Directory"},
    {GameFolder::Images, "Images", "Images Directory"},
    {GameFolder::BodyData, "Body Data", "Body Data Directory"},
    {GameFolder::Agents, "My Agents", "Resource Files Directory"},
    {GameFolder::OverlayData, "Overlay Data", "Overlay Data Directory"},
    {GameFolder::Exports, "My Creatures", "Exported Creatures Directory"},
    {GameFolder::Worlds, "My Worlds", "Worlds Directory"},
};

// Returns a reference into dirs, so the constructor can assign through it and folder() can read
// through it.
fs::path& member(GameDirectories& dirs, GameFolder kind) {
    switch (kind) {
    case GameFolder::Genetics:
        return dirs.genetics;
    case GameFolder::Images:
        return dirs.images;
    case GameFolder::BodyData:
        return dirs.bodyData;
    case GameFolder::Agents:
        return dirs.resourceFiles;
    case GameFolder::OverlayData:
        return dirs.overlayData;
    case GameFolder::Exports:
        return dirs.exportedCreatures;
    case GameFolder::Worlds:
        return dirs.worlds;
    }
    throw std::logic_error("unknown game folder");
}

// Creates missing parents and replaces a file of the same name, so a folder repointed to a missing
// place comes into being with its first file.
void writeBytes(const fs::path& path, const char* data, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // A stream that failed to open is still in a failed state here, so this check covers that case
    // too.
    if (!out) {
        throw std::runtime_error("cannot write fixture file " + path.string());
    }
}

std::string cfgLines(const std::string& keyPrefix, const fs::path& install) {
    std::string text;
    for (const FolderName& folder : kFolders) {
        // With the prefix "Auxiliary 1 " and the folder /t/Creatures 3, the first row gives
        // "Auxiliary 1 Genetics Directory" "/t/Creatures 3/Genetics". The prefix brings its own
        // trailing space.
        text += "\"" + keyPrefix + folder.key + "\" \"" + (install / folder.name).string() + "\"\n";
    }
    return text;
}

} // namespace

FakeInstallation::FakeInstallation(const fs::path& root, bool withC3) : root_(root), withC3_(withC3) {
    for (const FolderName& folder : kFolders) {
        member(ds_, folder.kind) = installFolder(Game::Ds) / folder.name;
        fs::create_directories(member(ds_, folder.kind));
        // Without C3, c3_ stays default-constructed, so check hasC3() before adding files for
        // Game::C3.
        if (withC3_) {
            member(c3_, folder.kind) = installFolder(Game::C3) / folder.name;
            fs::create_directories(member(c3_, folder.kind));
        }
    }
    fs::create_directories(backupDir());

    std::string dsCfg = "\"Game Name\" \"Docking Station\"\n" + cfgLines("", installFolder(Game::Ds));
    if (withC3_) {
        dsCfg += "\"Win32 Auxiliary Game Name 1\" \"Creatures 3\"\n" +
                 cfgLines("Auxiliary 1 ", installFolder(Game::C3));
        const std::string c3Cfg = "\"Game Name\" \"Creatures 3\"\n" + cfgLines("", installFolder(Game::C3));
        writeBytes(installFolder(Game::C3) / "machine.cfg", c3Cfg.data(), c3Cfg.size());
    }
    writeBytes(installFolder(Game::Ds) / "machine.cfg", dsCfg.data(), dsCfg.size());
}

fs::path FakeInstallation::installFolder(Game game) const {
    return root_ / (game == Game::Ds ? "Docking Station" : "Creatures 3");
}

fs::path FakeInstallation::folder(Game game, GameFolder kind) const {
    // member() needs a mutable object and this method is const, hence the copy.
    GameDirectories copy = game == Game::Ds ? ds_ : c3_;
    return member(copy, kind);
}

fs::path FakeInstallation::addGenome(Game game, const std::string& fileName,
                                     const GenomeBuilder& genome) const {
    return writeGenome(folder(game, GameFolder::Genetics), fileName, genome);
}

fs::path FakeInstallation::addGno(Game game, const std::string& genomeFileName,
                                  std::string_view notes) const {
    fs::path name(genomeFileName);
    // Only the last extension is swapped: "norn.fancy.gen" gives "norn.fancy.gno".
    name.replace_extension(".gno");
    return addFile(game, GameFolder::Genetics, name.string(), notes);
}

std::vector<fs::path> FakeInstallation::addBreedArt(Game game, const BreedSlotFiles& files) const {
    return writeBreedSlot(folder(game, GameFolder::Images), folder(game, GameFolder::BodyData), files);
}

fs::path FakeInstallation::addFile(Game game, GameFolder kind, const std::string& fileName,
                                   std::string_view bytes) const {
    const fs::path path = folder(game, kind) / fileName;
    writeBytes(path, bytes.data(), bytes.size());
    return path;
}

fs::path FakeInstallation::addFile(Game game, GameFolder kind, const std::string& fileName,
                                   const std::vector<std::uint8_t>& bytes) const {
    const fs::path path = folder(game, kind) / fileName;
    writeBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

} // namespace quorbel::test
