/*
 * Joins the genus name and slot label into one display text.
 */
#include "game/formats/SlotKey.h"

#include "game/formats/SlotCode.h"

namespace quorbel {

std::string slotLabel(SlotKey key) {
    return genusName(key.genus) + " " + slotCodeLabel(key.slot);
}

} // namespace quorbel
