/*
 * Checks the question asked before a breed's slots are deleted or moved while saved creatures
 * still use them. Small builders make scans by hand, so no world is read from disk. The first test
 * compares the title, message and check box that affectedCreaturesQuestion() derives from a scan;
 * the others run confirmAffectedCreatures() with scripted answers and check its return value, the
 * update flag it writes and the dialogs it showed. Both functions get the same slot list, so the
 * gene lists below decide which creatures count as affected.
 */
#include "ui/AffectedCreatures.h"
#include "support/DialogAnswers.h"
#include "support/GuiTest.h"

#include <wx/button.h>
#include <wx/checkbox.h>

namespace quorbel {
namespace {

using Genes = std::vector<SavedAppearance>;

// A world or export holding one creature per gene list.
CreatureSource source(const std::string& name, const std::vector<Genes>& creatures, bool ok = true,
                      std::uint64_t skipped = 0) {
    // ok and skipped are set independently because the message treats them differently: an ok
    // source with skipped files is listed under unreadable genome files, while one that is not ok
    // is listed as not read in full, whatever its skipped count.
    CreatureSource s;
    s.name = name;
    s.ok = ok;
    s.skipped = skipped;
    for (const Genes& genes : creatures) {
        SavedCreature creature;
        creature.appearance = genes;
        s.creatures.push_back(creature);
    }
    return s;
}

// Problems are folders that failed as a whole, so they have no source of their own and appear in
// the message as the text given here.
SavedCreatureScan scanOf(std::vector<CreatureSource> sources, std::vector<std::string> problems = {}) {
    SavedCreatureScan scan;
    scan.sources = std::move(sources);
    scan.problems = std::move(problems);
    return scan;
}

// Norn slot 40 is the breed's; Grendel 40 and Norn 41 are not.
const std::vector<SlotKey> kSlots = {{Genus::Norn, 40}, {Genus::Grendel, 26}};
// In each gene the middle number is matched against the genus and the last against the slot.
const Genes kUses = {{0, 0, 40}, {1, 0, 40}}; // two genes on the slot: the creature counts once
// Matches the second key alone, so a creature with these genes is counted only if the whole slot
// list is searched, not just the breed's first slot.
const Genes kUsesLinked = {{2, 1, 26}};
// Each gene shares one half of the Norn 40 key, the slot number or the genus, so a comparison that
// looked at one half alone would wrongly count this creature.
const Genes kOther = {{0, 1, 40}, {1, 0, 41}};

TEST(AffectedCreaturesText, MessagesAndTitlesOfEachCase) {
    struct Case {
        const char* what;
        SavedCreatureScan worlds;
        // Empty means that no export scan is passed at all, which differs from a scan that found
        // nothing.
        std::optional<SavedCreatureScan> exports;
        CreatureChange mode;
        // Says that an update is possible, not that the box appears: one case sets it and still
        // expects no check box, because no creature is affected.
        bool canUpdate;
        const char* title;
        const char* message;
        bool checkBox;
    };
    // Totals are summed over the worlds. In the partly read case, Eden and Half have one affected
    // creature each, giving 2 genomes, although Half was not read in full. The unreadable files
    // are Eden's 2 and Bad's 1, giving 3; Half's 3 are left out because Half is already listed as
    // not read in full. Worlds without an affected creature, such as Quiet, are not listed under
    // the affected ones.
    const Case cases[] = {
        {"delete, one creature in one world: singular texts",
         scanOf({source("Eden", {kUses, kOther}), source("Quiet", {kOther})}), std::nullopt,
         CreatureChange::Delete, false, "Creatures Will Be Affected",
         "1 genome in saved worlds references this breed slot. It may belong to a creature, an egg, or an "
         "unborn "
         "creature.\n\nThis creature will remain in its world and use fallback artwork.\n\nAffected worlds:\n"
         "  - Eden: 1\n\nContinue with deleting this breed?",
         false},
        {"reslot with the check box, plural, the linked slot counts too",
         scanOf({source("Eden", {kUses, kUsesLinked}), source("Ärger", {kUses})}), std::nullopt,
         CreatureChange::Reslot, true, "Creatures Will Be Affected",
         "3 genomes in saved worlds reference this breed slot. They may belong to creatures, eggs, or unborn "
         "creatures.\n\nTheir genomes will point to the new slot so they keep their appearance. Clear the "
         "checkbox "
         "to keep the old slot and use fallback artwork.\n\nAffected worlds:\n  - Eden: 2\n  - Ärger: 1\n\n"
         "Continue with reslotting?",
         true},
        {"reslot without the check box", scanOf({source("Eden", {kUses})}), std::nullopt,
         CreatureChange::Reslot, false, "Creatures Will Be Affected",
         "1 genome in saved worlds references this breed slot. It may belong to a creature, an egg, or an "
         "unborn "
         "creature.\n\nThis creature cannot be moved with the breed and will continue using the old slot.\n\n"
         "Affected worlds:\n  - Eden: 1\n\nContinue with reslotting?",
         false},
        {"worlds partly read, not read, and a folder that failed, with affected creatures",
         scanOf({source("Eden", {kUses}, true, 2), source("Broken", {}, false, 0),
                 source("Half", {kUses}, false, 3), source("Bad", {}, true, 1)},
                {"/w (Permission denied)"}),
         std::nullopt, CreatureChange::Delete, false, "Creatures Will Be Affected",
         "2 genomes in saved worlds reference this breed slot. They may belong to creatures, eggs, or unborn "
         "creatures.\n\nThese creatures will remain in their worlds and use fallback artwork.\n\n"
         "Affected worlds:\n  - Eden: 1\n  - Half: 1\n\n3 genome files could not be read in these worlds:\n"
         "  - Eden\n  - Bad\n\nThese worlds could not be read in full:\n  - Broken\n  - Half\n\n"
         "A saved-worlds folder could not be read, so its worlds were not checked:\n  - /w (Permission "
         "denied)\n\n"
         "Continue with deleting this breed?",
         false},
        {"a world that could not be read is not counted as 0 genome files",
         scanOf({source("Eden", {kUses}), source("Broken", {}, false, 0)}), std::nullopt,
         CreatureChange::Delete, false, "Creatures Will Be Affected",
         "1 genome in saved worlds references this breed slot. It may belong to a creature, an egg, or an "
         "unborn "
         "creature.\n\nThis creature will remain in its world and use fallback artwork.\n\nAffected worlds:\n"
         "  - Eden: 1\n\nThis world could not be read in full:\n  - Broken\n\nContinue with deleting this "
         "breed?",
         false},
        {"nothing affected, worlds unchecked: a message box without the check box",
         scanOf({source("Broken", {}, false), source("Eden", {kOther}, true, 1)}, {"/gone (No such file)"}),
         std::nullopt, CreatureChange::Reslot, true, "Some Worlds Could Not Be Checked",
         "The scan found no affected creatures in the worlds it could check.\n\nSome worlds could not be "
         "checked:\n"
         "  - Broken\n  - Eden\n  - /gone (No such file)\n\nContinue with reslotting?",
         false},
        {"only an export affected (one: creature, uses)", scanOf({source("Eden", {kOther})}),
         scanOf({source("Sam.creature", {kOther, kUses}), source("Kim.creature", {kOther})}),
         CreatureChange::Delete, false, "Creatures Will Be Affected",
         "The scan found no affected creatures in the worlds it could check.\n\n1 exported creature in My "
         "Creatures also uses this breed:\n  - Sam.creature\nThese exports will remain unchanged and may use "
         "different artwork when imported.\n\nContinue with deleting this breed?",
         false},
        {"exports of a reslot are updated; two: creatures, use; incomplete ones unreadable", scanOf({}),
         scanOf({source("A.creature", {kUses}, true, 1), source("B.exp", {kUsesLinked}),
                 source("C.exp", {kUses}, false), source("D.exp", {kOther}, true, 2)},
                {"/exports (Input/output error)"}),
         CreatureChange::Reslot, false, "Creatures Will Be Affected",
         "The scan found no affected creatures in the worlds it could check.\n\n2 exported creatures in My "
         "Creatures also use this breed:\n  - A.creature\n  - B.exp\nThese exports will be updated to the "
         "new "
         "slot.\n\nMy Creatures could not be fully read. Some affected exports may not be listed.\n  - "
         "C.exp\n"
         "  - D.exp\n  - /exports (Input/output error)\n\nContinue with reslotting?",
         false},
        {"only an export unreadable", scanOf({}), scanOf({source("X.creature", {}, false)}),
         CreatureChange::Delete, false, "Some Files Could Not Be Checked",
         "The scan found no affected creatures in the worlds it could check.\n\nMy Creatures could not be "
         "fully "
         "read. Some affected exports may not be listed.\n  - X.creature\n\nContinue with deleting this "
         "breed?",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scan is passed by pointer, null when the case has none; the expected texts of those
        // cases have no part about My Creatures.
        const AffectedCreaturesQuestion q = affectedCreaturesQuestion(c.worlds, kSlots, c.mode, c.canUpdate,
                                                                      c.exports ? &*c.exports : nullptr);
        // Holds for every row, even those without an affected creature, because something there
        // could not be checked. The case that needs no question is in the next test.
        EXPECT_TRUE(q.needed);
        EXPECT_EQ(q.title, c.title);
        // Compared as UTF-8, so that a world name such as Ärger does not depend on the locale's
        // conversion.
        EXPECT_EQ(q.message.utf8_string(), c.message);
        EXPECT_EQ(q.offerCheckBox, c.checkBox);
    }
}

using AffectedCreaturesDialog = test::GuiTest;

// Both scans are complete and hold only creatures that miss the slots, so the call returns true,
// meaning go on, without showing a dialog.
TEST_F(AffectedCreaturesDialog, NothingAffectedAsksNothing) {
    test::DialogAnswers answers;
    const SavedCreatureScan worlds = scanOf({source("Eden", {kOther})});
    const SavedCreatureScan exports = scanOf({source("Kim.creature", {kOther})});
    // Starts as true so that the false expected below must have been written by the call.
    bool update = true;
    EXPECT_TRUE(
        confirmAffectedCreatures(nullptr, worlds, kSlots, CreatureChange::Reslot, &update, true, &exports));
    EXPECT_FALSE(update);
    EXPECT_TRUE(answers.shown.empty());
}

// The update flag must follow the box when the user confirms and be false on Cancel, even though
// the box is still ticked then.
TEST_F(AffectedCreaturesDialog, CheckBoxDecidesTheGenomeUpdate) {
    const SavedCreatureScan worlds = scanOf({source("Eden", {kUses})});
    struct Case {
        bool backupsOn;
        int answer;
        bool clearBox;
        bool result;
        bool update;
        const char* label;
    };
    // The first two rows differ in the backup setting, which changes only the label, and in
    // clearing the box, which turns the update off while the reslot still goes on.
    const Case cases[] = {
        {true, wxID_OK, false, true, true, "Update saved creatures' genomes (keep backups)"},
        {false, wxID_OK, true, true, false, "Update saved creatures' genomes (no backups)"},
        {true, wxID_CANCEL, false, false, false, "Update saved creatures' genomes (keep backups)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::DialogAnswers answers;
        // Runs while the dialog is up, and its return value is the button the dialog ends with.
        // The checks are EXPECT because a fatal ASSERT cannot return from a lambda that yields a
        // value; hence also the null test before the box is used.
        answers.then([&](wxDialog* dialog) {
            auto* box = test::findWindow<wxCheckBox>(dialog, [](wxCheckBox*) { return true; });
            EXPECT_NE(box, nullptr);
            if (box != nullptr) {
                EXPECT_EQ(box->GetLabel(), c.label);
                EXPECT_TRUE(box->GetValue()) << "checked at first";
                // SetValue sends no event, so the result has to come from the state of the box
                // itself.
                box->SetValue(!c.clearBox);
            }
            auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
            EXPECT_TRUE(ok != nullptr && ok->GetLabel() == "Reslot");
            return c.answer;
        });
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails in every row.
        bool update = !c.update;
        EXPECT_EQ(confirmAffectedCreatures(nullptr, worlds, kSlots, CreatureChange::Reslot, &update,
                                           c.backupsOn, nullptr),
                  c.result);
        EXPECT_EQ(update, c.update);
        // Fatal, because the next line indexes the first dialog.
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].title, "Creatures Will Be Affected");
    }
}

// A question without a check box is a plain message box, and wxID_YES is the one answer that goes
// on; No and Cancel both return false.
TEST_F(AffectedCreaturesDialog, MessageBoxGoesOnOnlyWithItsRelabelledYes) {
    const SavedCreatureScan worlds = scanOf({source("Eden", {kUses})});
    for (const int answer : {wxID_YES, wxID_NO, wxID_CANCEL}) {
        test::DialogAnswers answers;
        answers.thenEnd(answer);
        // A delete has no genome update to decide, so the flag pointer is null here.
        EXPECT_EQ(
            confirmAffectedCreatures(nullptr, worlds, kSlots, CreatureChange::Delete, nullptr, true, nullptr),
            answer == wxID_YES);
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].title, "Creatures Will Be Affected");
        // With No as the default button, pressing Enter by habit does not start the deletion.
        EXPECT_TRUE(answers.shown[0].style & wxNO_DEFAULT) << "Cancel is the default";
        EXPECT_TRUE(answers.shown[0].style & wxICON_WARNING);
    }
    // A reslot whose worlds could not all be checked: no check box, and no genome update even
    // when the user goes on.
    const SavedCreatureScan unchecked = scanOf({source("Broken", {}, false)});
    // The loop's own answer objects are gone by now, so this one starts with an empty list of
    // shown dialogs.
    test::DialogAnswers answers;
    answers.thenEnd(wxID_YES);
    // True at first, so that going on with Yes is seen to clear it: without the check box the user
    // never agreed to an update.
    bool update = true;
    EXPECT_TRUE(
        confirmAffectedCreatures(nullptr, unchecked, kSlots, CreatureChange::Reslot, &update, true, nullptr));
    EXPECT_FALSE(update);
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].title, "Some Worlds Could Not Be Checked");
}

} // namespace
} // namespace quorbel
