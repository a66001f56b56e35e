#include "plan/SlotRewrite.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/Genome.h"
#include "game/formats/PrayTags.h"
#include "game/formats/SlotCode.h"
#include "plan/PackageIndex.h"
#include "platform/AsciiCase.h"

#include <cstdint>
#include <map>
#include <set>

namespace quorbel {

namespace {

// A name that fills the whole field has no NUL terminator.
constexpr std::size_t kBlockNameBytes = kPrayBlockNameSize;

using NameMap = std::map<std::string, std::string>;

bool isUpperAscii(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLetterAscii(char c) {
    return isUpperAscii(c) || (c >= 'a' && c <= 'z');
}
bool isDigitAscii(char c) {
    return c >= '0' && c <= '9';
}

std::string cutBeforeLastDot(std::string_view text) {
    const auto dot = text.rfind('.');
    return std::string(dot == std::string_view::npos ? text : text.substr(0, dot));
}

bool isGenomeBlockName(std::string_view name) {
    const std::string lower = toLowerAscii(name);
    return lower.size() >= 5 && std::string_view(lower).ends_with(".gen");
}

// "script", "install script", "remove script" or "script " and decimal digits, ignoring case.
bool isScriptTag(std::string_view name) {
    const std::string lower = toLowerAscii(name);
    if (lower == "script" || lower == "install script" || lower == "remove script")
        return true;
    constexpr std::string_view numbered = "script ";
    if (lower.size() <= numbered.size() || lower.compare(0, numbered.size(), numbered) != 0)
        return false;
    for (std::size_t i = numbered.size(); i < lower.size(); ++i) {
        if (!isDigitAscii(lower[i]))
            return false;
    }
    return true;
}

bool isDependencyFileTag(std::string_view name) {
    return name.size() >= 10 && name.find("Dependency") != std::string_view::npos &&
           name.find("Category") == std::string_view::npos && name.find("Count") == std::string_view::npos;
}

// Old stem -> new stem for every rename whose names both have an extension; a stem renamed two
// different ways is left out, since a script naming it could mean either.
NameMap stemMapOf(const NameMap& renames) {
    NameMap stems;
    std::set<std::string> ambiguous;
    for (const auto& [oldName, newName] : renames) {
        if (oldName.find('.') == std::string::npos || newName.find('.') == std::string::npos)
            continue;
        const std::string oldStem = cutBeforeLastDot(oldName);
        const std::string newStem = cutBeforeLastDot(newName);
        if (ambiguous.count(oldStem) != 0)
            continue;
        const auto [entry, added] = stems.emplace(oldStem, newStem);
        if (!added && entry->second != newStem) {
            stems.erase(entry);
            ambiguous.insert(oldStem);
        }
    }
    return stems;
}

// Old stem -> new stem of the renamed genomes, for the wildcard strings that load them.
NameMap genomeStemsOf(const NameMap& renames, const NameMap& stems) {
    NameMap genomeStems;
    for (const auto& [oldName, newName] : renames) {
        if (!isGenomeBlockName(oldName))
            continue;
        if (const auto stem = stems.find(cutBeforeLastDot(oldName)); stem != stems.end())
            genomeStems.insert(*stem);
    }
    return genomeStems;
}

// Replaces every double-quoted string of a script that is, ignoring case, a renamed file name or
// its stem, or a renamed genome's stem followed by '*' (the wildcard that loads the genome); the
// '*' stays. Comments (from '*' to the end of the line) and unterminated strings stay as written.
std::string rewriteScript(std::string_view text, const NameMap& fullNames, const NameMap& stems,
                          const NameMap& genomeStems) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '*') {
            const auto end = text.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c != '"') {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool closed = false;
        while (j < text.size() && text[j] != '\n') {
            if (text[j] == '"') {
                closed = true;
                break;
            }
            j += text[j] == '\\' ? 2 : 1;
        }
        if (!closed) {
            out.push_back('"');
            ++i;
            continue;
        }
        const std::string_view content = text.substr(i + 1, j - i - 1);
        const std::string key = toLowerAscii(content);
        const std::string* mapped = nullptr;
        std::string_view wildcard;
        if (const auto full = fullNames.find(key); full != fullNames.end()) {
            mapped = &full->second;
        } else if (const auto stem = stems.find(key); stem != stems.end()) {
            mapped = &stem->second;
        } else if (key.size() > 1 && key.back() == '*') {
            if (const auto genome = genomeStems.find(key.substr(0, key.size() - 1));
                genome != genomeStems.end()) {
                mapped = &genome->second;
                wildcard = "*";
            }
        }
        out.push_back('"');
        if (mapped) {
            out.append(*mapped);
            out.append(wildcard);
        } else {
            out.append(content);
        }
        out.push_back('"');
        i = j + 1;
    }
    return out;
}

std::string planned(const GenomeConflictResult* plan, const std::string& name) {
    return plan ? renamedName(plan->newNames, name) : name;
}

UnreadableBlock unreadableOf(const PrayBlock& block) {
    return UnreadableBlock{block.type, block.name()};
}

std::string paddedBlockName(std::string stored) {
    stored.resize(kBlockNameBytes, '\0');
    return stored;
}

// One FILE block of a package and the name a rewrite gives it.
struct FileBlockName {
    std::size_t block = 0;
    std::string oldName;
    std::string newName;
    std::string storedName; // the new name as the block stores it
    bool renamed = false;   // the new name differs from the old one
    bool tooLong = false;   // renamed, but the new name does not fit: the block keeps its old one
    bool conflict = false;  // left unrenamed: another block would end up with the same name

    bool takesNewName() const { return renamed && !tooLong && !conflict; }
};

// Marks the renames that would make two blocks of different names share one name, ignoring case.
// A block left unrenamed (its new name too long, or in conflict) keeps its old name, which may in
// turn collide with another block's new name, so this runs until nothing more changes.
void markNameConflicts(std::vector<FileBlockName>& files) {
    bool again = true;
    while (again) {
        again = false;
        std::map<std::string, std::vector<FileBlockName*>> byFinalName;
        for (FileBlockName& file : files)
            byFinalName[toLowerAscii(file.takesNewName() ? file.newName : file.oldName)].push_back(&file);
        for (auto& [finalName, sharing] : byFinalName) {
            std::set<std::string> oldNames;
            for (const FileBlockName* file : sharing)
                oldNames.insert(toLowerAscii(file->oldName));
            // Blocks that already shared a name before the rewrite do not collide because of it.
            if (oldNames.size() < 2)
                continue;
            for (FileBlockName* file : sharing) {
                if (file->takesNewName()) {
                    file->conflict = true;
                    again = true;
                }
            }
        }
    }
}

bool rewriteTagBlock(PrayBlock& block, const std::vector<GenusSlotMapping>& mappings,
                     const GenomeConflictResult* plan, const NameMap& renames, bool& undecodable) {
    PrayTags tags = parsePrayTags(block.data);
    if (!tags.ok) {
        undecodable = true;
        return false;
    }
    const bool isEggs = block.type == "EGGS";
    const NameMap& fullNames = renames;
    const NameMap stems = stemMapOf(renames);
    const NameMap genomeStems = genomeStemsOf(renames, stems);
    bool changed = false;
    for (PrayStringTag& tag : tags.stringTags) {
        enum class Kind { Script, FileValue, Genetics, Other };
        Kind kind = Kind::Other;
        if (!isEggs && isScriptTag(tag.name)) {
            kind = Kind::Script;
        } else if (isDependencyFileTag(tag.name)) { // NOLINT(bugprone-branch-clone): order decides EGGS tags
            kind = Kind::FileValue;
        } else if (isEggs) {
            if (isGeneticsTag(tag.name)) {
                kind = Kind::Genetics;
            } else if (tag.name == "Egg Glyph File" || tag.name == "Egg Glyph File 2" ||
                       tag.name == "Egg Gallery male" || tag.name == "Egg Gallery female") {
                kind = Kind::FileValue;
            }
        } else if (tag.name == "Agent Animation File" || tag.name == "Agent Animation Gallery") {
            kind = Kind::FileValue;
        }
        if (kind == Kind::Other)
            continue;

        const std::string oldValue = toUtf8(tag.value);
        std::string newValue = oldValue;
        switch (kind) {
        case Kind::Script:
            if (!renames.empty() && oldValue.find('"') != std::string::npos) {
                newValue = rewriteScript(oldValue, fullNames, stems, genomeStems);
            }
            break;
        case Kind::Genetics:
            if (plan) {
                std::string renamed = renamedGeneticsTag(*plan, oldValue);
                if (!renamed.empty())
                    newValue = std::move(renamed);
            }
            break;
        case Kind::FileValue:
            newValue = planned(plan, renameSlotFileValue(oldValue, mappings));
            break;
        case Kind::Other:
            break;
        }
        if (newValue != oldValue) {
            tag.value = toLatin1IfPossible(newValue, tag.value);
            changed = true;
        }
    }
    if (changed)
        block.data = encodePrayTags(tags);
    return changed;
}

} // namespace

SlotFileRename renameSlotFile(std::string_view name, const std::vector<GenusSlotMapping>& mappings) {
    SlotFileRename result;
    result.name = std::string(name);

    const std::optional<SlotFileName> parsed = parseSlotFileName(name);
    if (!parsed)
        return result;
    const auto& [part, genusSex, age, slot, extension, prefix, slotText] = *parsed;
    if (!isSpriteExtension(extension) && !isAttachmentFile(extension))
        return result;
    result.isSlotFile = true;

    const Genus genus = genusFromIndex(genusSex & 3);
    const std::uint8_t sexBit = genusSex & 4;
    const GenusSlotMapping* mapping = nullptr;
    for (const GenusSlotMapping& candidate : mappings) {
        if (candidate.fromGenus == genus && candidate.fromSlot == slot) {
            mapping = &candidate;
            break;
        }
    }
    if (!mapping)
        return result;
    result.matched = true;

    // An upper-case slot letter is never a name the game finds, so it is lowered even in place.
    const bool upperLetterCode = slotText.size() == 1 && isUpperAscii(slotText[0]);
    if (!upperLetterCode && mapping->toGenus == genus && mapping->toSlot == slot)
        return result;

    bool upper = false;
    if (slotText.size() == 2) {
        const char letter = isLetterAscii(slotText[0]) ? slotText[0] : slotText[1];
        upper = isUpperAscii(letter);
    }
    const auto toGenusSex = static_cast<std::uint8_t>(genusIndex(mapping->toGenus) + sexBit);
    result.name = formatSlotFileName(part, toGenusSex, age, mapping->toSlot, extension, prefix, upper);
    return result;
}

std::string renameSlotFileValue(std::string_view value, const std::vector<GenusSlotMapping>& mappings) {
    // Tag values often name a sprite without its extension.
    const bool addedExtension = value.find('.') == std::string_view::npos;
    const std::string tested = addedExtension ? std::string(value) + ".c16" : std::string(value);
    std::string renamed = renameSlotFile(tested, mappings).name;
    if (!addedExtension)
        return renamed;
    if (renamed == tested)
        return std::string(value);
    return cutBeforeLastDot(renamed);
}

BlockRewriteReport reslotPackageBlocks(std::vector<PrayBlock>& blocks,
                                       const std::vector<GenusSlotMapping>& mappings,
                                       const GenomeConflictResult* plan) {
    BlockRewriteReport report;

    std::vector<FileBlockName> files;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].type != "FILE")
            continue;
        FileBlockName file;
        file.block = i;
        file.oldName = blocks[i].name();
        file.newName = planned(plan, renameSlotFile(file.oldName, mappings).name);
        file.renamed = file.newName != file.oldName;
        if (file.renamed) {
            file.storedName = toLatin1IfPossible(file.newName, blocks[i].rawName());
            file.tooLong = file.storedName.size() > kBlockNameBytes;
        }
        files.push_back(std::move(file));
    }
    markNameConflicts(files);

    // Old name (lower-cased) -> new name of every FILE block renamed, also when the new name will
    // not fit: an install writes the file itself under that name and scripts must follow it.
    NameMap renames;
    for (const FileBlockName& file : files) {
        if (file.conflict) {
            report.nameConflicts.push_back(FileNameConflict{file.oldName, file.newName});
        } else if (file.renamed) {
            renames[toLowerAscii(file.oldName)] = file.newName;
        }
    }

    const bool anythingToRewrite = !mappings.empty() || !renames.empty() || (plan && !plan->newNames.empty());
    auto nextFile = files.begin();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        PrayBlock& block = blocks[i];
        if (block.type == "FILE") {
            const FileBlockName& file = *nextFile++;
            bool changed = false;
            if (file.renamed && file.tooLong) {
                report.tooLongNames.push_back(file.oldName);
            } else if (file.takesNewName()) {
                block.storedName = paddedBlockName(file.storedName);
                changed = true;
            }
            if (isGenomeBlockName(file.oldName) && !mappings.empty()) {
                if (!parseGenome(block.data).ok) {
                    report.unrewritable.push_back(unreadableOf(block));
                } else if (applySlotMappings(block.data, mappings) > 0) {
                    changed = true;
                }
            }
            if (changed)
                ++report.changedBlocks;
        } else if (block.type == "EGGS" || block.type == "AGNT" || block.type == "DSAG") {
            bool undecodable = false;
            if (rewriteTagBlock(block, mappings, plan, renames, undecodable))
                ++report.changedBlocks;
            if (undecodable && anythingToRewrite)
                report.unrewritable.push_back(unreadableOf(block));
        }
    }
    return report;
}

BlockRewriteReport reslotCreatureBlocks(std::vector<PrayBlock>& blocks,
                                        const std::vector<GenusSlotMapping>& mappings) {
    BlockRewriteReport report;
    if (mappings.empty())
        return report;
    for (PrayBlock& block : blocks) {
        if (block.type == "GENE") {
            if (!parseGenome(block.data).ok) {
                report.unrewritable.push_back(unreadableOf(block));
            } else if (applySlotMappings(block.data, mappings) > 0) {
                ++report.changedBlocks;
            }
        } else if (block.type == "DSEX" || block.type == "EXPC" || block.type == "SFAM") {
            PrayTags tags = parsePrayTags(block.data);
            if (!tags.ok) {
                report.unrewritable.push_back(unreadableOf(block));
                continue;
            }
            bool changed = false;
            for (PrayStringTag& tag : tags.stringTags) {
                if (tag.name != "Head Gallery")
                    continue;
                const std::string oldValue = toUtf8(tag.value);
                const std::string newValue = renameSlotFileValue(oldValue, mappings);
                if (newValue == oldValue)
                    continue;
                tag.value = toLatin1IfPossible(newValue, tag.value);
                changed = true;
            }
            if (changed) {
                block.data = encodePrayTags(tags);
                ++report.changedBlocks;
            }
        }
    }
    return report;
}

} // namespace quorbel
