#include "MainFrameFixture.h"
#include "ui/BatchReslotDialog.h"

#include <wx/listbox.h>

namespace quorbel {
namespace {

using BatchReslotEntry = test::MainFrameTest;

// The main window's batch reslot opens the batch dialog for the selected slots, with the window
// as its parent; a cancelled dialog changes nothing and refreshes nothing.
TEST_F(BatchReslotEntry, BatchReslotOpensTheBatchDialogForTheSelection) {
    settings().dsDirectory = makeGame("DS");
    open(false);
    ASSERT_TRUE(frame->dsDirs.complete());
    for (const std::uint8_t slot : {40, 41}) {
        BreedInfo breed;
        breed.slot = slot;
        breed.kind = BreedKind::ThirdParty;
        breed.name = "breed " + std::to_string(slot);
        frame->slotGrid.put(Genus::Norn, slot, breed);
    }
    std::vector<std::string> items;
    answers.then([&](wxDialog* dialog) {
        auto* batch = dynamic_cast<BatchReslotDialog*>(dialog);
        EXPECT_NE(batch, nullptr);
        if (batch != nullptr) {
            EXPECT_EQ(batch->GetParent(), frame);
            for (unsigned i = 0; i < batch->breedList->GetCount(); ++i) {
                items.push_back(batch->breedList->GetString(i).utf8_string());
            }
        }
        return wxID_CANCEL;
    });
    frame->ReslotBreeds(Genus::Norn, {40, 41});
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Reslot Multiple Breeds");
    EXPECT_EQ(items, (std::vector<std::string>{"28 (40): breed 40", "29 (41): breed 41"}));
    EXPECT_TRUE(frame->slotGrid.cell(Genus::Norn, 40) && frame->slotGrid.cell(Genus::Norn, 41));
}

} // namespace
} // namespace quorbel
