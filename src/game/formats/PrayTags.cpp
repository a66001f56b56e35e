/*
 * Decodes and encodes tag blocks, draws egg artwork and dependencies from them, and searches a
 * PRAY file for an "EGGS" block. TagReader moves a cursor through the bytes for parsePrayTags,
 * whose ok flag the extracting functions test before they use any tag. The block search does not
 * decode tags: it steps from header to header through a PraySource, so files and memory share one
 * walk.
 */
#include "game/formats/PrayTags.h"

#include "game/formats/PraySource.h"

#include <array>
#include <cstring>
#include <new>
#include <unordered_map>

namespace quorbel {

namespace {

// Reads the tag block piece by piece; every piece is bounds-checked before it is taken.
class TagReader {
public:
    explicit TagReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool u32(std::uint32_t& value) {
        // position_ never passes the end, so this subtraction cannot wrap, whereas position_ + 4
        // would need its own overflow check.
        if (bytes_.size() - position_ < 4) {
            return false;
        }
        value = detail::readU32(bytes_.data() + position_);
        position_ += 4;
        return true;
    }

    // A 32-bit length followed by that many bytes.
    bool text(std::string& value) {
        std::uint32_t length = 0;
        // The length is compared with the bytes left before anything is allocated, so a false huge
        // length fails here. On that failure the cursor already stands after the length word, so a
        // caller has to stop rather than retry.
        if (!u32(length) || bytes_.size() - position_ < length) {
            return false;
        }
        value.assign(reinterpret_cast<const char*>(bytes_.data() + position_), length);
        position_ += length;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

bool isBlank(std::string_view value) {
    // An empty value counts as blank too, since the search then finds nothing.
    return value.find_first_not_of(" \t") == std::string_view::npos;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Low byte first, the order readU32 expects: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putText(std::vector<std::uint8_t>& out, const std::string& text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

const PrayStringTag* PrayTags::lastString(std::string_view name) const {
    // Searching from the back makes the last of several equal names win. The pointer returned
    // points into the vector and is invalid once that vector reallocates or is destroyed.
    for (auto it = stringTags.rbegin(); it != stringTags.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

const PrayIntegerTag* PrayTags::lastInteger(std::string_view name) const {
    for (auto it = integerTags.rbegin(); it != integerTags.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

void PrayTags::collectValue(std::string_view name, std::vector<std::string>& list) const {
    const PrayStringTag* tag = lastString(name);
    if (!tag || isBlank(tag->value)) {
        return;
    }
    // Conversion comes before the comparison because the list holds UTF-8; comparing the stored
    // bytes could miss a duplicate.
    std::string value = toUtf8(tag->value);
    for (const std::string& present : list) {
        if (present == value) {
            return;
        }
    }
    list.push_back(std::move(value));
}

// Layout: integer count, integer tags (name, value), string count, string tags (name, value). Any
// early return leaves ok false but keeps the tags read so far, so callers have to test ok. Bytes
// after the last string tag are ignored.
PrayTags parsePrayTags(std::span<const std::uint8_t> bytes) {
    PrayTags tags;
    TagReader reader(bytes);
    try {
        std::uint32_t count = 0;
        if (!reader.u32(count)) {
            return tags;
        }
        // The counts come from the data: no reservation by them, each tag must be there to be taken.
        for (std::uint32_t i = 0; i < count; ++i) {
            PrayIntegerTag tag;
            std::uint32_t value = 0;
            if (!reader.text(tag.name) || !reader.u32(value)) {
                return tags;
            }
            // The stored word is reinterpreted as signed: 0xFFFFFFFF becomes -1.
            tag.value = static_cast<std::int32_t>(value);
            tags.integerTags.push_back(std::move(tag));
        }
        if (!reader.u32(count)) {
            return tags;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            PrayStringTag tag;
            if (!reader.text(tag.name) || !reader.text(tag.value)) {
                return tags;
            }
            tags.stringTags.push_back(std::move(tag));
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like broken data, with ok still false.
        return tags;
    }
    tags.ok = true;
    return tags;
}

// Writes the layout that parsePrayTags reads, integers before strings. The ok flag is not
// consulted, and names and values go out as the stored bytes, without conversion.
std::vector<std::uint8_t> encodePrayTags(const PrayTags& tags) {
    std::vector<std::uint8_t> out;
    putU32(out, static_cast<std::uint32_t>(tags.integerTags.size()));
    for (const PrayIntegerTag& tag : tags.integerTags) {
        putText(out, tag.name);
        putU32(out, static_cast<std::uint32_t>(tag.value));
    }
    putU32(out, static_cast<std::uint32_t>(tags.stringTags.size()));
    for (const PrayStringTag& tag : tags.stringTags) {
        putText(out, tag.name);
        putText(out, tag.value);
    }
    return out;
}

EggArtwork eggArtwork(const PrayBlock& block) {
    EggArtwork art;
    if (block.type != "EGGS") {
        return art;
    }
    const PrayTags tags = parsePrayTags(block.data);
    if (!tags.ok) {
        return art;
    }
    // The order of these calls is the order of the lists: first glyph before second, male gallery
    // before female. A file named by both tags of a pair appears once.
    tags.collectValue("Egg Glyph File", art.glyphFiles);
    tags.collectValue("Egg Glyph File 2", art.glyphFiles);
    tags.collectValue("Egg Gallery male", art.galleryFiles);
    tags.collectValue("Egg Gallery female", art.galleryFiles);
    return art;
}

// Results follow block order, then dependency number. Nothing is merged, so a dependency named by
// two blocks appears twice.
std::vector<PrayDependency> collectDependencies(const std::vector<PrayBlock>& blocks) {
    std::vector<PrayDependency> dependencies;
    for (const PrayBlock& block : blocks) {
        if (block.type != "EGGS" && block.type != "AGNT" && block.type != "DSAG") {
            continue;
        }
        const PrayTags tags = parsePrayTags(block.data);
        if (!tags.ok) {
            continue;
        }
        const PrayIntegerTag* count = tags.lastInteger("Dependency Count");
        if (!count || count->value <= 0) {
            continue;
        }
        // The count comes from the data; index the tags once so a large count costs no rescans.
        std::unordered_map<std::string_view, const PrayStringTag*> strings;
        std::unordered_map<std::string_view, const PrayIntegerTag*> integers;
        for (const PrayStringTag& tag : tags.stringTags) {
            // Assignment overwrites earlier entries, so the last tag of a name wins, as in
            // lastString. The keys are views into the names held by tags, which therefore has to
            // stay unchanged while the maps are in use.
            strings[tag.name] = &tag;
        }
        for (const PrayIntegerTag& tag : tags.integerTags) {
            integers[tag.name] = &tag;
        }
        // The 64-bit counter can pass the largest 32-bit count, so the loop ends even for
        // 2147483647.
        for (std::int64_t i = 1; i <= count->value; ++i) {
            const std::string number = std::to_string(i);
            const auto file = strings.find("Dependency " + number);
            if (file == strings.end()) {
                // The first missing number ends the list: with a count of 5 and names for 1, 2 and
                // 4, two dependencies result. This also bounds the loop by the tags present,
                // whatever the count claims.
                break;
            }
            const auto category = integers.find("Dependency Category " + number);
            dependencies.push_back(
                {toUtf8(file->second->value), category == integers.end() ? -1 : category->second->value});
        }
    }
    return dependencies;
}

bool isGeneticsTag(std::string_view name) {
    return name == "Genetics File" || name == "Mother Genetic File" || name == "Father Genetic File" ||
           name == "Mother Genetics File" || name == "Father Genetics File";
}

namespace {

bool findEggsBlock(detail::PraySource& source, int* problem) {
    // Stores the code when the caller wants one and returns false, so each failing exit is a
    // single statement.
    auto result = [problem](int code) {
        if (problem) {
            *problem = code;
        }
        return false;
    };
    if (!source.sizeKnown()) {
        return result(kEggsCannotOpen);
    }
    std::array<std::uint8_t, 4> magic{};
    if (!source.readAt(0, magic.data(), magic.size()) || std::memcmp(magic.data(), "PRAY", 4) != 0) {
        return result(kEggsNotPray);
    }
    const std::uint64_t size = source.size();
    std::uint64_t p = 4;
    for (;;) {
        // p cannot pass size, because each stored size is checked against the bytes left before p
        // advances. Ending exactly at size is the regular end of a file without an "EGGS" block.
        const std::uint64_t rest = size - p;
        if (rest == 0) {
            return result(kEggsNoProblem);
        }
        if (rest < kPrayBlockHeaderSize) {
            return result(kEggsBrokenBlocks);
        }
        std::array<std::uint8_t, 4> type{};
        std::array<std::uint8_t, 12> words{};
        if (!source.readAt(p, type.data(), type.size()) ||
            !source.readAt(p + 132, words.data(), words.size())) {
            return result(kEggsBrokenBlocks);
        }
        // Every block, compressed or not, occupies its stored size in the file; the uncompressed
        // size of a plain block says nothing about where the next header starts.
        const std::uint32_t storedSize = detail::readU32(words.data());
        // This test precedes the type comparison, so an "EGGS" block cut short is reported as
        // broken, not found. Blocks after the first "EGGS" block are not examined.
        if (rest - kPrayBlockHeaderSize < storedSize) {
            return result(kEggsBrokenBlocks);
        }
        if (std::memcmp(type.data(), "EGGS", 4) == 0) {
            if (problem) {
                *problem = kEggsNoProblem;
            }
            return true;
        }
        p += kPrayBlockHeaderSize + storedSize;
    }
}

} // namespace

bool hasEggsBlock(const std::filesystem::path& path, int* problem) {
    if (problem) {
        *problem = kEggsNoProblem;
    }
    detail::FilePraySource source(path);
    // A file that did not open is reported here; findEggsBlock then handles one that opened
    // without a known size.
    if (!source.isOpen()) {
        if (problem) {
            *problem = kEggsCannotOpen;
        }
        return false;
    }
    return findEggsBlock(source, problem);
}

bool hasEggsBlock(std::span<const std::uint8_t> bytes, int* problem) {
    if (problem) {
        *problem = kEggsNoProblem;
    }
    detail::MemoryPraySource source(bytes);
    return findEggsBlock(source, problem);
}

} // namespace quorbel
