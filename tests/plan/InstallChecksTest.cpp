// The install dialog's decisions without a window: which message blocks Install, the order and
// wording of the notes, the genus note, and the destination rows' check.
#include "plan/InstallChecks.h"

#include "PlanFixtures.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using test::breedAt;
using test::move;

// Sets genus, slot and regions only. Any other field of PackageSlot keeps its default, so no
// expectation in these tests may rest on one.
PackageSlot packageSlot(Genus genus, std::uint8_t slot, RegionSet regions = {}) {
    PackageSlot s;
    s.genus = genus;
    s.slot = slot;
    s.regions = std::move(regions);
    return s;
}

// A row as the dialog holds it: the source slot first, then the destination. The destination's
// genus and slot are separate optionals, so a row can lack either half, and a test can leave out
// exactly one.
ChosenTarget chosen(Genus genus, std::uint8_t slot, std::optional<Genus> toGenus,
                    std::optional<std::uint8_t> toSlot) {
    return {genus, slot, toGenus, toSlot};
}

// One Norn slot 40 with files, proposed onto Norn 50; a grid with a third-party breed at 60.
struct Fixture {
    // The input points at this object's own plan and grid. A test can therefore change f.plan
    // after construction and checkInstall sees the change, but a copied Fixture would still point
    // into the one it was copied from. Unchanged, it describes an install with nothing to report,
    // since its destination Norn 50 isn't the slot occupied in the grid.
    Fixture() {
        plan.ok = true;
        plan.slots = {packageSlot(Genus::Norn, 40)};
        plan.slotsWithFiles = 1;
        grid.put(Genus::Norn, 60, breedAt(Genus::Norn, 60, BreedKind::ThirdParty, "Spotty"));
        in.sourceOk = true;
        in.plan = &plan;
        in.grid = &grid;
        in.backupsOn = true;
        in.rows = {chosen(Genus::Norn, 40, Genus::Norn, 50)};
        in.mappings = {move(Genus::Norn, 40, Genus::Norn, 50)};
    }
    InstallPlan plan;
    SlotGrid grid;
    InstallCheckInput in;
};

// Each case breaks one thing in an otherwise installable fixture. The check must then switch
// Install off and return that message as its single paragraph.
TEST(CheckInstall, BlockingMessagesComeFirstInTheirOrder) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; whatever a case
        // changes must be reachable through the Fixture it is handed.
        void (*change)(Fixture&);
        std::string text;
    };
    const Case cases[] = {
        {"source not prepared", [](Fixture& f) { f.in.sourceOk = false, f.in.sourceError = "Bad archive"; },
         "Error: Bad archive"},
        {"source not prepared, a required file failed to unpack",
         [](Fixture& f) {
             f.in.sourceOk = false, f.in.sourceError = "Could not extract";
             // With this flag set, the list of unpack failures follows the source error after a
             // blank line, within the same blocking paragraph.
             f.in.unpackRequiredProblem = true,
             f.in.unpackText = "1 file could not be unpacked:\n  - a (x)\n";
         },
         "Error: Could not extract\n\n1 file could not be unpacked:\n  - a (x)\n"},
        {"a breed file failed to unpack",
         [](Fixture& f) {
             // Here the source itself is fine and the failed breed file alone blocks. The unpack
             // text already ends in a line break, so the closing sentence starts on its own line.
             f.in.unpackFailedBreedFile = true,
             f.in.unpackText = "1 file could not be unpacked:\n  - a04a.c16 (x)\n";
         },
         "1 file could not be unpacked:\n  - a04a.c16 (x)\nRequired breed files are missing. Install from a "
         "fully "
         "extracted folder."},
        {"no breed slot, other notes pending",
         [](Fixture& f) {
             // The count is cleared together with the slots so that the plan stays consistent with
             // itself.
             f.plan.slots.clear(), f.plan.slotsWithFiles = 0;
             // This pending note must not appear in the expected text: a blocking message replaces
             // the other notes, it doesn't stack on them.
             f.in.notes = {"odd"};
         },
         "No breed slots detected in this archive."},
        {"the plan's own message", [](Fixture& f) { f.plan.slots.clear(), f.plan.message = "Reserved slot"; },
         "Reserved slot"},
        {"a row without a free slot", [](Fixture& f) { f.in.rows[0].slot.reset(); },
         "There aren't enough free slots for this breed. Choose another target genus."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so one case's damage can't carry over into the next.
        Fixture f;
        c.change(f);
        const InstallCheck check = checkInstall(f.in);
        EXPECT_FALSE(check.installEnabled);
        ASSERT_EQ(check.paragraphs.size(), 1u);
        EXPECT_EQ(check.paragraphs[0].kind, InstallNoteKind::Blocking);
        EXPECT_EQ(check.text(), c.text);
    }
    // The control: without a change, Install is enabled and the text is empty. This shows that the
    // blocks above come from the changes and not from the fixture.
    Fixture clean;
    const InstallCheck ok = checkInstall(clean.in);
    EXPECT_TRUE(ok.installEnabled);
    EXPECT_EQ(ok.text(), "") << "nothing to say";
}

// One input that triggers seven notes at once, none of them blocking. It fixes their order first
// and then the wording of most of them.
TEST(CheckInstall, NotesStackFromUnpackFailuresDownToReplacedBreedFiles) {
    Fixture f;
    f.in.unpackText = "1 file could not be unpacked:\n  - readme.txt (x)\n";
    // Six warnings, one more than the note lists: w1 to w5 are shown and the remaining 6 - 5 = 1
    // becomes "...and 1 more".
    f.in.notes = {"w1", "w2", "w3", "w4", "w5", "w6"};
    f.plan.slots = {packageSlot(Genus::Norn, 40), packageSlot(Genus::Norn, 41),
                    packageSlot(Genus::Norn, 42, {BodyRegion::Head, BodyRegion::Tail})};
    // Two of the three slots have files. Norn 42 is only referenced, so its row may stay without a
    // destination and Install is still enabled; its regions supply the "(Head, Tail)" in the note.
    f.plan.slotsWithFiles = 2;
    f.plan.emptyReferencedSlots = {{Genus::Norn, 42}};
    f.plan.reinstallTargets = {{Genus::Norn, 60}};
    // Norn 60 is occupied by Spotty and is also the reinstall target, so it yields both the
    // already-installed and the replaced-files note. Norn 1 is an official slot and yields the
    // note on official slots.
    f.in.rows = {chosen(Genus::Norn, 40, Genus::Norn, 60), chosen(Genus::Norn, 41, Genus::Norn, 1),
                 chosen(Genus::Norn, 42, std::nullopt, std::nullopt)};
    f.in.mappings = {move(Genus::Norn, 40, Genus::Norn, 60), move(Genus::Norn, 41, Genus::Norn, 1)};
    // The last field selects the sentence: false for a shared file that is replaced, true for a
    // Docking Station copy that takes precedence over the Creatures 3 one.
    f.in.sharedTargets = {{"moo.wav", "Sounds", false}, {"x.catalogue", "Catalogue", true}};
    f.in.writtenFiles = {{"mover.gen", "Genetics"}, {"mover.agents", "My Agents"}};
    const InstallCheck check = checkInstall(f.in);
    EXPECT_TRUE(check.installEnabled);
    std::vector<InstallNoteKind> kinds;
    for (const InstallParagraph& p : check.paragraphs) {
        kinds.push_back(p.kind);
    }
    EXPECT_EQ(kinds, (std::vector<InstallNoteKind>{
                         InstallNoteKind::UnpackFailures, InstallNoteKind::PackageWarnings,
                         InstallNoteKind::AlreadyInstalled, InstallNoteKind::EmptyReferencedSlots,
                         InstallNoteKind::SharedFiles, InstallNoteKind::OfficialSlots,
                         InstallNoteKind::ReplacedBreedFiles}));
    // Stops the test here if a note is missing, because the checks below index up to paragraph 6.
    ASSERT_EQ(check.paragraphs.size(), 7u);
    EXPECT_EQ(check.paragraphs[1].text,
              "Package Warnings\n  - w1\n  - w2\n  - w3\n  - w4\n  - w5\n  ...and 1 more\n");
    EXPECT_EQ(check.paragraphs[2].text,
              "This package is already installed at Norn 3C (60). Installing again will "
              "update that copy. Choose another slot for a second copy.");
    EXPECT_EQ(check.paragraphs[3].text,
              "This breed references empty slot Norn 2A (42) (Head, Tail) for some body "
              "parts. Creatures will draw those parts using fallback artwork.");
    EXPECT_EQ(
        check.paragraphs[4].text,
        "This package will replace a shared file: moo.wav in Sounds. The change affects all worlds. The "
        "existing file will be backed up and restored on uninstall.\nCreatures will use the Docking Station "
        "copy of x.catalogue in Catalogue in place of the Creatures 3 copy. Uninstalling the breed removes "
        "the override.");
    EXPECT_EQ(check.paragraphs[6].text, "Files with matching names in Norn 3C (60) (Spotty) will be "
                                        "replaced. Existing files will be backed up.");

    // Backups off and agent-only mode change only the endings.
    f.in.backupsOn = false;
    // Both switches are set on the same fixture, so the notes keep their positions 4 and 6.
    // Agent-only mode moves the moment of writing to the first use of the egg; backups off changes
    // what is said about restoring.
    f.in.agentOnly = true;
    const InstallCheck off = checkInstall(f.in);
    EXPECT_NE(off.paragraphs[4].text.find(
                  "The file is replaced when the egg is first injected and is not backed up."),
              std::string::npos);
    EXPECT_NE(off.paragraphs[4].text.find("Creatures writes the file when you first use the egg."),
              std::string::npos);
    EXPECT_TRUE(off.paragraphs[6].text.ends_with("Backups are off. Replaced files can't be restored."));
}

// A genome that draws only on official slots (no files of its own) names every one of them, and
// every file the install writes there, which the program cannot delete from an official slot.
TEST(CheckInstall, OfficialSlotsAreNamedEachWithWhatTheInstallWrites) {
    Fixture f;
    f.plan.slots = {packageSlot(Genus::Norn, 0), packageSlot(Genus::Norn, 1), packageSlot(Genus::Norn, 3)};
    f.plan.slotsWithFiles = 0;
    f.in.rows = {chosen(Genus::Norn, 0, std::nullopt, std::nullopt),
                 chosen(Genus::Norn, 1, std::nullopt, std::nullopt),
                 chosen(Genus::Norn, 3, std::nullopt, std::nullopt)};
    // Only Norn 0 is mapped, yet the note must name 0, 1 and 3, so the mappings alone can't be its
    // source.
    f.in.mappings = {move(Genus::Norn, 0, Genus::Norn, 0)}; // the dialog's fallback onto the first slot
    // The agents file is given second but expected last, since the note orders the files by folder
    // name: Genetics, Images, My Agents.
    f.in.writtenFiles = {{"bruiny.gen", "Genetics"}, {"bruiny.agents", "My Agents"}, {"egg.c16", "Images"}};
    const InstallCheck check = checkInstall(f.in);
    EXPECT_TRUE(check.installEnabled);
    ASSERT_EQ(check.paragraphs.size(), 1u);
    EXPECT_EQ(check.paragraphs[0].kind, InstallNoteKind::OfficialSlots);
    EXPECT_EQ(
        check.paragraphs[0].text,
        "This genome will be installed alongside official breeds at Norn A (0), Norn B (1), Norn D (3). "
        "The install writes bruiny.gen in Genetics; egg.c16 in Images; bruiny.agents in My Agents and an "
        "install record. Breeds in official slots can't be deleted here: to remove this one later, delete "
        "those files by hand.");
}

// Compares the genus in the package's genes, Grendel here, with the destination genus of each row.
// A difference produces a note and a suggestion but isn't tested as a block.
TEST(CheckInstall, GenusNoteFollowsTheRowsWithFiles) {
    struct Case {
        std::vector<std::optional<Genus>> targets;
        std::string note;
        bool mismatch;
    };
    const Case cases[] = {
        {{Genus::Grendel, Genus::Grendel}, "Genetics: this breed is a Grendel.", false},
        {{Genus::Norn, Genus::Ettin},
         "This breed's genus in Creatures is Grendel. Its artwork will use Norn and "
         "Ettin slots.",
         true},
        {{Genus::Norn, Genus::Norn},
         "This breed's genus in Creatures is Grendel. Its artwork will use Norn and "
         "Norn slots.",
         true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.in.hasGeneticGenus = true;
        f.in.geneticGenus = Genus::Grendel;
        f.plan.slots = {packageSlot(Genus::Grendel, 40), packageSlot(Genus::Grendel, 41)};
        // Both slots count as having files, so both rows take part in the note.
        f.plan.slotsWithFiles = 2;
        f.in.rows = {chosen(Genus::Grendel, 40, c.targets[0], 50),
                     chosen(Genus::Grendel, 41, c.targets[1], 51)};
        const InstallCheck check = checkInstall(f.in);
        EXPECT_EQ(check.genusNote, c.note);
        EXPECT_EQ(check.genusMismatch, c.mismatch);
        // The suggestion is the genetic genus, and it is present exactly when there is a mismatch.
        EXPECT_EQ(check.suggestedGenus, c.mismatch ? std::optional<Genus>(Genus::Grendel) : std::nullopt);
    }
    Fixture none;
    EXPECT_EQ(checkInstall(none.in).genusNote, "") << "no genus gene: no note";
}

TEST(ChosenTargets, EachSourceSlotNeedsItsOwnDestination) {
    struct Case {
        std::vector<ChosenTarget> rows;
        std::string refusal;
    };
    // A destination is a genus and slot together: Norn 50 and Ettin 50 don't clash, but Norn 50
    // twice does. Two slots may swap places, as 40 to 41 and 41 to 40, because only destinations
    // are compared with each other. An empty list of rows gives no error.
    const Case cases[] = {
        {{chosen(Genus::Norn, 40, Genus::Norn, 50), chosen(Genus::Norn, 41, Genus::Ettin, 50)}, ""},
        {{chosen(Genus::Norn, 40, Genus::Norn, 41), chosen(Genus::Norn, 41, Genus::Norn, 40)}, ""},
        {{chosen(Genus::Norn, 40, std::nullopt, 50)}, "Select a target genus for Norn 28 (40)."},
        {{chosen(Genus::Norn, 40, Genus::Norn, 50), chosen(Genus::Norn, 41, Genus::Norn, std::nullopt)},
         "Select a target slot for Norn 29 (41)."},
        {{chosen(Genus::Norn, 40, Genus::Norn, 50), chosen(Genus::Norn, 41, Genus::Norn, 50)},
         "Choose a different destination for each source slot."},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenTargetsError(c.rows), c.refusal);
    }
}

// The text helpers on their own, with inputs at the points where their output changes form.
TEST(InstallCheckTexts, GroupedNamesAndLists) {
    // Names are grouped by folder, and the folders come out in alphabetical order: Body Data
    // precedes Images although it was given last.
    EXPECT_EQ(joinGroupedNames({{"a", "Images"}, {"b", "Images"}, {"c", "Images"}, {"d", "Body Data"}}),
              "d in Body Data; a, b, c in Images");
    // A folder lists at most four names; with five, the remaining 5 - 4 = 1 is only counted.
    EXPECT_EQ(joinGroupedNames({{"a", "X"}, {"b", "X"}, {"c", "X"}, {"d", "X"}, {"e", "X"}}),
              "a, b, c, d and 1 more in X");
    EXPECT_EQ(joinWithAnd({"Norn", "Ettin", "Geat"}), "Norn, Ettin and Geat");
    EXPECT_EQ(joinWithAnd({"Norn"}), "Norn");
    // Slot 0 is written as the letter A, while a higher slot such as 60 appears in hexadecimal, as
    // 3C in the notes above. The decimal number follows in both forms.
    EXPECT_EQ(slotText(Genus::Norn, 0), "Norn A (0)");
    EXPECT_EQ(genusText(3), "Geat");
    // A number past the last known genus gives a word that can be displayed, so callers needn't
    // check the range first.
    EXPECT_EQ(genusText(4), "Unknown");
}

} // namespace
} // namespace quorbel
