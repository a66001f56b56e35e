#include "reslot/FileRenames.h"

#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "platform/DurableBatch.h"
#include "platform/FileSystem.h"
#include "platform/UndoLog.h"
#include "reslot/ReslotFiles.h"

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

struct PlanEntry {
    std::string oldName;
    std::string newName;
    fs::path temp;
    // Set by the undo of the second pass when the file could not leave its new name: the undo of
    // the first pass then leaves it alone.
    std::shared_ptr<bool> stuck = std::make_shared<bool>(false);
};

// The undo of the first pass: the file returns from its working name to its old name, unless
// something else has taken that name meanwhile.
void recordRenameBack(UndoLog& log, const fs::path& folder, const std::string& label,
                      const PlanEntry& entry) {
    log.record([folder, label, entry](std::vector<FileFailure>& failures) {
        if (*entry.stuck) {
            return;
        }
        const std::string tempName = entry.temp.filename().string();
        if (reslot::nameTakenIgnoringCase(folder, entry.oldName)) {
            failures.push_back({entry.oldName, label,
                                "could not be restored because the destination is occupied. This breed's "
                                "copy remains as " +
                                    tempName});
            return;
        }
        if (const platform::FsResult r = platform::renameNoReplace(entry.temp, folder / entry.oldName); !r) {
            failures.push_back({entry.oldName, label,
                                "Could not restore the original filename (" + r.why() + "). Rename '" +
                                    tempName + "' manually."});
        }
    });
}

// The undo of the second pass: the file steps aside from its new name to its working name again.
void recordStepAside(UndoLog& log, const fs::path& folder, const std::string& label, const PlanEntry& entry) {
    log.record([folder, label, entry](std::vector<FileFailure>& failures) {
        if (const platform::FsResult r = platform::renameNoReplace(folder / entry.newName, entry.temp); !r) {
            *entry.stuck = true;
            failures.push_back({entry.oldName, label,
                                "could not be moved back (" + r.why() + "). Rename '" + entry.newName +
                                    "' to " + entry.oldName + " manually."});
        }
    });
}

// The undo of a direct rename: the file returns from its new name to its old name, unless something
// else has taken that name meanwhile.
void recordRenameBackFromNew(UndoLog& log, const fs::path& folder, const std::string& label,
                             const PlanEntry& entry) {
    log.record([folder, label, entry](std::vector<FileFailure>& failures) {
        if (reslot::nameTakenIgnoringCase(folder, entry.oldName)) {
            failures.push_back({entry.oldName, label,
                                "could not be restored because the destination is occupied. This breed's "
                                "copy remains as " +
                                    entry.newName});
            return;
        }
        if (const platform::FsResult r =
                platform::renameNoReplace(folder / entry.newName, folder / entry.oldName);
            !r) {
            failures.push_back({entry.oldName, label,
                                "could not be moved back (" + r.why() + "). Rename '" + entry.newName +
                                    "' to " + entry.oldName + " manually."});
        }
    });
}

} // namespace

RenamePlan planFolderRenames(const std::vector<GenusSlotMapping>& mappings, ReslotResult& result,
                             const fs::path& folder, const std::vector<std::string>& files,
                             const std::string& label, const std::set<std::string>* taken) {
    RenamePlan plan;
    plan.folder = folder;
    plan.label = label;
    auto fail = [&](const std::string& file, const std::string& reason) {
        result.failures.push_back({file, label, reason});
    };
    platform::FsResult looked;
    if (!platform::entryExists(folder, looked)) {
        if (!looked) {
            fail(folder.filename().string(), looked.why());
        }
        return plan;
    }

    std::vector<RenamePlan::Entry> listed;
    for (const std::string& name : files) {
        std::string newName = renameSlotFile(name, mappings).name;
        if (newName == name) {
            continue;
        }
        const bool there = platform::entryExists(folder / name, looked);
        if (!looked) {
            fail(name, looked.why());
            return plan;
        }
        if (there) {
            listed.push_back({name, std::move(newName), {}});
        }
    }
    if (listed.empty()) {
        return plan;
    }

    bool listedOk = true;
    const std::set<std::string> listedNow =
        taken ? std::set<std::string>() : reslot::lowerNamesIn(folder, &listedOk);
    if (!listedOk) {
        fail(folder.filename().string(), "the folder could not be read");
        return plan;
    }
    std::vector<std::string> oldNames;
    oldNames.reserve(listed.size());
    for (const RenamePlan::Entry& item : listed) {
        oldNames.push_back(item.oldName);
    }
    const std::vector<FileFailure> collisions =
        renameCollisions(mappings, oldNames, taken ? *taken : listedNow, label);
    if (!collisions.empty()) {
        result.failures.insert(result.failures.end(), collisions.begin(), collisions.end());
        return plan;
    }
    // When no new name is the old name of another file of the plan, each file goes straight to its
    // new name (free: the collisions were checked).
    std::set<std::string> lowerOld;
    for (const std::string& name : oldNames) {
        lowerOld.insert(toLowerAscii(name));
    }
    plan.chained = std::any_of(listed.begin(), listed.end(), [&](const RenamePlan::Entry& entry) {
        return lowerOld.count(toLowerAscii(entry.newName)) != 0;
    });
    if (plan.chained) {
        for (RenamePlan::Entry& entry : listed) {
            entry.temp = reslot::freeWorkingName(folder / entry.oldName, ".qrl-moving");
        }
    }
    plan.entries = std::move(listed);
    return plan;
}

std::vector<JournalStep> RenamePlan::steps() const {
    std::vector<JournalStep> out;
    constexpr JournalStep::Kind kRename = JournalStep::Kind::rename;
    if (!chained) {
        for (const Entry& entry : entries) {
            out.push_back({kRename, folder / entry.oldName, folder / entry.newName});
        }
        return out;
    }
    for (const Entry& entry : entries) {
        out.push_back({kRename, folder / entry.oldName, entry.temp});
    }
    for (const Entry& entry : entries) {
        out.push_back({kRename, entry.temp, folder / entry.newName});
    }
    return out;
}

std::vector<FileFailure> renameCollisions(const std::vector<GenusSlotMapping>& mappings,
                                          const std::vector<std::string>& files,
                                          const std::set<std::string>& taken, const std::string& label) {
    // The games see names that differ only in case as one file, so a collision is judged that way.
    std::vector<std::pair<std::string, std::string>> moving; // old name, new name
    std::set<std::string> own;                               // lower-cased old names that change
    for (const std::string& name : files) {
        if (std::string newName = renameSlotFile(name, mappings).name; newName != name) {
            own.insert(toLowerAscii(name));
            moving.emplace_back(name, std::move(newName));
        }
    }
    std::vector<FileFailure> collisions;
    for (const auto& [oldName, newName] : moving) {
        const std::string lowerNew = toLowerAscii(newName);
        if (taken.contains(lowerNew) && !own.contains(lowerNew)) {
            collisions.push_back(
                {oldName, label,
                 "a file named " + newName + " is already there and does not belong to this breed"});
        }
    }
    return collisions;
}

std::uint64_t renameFolderFiles(const RenamePlan& planned, ReslotResult& result, UndoLog& log,
                                platform::DurableBatch* batch) {
    const auto renameFile = [batch](const fs::path& from, const fs::path& to) {
        return batch ? batch->rename(from, to, platform::DurableBatch::Placing::noReplace)
                     : platform::renameNoReplace(from, to);
    };
    if (planned.entries.empty()) {
        return 0;
    }
    const fs::path& folder = planned.folder;
    const std::string& label = planned.label;
    std::vector<PlanEntry> plan;
    plan.reserve(planned.entries.size());
    for (const RenamePlan::Entry& entry : planned.entries) {
        plan.push_back({entry.oldName, entry.newName, entry.temp});
    }
    auto fail = [&](const std::string& file, const std::string& reason) {
        result.failures.push_back({file, label, reason});
    };
    if (!planned.chained) {
        // Each file straight to its new name, with its way back recorded before it moves.
        for (const PlanEntry& entry : plan) {
            recordRenameBackFromNew(log, folder, label, entry);
            if (const platform::FsResult r = renameFile(folder / entry.oldName, folder / entry.newName); !r) {
                log.dropLast();
                fail(entry.oldName, r.reason);
                return 0;
            }
        }
    } else {
        // First pass: every file to its working name; second pass: each to its new name. Each
        // rename is recorded in the log before it is made, so that the log's rollback walks both
        // passes back: the files that took their new names step aside again, then every file
        // returns to its old name.
        for (const PlanEntry& entry : plan) {
            recordRenameBack(log, folder, label, entry);
            if (const platform::FsResult r = renameFile(folder / entry.oldName, entry.temp); !r) {
                log.dropLast();
                fail(entry.oldName, r.reason);
                return 0;
            }
        }
        // On disk: every planned file under its working name; none of the new names is taken.
        for (const PlanEntry& entry : plan) {
            recordStepAside(log, folder, label, entry);
            if (const platform::FsResult r = renameFile(entry.temp, folder / entry.newName); !r) {
                log.dropLast();
                fail(entry.oldName, r.reason);
                return 0;
            }
        }
    }
    for (const PlanEntry& entry : plan) {
        result.renamedFiles.push_back({entry.oldName, entry.newName, label});
    }
    return plan.size();
}

std::uint64_t renameFolderFiles(const std::vector<GenusSlotMapping>& mappings, ReslotResult& result,
                                const fs::path& folder, const std::vector<std::string>& files,
                                const std::string& label, UndoLog& log, const std::set<std::string>* taken,
                                platform::DurableBatch* batch) {
    return renameFolderFiles(planFolderRenames(mappings, result, folder, files, label, taken), result, log,
                             batch);
}

} // namespace quorbel
