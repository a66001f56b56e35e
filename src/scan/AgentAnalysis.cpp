/*
 * Turns one agent file into a task that says which breed slots its eggs and artwork are for. The
 * bytes are read into a per-thread buffer and parsed, and the carried art is collected first,
 * because it influences how a carried genome's genes are grouped into slots. Each carried genome
 * is then compared with the installed ones of its name, and those it replaces are flagged. Last,
 * the egg blocks are resolved against the unflagged installed genomes and the carried ones that
 * were kept, with dependency tags as the fallback when the genomes give no slot.
 */
#include "scan/AgentAnalysis.h"

#include "game/formats/Pray.h"
#include "game/formats/SlotCode.h"
#include "game/model/OfficialBreeds.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "scan/GenomeOwners.h"

#include "game/formats/Types.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <span>
#include <system_error>
#include <utility>

namespace quorbel {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kComparePiece = 65536;
// 16 MiB: a worker's read buffer that has grown beyond this is given back after the agent.
constexpr std::size_t kKeptReadBuffer = 16u << 20;

// True when the installed file holds exactly these bytes. Read in pieces and given up at the
// first difference, so a large genome of the same size costs one buffer, not a second copy.
bool fileHoldsBytes(const fs::path& path, std::span<const std::uint8_t> data) {
    platform::InputFile in;
    // The size test comes first, so a file of another length is turned down without reading its
    // content.
    if (!platform::InputFile::open(path, in) || in.size() != data.size()) {
        return false;
    }
    // With no data the piece is 0 and the loop is skipped; the last read alone then decides.
    const std::size_t piece = std::min(kComparePiece, data.size());
    std::vector<char> buffer(piece);
    for (std::size_t done = 0; done < data.size();) {
        // 150000 bytes are asked for as 65536, 65536 and 18928. A short read is fine, since only
        // the bytes received are compared and counted; an early end or an error is no match.
        const std::size_t want = std::min(piece, data.size() - done);
        const long long got = in.read(buffer.data(), want);
        if (got <= 0 || std::memcmp(buffer.data(), data.data() + done, static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    // Nothing after the compared bytes: a file that grew since its size was read is no match.
    char extra = 0;
    return in.read(&extra, 1) == 0;
}

// The agent file's bytes into `bytes`, a buffer that each worker reuses, with readPrayFile's
// messages: only a regular file is read, and the open never blocks.
bool readAgentBytes(const fs::path& path, std::vector<std::uint8_t>& bytes, std::size_t& size,
                    std::string& error) {
    platform::InputFile in;
    if (const platform::FsResult opened = platform::InputFile::open(path, in); !opened) {
        error = "Failed to open file: " + path.string();
        if (opened.reason == platform::kNotRegularFileReason) {
            error += " (" + opened.reason + ")";
        }
        return false;
    }
    // Tested before the size is narrowed to size_t and before the buffer grows.
    if (in.size() > kMaxInputBytes) {
        error = "Failed to read file: " + path.string() + " (larger than 256 MiB)";
        return false;
    }
    size = static_cast<std::size_t>(in.size());
    try {
        // The buffer only grows here, so after a smaller file its tail still holds bytes of an
        // earlier one. Callers must go by `size`, not by bytes.size().
        if (bytes.size() < size) {
            bytes.resize(size);
        }
    } catch (const std::bad_alloc&) {
        error = "Failed to read file: " + path.string() + " (not enough memory to read it)";
        return false;
    }
    for (std::size_t done = 0; done < size;) {
        const long long got = in.read(bytes.data() + done, size - done);
        // The end of the file before `size` bytes counts as a failure, so a file that shrank while
        // being read is never parsed in part.
        if (got <= 0) {
            error = "Failed to read file: " + path.string();
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Two genomes with the same slots but different owners are not the same.
bool sameSlots(const GenomeRecord& a, const GenomeRecord& b) {
    return a.slots == b.slots && a.owner == b.owner;
}

bool hasWildcard(std::string_view pattern) {
    return pattern.find_first_of("?*") != std::string_view::npos;
}

std::string mismatchWarning(const std::string& agentName, const GenomeRecord& carried,
                            const GenomeRecord& installed, bool artOk, const std::set<SlotKey>& artSlots) {
    std::string text = agentName + " includes " + carried.fileName + " for " +
                       describeSlotList(carried.slots) + ". The installed genome uses " +
                       describeSlotList(installed.slots);
    if (artOk) {
        text += ". Injecting the agent will replace the installed genome.";
    } else {
        text += ", and the agent's artwork is for " + describeSlotList(artSlots) +
                ". Injecting the agent may make the breed use the wrong artwork.";
    }
    return text;
}

// The slots of every sprite and body-data file the agent carries (overlays not counted); all
// carried breed files also go into the agent's own body-file index.
void collectArt(const PrayFile& pray, AgentParseTask& task, BodyFileIndex& bodyIndex) {
    for (const PrayBlock& block : pray.blocks) {
        if (block.type != "FILE") {
            continue;
        }
        const std::string name = block.name();
        // Stays ahead of the prefix test, so that overlays are indexed although they add nothing
        // to artSlots.
        indexBodyFile(bodyIndex, name);
        const std::optional<SlotFileName> parsed = parseSlotFileName(name);
        if (!parsed || !parsed->prefix.empty()) {
            continue;
        }
        // The extension tests take the extension with or without its '.', in any case.
        if (isSpriteExtension(parsed->extension) || isAttachmentFile(parsed->extension)) {
            task.artSlots.insert({parsed->genus(), parsed->slot});
        }
    }
}

} // namespace

GenomeNameIndex buildGenomeNameIndex(const std::vector<GenomeRecord>& records) {
    GenomeNameIndex index;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Holds positions, not pointers, so the index fits only this list in this order.
        // "Norn.gen" at 0 and "norn.gen" at 3 give "norn.gen" with 0 and 3, ascending.
        index[toLowerAscii(records[i].fileName)].push_back(i);
    }
    return index;
}

std::string describeSlotList(const std::set<SlotKey>& slots) {
    // Gives an empty set a wording of its own, so that the sentences of mismatchWarning stay
    // complete.
    if (slots.empty()) {
        return "no breed slot";
    }
    std::string text;
    for (const SlotKey& pair : slots) {
        if (!text.empty()) {
            text += ", ";
        }
        text += slotLabel(pair);
    }
    return text;
}

std::set<SlotKey> agentDependencySlots(const PrayTags& tags) {
    std::set<SlotKey> result;
    for (const PrayStringTag& tag : tags.stringTags) {
        const std::string_view name = tag.name;
        // "Dependency" has 10 letters, so a shorter name cannot hold it. "Dependency 1" goes on to
        // the file name test, while "Dependency Count" and "Dependency Category 1" are passed
        // over.
        if (name.size() < 10 || name.find("Dependency") == std::string_view::npos ||
            name.find("Category") != std::string_view::npos || name.find("Count") != std::string_view::npos) {
            continue;
        }
        const std::optional<SlotFileName> parsed = parseSlotFileName(tag.value);
        if (!parsed) {
            continue;
        }
        // Slots of official breeds are left out, so an agent that depends on official art alone
        // yields an empty set.
        if (!OfficialBreeds::isOfficial(parsed->genus(), parsed->slot)) {
            result.insert({parsed->genus(), parsed->slot});
        }
    }
    return result;
}

// Grades the art of a slot in three steps. One wanted region with art, whether in either game's
// folders or in the agent itself, is enough for MatchingArt. Failing that, any body art for the
// slot gives OtherArt, and nothing at all gives NoArt. With no regions asked for, MatchingArt
// cannot result.
ArtStanding AgentArtStanding::operator()(Genus genus, std::uint8_t slot, const RegionSet& regions) const {
    const auto body = bodyIndex_->find(SlotKey{genus, slot});
    const BodyFileEntry* carried = body == bodyIndex_->end() ? nullptr : &body->second;
    const SlotFileSet* ds = ds_->find(genus, slot);
    const SlotFileSet* c3 = c3_->find(genus, slot);
    for (const BodyRegion region : regions) {
        if ((ds && ds->coversRegion(region)) || (c3 && c3->coversRegion(region)) ||
            (carried && carried->spriteRegions.count(region))) {
            return ArtStanding::MatchingArt;
        }
    }
    if (task_->artSlots.count({genus, slot}) || (ds && ds->hasBodyPartFiles()) ||
        (c3 && c3->hasBodyPartFiles())) {
        return ArtStanding::OtherArt;
    }
    return ArtStanding::NoArt;
}

EggGenomeSlots resolveEggGenomeSlots(std::string_view value, const std::vector<const GenomeRecord*>& records,
                                     bool isDs) {
    // Without this an empty value would become the pattern ".gen".
    if (value.empty()) {
        return {};
    }
    // The tag value has no extension: "norn*" becomes "norn*.gen".
    const std::string pattern = toUtf8(value) + ".gen";
    const bool wildcard = hasWildcard(pattern);
    std::map<std::string, const GenomeRecord*> byName;
    for (const GenomeRecord* rec : records) {
        if (wildcard ? !wildcardMatch(pattern, rec->fileName)
                     : !equalsIgnoreAsciiCase(pattern, rec->fileName)) {
            continue;
        }
        // One record is kept per name, ignoring case; the first one found stands until a later one
        // of the same name is weighed against it.
        auto [it, inserted] = byName.try_emplace(toLowerAscii(rec->fileName), rec);
        if (inserted) {
            continue;
        }
        const GenomeRecord* kept = it->second;
        if (rec->isDs == kept->isDs) {
            // Two records of one name in the same game that disagree leave the slots undecided, so
            // the result is empty rather than a guess.
            if (!sameSlots(*rec, *kept)) {
                return {};
            }
        } else if (rec->isDs == isDs) {
            it->second = rec; // the genome of the agent's own game wins
        }
    }
    EggGenomeSlots result;
    bool first = true;
    for (const auto& [key, rec] : byName) {
        if (first) {
            result.slots = rec->slots;
            result.owner = rec->owner;
            // The first name sets the result and each further one must agree in slots and owner.
            // If "norn*.gen" matches two names with different slots, the result is empty, as it is
            // when nothing matches.
            first = false;
        } else if (rec->slots != result.slots || rec->owner != result.owner) {
            return {};
        }
    }
    return result;
}

AgentParseTask scanAgentFile(ScanFile file, const std::vector<GenomeRecord>& genomeRecords,
                             const GenomeNameIndex& genomeNameIndex, const DirectoryIndex& dsIndex,
                             const DirectoryIndex& c3Index) {
    AgentParseTask task;
    task.path = std::move(file.path);
    task.isDs = file.isDs;

    // Only the carried genomes and the tag blocks are used; the art blocks are inflated (a damaged
    // one fails the agent) into a scratch buffer and only their names are kept.
    thread_local std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    const bool read = readAgentBytes(task.path, bytes, size, task.error);
    // A buffer kept for the next agent, but not one grown for an unusually large file.
    struct Release {
        // Runs on every return below, failed reads included. Swapping with an empty vector frees
        // the memory, which clear() would not. `pray` is declared later and so is destroyed before
        // the bytes it was parsed from.
        ~Release() {
            if (bytes.capacity() > kKeptReadBuffer) {
                std::vector<std::uint8_t>().swap(bytes);
            }
        }
    } release;
    if (!read) {
        return task;
    }
    const PrayFile pray = parsePray(
        std::span<const std::uint8_t>(bytes.data(), size), [](std::string_view type, std::string_view name) {
            // Decides whose data is kept: every block that is not a FILE, and FILE blocks whose
            // name is longer than four characters and ends in ".gen" in any case.
            return type != "FILE" ||
                   (name.size() > 4 && equalsIgnoreAsciiCase(name.substr(name.size() - 4), ".gen"));
        });
    task.error = pray.error;
    if (!pray.ok) {
        return task;
    }
    task.ok = true;
    // A truncated file that still parsed is analysed like any other and just marked.
    task.incomplete = pray.truncated;

    BodyFileIndex bodyIndex;
    // Must run before any genome is grouped: the art callback looks at task.artSlots and
    // bodyIndex.
    collectArt(pray, task, bodyIndex);

    // Carried genomes: each either stands in for every installed genome of its name, is new, or
    // is dropped (installed one identical, or its art speaks for the installed one).
    const AgentArtStanding art(task, bodyIndex, dsIndex, c3Index);
    const ArtCallback artCallback = art;
    const std::string agentName = task.path.filename().string();
    std::vector<GenomeRecord> agentGenomes;
    // One flag per installed genome, at the same position as in genomeRecords.
    std::vector<bool> replaced(genomeRecords.size(), false);
    for (const PrayBlock& block : pray.blocks) {
        if (!block.isFileWithExtension("gen")) {
            continue;
        }
        GenomeInfo genome = parseGenome(block.data);
        if (!genome.ok) {
            continue;
        }
        // Collected before the comparison with installed genomes, so a carried genome that is
        // dropped below still contributes its genes and its genus gene.
        task.genes.insert(task.genes.end(), genome.genes.begin(), genome.genes.end());
        if (genome.hasGenusGene) {
            // The first genus gene stands. If the genomes give 1 and then 2, genusGene stays 1 and
            // the conflict flag is set.
            if (task.hasGenusGene && task.genusGene != genome.genusGene) {
                task.genusGeneConflict = true;
            } else {
                task.hasGenusGene = true;
                task.genusGene = genome.genusGene;
            }
        }
        GenomeRecord carried;
        carried.fileName = block.name();
        carried.isDs = true;

        const auto named = genomeNameIndex.find(toLowerAscii(carried.fileName));
        const std::vector<std::size_t>* same = nullptr;
        if (named != genomeNameIndex.end()) {
            const bool identical =
                std::any_of(named->second.begin(), named->second.end(), [&](std::size_t at) {
                    // The index is handed in separately from the records, so each position is
                    // checked before use.
                    return at < genomeRecords.size() && fileHoldsBytes(genomeRecords[at].path, block.data);
                });
            // One identical installed copy is enough to drop the carried genome. Nothing is
            // flagged as replaced, so the installed ones stay available to the eggs.
            if (identical) {
                continue;
            }
            same = &named->second;
        }

        const GenomeSlotGroups groups = groupGenesBySlot(genome.genes, artCallback);
        carried.slots.insert(groups.slots.begin(), groups.slots.end());
        carried.owner = groups.owner;
        // No installed genome has this name, so there is nothing to warn about or replace.
        if (!same) {
            agentGenomes.push_back(std::move(carried));
            continue;
        }
        // An agent without body art counts as fitting. With art, the genome must have an owner
        // slot and the art must include it: art for one slot and a genome owned by another gives
        // false, as does a genome without an owner.
        const bool artOk = task.artSlots.empty() || (carried.owner && task.artSlots.count(*carried.owner));
        for (const std::size_t at : *same) {
            if (at < genomeRecords.size() && !sameSlots(genomeRecords[at], carried)) {
                task.warnings.push_back(
                    mismatchWarning(agentName, carried, genomeRecords[at], artOk, task.artSlots));
                // One warning per carried genome, about the first installed one that differs, even
                // when several share the name.
                break;
            }
        }
        if (artOk) {
            // Every installed genome of the name is flagged, whichever game it belongs to. When
            // the art does not fit, none is flagged and the carried genome is left out, so eggs
            // resolve to the installed slots.
            for (const std::size_t at : *same) {
                if (at < replaced.size()) {
                    replaced[at] = true;
                }
            }
            agentGenomes.push_back(std::move(carried));
        }
    }

    // The egg genome candidates: the installed genomes the agent does not replace, then its own.
    // A value without wildcards can only match its own name, so the name index gives those at
    // once; the full list is made only for a wildcard.
    std::vector<const GenomeRecord*> allCandidates;
    // A flag rather than a test for emptiness, since the finished list may itself be empty.
    bool allCandidatesMade = false;
    const auto candidatesFor = [&](std::string_view value) -> std::vector<const GenomeRecord*> {
        // Has to be formed the same way as in resolveEggGenomeSlots, which matches the names
        // again; otherwise the candidates chosen here could miss its pattern.
        const std::string pattern = toUtf8(value) + ".gen";
        if (hasWildcard(pattern)) {
            if (!allCandidatesMade) {
                allCandidates.reserve(genomeRecords.size() + agentGenomes.size());
                for (std::size_t i = 0; i < genomeRecords.size(); ++i) {
                    if (!replaced[i]) {
                        allCandidates.push_back(&genomeRecords[i]);
                    }
                }
                for (const GenomeRecord& carried : agentGenomes) {
                    // agentGenomes no longer grows at this point, so pointers to its elements stay
                    // valid.
                    allCandidates.push_back(&carried);
                }
                allCandidatesMade = true;
            }
            return allCandidates;
        }
        std::vector<const GenomeRecord*> named;
        const auto found = genomeNameIndex.find(toLowerAscii(pattern));
        if (found != genomeNameIndex.end()) {
            for (const std::size_t at : found->second) {
                if (at < genomeRecords.size() && !replaced[at]) {
                    named.push_back(&genomeRecords[at]);
                }
            }
        }
        for (const GenomeRecord& carried : agentGenomes) {
            if (equalsIgnoreAsciiCase(pattern, carried.fileName)) {
                named.push_back(&carried);
            }
        }
        return named;
    };
    const auto resolve = [&](const std::string& value) {
        return resolveEggGenomeSlots(value, candidatesFor(value), task.isDs);
    };

    for (const PrayBlock& block : pray.blocksOfType("EGGS")) {
        const std::string eggName = block.name();
        const PrayTags tags = parsePrayTags(block.data);
        // Unreadable tags cost this egg alone; the others are still handled.
        if (!tags.ok) {
            continue;
        }
        EggGenomeSlots egg;
        const PrayStringTag* mother = tags.lastString("Mother Genetics File");
        const PrayStringTag* father = tags.lastString("Father Genetics File");
        if (mother && !mother->value.empty()) {
            egg = resolve(mother->value);
            // The father must resolve to the same slots and owner as the mother. If he differs, or
            // resolves to nothing while she does not, the genomes give no slot and the
            // dependencies below take over.
            if (father && !father->value.empty() && resolve(father->value) != egg) {
                egg = {};
            }
        } else if (const PrayStringTag* genetics = tags.lastString("Genetics File")) {
            // Used only when the mother's tag is missing or empty.
            egg = resolve(genetics->value);
        }

        std::vector<AgentEggSlot> entries;
        for (const SlotKey& pair : egg.slots) {
            // The owner's slot is the primary one; without an owner no entry is.
            entries.push_back({task.path, eggName, pair.genus, pair.slot, egg.owner == pair});
        }
        const std::set<SlotKey> dependencies = agentDependencySlots(tags);
        // Dependencies stand in only when the genomes gave no slot, so they never add to slots
        // already found.
        if (entries.empty()) {
            for (const SlotKey& pair : dependencies) {
                entries.push_back({task.path, eggName, pair.genus, pair.slot, true});
            }
            // A single dependency slot stays primary. With two or more, nothing tells which is the
            // egg's own, so none is.
            if (entries.size() >= 2) {
                for (AgentEggSlot& entry : entries) {
                    entry.primary = false;
                }
            }
        }
        task.eggSlots.insert(task.eggSlots.end(), std::make_move_iterator(entries.begin()),
                             std::make_move_iterator(entries.end()));
        // Recorded for every readable egg, whether or not its entries came from the dependencies.
        task.dependencySlots.insert(dependencies.begin(), dependencies.end());
    }
    return task;
}

} // namespace quorbel
