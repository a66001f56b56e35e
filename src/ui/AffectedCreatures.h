#pragma once
// Before a reslot or a delete: how many existing creatures (in saved worlds, and exported ones in
// My Creatures) use the slots concerned, what will become of them, and whether to go on. The
// callers scan the worlds and exports beforehand; nothing here reads a file.

#include "game/model/SavedCreatures.h"
#include "game/model/SlotGrid.h"

#include <wx/string.h>

#include <string>
#include <vector>

class wxWindow;

namespace quorbel {

enum class CreatureChange : int { Reslot = 0, Delete = 1 };

// The exported creatures part of the message.
struct ExportImpact {
    std::vector<std::string> affected;   // export names
    std::vector<std::string> unreadable; // export names and folder problems
    bool updated = false;                // a reslot rewrites them to the new slot; a delete does not
};

// Appends what happens to exported creatures (nothing when neither list has an entry).
void describeAffectedExports(const ExportImpact& impact, wxString& message);

// What confirmAffectedCreatures would show; `needed` false when nothing is affected and every
// world and export was read, so no question is asked.
struct AffectedCreaturesQuestion {
    bool needed = false;
    wxString title;
    wxString message;
    bool offerCheckBox = false; // the reslot dialog with the genome-update check box
};

AffectedCreaturesQuestion affectedCreaturesQuestion(const SavedCreatureScan& worlds,
                                                    const std::vector<SlotKey>& slots, CreatureChange mode,
                                                    bool canUpdateGenomes, const SavedCreatureScan* exports);

// Asks the question above. True when the operation may go on. `updateGenomes` (may be null)
// receives whether saved-world genomes are to be rewritten to the new slot; it is false unless a
// reslot's check box was left checked and confirmed, and only a reslot given it offers the box.
// `backupsOn` only chooses the check box's label.
bool confirmAffectedCreatures(wxWindow* parent, const SavedCreatureScan& worlds,
                              const std::vector<SlotKey>& slots, CreatureChange mode, bool* updateGenomes,
                              bool backupsOn, const SavedCreatureScan* exports);

} // namespace quorbel
