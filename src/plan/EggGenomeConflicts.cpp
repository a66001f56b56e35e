/*
 * Decides which file names a breed's genomes get when the genetics folders already hold other
 * genomes under those names. A .gen name held by a foreign file is a collision, and all colliding
 * names are renamed together: first in a slot style, then with a numbered prefix, until a whole
 * list is free. A strict pass also avoids names that eggs can select; a relaxed pass accepts them
 * with a warning. ConflictContext answers the questions about files and reads install records and
 * egg patterns only when first needed. The .gno names come last, because they follow their .gen.
 */
#include "plan/EggGenomeConflicts.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/Digest.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "game/formats/PrayTags.h"
#include "game/formats/SlotCode.h"
#include "platform/AsciiCase.h"
#include "platform/FolderSpellings.h"
#include "records/InstallRecord.h"
#include "records/RecordQueries.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// A configured folder as it is used: its resolved location (Wine prefixes often reach Genetics
// and My Agents through links) and the path the user knows it by.
struct UsableFolder {
    // Used for file access and in listing errors; the configured path is the one shown in the
    // warning about an earlier copy.
    fs::path resolved;
    fs::path configured;
};

// Keeps the input order and drops folders that are empty, do not resolve or are no directory. The
// error_code overloads make a missing folder a skip instead of an exception.
std::vector<UsableFolder> usableFolders(const std::vector<fs::path>& folders) {
    std::vector<UsableFolder> usable;
    for (const fs::path& folder : folders) {
        if (folder.empty()) {
            continue;
        }
        std::error_code ec;
        const fs::path resolved = fs::canonical(folder, ec);
        if (ec || !fs::is_directory(resolved, ec)) {
            continue;
        }
        usable.push_back({resolved, folder});
    }
    return usable;
}

// folder/name when it exists, else the first other spelling of it that does. Entries that do not
// resolve (a dangling link) are no file; a listing error is kept in `listingError` as
// "<folder>: <reason>".
std::optional<fs::path> findIgnoringCase(const fs::path& folder, const std::string& name,
                                         platform::FolderSpellings& spellings, std::string& listingError) {
    std::error_code ec;
    const fs::path exact = folder / name;
    if (fs::exists(exact, ec)) {
        return exact;
    }
    // Reached only when the exact name is missing, so a folder is not listed for a plain hit. An
    // error already stored stays, which keeps the first one.
    const std::vector<std::string> others = spellings.otherSpellingsOf(folder, name);
    if (const std::string* error = spellings.listingError(folder); error && listingError.empty()) {
        listingError = folder.string() + ": " + *error;
    }
    for (const std::string& other : others) {
        std::error_code status;
        if (fs::exists(folder / other, status)) {
            return folder / other;
        }
    }
    return std::nullopt;
}

// Holds what one conflict check has learned: the folders, the target slots and two lazily filled
// caches. It keeps references to the policy and the spellings, so both must outlive it.
class ConflictContext {
public:
    ConflictContext(std::vector<UsableFolder> genetics, std::vector<fs::path> myAgents, SlotSet targets,
                    const BackupPolicy& policy, platform::FolderSpellings& spellings)
        : genetics_(std::move(genetics)), myAgents_(std::move(myAgents)), targets_(std::move(targets)),
          policy_(policy), spellings_(spellings) {}

    // The file is this breed's when its genome draws every appearance gene from the target slots,
    // or when an install of a target slot recorded it with this content.
    bool isOwnGenome(const fs::path& file) const {
        // A folder or a special file under the name is no genome of this breed, and opening a
        // pipe would block the install.
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            return false;
        }
        const GenomeInfo genome = readGenomeFile(file);
        // An empty gene list must be ruled out, since all_of is true for an empty range and would
        // claim a genome without appearance genes. One gene outside the target slots is enough to
        // fail this test and leave the decision to the records.
        if (genome.ok && !genome.genes.empty() &&
            std::all_of(genome.genes.begin(), genome.genes.end(), [&](const AppearanceGene& gene) {
                return targets_.contains({gene.genus, gene.slot});
            })) {
            return true;
        }
        // Both name and digest must match: a file that has a recorded name but other content
        // counts as foreign.
        const std::map<std::string, std::set<std::string>>& recorded = recordedGenomes();
        const auto digests = recorded.find(toLowerAscii(file.filename().string()));
        return digests != recorded.end() && digests->second.contains(fileSha1(file));
    }

private:
    // The genomes the install records of the target slots name, read from every record once, on
    // the first question that needs them.
    const std::map<std::string, std::set<std::string>>& recordedGenomes() const {
        if (recordedRead_) {
            return recorded_;
        }
        // Set before the reading starts, so an empty backup folder or a lack of matching records
        // is also remembered and not looked up again.
        recordedRead_ = true;
        if (policy_.folder.empty()) {
            return recorded_;
        }
        for (const SlotKey& key : listInstallRecords(policy_)) {
            const InstallRecord record = readInstallRecord(policy_, key.genus, key.slot);
            if (!record.loaded) {
                continue;
            }
            // A record can cover several slots; sharing a single one with the targets makes its
            // genomes count.
            const SlotSet slots = recordSlots(record);
            bool shared = false;
            for (const SlotKey& slot : slots) {
                shared = shared || targets_.contains(slot);
            }
            if (!shared) {
                continue;
            }
            for (const InstallRecordEntry& entry : record.files) {
                if (entry.category == "Genetics" && !entry.replaced && !entry.sha1.empty()) {
                    // Names are lowercased to match the lookup in isOwnGenome. Several records may
                    // list the same name, hence a set of digests for each.
                    recorded_[toLowerAscii(entry.name)].insert(toLowerAscii(entry.sha1));
                }
            }
        }
        return recorded_;
    }

public:
    // True as soon as one genetics folder holds the name with a genome that is not this breed's.
    // An own copy does not count as taken, so installing the same breed again can keep its name.
    bool takenByForeignGenome(const std::string& name) const {
        for (const UsableFolder& folder : genetics_) {
            const std::optional<fs::path> found =
                findIgnoringCase(folder.resolved, name, spellings_, listingError_);
            if (found && !isOwnGenome(*found)) {
                return true;
            }
        }
        return false;
    }

    // The folder (as configured) that holds an earlier copy of this breed under the name.
    std::optional<fs::path> ownCopyFolder(const std::string& name) const {
        for (const UsableFolder& folder : genetics_) {
            const std::optional<fs::path> found =
                findIgnoringCase(folder.resolved, name, spellings_, listingError_);
            if (found && isOwnGenome(*found)) {
                return folder.configured;
            }
        }
        return std::nullopt;
    }

    // Patterns carry no extension, so .gen is appended before matching: "eve*" becomes "eve*.gen"
    // and matches "eve.norn5.gen" but not "n5.eve.gen". The first call reads the agent files.
    bool eggCanSelect(const std::string& name) {
        if (!patternsBuilt_) {
            buildPatterns();
        }
        const std::string lower = toLowerAscii(name);
        for (const std::string& pattern : patterns_) {
            if (wildcardMatch(pattern + ".gen", lower)) {
                return true;
            }
        }
        return false;
    }

private:
    void buildPatterns() {
        // Set first, so the folders are scanned once even when they yield no pattern.
        patternsBuilt_ = true;
        for (const UsableFolder& folder : usableFolders(myAgents_)) {
            // The listing the egg-agent check and the writer use too.
            for (const std::string& name : spellings_.namesIn(folder.resolved)) {
                const std::string ext = lowerExtension(name);
                if (ext != ".agents" && ext != ".agent") {
                    continue;
                }
                // Links count as the file they name; what does not resolve to a file is skipped.
                std::error_code status;
                if (!fs::is_regular_file(folder.resolved / name, status)) {
                    continue;
                }
                addPatternsOf(folder.resolved / name);
            }
            if (const std::string* error = spellings_.listingError(folder.resolved);
                error && listingError_.empty()) {
                listingError_ = folder.resolved.string() + ": " + *error;
            }
        }
    }

    void addPatternsOf(const fs::path& agent) {
        for (const PrayBlock& block : readPrayBlocksOfType(agent, "EGGS")) {
            const PrayTags tags = parsePrayTags(block.data);
            // A block whose tags cannot be parsed is skipped; the agent's other EGGS blocks still
            // count.
            if (!tags.ok) {
                continue;
            }
            for (const PrayStringTag& tag : tags.stringTags) {
                if (!isGeneticsTag(tag.name)) {
                    continue;
                }
                const std::string value = toUtf8(tag.value);
                // Counts what is not a wildcard: "*" gives 0 and "n*" gives 1, so both are
                // dropped, while "no*" gives 2 and is kept.
                std::size_t fixed = 0;
                for (char c : value) {
                    fixed += c != '*' && c != '?';
                }
                // A pattern of wildcards and at most one other character would block nearly
                // every name.
                if (fixed > 1) {
                    patterns_.insert(toLowerAscii(value));
                }
            }
        }
    }

    std::vector<UsableFolder> genetics_;
    std::vector<fs::path> myAgents_;
    SlotSet targets_;
    const BackupPolicy& policy_;
    platform::FolderSpellings& spellings_;
    // Mutable because the const questions fill this cache on first use; the context is therefore
    // not meant to be shared between threads.
    mutable std::map<std::string, std::set<std::string>> recorded_;
    mutable bool recordedRead_ = false;
    std::set<std::string> patterns_;
    bool patternsBuilt_ = false;

public:
    mutable std::string listingError_; // the first folder that could not be listed, with the reason
};

std::string lowerGenusName(Genus genus) {
    return toLowerAscii(genusName(genus));
}

// Puts genus and slot between stem and extension: "eve.gen" for slot 5 of a genus named Norn
// becomes "eve.norn5.gen". The stem stays in front, so an egg pattern such as "eve*" still selects
// the result.
std::string slotGenomeName(const std::string& name, Genus genus, std::uint8_t slot) {
    return stemOf(name) + "." + lowerGenusName(genus) + std::to_string(slot) + lowerExtension(name);
}

// First letter of the genus and the slot number, with the attempt added from the second on: "n5",
// then "n5-2", "n5-3". The empty check is needed because front() on an empty string is undefined.
std::string renamePrefix(Genus genus, std::uint8_t slot, int attempt) {
    const std::string name = lowerGenusName(genus);
    std::string prefix = name.empty() ? std::string() : std::string(1, name.front());
    prefix += std::to_string(slot);
    if (attempt >= 2) {
        prefix += '-';
        prefix += std::to_string(attempt);
    }
    return prefix;
}

} // namespace

GenomeConflictResult
findGenomeConflicts(const std::vector<std::string>& genomeNames, const std::vector<fs::path>& geneticsFolders,
                    const std::vector<GenusSlotMapping>& mappings, const BackupPolicy& backupPolicy,
                    const std::vector<fs::path>& myAgentsFolders, platform::FolderSpellings* spellings) {
    GenomeConflictResult result;
    std::vector<UsableFolder> genetics = usableFolders(geneticsFolders);
    // Besides saving work, this guarantees that mappings.front() below exists.
    if (mappings.empty() || genetics.empty()) {
        return result;
    }
    SlotSet targets;
    for (const GenusSlotMapping& mapping : mappings) {
        targets.insert({mapping.toGenus, mapping.toSlot});
    }
    // New names are built from the first mapping only, even when the breed goes to several slots;
    // ownership is tested against all of them.
    const Genus genus = mappings.front().toGenus;
    const std::uint8_t slot = mappings.front().toSlot;
    std::set<std::string> installNames;
    for (const std::string& name : genomeNames) {
        installNames.insert(toLowerAscii(name));
    }
    // Stands in when the caller passes no spellings. Declared before the context, which keeps a
    // reference to it.
    platform::FolderSpellings own;
    ConflictContext context(std::move(genetics), myAgentsFolders, targets, backupPolicy,
                            spellings != nullptr ? *spellings : own);

    // Only .gen names are tested; a .gno never starts a rename. Names that do not collide stay as
    // they are.
    std::vector<std::string> colliding;
    for (const std::string& name : genomeNames) {
        if (lowerExtension(name) == ".gen" && context.takenByForeignGenome(name)) {
            colliding.push_back(name);
        }
    }
    if (!colliding.empty()) {
        std::vector<std::string> slotNames;
        slotNames.reserve(colliding.size());
        for (const std::string& name : colliding) {
            slotNames.push_back(slotGenomeName(name, genus, slot));
        }
        const auto prefixed = [&](int attempt) {
            std::vector<std::string> names;
            names.reserve(colliding.size());
            for (const std::string& name : colliding) {
                names.push_back(renamePrefix(genus, slot, attempt) + "." + name);
            }
            return names;
        };
        // A list is accepted or refused as a whole, so all genomes of the breed get the same
        // naming style. A candidate fails when it repeats another one, equals a name of this
        // install, or is taken by a foreign genome. The egg test runs last and only in the strict
        // pass.
        const auto namesAreFree = [&](const std::vector<std::string>& candidates, bool strict) {
            std::set<std::string> earlier;
            for (const std::string& candidate : candidates) {
                const std::string lower = toLowerAscii(candidate);
                if (!earlier.insert(lower).second || installNames.contains(lower) ||
                    context.takenByForeignGenome(candidate) || (strict && context.eggCanSelect(candidate))) {
                    return false;
                }
            }
            return true;
        };

        std::optional<std::vector<std::string>> chosen;
        std::string prefix;
        // The relaxed pass starts over with the slot names, so a list refused only because of an
        // egg is taken there before any prefix is tried.
        for (bool strict : {true, false}) {
            if (namesAreFree(slotNames, strict)) {
                chosen = slotNames;
            }
            // The relaxed pass goes on until a list is free; names cannot stay taken for ever,
            // but a bound keeps a broken folder from holding the install.
            const int lastAttempt = strict ? 64 : 100000;
            for (int attempt = 1; !chosen && attempt <= lastAttempt; ++attempt) {
                std::vector<std::string> names = prefixed(attempt);
                if (namesAreFree(names, strict)) {
                    chosen = std::move(names);
                    prefix = renamePrefix(genus, slot, attempt);
                }
            }
            if (chosen) {
                if (!strict) {
                    result.warnings.push_back(
                        "Another breed's egg can also select this genome. It may hatch a creature using this "
                        "breed's genome. Uninstall either breed to resolve the conflict.");
                }
                break;
            }
        }
        // If even the relaxed pass finds nothing, newNames stays empty and the prefix too. The
        // prefix is also empty when the slot names were chosen.
        if (chosen) {
            result.renamedGenomePrefix = prefix;
            for (std::size_t i = 0; i < colliding.size(); ++i) {
                result.newNames[toLowerAscii(colliding[i])] = (*chosen)[i];
                // Covers a slot name that was passed over while an egg can select it. A copy of
                // this breed left under that name by an earlier install would still be picked by
                // the egg, so the user is told which folder holds it.
                if ((*chosen)[i] == slotNames[i] || !context.eggCanSelect(slotNames[i])) {
                    continue;
                }
                if (const std::optional<fs::path> folder = context.ownCopyFolder(slotNames[i])) {
                    result.warnings.push_back("Another breed's egg may use " + slotNames[i] +
                                              " from an earlier install in " + folder->string() +
                                              ". Uninstall that earlier copy to resolve the conflict.");
                }
            }
        }
    }

    // Runs after the .gen renames because it looks them up by stem: if "eve.gen" became
    // "n5.eve.gen", "eve.gno" becomes "n5.eve.gno". Without a renamed partner the .gno keeps its
    // name.
    for (const std::string& name : genomeNames) {
        if (lowerExtension(name) != ".gno") {
            continue;
        }
        const auto renamed = result.newNames.find(toLowerAscii(stemOf(name)) + ".gen");
        if (renamed != result.newNames.end()) {
            result.newNames[toLowerAscii(name)] = stemOf(renamed->second) + ".gno";
        }
    }
    // Copied at the end, since each lookup and the pattern scan above may have been the first to
    // meet a folder that cannot be listed.
    result.listingError = context.listingError_;
    return result;
}

} // namespace quorbel
