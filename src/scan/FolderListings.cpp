/*
 * Finds the genome files, the egg-carrying agent files and the art file names of a slot in one
 * folder. The genome and agent searches share one path: the folder is listed, names are filtered
 * by extension, the contents are checked, and the outcomes are handed on in folder order. A pool
 * only spreads the content checks over threads; the result and warning vectors are touched on the
 * calling thread alone, so their order does not depend on it. The slot search judges file names
 * only and opens nothing.
 */
#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"
#include "scan/BreedScanner.h"
#include "scan/TaskBatches.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The shared frame of the listings: nothing for a folder that cannot be reached, the entries
// accepted so far when the walk breaks off (the walk's error then goes to `error`).
template <class Accept> bool listFolder(const fs::path& folder, Accept accept, std::string& error) {
    // With an error code passed in, status() reports a failed query through its result and does
    // not throw for it.
    std::error_code ec;
    if (!fs::exists(fs::status(folder, ec))) {
        return true;
    }
    return forEachFileIn(folder, accept, error);
}

// The result keeps its dot, so "Norn.GEN" gives ".gen"; the wanted tests below compare against
// that form.
std::string lowerExtensionOf(const fs::path& path) {
    return toLowerAscii(path.extension().string());
}

} // namespace

namespace {

// The folder's files with a wanted extension, each checked by `check` (side by side on `pool`
// when given: the checks only read), then handed to `take` in folder order with their outcome.
// Folder problems go to `error` as in listFolder.
template <class Outcome, class Wanted, class Check, class Take>
bool checkFolderFiles(const fs::path& folder, TaskPool* pool, Wanted wanted, Check check, Take take,
                      std::string& error) {
    std::error_code ec;
    if (!fs::exists(fs::status(folder, ec))) {
        // A missing folder counts as fully read, so the callers add no warning for it.
        return true;
    }
    std::vector<std::string> names;
    // The names are complete before any check starts. When the listing breaks off, the names
    // gathered so far still go through the checks, and only the return value tells the caller that
    // some may be missing.
    const bool complete = listFileNamesIn(folder, names, error);
    std::vector<fs::path> paths;
    for (const std::string& name : names) {
        // The extension as the path gives it (a name that is only ".gen" has none).
        if (wanted(lowerExtensionOf(fs::path(name)))) {
            paths.push_back(folder / name);
        }
    }
    // One place per path. Each task writes only its own element and the vector is not resized
    // meanwhile, so the tasks need no lock; an empty place means the check has no outcome yet.
    std::vector<std::optional<Outcome>> outcomes(paths.size());
    if (pool) {
        pool->run(
            paths.size(), paths.size(),
            [&](std::size_t i) {
                // An exception stays inside the task and leaves its place empty. The loop below
                // then repeats the check, and if it throws again the exception reaches the caller
                // from there.
                try {
                    outcomes[i].emplace(check(paths[i]));
                } catch (...) {
                    // Checked again below, on this thread.
                }
            },
            [](std::size_t) {});
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Without a pool every place is empty, so this is where all the checks run, one file at a
        // time.
        take(paths[i], outcomes[i] ? *outcomes[i] : check(paths[i]));
    }
    return complete;
}

std::vector<fs::path> genomeFiles(const fs::path& folder, std::vector<std::string>* warnings,
                                  TaskPool* pool) {
    std::vector<fs::path> files;
    std::string error;
    const bool complete = checkFolderFiles<bool>(
        folder, pool, [](const std::string& ext) { return ext == ".gen"; },
        [](const fs::path& path) { return isGenomeFile(path); },
        [&](const fs::path& path, bool genome) {
            if (genome) {
                files.push_back(path);
            } else if (warnings) {
                warnings->push_back(path.string() +
                                    " could not be read as a genome. Its slot was not included in the scan.");
            }
        },
        error);
    // The files accepted before the listing broke off are still returned; the warning only says
    // that the list may be short.
    if (!complete && warnings) {
        warnings->push_back(folder.string() + " could not be fully read (" + error +
                            "). Some breeds may be missing from the scan.");
    }
    return files;
}

// What one agent check hands from a pool thread back to the calling thread: whether eggs were
// found, and the problem code, where 0 means the file was read without trouble.
struct EggsCheck {
    bool eggs = false;
    int problem = 0;
};

std::vector<fs::path> agentFiles(const fs::path& folder, std::vector<std::string>* warnings, TaskPool* pool) {
    std::vector<fs::path> files;
    std::string error;
    const bool complete = checkFolderFiles<EggsCheck>(
        folder, pool, [](const std::string& ext) { return ext == ".agent" || ext == ".agents"; },
        [](const fs::path& path) {
            // Local to the call, because several checks may run at once and each needs its own
            // problem code.
            EggsCheck outcome;
            outcome.eggs = hasEggsBlock(path, &outcome.problem);
            return outcome;
        },
        [&](const fs::path& path, const EggsCheck& outcome) {
            // Eggs decide first: a file in which they were found is kept without a warning,
            // whatever the problem code says.
            if (outcome.eggs) {
                files.push_back(path);
                return;
            }
            if (outcome.problem == 0 || !warnings) {
                return; // read fine, but carries no eggs
            }
            std::string text = "Could not read agent " + path.string();
            // Codes 2 and 3 add a reason; any other code except 0 gets the plain message.
            if (outcome.problem == 2) {
                text += " (invalid agent file)";
            } else if (outcome.problem == 3) {
                text += " (incomplete agent file)";
            }
            text += ". Breeds from this agent may be missing from the scan.";
            warnings->push_back(std::move(text));
        },
        error);
    if (!complete && warnings) {
        warnings->push_back(folder.string() + " could not be fully read (" + error +
                            "). Some egg agents may be missing from the scan.");
    }
    return files;
}

} // namespace

std::vector<fs::path> BreedScanner::findGenomeFiles(const fs::path& folder,
                                                    std::vector<std::string>* warnings) {
    return genomeFiles(folder, warnings, nullptr);
}

std::vector<fs::path> BreedScanner::findGenomeFiles(const fs::path& folder,
                                                    std::vector<std::string>* warnings, TaskPool& pool) {
    return genomeFiles(folder, warnings, &pool);
}

std::vector<fs::path> BreedScanner::findAgentFiles(const fs::path& folder,
                                                   std::vector<std::string>* warnings) {
    return agentFiles(folder, warnings, nullptr);
}

std::vector<fs::path> BreedScanner::findAgentFiles(const fs::path& folder, std::vector<std::string>* warnings,
                                                   TaskPool& pool) {
    return agentFiles(folder, warnings, &pool);
}

// Returns bare file names, not paths, in the order the walk meets them. The extensions must be
// given in lower case with their dot, as they are compared with the lower-cased one of the file.
std::vector<std::string> BreedScanner::findFilesForSlot(const fs::path& folder, Genus genus,
                                                        std::uint8_t slot,
                                                        const std::vector<std::string>& extensions,
                                                        bool prefixed) {
    std::vector<std::string> names;
    std::string error;
    listFolder(
        folder,
        [&](const fs::directory_entry& entry) {
            std::string name = entry.path().filename().string();
            const std::optional<SlotFileName> parsed = parseSlotFileName(name);
            if (!parsed) {
                return;
            }
            const std::string lowerExt = lowerExtension(name); // "." + extension, lower-cased
            const auto genusValue = static_cast<std::uint8_t>(genus);
            // The first test drops a name when having a prefix disagrees with `prefixed`. The
            // genus matches in two forms, the plain value and the value plus 4: a genus of value 2
            // accepts 2 and 6, but not 3.
            if (parsed->prefix.empty() == prefixed || parsed->slot != slot ||
                (parsed->genusSex != genusValue && parsed->genusSex != genusValue + 4) ||
                std::find(extensions.begin(), extensions.end(), lowerExt) == extensions.end()) {
                return;
            }
            names.push_back(std::move(name));
        },
        error);
    // The walk's error is dropped here, so a folder read only in part gives the names met so far
    // with no sign of it.
    return names;
}

} // namespace quorbel
