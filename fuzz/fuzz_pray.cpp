// The PRAY readers on arbitrary bytes: whole-file parse, header listing, typed reads, the egg
// test, and a write/read round trip of whatever parsed.

#include "game/formats/Pray.h"
#include "game/formats/PrayTags.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

using namespace quorbel;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    const PrayFile file = parsePray(bytes);
    (void)describeUnreadableBlocks(file);
    for (const PrayBlock& block : file.blocks) {
        (void)block.name();
        (void)block.isFileWithExtension("gen");
        // A name read as Latin-1 goes back to the same bytes.
        check(toLatin1IfPossible(block.name(), block.rawName()) == block.rawName());
    }
    if (file.ok && !file.blocks.empty()) {
        const PrayFile again = parsePray(encodePray(file.blocks));
        check(again.ok && again.blocks.size() == file.blocks.size());
        for (std::size_t i = 0; i < file.blocks.size(); ++i) {
            check(again.blocks[i].type == file.blocks[i].type);
            check(again.blocks[i].storedName == file.blocks[i].storedName);
            check(again.blocks[i].data == file.blocks[i].data);
            check(again.blocks[i].flags == file.blocks[i].flags);
        }
    }

    bool complete = false;
    const auto headers = listPrayBlocks(bytes, &complete);
    check(headers.size() >= file.blocks.size() + file.unreadable.size());
    check(!complete || !file.truncated);
    (void)readPrayBlocksOfType(bytes, "EGGS");
    (void)readPrayBlocksOfType(bytes, "FILE");
    int code = -1;
    const bool eggs = hasEggsBlock(bytes, &code);
    check(!eggs || code == 0);

    // The inflater on its own, with the declared size taken from the input.
    if (size >= 4) {
        std::uint32_t declared = 0;
        std::memcpy(&declared, data, 4);
        declared %= 1u << 22;
        const auto rest = bytes.subspan(4);
        const auto out = inflateBlock(rest, static_cast<std::uint32_t>(rest.size()), declared);
        check(out.empty() || out.size() == declared);
    }
    return 0;
}
