// The tag-block decoder on arbitrary bytes, with its encoder round trip and the egg and
// dependency readers on top.

#include "game/formats/PrayTags.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const PrayTags tags = parsePrayTags(bytes);
    if (tags.ok) {
        const auto encoded = encodePrayTags(tags);
        // What decoded is a prefix of the input, and re-encoding gives exactly that prefix.
        if (encoded.size() > size || !std::equal(encoded.begin(), encoded.end(), data)) {
            std::abort();
        }
    }
    for (const char* type : {"EGGS", "AGNT"}) {
        const std::vector<PrayBlock> blocks{{type, "b", std::vector<std::uint8_t>(data, data + size), 0}};
        (void)eggArtwork(blocks[0]);
        (void)collectDependencies(blocks);
    }
    for (const PrayStringTag& tag : tags.stringTags) {
        (void)isGeneticsTag(tag.name);
        (void)toUtf8(tag.value);
    }
    return 0;
}
