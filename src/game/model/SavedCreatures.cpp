/*
 * Scans world folders and exported files for creatures and gathers the results in a
 * SavedCreatureScan. Each public scan first lists and sorts its candidates, then reads them one by
 * one, and every candidate read ends as exactly one source passed through count(), which keeps the
 * counters in step with the list. File system calls take an error_code, so a failure becomes
 * problem text instead of stopping the scan. Trouble inside one world or file is stored on its
 * source, while trouble with listing folders goes to the scan's own problem list.
 */
#include "game/model/SavedCreatures.h"

#include "game/formats/Pray.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// A missing path (or a file where a folder of the path should be) is no error to report.
bool isMissing(const std::error_code& error) {
    // Both codes are needed: "a/b" gives the first when b is absent and the second when a is a
    // plain file.
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

std::string problemFor(const fs::path& path, const std::error_code& error) {
    return path.string() + " (" + error.message() + ")";
}

// Lower-cased so that ".GEN" and ".gen" compare equal to the lower-case literals used by the
// scans.
std::string extensionLower(const fs::path& path) {
    return toLowerAscii(path.extension().string());
}

// The callback is optional, and calling an empty std::function would throw.
void report(const CreatureScanProgress& progress, const std::string& message, std::uint64_t step,
            std::uint64_t total) {
    if (progress)
        progress(message, step, total);
}

// The counters are read before the source is moved into the list. A failed source keeps the
// creatures it found, but they are not added to creatureCount.
void count(SavedCreatureScan& scan, CreatureSource&& source) {
    ++scan.sourceCount;
    if (source.ok)
        scan.creatureCount += source.creatures.size();
    else
        ++scan.failedCount;
    scan.sources.push_back(std::move(source));
}

// Status with links followed. False (and a problem) only for an error other than a missing path.
bool statusOrProblem(const fs::path& path, fs::file_status& status, std::vector<std::string>& problems) {
    std::error_code error;
    status = fs::status(path, error);
    if (error && !isMissing(error)) {
        problems.push_back(problemFor(path, error));
        return false;
    }
    // A missing path also returns true, with a status that is neither folder nor regular file, so
    // callers must still test the type.
    return true;
}

// The sub-folder `name` of `folder`: that spelling when it is a folder, else the first entry
// (in name order) that is a folder and whose name equals it ignoring ASCII case, for breeds and
// worlds copied from a system whose names ignore case. `error` gets an examination failure.
std::optional<fs::path> findSubfolder(const fs::path& folder, const std::string& name,
                                      std::error_code& error) {
    error.clear();
    const fs::path exact = folder / name;
    std::error_code statusError;
    if (fs::is_directory(fs::status(exact, statusError)))
        return exact;
    // The exact name exists but cannot be examined, so the search stops here; a differently
    // spelled neighbour must not hide that failure.
    if (statusError && !isMissing(statusError)) {
        error = statusError;
        return std::nullopt;
    }
    std::optional<fs::path> found;
    // On failure the iterator becomes the end iterator and sets the error, so the loop is skipped
    // or left and the error is looked at afterwards.
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path candidate = it->path();
        const std::string candidateName = candidate.filename().string();
        // The exact spelling was already found not to be a folder, so only other spellings are
        // candidates.
        if (candidateName == name || !equalsIgnoreAsciiCase(candidateName, name))
            continue;
        std::error_code candidateError;
        if (!fs::is_directory(fs::status(candidate, candidateError)))
            continue;
        // Directory order is unspecified; keeping the smallest path makes the choice repeatable.
        // Of "GENETICS" and "genetics", the upper-case one wins on a system that compares paths by
        // plain character value.
        if (!found || candidate < *found)
            found = candidate;
    }
    // A folder that has gone simply has no such sub-folder, which is not a failure to report.
    if (error && isMissing(error))
        error.clear();
    return found;
}

// Status check of a scan's own folder: true when it is a folder to list.
bool isFolderToScan(const fs::path& folder, SavedCreatureScan& scan) {
    fs::file_status status;
    if (!statusOrProblem(folder, status, scan.problems))
        return false;
    return fs::is_directory(status);
}

struct World {
    fs::path path;
    std::string name;
};

// Adds exactly one source for the world on every path. An empty Genetics folder still counts as
// read completely, with no creatures.
void readWorld(const World& world, const std::string& geneticsName, SavedCreatureScan& scan) {
    CreatureSource source;
    source.path = world.path;
    source.name = world.name;

    // Looked up again: the folder may have gone since the worlds were listed.
    std::error_code lookupError;
    const auto genetics = findSubfolder(world.path, geneticsName, lookupError);
    if (!genetics) {
        source.problem = "World has no Genetics directory";
        count(scan, std::move(source));
        return;
    }

    std::error_code error;
    fs::directory_iterator it(*genetics, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path file = it->path();
        std::error_code fileError;
        // The extension is checked after links are followed, so a link to a regular file is read
        // too. An entry that cannot be examined is passed over without raising the skipped count.
        if (!fs::is_regular_file(fs::status(file, fileError)) || extensionLower(file) != ".gen")
            continue;
        try {
            const GenomeInfo genome = readGenomeFile(file);
            // A genome without appearance genes is skipped as well, which keeps the promise that a
            // saved creature's appearance is never empty.
            if (!genome.ok || genome.genes.empty()) {
                ++source.skipped;
                continue;
            }
            source.creatures.push_back(
                makeSavedCreature(genome.genes, file.stem().string(), file.filename().string()));
        } catch (const std::bad_alloc&) {
            ++source.skipped; // one genome that cannot be held is that genome's loss only
        }
    }
    // Set only when listing the folder broke off. Creatures read before that stay in the source,
    // but ok remains false.
    if (error)
        source.problem = "Could not read all of the world's Genetics directory: " + error.message();
    else
        source.ok = true;
    count(scan, std::move(source));
}

void readExportedFile(const fs::path& file, SavedCreatureScan& scan) {
    CreatureSource source;
    source.path = file;
    source.name = file.filename().string();
    try {
        const PrayFile pray = readPrayFile(file);
        if (!pray.ok) {
            source.problem = pray.error.empty() ? "Not an exported creature" : pray.error;
        } else {
            // Truncation counts as one skipped item, however much is missing, and does not make
            // the file a failure: what was read is still used.
            if (pray.truncated)
                ++source.skipped;
            for (const auto& unreadable : pray.unreadable)
                if (unreadable.type == "GENE")
                    ++source.skipped;
            for (const PrayBlock& block : pray.blocks) {
                if (block.type != "GENE")
                    continue;
                const GenomeInfo genome = parseGenome(block.data);
                if (!genome.ok || genome.genes.empty()) {
                    ++source.skipped;
                    continue;
                }
                const std::string blockName = block.name();
                // The name ends before the first '.': "abc.def.gen" gives "abc". Without a dot,
                // find returns npos and substr keeps the whole name.
                source.creatures.push_back(
                    makeSavedCreature(genome.genes, blockName.substr(0, blockName.find('.')), source.name));
            }
            source.ok = true;
        }
    } catch (const std::bad_alloc&) {
        // Creatures collected before memory ran out stay in the list; clearing ok keeps them out
        // of the total.
        source.ok = false;
        source.problem = "Not enough memory to read the file";
    }
    count(scan, std::move(source));
}

} // namespace

// Copies the genes one to one, in genome order and with duplicates, narrowing the enums to bytes.
// Callers pass a non-empty gene list.
SavedCreature makeSavedCreature(const std::vector<AppearanceGene>& genes, std::string name,
                                std::string source) {
    SavedCreature creature{std::move(name), std::move(source), {}};
    creature.appearance.reserve(genes.size());
    for (const AppearanceGene& gene : genes)
        creature.appearance.push_back(
            {static_cast<std::uint8_t>(gene.region), static_cast<std::uint8_t>(gene.genus), gene.slot});
    return creature;
}

fs::path worldsDirectory(const GameDirectories* dirs, const fs::path& gameFolder) {
    if (dirs && !dirs->worlds.empty())
        return dirs->worlds;
    // Without this check an empty game folder would give the relative path "My Worlds", looked up
    // in the current directory.
    if (gameFolder.empty())
        return {};
    std::error_code ignored;
    if (auto found = findSubfolder(gameFolder, "My Worlds", ignored))
        return *found;
    // Returned even when nothing is there; the scan then finds no folder and ends quietly with an
    // empty result.
    return gameFolder / "My Worlds";
}

SavedCreatureScan scanWorldGenetics(const fs::path& worldsRoot, const CreatureScanProgress& progress,
                                    const std::string& geneticsName) {
    const std::string subfolder = geneticsName.empty() ? std::string("Genetics") : geneticsName;
    SavedCreatureScan scan;
    // Returns without any progress call, so "Complete" is not reported for a folder that is
    // missing or cannot be examined.
    if (!isFolderToScan(worldsRoot, scan))
        return scan;

    std::vector<World> worlds;
    std::error_code error;
    fs::directory_iterator it(worldsRoot, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path entry = it->path();
        fs::file_status status;
        if (!statusOrProblem(entry, status, scan.problems) || !fs::is_directory(status))
            continue;
        std::error_code subError;
        // Folders without a Genetics sub-folder are not worlds and leave no trace in the scan,
        // unless the lookup itself failed.
        if (findSubfolder(entry, subfolder, subError))
            worlds.push_back({entry, entry.filename().string()});
        else if (subError)
            scan.problems.push_back(problemFor(entry / subfolder, subError));
    }
    // Worlds listed before the failure are still read below.
    if (error)
        scan.problems.push_back(problemFor(worldsRoot, error));

    std::sort(worlds.begin(), worlds.end(), [](const World& a, const World& b) { return a.path < b.path; });
    const std::uint64_t total = worlds.size();
    for (std::uint64_t i = 0; i < total; ++i) {
        // Steps count from zero: three worlds report 0, 1 and 2 of 3, then "Complete" as 3 of 3.
        // With no worlds, the only call is 0 of 0.
        report(progress, "Reading: " + worlds[i].name, i, total);
        readWorld(worlds[i], subfolder, scan);
    }
    report(progress, "Complete", total, total);
    return scan;
}

SavedCreatureScan scanExportedCreatures(const fs::path& folder, const CreatureScanProgress& progress) {
    SavedCreatureScan scan;
    if (!isFolderToScan(folder, scan))
        return scan;

    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path entry = it->path();
        fs::file_status status;
        if (!statusOrProblem(entry, status, scan.problems) || !fs::is_regular_file(status))
            continue;
        const std::string extension = extensionLower(entry);
        if (extension == ".exp" || extension == ".creature")
            files.push_back(entry);
    }
    if (error)
        scan.problems.push_back(problemFor(folder, error));

    // Sorting the full list first gives a repeatable order and a known total for the progress
    // calls.
    std::sort(files.begin(), files.end());
    const std::uint64_t total = files.size();
    for (std::uint64_t i = 0; i < total; ++i) {
        report(progress, "Reading: " + files[i].filename().string(), i, total);
        readExportedFile(files[i], scan);
    }
    report(progress, "Complete", total, total);
    return scan;
}

SavedCreatureScan scanSavedCreatures(const GameDirectories& dsDirs, const GameDirectories* c3Dirs,
                                     const fs::path& dsFolder, const fs::path& c3Folder,
                                     const std::vector<fs::path>& furtherRoots) {
    std::vector<std::pair<fs::path, std::string>> roots;
    roots.emplace_back(worldsDirectory(&dsDirs, dsFolder), geneticsFolderName(dsDirs));
    // Without C3 settings the name is left empty, which the world scan reads as "Genetics". If the
    // C3 folder is empty too, the root is empty and gets skipped below.
    roots.emplace_back(worldsDirectory(c3Dirs, c3Folder),
                       c3Dirs ? geneticsFolderName(*c3Dirs) : std::string());
    for (const fs::path& root : furtherRoots)
        roots.emplace_back(root, "Genetics");

    SavedCreatureScan merged;
    std::vector<fs::path> scanned;
    for (const auto& [root, geneticsName] : roots) {
        // A root given twice is scanned only at its first place, with the genetics folder name
        // listed there, so the DS entry wins over an equal C3 or further root.
        if (root.empty() || std::find(scanned.begin(), scanned.end(), root) != scanned.end())
            continue;
        scanned.push_back(root);
        mergeCreatureScan(merged, scanWorldGenetics(root, {}, geneticsName));
    }
    return merged;
}

// Moves the strings and creatures out of the other scan, so it should not be read afterwards.
// Nothing is de-duplicated here; the caller keeps roots apart.
void mergeCreatureScan(SavedCreatureScan& into, SavedCreatureScan&& other) {
    into.sources.insert(into.sources.end(), std::make_move_iterator(other.sources.begin()),
                        std::make_move_iterator(other.sources.end()));
    into.creatureCount += other.creatureCount;
    into.sourceCount += other.sourceCount;
    into.failedCount += other.failedCount;
    into.problems.insert(into.problems.end(), std::make_move_iterator(other.problems.begin()),
                         std::make_move_iterator(other.problems.end()));
}

} // namespace quorbel
