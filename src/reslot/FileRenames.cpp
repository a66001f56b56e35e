#include "reslot/FileRenames.h"

#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "reslot/ReslotFiles.h"

#include <set>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

struct PlanEntry {
    std::string oldName;
    std::string newName;
    fs::path temp;
    bool stuck = false;
};

} // namespace

std::uint64_t renameFolderFiles(const std::vector<GenusSlotMapping>& mappings, ReslotResult& result,
                                const fs::path& folder, const std::vector<std::string>& files,
                                const std::string& label, const std::set<std::string>* taken) {
    auto fail = [&](const std::string& file, const std::string& reason) {
        result.failures.push_back({file, label, reason});
    };
    platform::FsResult looked;
    if (!platform::entryExists(folder, looked)) {
        if (!looked) {
            fail(folder.filename().string(), looked.why());
        }
        return 0;
    }

    struct Listed {
        std::string oldName;
        std::string newName;
    };
    std::vector<Listed> listed;
    std::set<std::string> own; // lower-cased old names that exist and change
    for (const std::string& name : files) {
        std::string newName = renameSlotFile(name, mappings).name;
        if (newName == name) {
            continue;
        }
        const bool there = platform::entryExists(folder / name, looked);
        if (!looked) {
            fail(name, looked.why());
            return 0;
        }
        if (there) {
            own.insert(toLowerAscii(name));
            listed.push_back({name, std::move(newName)});
        }
    }
    if (listed.empty()) {
        return 0;
    }

    // The games see names that differ only in case as one file, so a collision is judged that way.
    bool listedOk = true;
    const std::set<std::string> listedNow =
        taken ? std::set<std::string>() : reslot::lowerNamesIn(folder, &listedOk);
    if (!listedOk) {
        fail(folder.filename().string(), "the folder could not be read");
        return 0;
    }
    const std::set<std::string>& present = taken ? *taken : listedNow;
    std::vector<PlanEntry> plan;
    std::set<std::string> reservedTemps;
    bool blocked = false;
    for (const Listed& item : listed) {
        const std::string lowerNew = toLowerAscii(item.newName);
        if (present.count(lowerNew) && !own.count(lowerNew)) {
            fail(item.oldName,
                 "a file named " + item.newName + " is already there and does not belong to this breed");
            blocked = true;
            continue;
        }
        plan.push_back(
            {item.oldName, item.newName, reslot::freeWorkingName(folder / item.oldName, ".qrl-moving")});
    }
    if (blocked) {
        return 0;
    }

    // First pass: every file to its working name.
    std::size_t aside = 0;
    bool firstFailed = false;
    std::vector<bool> moved(plan.size(), false);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const platform::FsResult r = platform::renameNoReplace(folder / plan[i].oldName, plan[i].temp);
        if (r) {
            moved[i] = true;
            ++aside;
        } else {
            fail(plan[i].oldName, r.reason);
            firstFailed = true;
        }
    }
    if (firstFailed) {
        for (std::size_t i = plan.size(); i-- > 0;) {
            if (moved[i] && !platform::renameNoReplace(plan[i].temp, folder / plan[i].oldName)) {
                fail(plan[i].oldName,
                     "Rename '" + plan[i].temp.filename().string() + "' to the original filename manually.");
            }
        }
        return 0;
    }
    // On disk: every planned file under its working name; none of the new names is taken.

    std::size_t placed = 0;
    for (; placed < plan.size(); ++placed) {
        const platform::FsResult r =
            platform::renameNoReplace(plan[placed].temp, folder / plan[placed].newName);
        if (!r) {
            fail(plan[placed].oldName, r.reason);
            break;
        }
    }
    if (placed == plan.size()) {
        for (const PlanEntry& entry : plan) {
            result.renamedFiles.push_back({entry.oldName, entry.newName, label});
        }
        return plan.size();
    }

    // The second pass stopped: the files that took their new names step aside again, then every
    // file returns to its old name unless something else has taken it meanwhile.
    for (std::size_t i = placed; i-- > 0;) {
        if (!platform::renameNoReplace(folder / plan[i].newName, plan[i].temp)) {
            fail(plan[i].oldName, "Rename '" + plan[i].newName + "' to the original filename manually.");
            plan[i].stuck = true;
        }
    }
    for (std::size_t i = plan.size(); i-- > 0;) {
        if (plan[i].stuck) {
            continue;
        }
        const std::string tempName = plan[i].temp.filename().string();
        if (reslot::nameTakenIgnoringCase(folder, plan[i].oldName)) {
            fail(plan[i].oldName,
                 "could not be restored because the destination is occupied. This breed's copy remains as " +
                     tempName);
            continue;
        }
        if (!platform::renameNoReplace(plan[i].temp, folder / plan[i].oldName)) {
            fail(plan[i].oldName, "Rename '" + tempName + "' to the original filename manually.");
        }
    }
    return 0;
}

} // namespace quorbel
