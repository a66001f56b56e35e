/*
 * Checks a key made of a genus and a slot: which numbers can form one, how it packs into an
 * integer, how it sorts and how it is labelled. Keys from make are range-checked. The label and
 * slot-first sorting tests build theirs directly, which allows a genus out of range.
 */
#include "game/formats/SlotKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace quorbel {
namespace {

TEST(SlotKey, MadeOnlyFromAGenusAndSlotInRange) {
    const struct {
        // Wide signed fields can hold -1 and 256; cut to a byte, 256 would become 0 and look
        // valid.
        long long genus;
        long long slot;
        bool ok;
    } cases[] = {
        {0, 0, true},     {3, 254, true}, {3, 255, true},  {4, 0, false},
        {255, 26, false}, {-1, 0, false}, {0, 256, false}, {0, -1, false},
    };
    for (const auto& c : cases) {
        const std::optional<SlotKey> key = SlotKey::make(c.genus, c.slot);
        ASSERT_EQ(key.has_value(), c.ok) << c.genus << "-" << c.slot;
        if (key) {
            EXPECT_EQ(genusIndex(key->genus), c.genus);
            EXPECT_EQ(key->slot, c.slot);
        }
    }
}

TEST(SlotKey, PackingKeepsTheKeyAndItsOrder) {
    std::vector<SlotKey> keys;
    // Keys are pushed in rising order, genus before slot, so comparing neighbours is enough to
    // check both orders.
    for (int genus = 0; genus < kGenusCount; ++genus) {
        for (int slot = 0; slot < 256; slot += 51) {
            keys.push_back(*SlotKey::make(genus, slot));
        }
    }
    std::unordered_set<SlotKey> hashed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(SlotKey::unpacked(keys[i].packed()), keys[i]);
        hashed.insert(keys[i]);
        if (i > 0) {
            EXPECT_LT(keys[i - 1], keys[i]);
            EXPECT_LT(keys[i - 1].packed(), keys[i].packed());
        }
    }
    EXPECT_EQ(hashed.size(), keys.size());
    // This is 4 * 256 + 26 = 1050; keeping just two genus bits would turn 4 into 0.
    EXPECT_EQ(SlotKey::unpacked(4u << 8 | 26), std::nullopt) << "a packed genus above 3 is no Norn slot";

    // Genus-first order would give Norn 1, Norn 2, Geat 1, so this input tells the two orders
    // apart.
    std::vector<SlotKey> slotFirst{{Genus::Geat, 1}, {Genus::Norn, 2}, {Genus::Norn, 1}};
    std::sort(slotFirst.begin(), slotFirst.end(), SlotFirstOrder{});
    EXPECT_EQ(slotFirst, (std::vector<SlotKey>{{Genus::Norn, 1}, {Genus::Geat, 1}, {Genus::Norn, 2}}));
}

TEST(SlotKey, LabelNamesGenusAndSlot) {
    EXPECT_EQ(slotLabel({Genus::Norn, 26}), "Norn 1A (26)");
    EXPECT_EQ(slotLabel({Genus::Geat, 0}), "Geat A (0)");
    EXPECT_EQ(slotLabel({Genus::Ettin, 254}), "Ettin FE (254)");
    EXPECT_EQ(slotLabel({static_cast<Genus>(7), 12}), "Unknown M (12)");
}

} // namespace
} // namespace quorbel
