/*
 * Answers whether a file name is one of the stock overlays, by looking up its lower-cased form in
 * a set built on the first call and kept afterwards.
 */
#include "game/model/StockOverlays.h"

#include "platform/AsciiCase.h"

namespace quorbel {

const std::set<std::string, std::less<>>& StockOverlays::names() {
    static const std::set<std::string, std::less<>> stock = [] {
        std::set<std::string, std::less<>> made;
        for (char letter = 'a'; letter <= 'q'; ++letter)
            made.insert(std::string("over_") + letter + "00a.c16");
        return made;
    }();
    return stock;
}

bool StockOverlays::isStockOverlay(std::string_view fileName, Game /*game*/) {
    return names().contains(toLowerAscii(fileName));
}

} // namespace quorbel
