/*
 * Turns what is known about a package into the text an install dialog shows and the decision
 * whether Install is enabled. checkInstall first goes through the conditions that refuse the
 * install, each leaving a single blocking message, and then asks one helper per topic for a
 * paragraph. A helper returns an empty string when it has nothing to say, and the empty ones are
 * dropped. The helpers keep no state between calls, but several dereference the plan without
 * testing it, so they must run after the refusals.
 */
#include "plan/InstallChecks.h"

#include "game/formats/SlotCode.h"
#include "game/model/OfficialBreeds.h"

#include <map>
#include <set>

namespace quorbel {

namespace {

std::string joinComma(const std::vector<std::string>& items) {
    std::string result;
    for (const std::string& item : items) {
        if (!result.empty()) {
            result += ", ";
        }
        result += item;
    }
    return result;
}

std::string regionName(BodyRegion region) {
    static const char* const names[] = {"Head", "Body", "Legs", "Arms", "Tail", "Hair"};
    const int index = static_cast<int>(region);
    // The range is tested before the table is read, so a value cast from outside the enumeration
    // gives "Unknown" instead of an out-of-bounds read. The table's order must follow the values
    // of BodyRegion.
    return index >= 0 && index < kBodyRegionCount ? names[index] : "Unknown";
}

// The first `limit` lines "  - text\n", then "  ...and N more\n".
std::string listedLines(const std::vector<std::string>& lines, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < limit; ++i) {
        text += "  - " + lines[i] + "\n";
    }
    // With 7 lines and a limit of 5, five are listed and this adds "...and 2 more". Every line
    // ends with its own line break, so the text does too.
    if (lines.size() > limit) {
        text += "  ...and " + std::to_string(lines.size() - limit) + " more\n";
    }
    return text;
}

// The chosen target of a row with files, when both of its choices have a value.
std::optional<SlotKey> targetOf(const ChosenTarget& row) {
    if (!row.genus || !row.slot) {
        return std::nullopt;
    }
    // Both optionals were tested above, so the dereferences are valid. Callers skip a row that
    // gives no value here.
    return SlotKey{*row.genus, *row.slot};
}

std::string replacedBreedFiles(const InstallCheckInput& in) {
    std::vector<std::string> replaced;
    for (const GenusSlotMapping& mapping : in.mappings) {
        // The grid must be set whenever there are mappings, because it is dereferenced without a
        // test. With no mappings it isn't touched.
        const SlotGrid::Cell& cell = in.grid->cell(mapping.toGenus, mapping.toSlot);
        // Only third-party breeds are named here. A cell without a value is tested first, since
        // kind can't be read from it, and official slots get their own paragraph from
        // officialSlots.
        if (cell && cell->kind == BreedKind::ThirdParty) {
            std::string entry = slotText(mapping.toGenus, mapping.toSlot);
            const std::string name = cell->displayName();
            if (!name.empty()) {
                entry += " (" + name + ")";
            }
            replaced.push_back(entry);
        }
    }
    if (replaced.empty()) {
        return {};
    }
    // The parentheses around the conditional are needed: + binds tighter than ?:, so without them
    // the joined text would become part of the condition.
    return "Files with matching names in " + joinComma(replaced) +
           (in.backupsOn ? " will be replaced. Existing files will be backed up."
                         : " will be replaced. Backups are off. Replaced files can't be restored.");
}

// Every official slot the genome uses: the targets of the install and the slots it draws from
// without supplying files; and what the install writes beside the official breed.
std::string officialSlots(const InstallCheckInput& in) {
    std::vector<std::string> official;
    std::set<SlotKey> seen;
    // The set removes duplicates while the vector keeps the order of first sight. An official slot
    // that is both a mapping's target and a slot referenced without files is listed once, at the
    // place of its mapping.
    const auto add = [&](SlotKey key) {
        if (OfficialBreeds::isOfficial(key.genus, key.slot) && seen.insert(key).second) {
            official.push_back(slotText(key.genus, key.slot));
        }
    };
    for (const GenusSlotMapping& mapping : in.mappings) {
        add({mapping.toGenus, mapping.toSlot});
    }
    // plan->slots holds the slots with files first, so starting at slotsWithFiles visits just
    // those the package supplies no files for. With 3 slots of which 2 have files, only index 2 is
    // read.
    for (std::size_t i = in.plan->slotsWithFiles; i < in.plan->slots.size(); ++i) {
        add({in.plan->slots[i].genus, in.plan->slots[i].slot});
    }
    if (official.empty()) {
        return {};
    }
    std::string text = official.size() == 1 ? "This genome will be installed alongside an official breed at "
                                            : "This genome will be installed alongside official breeds at ";
    text += joinComma(official) + ".";
    // Without a list of written files the removal advice can speak only of the file in Genetics.
    // Otherwise the files are named, so that the user knows what to delete by hand.
    if (in.writtenFiles.empty()) {
        return text + " To remove it later, delete its file from Genetics.";
    }
    return text + " The install writes " + joinGroupedNames(in.writtenFiles) +
           " and an install record. Breeds in official slots can't be deleted here: to remove this one "
           "later, delete those files by hand.";
}

// Splits the shared files into those that replace a file and those that override the other game's
// copy, because the two have different consequences. Each group gets its own sentences in singular
// or plural, and when both exist they stay in one paragraph, separated by a line break.
std::string sharedFiles(const InstallCheckInput& in) {
    std::vector<NamedInGroup> replaced;
    std::vector<NamedInGroup> overrides;
    for (const SharedTarget& file : in.sharedTargets) {
        (file.inSecondGame ? overrides : replaced).push_back({file.name, file.label});
    }
    std::string shared;
    if (!replaced.empty()) {
        const bool one = replaced.size() == 1;
        shared = one ? "This package will replace a shared file: " + joinGroupedNames(replaced) +
                           ". The change affects all worlds."
                     : "This package will replace " + std::to_string(replaced.size()) +
                           " shared files: " + joinGroupedNames(replaced) +
                           ". The changes affect all worlds.";
        // agentOnly is tested before backupsOn because in that case the files are replaced at
        // injection, where the text promises no backup. Swapping the tests would announce a backup
        // for such a package whenever backups are on.
        if (in.agentOnly) {
            shared += one ? " The file is replaced when the egg is first injected and is not backed up."
                          : " The files are replaced when the egg is first injected and are not backed up.";
        } else if (in.backupsOn) {
            shared += one ? " The existing file will be backed up and restored on uninstall."
                          : " The existing files will be backed up and restored on uninstall.";
        } else {
            shared += " Backups are off. Replaced files can't be restored.";
        }
    }
    if (!overrides.empty()) {
        const bool one = overrides.size() == 1;
        if (!shared.empty()) {
            shared += "\n";
        }
        shared +=
            one ? "Creatures will use the Docking Station copy of " + joinGroupedNames(overrides) +
                      " in place of the Creatures 3 copy."
                : "Creatures will use the Docking Station copies in place of the Creatures 3 copies for " +
                      std::to_string(overrides.size()) + " files (" + joinGroupedNames(overrides) + ").";
        if (in.agentOnly) {
            shared += one ? " Creatures writes the file when you first use the egg."
                          : " Creatures writes the files when you first use the egg.";
        } else {
            shared += one ? " Uninstalling the breed removes the override."
                          : " Uninstalling the breed removes the overrides.";
        }
    }
    return shared;
}

// Walks the slots without files and keeps those the plan marked as empty when it was made. A
// referenced slot that holds a breed is left out, since the fallback artwork message wouldn't
// apply to it.
std::string emptyReferencedSlots(const InstallPlan& plan) {
    std::vector<std::string> empties;
    for (std::size_t i = plan.slotsWithFiles; i < plan.slots.size(); ++i) {
        const PackageSlot& source = plan.slots[i];
        if (!plan.emptyReferencedSlots.contains(SlotKey{source.genus, source.slot})) {
            continue;
        }
        std::string entry = slotText(source.genus, source.slot);
        // Slots without recorded regions are shown by name alone, which avoids an empty pair of
        // parentheses.
        if (!source.regions.empty()) {
            std::vector<std::string> names;
            for (const BodyRegion region : source.regions) {
                names.push_back(regionName(region));
            }
            entry += " (" + joinComma(names) + ")";
        }
        empties.push_back(entry);
    }
    if (empties.empty()) {
        return {};
    }
    return (empties.size() == 1 ? "This breed references empty slot "
                                : "This breed references empty slots ") +
           joinComma(empties) +
           " for some body parts. Creatures will draw those parts using fallback artwork.";
}

// Compares the destinations as they are chosen now with the plan's reinstallTargets, so the note
// goes away once the user moves every row off those slots. Rows with an incomplete choice are
// skipped.
std::string alreadyInstalled(const InstallPlan& plan, const std::vector<ChosenTarget>& active) {
    std::vector<std::string> again;
    for (const ChosenTarget& row : active) {
        const std::optional<SlotKey> target = targetOf(row);
        if (target && plan.reinstallTargets.contains(*target)) {
            again.push_back(slotText(target->genus, target->slot));
        }
    }
    if (again.empty()) {
        return {};
    }
    return again.size() == 1 ? "This package is already installed at " + joinComma(again) +
                                   ". Installing again will update that copy. Choose another slot for a "
                                   "second copy."
                             : "This package is already installed at " + joinComma(again) +
                                   ". Installing again will update those copies. Choose other slots for "
                                   "additional copies.";
}

} // namespace

std::string slotText(Genus genus, std::uint8_t slot) {
    return genusName(genus) + " " + slotCodeLabel(slot);
}

// Takes an int rather than a Genus so that an index out of range, such as -1, can be tested before
// it is converted.
std::string genusText(int index) {
    return index >= 0 && index < kGenusCount ? genusName(genusFromIndex(index)) : std::string("Unknown");
}

// Each row is checked for completeness before its target is compared, so the dereferences below
// are valid and the first row with a problem decides the message.
std::string chosenTargetsError(const std::vector<ChosenTarget>& rows) {
    std::set<SlotKey> targets;
    for (const ChosenTarget& row : rows) {
        const std::string source = slotText(row.sourceGenus, row.sourceSlot);
        if (!row.genus) {
            return "Select a target genus for " + source + ".";
        }
        if (!row.slot) {
            return "Select a target slot for " + source + ".";
        }
        // insert reports false when the key is already there. If two rows both choose Norn slot 3,
        // the first is stored and the second is refused here. The same slot number under different
        // genera is no clash, as the key holds both.
        if (!targets.insert(SlotKey{*row.genus, *row.slot}).second) {
            return "Choose a different destination for each source slot.";
        }
    }
    return {};
}

std::string joinGroupedNames(const std::vector<NamedInGroup>& names) {
    std::map<std::string, std::vector<std::string>> groups; // byte order of the keys
    // Names keep their input order within a group, and repeated names are kept and counted.
    for (const NamedInGroup& entry : names) {
        groups[entry.group].push_back(entry.name);
    }
    std::string result;
    for (const auto& [group, members] : groups) {
        if (!result.empty()) {
            result += "; ";
        }
        for (std::size_t i = 0; i < members.size() && i < 4; ++i) {
            if (i > 0) {
                result += ", ";
            }
            result += members[i];
        }
        // The remainder is counted from the same limit of four as the loop above, so the two must
        // change together. Six names in Images read "a, b, c, d and 2 more in Images".
        if (members.size() > 4) {
            result += " and " + std::to_string(members.size() - 4) + " more";
        }
        result += " in " + group;
    }
    return result;
}

std::string joinWithAnd(const std::vector<std::string>& items) {
    std::string result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // The separator is chosen before each item after the first: " and " before the last
            // one, a comma before the others. Two items therefore get " and " alone, and a single
            // item gets no separator.
            result += i + 1 == items.size() ? " and " : ", ";
        }
        result += items[i];
    }
    return result;
}

// A line break goes in only once there is text, so an empty leading paragraph adds no blank line.
// A paragraph that itself ends in a line break, such as the package warnings, is followed by a
// blank line.
std::string InstallCheck::text() const {
    std::string joined;
    for (const InstallParagraph& paragraph : paragraphs) {
        if (!joined.empty()) {
            joined += "\n";
        }
        joined += paragraph.text;
    }
    return joined;
}

InstallCheck checkInstall(const InstallCheckInput& in) {
    InstallCheck check;
    // Replaces any paragraphs with the one message and returns a copy of check. Genus fields set
    // before the call survive, so the genus note can still be shown beside a blocking message.
    const auto block = [&check](std::string text) {
        check.paragraphs = {{InstallNoteKind::Blocking, std::move(text)}};
        check.installEnabled = false;
        return check;
    };
    // Tested first because nothing else about an unreadable source can be relied on. No genus note
    // is set yet, so this refusal carries none.
    if (!in.sourceOk) {
        std::string message = "Error: " + in.sourceError;
        if (in.unpackRequiredProblem && !in.unpackText.empty()) {
            message += "\n\n" + in.unpackText;
        }
        return block(message);
    }

    // Rows past slotsWithFiles install no files, so their choices must neither block the install
    // nor count as a genus mismatch. Both bounds are tested because rows and slots come from
    // separate inputs. Without a plan the list stays empty.
    std::vector<ChosenTarget> active;
    if (in.plan != nullptr) {
        for (std::size_t i = 0; i < in.rows.size() && i < in.plan->slotsWithFiles; ++i) {
            active.push_back(in.rows[i]);
        }
    }
    if (in.hasGeneticGenus) {
        std::vector<std::string> mismatched;
        for (const ChosenTarget& row : active) {
            // A row whose genus isn't chosen yet isn't a mismatch.
            if (row.genus && *row.genus != in.geneticGenus) {
                mismatched.push_back(genusName(*row.genus));
            }
        }
        check.genusMismatch = !mismatched.empty();
        check.genusNote = mismatched.empty()
                              ? "Genetics: this breed is a " + genusName(in.geneticGenus) + "."
                              : "This breed's genus in Creatures is " + genusName(in.geneticGenus) +
                                    ". Its artwork will use " + joinWithAnd(mismatched) + " slots.";
        if (check.genusMismatch) {
            check.suggestedGenus = in.geneticGenus;
        }
    }

    // Comes after the genus note, which therefore stays visible. The failure text is put directly
    // before the sentence, with no separator added.
    if (in.unpackFailedBreedFile) {
        return block(in.unpackText +
                     "Required breed files are missing. Install from a fully extracted folder.");
    }
    // Also guards the code below, which dereferences the plan. The plan's own message is preferred
    // to the general one when it has any.
    if (in.plan == nullptr || in.plan->slots.empty()) {
        return block(in.plan == nullptr || in.plan->message.empty()
                         ? "No breed slots detected in this archive."
                         : in.plan->message);
    }
    // A row with files but no slot means nothing could be offered for its genus, so the install
    // can't go on.
    for (const ChosenTarget& row : active) {
        if (!row.slot) {
            return block("There aren't enough free slots for this breed. Choose another target genus.");
        }
    }

    // The order of this array is the order on screen, top first. All texts are built before the
    // loop, which is why the refusals above must already have ruled out a null plan.
    const std::pair<InstallNoteKind, std::string> notes[] = {
        {InstallNoteKind::UnpackFailures, in.unpackText},
        {InstallNoteKind::PackageWarnings,
         in.notes.empty() ? std::string() : "Package Warnings\n" + listedLines(in.notes, 5)},
        {InstallNoteKind::AlreadyInstalled, alreadyInstalled(*in.plan, active)},
        {InstallNoteKind::EmptyReferencedSlots, emptyReferencedSlots(*in.plan)},
        {InstallNoteKind::SharedFiles, sharedFiles(in)},
        {InstallNoteKind::OfficialSlots, officialSlots(in)},
        {InstallNoteKind::ReplacedBreedFiles, replacedBreedFiles(in)},
    };
    for (const auto& [kind, text] : notes) {
        if (!text.empty()) {
            check.paragraphs.push_back({kind, text});
        }
    }
    // The one place where the install is enabled. The notes above inform the user but don't block.
    check.installEnabled = true;
    return check;
}

} // namespace quorbel
