/*
 * Finds file names whose copies in a package folder differ, whether loose or in blocks of agent
 * files, and groups them into alternatives with one preselected. PackageFolder lists the tree once
 * and keeps what it reads, so findVariantGroups can compare contents without loading an agent file
 * twice. selectedVariantFiles then turns the groups, with the choice each one holds by then, into
 * lookups by lower-cased name for the two query functions. The stages meet through locations,
 * which are paths relative to the package root: empty for the root itself, and the agent file's
 * own path for a block.
 */
#include "plan/VariantSelection.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/FileRead.h"
#include "game/formats/Genome.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <deque>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Both paths made weakly canonical, the first expressed relative to the second; empty on failure.
fs::path relativeTo(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path result = fs::relative(path, root, ec);
    // The error code overload does not throw; callers take the empty path as failure, which cannot
    // be confused with equal paths because those give ".".
    if (ec)
        return {};
    return result;
}

} // namespace

// Keeps one spelling for the package root. Locations are compared as set and map keys, so "." and
// the empty path would otherwise count as two places.
fs::path normalizeLocation(const fs::path& location) {
    return location == "." ? fs::path() : location;
}

// The location of a loose file is its folder: with root "pkg", "pkg/A/x.gen" gives "A" and
// "pkg/x.gen" gives the empty path. If no relative path can be formed, the folder comes back as it
// was given.
fs::path fileLocation(const fs::path& file, const fs::path& root) {
    fs::path folder = file.parent_path();
    const fs::path relative = relativeTo(folder, root);
    if (relative.empty())
        return folder;
    return normalizeLocation(relative);
}

// Unlike fileLocation, this keeps the last path element, as the location of an agent file needs:
// "pkg/A/b.agent" under "pkg" gives "A/b.agent".
fs::path relativeLocation(const fs::path& path, const fs::path& root) {
    const fs::path relative = relativeTo(path, root);
    if (relative.empty())
        return path;
    return normalizeLocation(relative);
}

// Reads `selected` at the time of the call, so it has to run again after a choice changes.
VariantSelection selectedVariantFiles(const std::vector<VariantGroup>& groups) {
    VariantSelection selection;
    for (const VariantGroup& group : groups) {
        // An index past the end means no choice: the group's names get no entry, and
        // isVariantFileSelected then accepts all their copies.
        if (group.selected >= group.alternatives.size())
            continue;
        const VariantAlternative& chosen = group.alternatives[group.selected];
        for (const std::string& name : group.names) {
            // Creates the entry before the lookup below on purpose. A name the chosen version
            // lacks keeps an empty set, which refuses every location, whereas a missing entry
            // would accept them all.
            std::set<fs::path>& locations = selection.locationsByName[name];
            const auto file = chosen.files.find(name);
            // Without a copy in the chosen version, no copy of the name counts as chosen.
            if (file == chosen.files.end())
                continue;
            selection.chosenFiles[name] = file->second;
            // All locations of the version may be added, because locations merged into one
            // alternative agree on every name of the group, including which names are absent.
            locations.insert(chosen.locations.begin(), chosen.locations.end());
        }
    }
    return selection;
}

// The name may be in any ASCII case and the location may be "." for the root, since both are
// normalized before the lookup.
bool isVariantFileSelected(const VariantSelection& selection, std::string_view name,
                           const fs::path& location) {
    const auto entry = selection.locationsByName.find(toLowerAscii(name));
    if (entry == selection.locationsByName.end())
        return true;
    return entry->second.count(normalizeLocation(location)) != 0;
}

// Null when no group chose a file for the name. The pointer leads into `selection`, so it is valid
// no longer than that object's entry.
const VariantFile* chosenVariantFile(const VariantSelection& selection, std::string_view name) {
    const auto entry = selection.chosenFiles.find(toLowerAscii(name));
    return entry == selection.chosenFiles.end() ? nullptr : &entry->second;
}

} // namespace quorbel

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// Decides which names are compared at all. It is wider than slotFileKey, which takes sprites and
// attachments: genomes take part as candidates but never count as artwork.
bool isSlotFileExtension(const std::string& extension) {
    return extension == ".gen" || extension == ".gno" || isSpriteExtension(extension) ||
           isAttachmentFile(extension);
}

bool isAgentFileExtension(const std::string& extension) {
    return extension == ".agent" || extension == ".agents";
}

// Lists one folder's entries sorted by name and descends into its real sub-folders in that
// order. False at the first folder that cannot be listed, with the folder and the system's
// message. Links and special files are left out and named in `skipped`.
bool listSorted(const fs::path& folder, const fs::path& relativeFolder, std::vector<fs::path>& files,
                std::vector<fs::path>& relativeFiles, std::vector<fs::path>& skipped, std::string& error) {
    struct Entry {
        std::string name;
        fs::path path;
        bool directory = false;
    };
    // `ec` covers the listing itself and ends it, while the separate `typeError` covers one entry
    // and merely skips that entry.
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::none, ec);
    platform::listingFault(folder, ec);
    std::vector<Entry> entries;
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Links are looked at, never through: a link to a folder or file is left out. The types
        // come from the listing itself where the file system gives them.
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (it->is_symlink(typeError) || typeError) {
            skipped.push_back(relativeFolder / name);
            continue;
        }
        const bool directory = it->is_directory(typeError);
        if (typeError || (!directory && !it->is_regular_file(typeError)) || typeError) {
            skipped.push_back(relativeFolder / name);
            continue;
        }
        entries.push_back({name, it->path(), directory});
    }
    // A failed increment also leaves the loop, so this check is what tells a broken listing from a
    // finished one. Files already added by earlier folders stay in the output lists.
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    // The order in which a directory iterator yields entries is unspecified. Sorting makes the
    // walk repeatable, and with it the version numbers and the choice between duplicates later on.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : entries) {
        if (!entry.directory) {
            // Both lists grow together, so one index names the same file in `files` and
            // `relativeFiles`; findVariantGroups relies on that.
            files.push_back(entry.path);
            relativeFiles.push_back(relativeFolder / entry.name);
        } else if (!listSorted(entry.path, relativeFolder / entry.name, files, relativeFiles, skipped,
                               error)) {
            return false;
        }
    }
    return true;
}

// Needed besides generic_string, which leaves a backslash alone on systems where it is an ordinary
// character in a name.
std::string slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

PackageFolder::PackageFolder(fs::path root) : root_(std::move(root)) {
    std::error_code ec;
    // status follows links, so the root itself may be a link to a folder, although links below it
    // are skipped.
    isFolder_ = fs::is_directory(fs::status(root_, ec)) && !ec;
    if (!isFolder_) {
        // For a root that exists but is not a folder the status call succeeds, so the message
        // stays empty.
        error_ = ec ? ec.message() : std::string();
        return;
    }
    complete_ = listSorted(root_, {}, files_, relativeFiles_, skipped_, error_);
    std::sort(skipped_.begin(), skipped_.end());
}

// Reads a file at the first request and remembers the outcome, failure included: a file that could
// not be read stays null and is not tried again. findVariantGroups holds the returned pointers
// across later calls, so stored entries must not move.
const std::vector<std::uint8_t>* PackageFolder::keptBytes(const fs::path& path) {
    auto [entry, added] = bytes_.try_emplace(path);
    if (added) {
        std::vector<std::uint8_t> bytes;
        if (readFileBytes(path, bytes))
            entry->second = std::move(bytes);
    }
    return entry->second ? &*entry->second : nullptr;
}

// Reads and parses an agent file once. Both flags are set before the read, so a failed file is not
// retried either, and its error text stays in `file`.
PackageFolder::KeptAgent& PackageFolder::keptAgent(const fs::path& path) {
    KeptAgent& kept = agents_[path];
    if (kept.read)
        return kept;
    kept.read = true;
    kept.listed = true;
    std::vector<std::uint8_t> bytes;
    const platform::FsResult read = tryReadFile(path, bytes);
    if (read) {
        kept.file = parsePray(bytes);
        // Replaces headers that agentHeaders may have listed earlier, so that headers and blocks
        // come from the same bytes.
        kept.headers = listPrayBlocks(bytes);
    } else {
        kept.headers.clear();
        kept.file.error = "Failed to read file: " + path.string();
        if (read.kind == platform::FailureKind::tooLarge || read.kind == platform::FailureKind::outOfMemory)
            kept.file.error += " (" + read.reason + ")";
    }
    return kept;
}

const PrayFile& PackageFolder::agent(const fs::path& path) {
    return keptAgent(path).file;
}

// Does the cheaper listing unless the headers are already there, from an earlier listing or a full
// read. The reference leads to the kept vector, which the first agent() call for the same path
// refills, so do not make that call while walking the headers.
const std::vector<PrayBlockHeader>& PackageFolder::agentHeaders(const fs::path& path) {
    KeptAgent& kept = agents_[path];
    if (!kept.listed) {
        // Headers alone: the blocks are read only when a reader wants them.
        kept.listed = true;
        kept.headers = listPrayBlocks(path);
    }
    return kept.headers;
}

// Drops the reason for a failure; keptAgent calls tryReadFile directly because it reports that
// reason.
bool readFileBytes(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    return static_cast<bool>(tryReadFile(path, bytes));
}

// Gives the genus and slot a piece of artwork belongs to, or nothing for other extensions and for
// names that do not parse as slot file names.
std::optional<std::pair<Genus, std::uint8_t>> slotFileKey(std::string_view name) {
    const std::string extension = lowerExtension(name);
    if (!isSpriteExtension(extension) && !isAttachmentFile(extension))
        return std::nullopt;
    const std::optional<SlotFileName> parsed = parseSlotFileName(name);
    if (!parsed)
        return std::nullopt;
    return std::make_pair(parsed->genus(), parsed->slot);
}

namespace {

struct Candidate {
    std::string name; // lower-cased
    fs::path location;
    fs::path source;
    // Empty for a loose file; otherwise the block's name in its original case, with `source` being
    // the agent file.
    std::string blockName;
    // Number of the distinct version among the copies of this name; -1 as long as the contents
    // have not been read.
    int contentIndex = -1;
    const std::vector<std::uint8_t>* blockData = nullptr;
};

struct Signature {
    // One version number for each name of the group, in the order of its sorted names, with -1
    // where the location has no readable copy. Locations with equal lists hold the same set of
    // files.
    std::vector<int> contents;
    std::map<std::string, VariantFile> files;
    bool fromAgent = false;
};

} // namespace

// The folder and everything it kept are gone when this returns. Pass a PackageFolder instead to
// reuse its listing and bytes afterwards.
std::vector<VariantGroup> findVariantGroups(const fs::path& root) {
    PackageFolder folder(root);
    return findVariantGroups(folder);
}

std::vector<VariantGroup> findVariantGroups(PackageFolder& folder) {
    std::vector<VariantGroup> result;
    if (!folder.isFolder())
        return result;
    const fs::path& root = folder.root();

    // Walk: every copy of a slot file, loose or inside an agent file.
    std::set<std::pair<Genus, std::uint8_t>> artworkSlots;
    std::vector<Candidate> candidates;
    for (std::size_t f = 0; f < folder.files().size(); ++f) {
        const fs::path& path = folder.files()[f];
        const fs::path& relative = folder.relativeFiles()[f];
        const std::string name = path.filename().string();
        const std::string extension = lowerExtension(name);
        if (isSlotFileExtension(extension)) {
            if (const auto key = slotFileKey(name))
                artworkSlots.insert(*key);
            if (relative.empty())
                continue;
            candidates.push_back(
                {toLowerAscii(name), normalizeLocation(relative.parent_path()), relative, {}});
        } else if (isAgentFileExtension(extension)) {
            // An agent file acts as a location of its own: "x.gen" loose in "A" has location "A",
            // and a copy in "B/pack.agent" has location "B/pack.agent".
            const fs::path location = normalizeLocation(relative);
            std::set<std::string> taken;
            for (const PrayBlockHeader& header : folder.agentHeaders(path)) {
                if (header.type != "FILE" || !isSlotFileExtension(lowerExtension(header.name)))
                    continue;
                if (const auto key = slotFileKey(header.name))
                    artworkSlots.insert(*key);
                std::string lower = toLowerAscii(header.name);
                // Within one agent file the first block of a name counts, ignoring case; later
                // ones are passed over.
                if (!taken.insert(lower).second)
                    continue;
                candidates.push_back({std::move(lower), location, location, header.name});
            }
        }
    }

    // Only names with more than one copy cost any reading.
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        byName[candidates[i].name].push_back(i);
    // A name with a single copy cannot differ from anything, so its file is never opened for
    // comparison.
    std::erase_if(byName, [](const auto& entry) { return entry.second.size() < 2; });
    if (byName.empty())
        return result;

    // Block data: each agent file that holds a wanted block is read once.
    std::map<fs::path, std::set<std::string>> wantedBlocks;
    for (const auto& [name, indices] : byName) {
        for (std::size_t i : indices) {
            if (!candidates[i].blockName.empty())
                wantedBlocks[candidates[i].source].insert(candidates[i].blockName);
        }
    }
    std::map<std::pair<fs::path, std::string>, const std::vector<std::uint8_t>*> blockData;
    for (const auto& [source, names] : wantedBlocks) {
        const PrayFile& agent = folder.agent(root / source);
        // Copies in an agent file that does not parse get no block data. They keep version -1 and
        // drop out as if the location did not have them.
        if (!agent.ok)
            continue;
        for (const PrayBlock& block : agent.blocks) {
            if (block.type != "FILE")
                continue;
            const std::string name = block.name();
            if (names.count(name))
                blockData.try_emplace({source, name}, &block.data);
        }
    }

    // Contents: each copy compared with the distinct versions of its own name.
    std::map<std::pair<std::string, int>, std::uint64_t> artworkScore;
    std::vector<std::string> varying;
    std::map<std::string, std::map<fs::path, std::size_t>> locationMaps;
    for (const auto& [name, indices] : byName) {
        // The distinct versions: the kept bytes or block data where they live, loose copies held here.
        std::vector<const std::vector<std::uint8_t>*> distinct;
        // A deque, because adding at its end leaves earlier elements where they are; `distinct`
        // points at them.
        std::deque<std::vector<std::uint8_t>> held;
        std::vector<std::uint8_t> loose;
        for (std::size_t i : indices) {
            Candidate& candidate = candidates[i];
            const std::vector<std::uint8_t>* bytes = nullptr;
            if (!candidate.blockName.empty()) {
                const auto found = blockData.find({candidate.source, candidate.blockName});
                if (found == blockData.end())
                    continue;
                bytes = found->second;
            } else if (lowerExtension(name) == ".gen") {
                // Genomes are read again by an inspection of the same folder: keep them.
                bytes = folder.keptBytes(root / candidate.source);
                if (!bytes)
                    continue;
            } else {
                if (!readFileBytes(root / candidate.source, loose))
                    continue;
                bytes = &loose;
            }
            // Versions are numbered in order of first appearance: copies with contents P, Q, P get
            // 0, 1, 0.
            int index = -1;
            for (std::size_t d = 0; d < distinct.size() && index < 0; ++d) {
                if (*distinct[d] == *bytes)
                    index = static_cast<int>(d);
            }
            if (index < 0) {
                index = static_cast<int>(distinct.size());
                if (bytes == &loose) {
                    // `loose` is reused for the next file, so a new version has to move out of it
                    // before its address is stored in `distinct`.
                    held.push_back(std::move(loose));
                    loose = {};
                    bytes = &held.back();
                }
                distinct.push_back(bytes);
                if (lowerExtension(name) == ".gen") {
                    // The score counts the distinct genus and slot pairs that the genome's
                    // appearance genes use and the package has artwork for. With artwork for slots
                    // 1 and 2 of a genus, genes using slots 1, 1 and 3 score 1. A genome that does
                    // not parse scores 0.
                    std::uint64_t score = 0;
                    if (!artworkSlots.empty()) {
                        const GenomeInfo genome = parseGenome(*bytes);
                        if (genome.ok) {
                            std::set<std::pair<Genus, std::uint8_t>> used;
                            for (const AppearanceGene& gene : genome.genes) {
                                if (artworkSlots.count({gene.genus, gene.slot}))
                                    used.insert({gene.genus, gene.slot});
                            }
                            score = used.size();
                        }
                    }
                    artworkScore[{name, index}] = score;
                }
            }
            candidate.contentIndex = index;
        }
        // Copies that are all the same leave nothing to choose. Without this the name would join a
        // group and add a column that never differs.
        if (distinct.size() < 2)
            continue;
        std::map<fs::path, std::size_t>& locations = locationMaps[name];
        for (std::size_t i : indices) {
            // Two names differing only in case can share a folder; the first in sorted order then
            // stands for that location.
            if (candidates[i].contentIndex >= 0)
                locations.try_emplace(candidates[i].location, i);
        }
        varying.push_back(name);
    }

    // Grouping: names in more locations first; a name joins the first group that covers it.
    std::stable_sort(varying.begin(), varying.end(), [&](const std::string& a, const std::string& b) {
        // Wider names must come first, because a group's locations are fixed by the name that
        // starts it. With x in A, B and C and y in A and B, y joins the group of x; the other way
        // round they would end up in two groups. Ties stay alphabetical.
        return locationMaps[a].size() > locationMaps[b].size();
    });
    struct Started {
        std::set<fs::path> locations;
        std::vector<std::string> names;
    };
    std::vector<Started> started;
    for (const std::string& name : varying) {
        const auto& locations = locationMaps[name];
        Started* home = nullptr;
        for (Started& group : started) {
            bool covers = true;
            for (const auto& [location, index] : locations)
                covers = covers && group.locations.count(location);
            if (covers) {
                home = &group;
                break;
            }
        }
        if (!home) {
            Started fresh;
            for (const auto& [location, index] : locations)
                fresh.locations.insert(location);
            started.push_back(std::move(fresh));
            // Taken after the push, which may move the elements of `started`.
            home = &started.back();
        }
        home->names.push_back(name);
    }

    for (Started& group : started) {
        // Has to happen before the signatures are built: their positions, and the score lookup
        // below, follow this order.
        std::sort(group.names.begin(), group.names.end());
        std::vector<Signature> signatures;
        std::vector<VariantAlternative> alternatives;
        for (const fs::path& location : group.locations) {
            Signature signature;
            for (const std::string& name : group.names) {
                const auto& map = locationMaps[name];
                const auto at = map.find(location);
                if (at == map.end()) {
                    signature.contents.push_back(-1);
                    continue;
                }
                const Candidate& candidate = candidates[at->second];
                signature.contents.push_back(candidate.contentIndex);
                signature.files[name] = {candidate.source, candidate.blockName};
                signature.fromAgent = signature.fromAgent || !candidate.blockName.empty();
            }
            // Merges locations with equal signatures. For two names, A = {0, 1}, B = {0, 1} and C
            // = {1, -1} give two alternatives, one for A and B and one for C.
            std::size_t a = 0;
            while (a < signatures.size() && signatures[a].contents != signature.contents)
                ++a;
            if (a == signatures.size()) {
                signatures.push_back(signature);
                alternatives.push_back({{}, signature.files, false});
            } else {
                for (auto& [name, file] : signature.files) {
                    auto [entry, added] = alternatives[a].files.try_emplace(name, file);
                    // A loose copy is read in place of the same version inside an agent file.
                    if (!added && !entry->second.blockName.empty() && file.blockName.empty())
                        entry->second = file;
                }
            }
            alternatives[a].locations.push_back(location);
            alternatives[a].fromAgent = alternatives[a].fromAgent || signature.fromAgent;
        }
        // Happens when the differing copies share one location, as with two loose names that
        // differ only in case: there is one signature and so no choice between places.
        if (alternatives.size() < 2)
            continue;
        std::vector<std::uint64_t> scores(alternatives.size(), 0);
        for (std::size_t a = 0; a < alternatives.size(); ++a) {
            std::sort(alternatives[a].locations.begin(), alternatives[a].locations.end());
            for (std::size_t n = 0; n < group.names.size(); ++n) {
                // Score entries exist for genomes alone, so other names add nothing to the sum and
                // a group without a genome scores 0 throughout.
                const int content = signatures[a].contents[n];
                if (content < 0)
                    continue;
                const auto score = artworkScore.find({group.names[n], content});
                if (score != artworkScore.end())
                    scores[a] += score->second;
            }
        }
        // Sorts indices rather than the alternatives, so that `scores` can be put into the same
        // order below.
        std::vector<std::size_t> order(alternatives.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return alternatives[a].locations.front() < alternatives[b].locations.front();
        });
        VariantGroup out;
        out.names = group.names;
        std::vector<std::uint64_t> sortedScores;
        for (std::size_t i : order) {
            out.alternatives.push_back(std::move(alternatives[i]));
            sortedScores.push_back(scores[i]);
        }

        // Default: the last version; else the last one from an agent file; for artwork alone the
        // first loose version; a genome version that alone fits the artwork best wins over all.
        const std::size_t count = out.alternatives.size();
        // The rules run from weakest to strongest, each overwriting the last. For "A" loose,
        // "B/pack.agent" and "C" loose, the start is 2 and the agent rule makes it 1; if all names
        // are artwork it becomes 0.
        out.selected = count - 1;
        for (std::size_t i = count; i-- > 0;) {
            if (out.alternatives[i].fromAgent) {
                out.selected = i;
                break;
            }
        }
        const bool artworkOnly = std::all_of(out.names.begin(), out.names.end(), [](const std::string& name) {
            const std::string extension = lowerExtension(name);
            return isSpriteExtension(extension) || extension == ".att";
        });
        if (artworkOnly) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!out.alternatives[i].fromAgent) {
                    out.selected = i;
                    break;
                }
            }
        }
        const std::uint64_t top = *std::max_element(sortedScores.begin(), sortedScores.end());
        // A shared top score decides nothing: scores 2, 2, 0 keep the choice made above, while 1,
        // 0, 2 select index 2.
        if (top > 0 && std::count(sortedScores.begin(), sortedScores.end(), top) == 1)
            out.selected = static_cast<std::size_t>(std::find(sortedScores.begin(), sortedScores.end(), top) -
                                                    sortedScores.begin());
        result.push_back(std::move(out));
    }
    return result;
}

// Reads one version straight from disk without a PackageFolder. `root` must be the folder the
// groups were found in, as `source` is relative to it.
bool readVariantFileBytes(const fs::path& root, const VariantFile& file, std::vector<std::uint8_t>& bytes) {
    const fs::path path = root / file.source;
    if (file.blockName.empty())
        return readFileBytes(path, bytes);
    const PrayFile agent = readPrayFile(path);
    if (!agent.ok)
        return false;
    for (const PrayBlock& block : agent.blocks) {
        // Compares the name with its case, as stored from the header, and takes the first match,
        // which is the block whose contents were compared. If none matches, `bytes` is left as it
        // was.
        if (block.type == "FILE" && block.name() == file.blockName) {
            bytes = block.data;
            return true;
        }
    }
    return false;
}

// Joins all locations that hold the version, for example "(package root)  |  A/b.agent"; the root
// needs words because its path is empty.
std::string variantLabel(const VariantAlternative& alternative) {
    std::string label;
    for (std::size_t i = 0; i < alternative.locations.size(); ++i) {
        if (i > 0)
            label += "  |  ";
        const fs::path& location = alternative.locations[i];
        label += location.empty() ? std::string("(package root)") : slashes(location.generic_string());
    }
    return label;
}

// Lists at most three names: five names a to e give "a, b, c, and 2 more", three give "a, b, c",
// and an empty list gives an empty string.
std::string joinWithMore(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < 3; ++i)
        text += (i > 0 ? ", " : "") + names[i];
    if (names.size() > 3)
        text += ", and " + std::to_string(names.size() - 3) + " more";
    return text;
}

} // namespace quorbel
