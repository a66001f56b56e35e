/*
 * Renders a scanned grid as text that tests compare with literal strings. describeGrid walks the
 * genera in index order and the slots upward within each, so the order of the lines is fixed, and
 * it builds each line from left to right out of the parts the cell has. slotName supplies the
 * label both at the start of a line and in its links, so the two read alike.
 */
#pragma once
// One line of text per filled cell of a scanned grid, so that a test can state a whole grid.

#include "game/formats/SlotCode.h"
#include "game/model/SlotGrid.h"

#include <string>
#include <vector>

namespace quorbel::test {

// The label holds the slot's code and its number: Norn slot 40 gives "Norn 28 (40)", slot 15 gives
// "Norn P (15)".
inline std::string slotName(Genus genus, std::uint8_t slot) {
    return genusName(genus) + " " + slotCodeLabel(slot);
}

// Official cells with nothing found are left out. Agents and link reasons show only when present.
inline std::vector<std::string> describeGrid(const SlotGrid& grid) {
    std::vector<std::string> lines;
    for (int g = 0; g < kGenusCount; ++g) {
        const Genus genus = genusFromIndex(g);
        // The walk ends at 254, because 255 is the reserved slot FF and not a breed's slot.
        for (int slot = 0; slot < 255; ++slot) {
            const SlotGrid::Cell& cell = grid.cell(genus, static_cast<std::uint8_t>(slot));
            if (!cell) {
                continue;
            }
            const BreedInfo& b = *cell;
            const std::size_t art = b.files.sprites.count() + b.files.attachments.count() +
                                    b.files.extraSprites.size() + b.files.extraAttachments.size() +
                                    b.files.overlays.size();
            // A name alone does not keep an official cell. A cell of another kind is printed
            // however little it holds.
            if (b.kind == BreedKind::Official && b.dsGenome.empty() && b.c3Genome.empty() && art == 0 &&
                !b.inDs && !b.inC3) {
                continue;
            }
            // The slot comes from the breed's own data, not from the loop, so a breed stored in
            // the wrong cell shows in the text.
            std::string line = slotName(genus, b.slot) + " " + std::string(breedKindName(b.kind));
            if (!b.name.empty())
                line += " '" + b.name + "'";
            if (!b.dsGenome.empty())
                line += " ds=" + b.dsGenome + (b.dsGno.empty() ? "" : "+" + b.dsGno);
            if (!b.c3Genome.empty())
                line += " c3=" + b.c3Genome + (b.c3Gno.empty() ? "" : "+" + b.c3Gno);
            for (const ExtraGenome& extra : b.extraGenomes) {
                line += std::string(" extra=") + (extra.isDs ? "ds:" : "c3:") + extra.fileName +
                        (extra.gnoName.empty() ? "" : "+" + extra.gnoName);
            }
            if (b.inDs)
                line += " inDs";
            if (b.inC3)
                line += " inC3";
            if (b.primary)
                line += " primary";
            if (!b.genes.empty())
                line += " genes=" + std::to_string(b.genes.size());
            if (b.hasGenusGene)
                line += " genus=" + genusName(b.genusGene);
            if (art)
                line += " art=" + std::to_string(art);
            for (const BreedAgent& agent : b.agents) {
                line += std::string(" agent=") + (agent.isDs ? "ds:" : "c3:") + agent.fileName + "/" +
                        agent.eggName + (agent.primary ? "*" : "");
            }
            for (const SlotLink& link : b.links) {
                line += " link=" + slotName(link.genus, link.slot);
                // A link without a reason stays bare, as in "link=Norn 29 (41)"; one with both
                // ends in "[record,dependency]".
                if (link.fromRecord || link.fromDependency) {
                    line += std::string("[") + (link.fromRecord ? "record" : "") +
                            (link.fromRecord && link.fromDependency ? "," : "") +
                            (link.fromDependency ? "dependency" : "") + "]";
                }
            }
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace quorbel::test
