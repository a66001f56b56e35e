/*
 * Tests the search view of SlotGridPanel and the dropping of files onto the grid. SetFilter picks
 * the matching slots and gives each a start and a target position; StepAnimation places them for a
 * given time, which lets tests pass in times counted from animationStart() instead of waiting.
 * Drops go through the panel's own SlotGridDropTarget, whose follow-up work runs later from the
 * event loop, so processEvents must come before a look at the resulting calls or messages.
 */
#include "GridFixture.h"
#include "support/DialogAnswers.h"
#include "support/TempDir.h"
#include "ui/GuiText.h"

namespace quorbel {
namespace {

using test::SlotGridTest;

TEST(CaseFolding, SameInEveryLocale) {
    // × and ÷ lie 32 code points apart, just like À and à, so shifting the whole block would turn
    // one into the other. Ÿ has its lower case in another block, and the capital has the even code
    // point in Ā but the odd one in Ĺ, so no single rule covers the row.
    const std::pair<const char*, const char*> cases[] = {
        {"AbZ09", "abz09"}, {"ÀÉÎÕÜÞ", "àéîõüþ"}, {"×ß÷", "×ß÷"},   {"ĀāĹĺŊŸŹſ", "āāĺĺŋÿźs"},
        {"İı", "iı"},       {"ΆΈΣΩ", "άέσω"},     {"ЁЖЯѢ", "ёжяѣ"}, {"漢字", "漢字"},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(foldCase(wxString::FromUTF8(text)).utf8_string(), folded) << text;
    }
}

// One millisecond in nanoseconds, the unit of the panel's animation times.
constexpr std::int64_t kMs = 1'000'000;

std::vector<int> resultSlots(const SlotGridPanel& panel) {
    std::vector<int> slots;
    for (const SearchResultCell& cell : panel.searchResults()) {
        slots.push_back(cell.slot);
    }
    return slots;
}

class SearchFixture : public SlotGridTest {
protected:
    void SetUp() override {
        SlotGridTest::SetUp();
        // A skip in the base SetUp returns only from that function; without this check the lines
        // below would run on a fixture that is not set up.
        if (IsSkipped()) {
            return;
        }
        // "bet" finds 30 as well as 31, so a match inside a name counts, not just one at its
        // start.
        putBreed(3, BreedKind::Official, "Alpha");
        putBreed(30, BreedKind::ThirdParty, "Alphabet Soup");
        putBreed(31, BreedKind::ThirdParty, "beta");
        putBreed(90, BreedKind::ThirdParty, "ÜBERNORN");
        putBreed(100, BreedKind::Available, ""); // no name: never matches
        BreedInfo& genomeNamed = putBreed(120, BreedKind::ThirdParty, "");
        genomeNamed.dsGenome = "norn.alpha.gen"; // the display name falls back to the genome
    }
    // Runs the animation to its end.
    void settle() { panel->StepAnimation(panel->animationStart() + 300 * kMs); }
};

TEST_F(SearchFixture, MatchesDisplayNamesOfEveryKindInSlotOrder) {
    struct Case {
        const char* typed;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {"alp", {3, 30, 120}},
        {"BET", {30, 31}},
        {"über", {90}} /* names are UTF-8: case is ignored beyond ASCII */,
        {"ÜbErN", {90}},
        {"1a", {}} /* slot codes are not searched */,
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->SetFilter(c.typed);
        EXPECT_TRUE(panel->searchMode());
        EXPECT_EQ(resultSlots(*panel), c.slots);
        EXPECT_TRUE(panel->animating());
        settle();
        for (std::size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_EQ(panel->HitTest(centreOf(c.slots[i])), c.slots[i]) << "hit where it is drawn";
        }
    }
    EXPECT_EQ(searchResultsHeader(0), "Search Results (0 matches):");
    EXPECT_EQ(searchResultsHeader(1), "Search Results (1 match):");
    EXPECT_EQ(searchResultsHeader(2), "Search Results (2 matches):");

    panel->SetFilter("zzz");
    panel->StepAnimation(panel->animationStart() + 16 * kMs);
    EXPECT_FALSE(panel->animating()) << "no match: the first tick stops the timer";
    EXPECT_EQ(panel->HitTest(centreOf(3)), -1) << "nothing is hit in an empty search view";

    // An empty text ends search mode without an animation back.
    panel->SetFilter("");
    EXPECT_FALSE(panel->searchMode());
    EXPECT_TRUE(panel->searchResults().empty());
    EXPECT_FALSE(panel->animating());
    EXPECT_EQ(panel->HitTest(centreOf(3)), 3) << "the normal grid is back at once";
}

TEST_F(SearchFixture, CellsGlideFromWhereTheyAreToTheirPackedPlaces) {
    panel->SetFilter("alp");
    const std::int64_t start = panel->animationStart();
    const wxRect home = panel->GetCellRect(30);
    // Slot 30 is the second match after 3, so its packed place has index 1.
    const wxPoint target = panel->SearchCellPosition(1);
    const SearchResultCell& cell = panel->searchResults()[1];
    ASSERT_EQ(cell.slot, 30);
    EXPECT_EQ(cell.startX, home.x);
    EXPECT_EQ(cell.startY, home.y) << "a new match starts from its grid cell";
    EXPECT_EQ(cell.targetX, target.x);
    EXPECT_EQ(cell.targetY, target.y);

    struct Frame {
        int ms;
        float covered;
    };
    // Progress eases as 3t² - 2t³ over 300 ms: at 75 ms t is 0.25, and 0.1875 - 0.03125 = 0.15625
    // of the way is covered. A time before the start, such as -20, counts as 0.
    for (const Frame f : {Frame{0, 0.0f}, Frame{75, 0.15625f}, Frame{150, 0.5f}, Frame{-20, 0.0f}}) {
        SCOPED_TRACE(f.ms);
        panel->StepAnimation(start + f.ms * kMs);
        const SearchResultCell& now = panel->searchResults()[1];
        EXPECT_NEAR(now.currentY, home.y + f.covered * (target.y - home.y), 0.01);
        EXPECT_TRUE(panel->animating());
    }
    // The frame at -20 put the cell back at its start, so it has to be moved half-way again.
    panel->StepAnimation(start + 150 * kMs);
    const float midY = panel->searchResults()[1].currentY;

    // Typing on while cells move: matches that stay continue from where they are.
    panel->SetFilter("alph");
    ASSERT_EQ(resultSlots(*panel), (std::vector<int>{3, 30, 120}));
    EXPECT_FLOAT_EQ(panel->searchResults()[1].startY, midY);
    // With 3 and 120 gone, slot 30 moves from index 1 to 0; its position must follow the slot, not
    // the index.
    panel->SetFilter("alphab");
    ASSERT_EQ(resultSlots(*panel), std::vector<int>{30});
    EXPECT_FLOAT_EQ(panel->searchResults()[0].startY, midY)
        << "still mid-way, now heading for the first place";
    settle();
    // Compared exactly: at the end a cell must sit on its target, not at an interpolated value
    // close to it.
    EXPECT_EQ(panel->searchResults()[0].currentX, panel->SearchCellPosition(0).x);
    EXPECT_EQ(panel->searchResults()[0].currentY, panel->SearchCellPosition(0).y);
    EXPECT_FALSE(panel->animating());

    // Widening again: a slot that comes back starts from its grid cell.
    panel->SetFilter("alp");
    EXPECT_EQ(panel->searchResults()[0].startY, panel->GetCellRect(3).y);
    settle();

    // The same text again, in any case, starts nothing.
    const std::int64_t settledStart = panel->animationStart();
    panel->SetFilter("ALP");
    EXPECT_EQ(panel->animationStart(), settledStart);
    EXPECT_FALSE(panel->animating());
}

TEST_F(SearchFixture, ResizingDuringTheAnimationLandsOnTheNewPlaces) {
    panel->SetFilter("alp");
    const std::int64_t start = panel->animationStart();
    panel->StepAnimation(start + 100 * kMs);
    // A new width changes the cell size and so the targets while cells are under way. If the start
    // time moved too, every resize would prolong the animation.
    place(400, 400);
    EXPECT_EQ(panel->animationStart(), start) << "the end time stays";
    panel->StepAnimation(start + 300 * kMs);
    for (std::size_t i = 0; i < panel->searchResults().size(); ++i) {
        const wxPoint target = panel->SearchCellPosition(static_cast<int>(i));
        EXPECT_EQ(panel->searchResults()[i].currentX, target.x);
        EXPECT_EQ(panel->searchResults()[i].currentY, target.y);
    }
    // No StepAnimation follows here: with the animation over, nothing else would move the cells,
    // so the resize itself must.
    place(700, 400); // at rest: the cells jump to their places
    EXPECT_EQ(panel->searchResults()[2].currentX, panel->SearchCellPosition(2).x);
}

TEST_F(SearchFixture, TimerDrivesTheAnimationToItsEnd) {
    frame->Show();
    panel->SetFilter("alp");
    // The panel's own timer does the stepping here; 450 ms leave 150 ms beyond the animation for
    // timer delays.
    test::processEvents(std::chrono::milliseconds(450));
    EXPECT_FALSE(panel->animating());
    EXPECT_EQ(panel->searchResults()[2].currentY, panel->SearchCellPosition(2).y);
    frame->Hide();
}

using GridDrop = SlotGridTest;

TEST_F(GridDrop, DroppedPackagesReachTheEntryPointAfterTheDrop) {
    test::TempDir packages;
    packages.write("Breed.ZIP", "PK");
    packages.write("egg.Agents", "PRAY");
    packages.write("pack.rar", "Rar!");
    packages.write("readme.txt", "hello");
    packages.write("second.agent", "PRAY");
    std::filesystem::create_directories(packages / "Folder");
    putBreed(14, BreedKind::Official, "Protected");
    struct Case {
        const char* what;
        std::vector<std::string> names;
        wxPoint at;
        bool accepted;
        std::string call; // empty: none
    };
    const wxPoint slot30 = centreOf(30);
    // An accepted call ends in the slot under the pointer, or in -1 where no cell was hit. Of two
    // files only the first goes on, and extensions match in any case.
    const Case cases[] = {
        {"a ZIP on slot 30",
         {"Breed.ZIP"},
         slot30,
         true,
         "install-path " + (packages / "Breed.ZIP").string() + " 0 30"},
        {"a folder on a header band",
         {"Folder"},
         wxPoint(40, 8),
         true,
         "install-path " + (packages / "Folder").string() + " 0 -1"},
        {"an agent file onto an official breed keeps the slot",
         {"egg.Agents", "second.agent"},
         centreOf(14),
         true,
         "install-path " + (packages / "egg.Agents").string() + " 0 14"},
        {"a RAR archive goes on, so that its notice can be shown",
         {"pack.rar"},
         slot30,
         true,
         "install-path " + (packages / "pack.rar").string() + " 0 30"},
        {"a text file", {"readme.txt"}, slot30, false, ""},
        {"nothing", {}, slot30, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::DialogAnswers answers;
        // Only a refused drop that has files opens a message, so an answer is prepared just for
        // that; an empty drop is refused silently.
        if (!c.accepted && !c.names.empty()) {
            answers.thenEnd(wxID_OK);
        }
        wxArrayString names;
        for (const std::string& name : c.names) {
            names.push_back((packages / name).string());
        }
        // GetDropTarget returns the base class, and the window owns the object, so it must not be
        // deleted here.
        auto* target = dynamic_cast<SlotGridDropTarget*>(panel->GetDropTarget());
        ASSERT_NE(target, nullptr);
        // The program the files come from may be waiting until this returns, so the install and
        // the message are both left to the event loop. The checks before processEvents prove that
        // neither has started yet.
        EXPECT_EQ(target->OnDropFiles(c.at.x, c.at.y, names), c.accepted);
        EXPECT_EQ(panel->dropTargetSlot(), -1) << "the highlight is gone after every drop";
        EXPECT_TRUE(main.calls.empty()) << "nothing starts inside the drop callback";
        EXPECT_TRUE(answers.shown.empty());
        test::processEvents(std::chrono::milliseconds(20));
        // take() also empties the record, which the next case relies on when it expects no calls.
        EXPECT_EQ(main.take(),
                  c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
        if (!c.accepted && !c.names.empty()) {
            ASSERT_EQ(answers.shown.size(), 1u);
            EXPECT_EQ(answers.shown[0].title, "Unsupported File");
            EXPECT_EQ(answers.shown[0].message, "Drop an .agent, .agents, or .zip file, or a folder.");
        } else {
            EXPECT_TRUE(answers.shown.empty());
        }
    }
}

TEST_F(GridDrop, HighlightFollowsTheDragAndLeavesWithIt) {
    auto* target = dynamic_cast<SlotGridDropTarget*>(panel->GetDropTarget());
    ASSERT_NE(target, nullptr);
    const wxPoint a = centreOf(40);
    // The target hands back the drag result it was given, copy or move. Refusing beside the cells
    // would prevent a drop there, which is accepted without a slot.
    EXPECT_EQ(target->OnEnter(a.x, a.y, wxDragCopy), wxDragCopy);
    EXPECT_EQ(panel->dropTargetSlot(), 40);
    const wxPoint b = centreOf(41);
    EXPECT_EQ(target->OnDragOver(b.x, b.y, wxDragMove), wxDragMove);
    EXPECT_EQ(panel->dropTargetSlot(), 41);
    EXPECT_EQ(target->OnDragOver(5, 5, wxDragCopy), wxDragCopy) << "never refused, also beside the cells";
    EXPECT_EQ(panel->dropTargetSlot(), -1);
    // Puts the highlight back on 41, since the margin had cleared it and OnLeave would have
    // nothing to remove.
    target->OnDragOver(b.x, b.y, wxDragCopy);
    target->OnLeave();
    EXPECT_EQ(panel->dropTargetSlot(), -1);
}

} // namespace
} // namespace quorbel
