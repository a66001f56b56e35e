/*
 * Keeps a text journal of the renames, moves, record changes and copies an operation plans, so
 * that one which stopped halfway can be recognised later. `begin` creates the journal and must
 * come first, because the later rewrites and `finish` work on the path it stores. Additions
 * rewrite the whole journal, and `finish` deletes it, so a journal still in an operation folder
 * marks an operation that was not finished. Reading goes the other way: the journals are found and
 * parsed, and each plan that parses is compared with the disk to tell which steps were made. The
 * formatter and the parser must be changed together.
 */
#include "records/OperationJournal.h"

#include "game/formats/FileRead.h"
#include "records/InstallRecord.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The parser compares the header and version as exact text, so a version "01" is refused as well.
constexpr std::string_view kHeader = "quorbel-journal";
constexpr std::string_view kVersion = "1";
constexpr std::string_view kEnd = "end";

// Escaping TAB and LF leaves the raw characters free to separate fields and lines. The backslash
// must be escaped too: unescaped, the path C:\temp would read back with a TAB in place of "\t".
void appendEscaped(std::string& out, std::string_view field) {
    for (const char c : field) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

void appendLine(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) {
            out += '\t';
        }
        first = false;
        appendEscaped(out, field);
    }
    out += '\n';
}

// The fields of one line, unescaped; false for an escape that is not one of the four.
bool splitFields(std::string_view line, std::vector<std::string>& fields) {
    // Starting with one empty field means that even an empty line yields a `fields[0]`, which the
    // parser reads without checking.
    fields.assign(1, {});
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c != '\\') {
            fields.back() += c;
        } else if (i + 1 < line.size()) {
            const char next = line[++i];
            // NUL stands for "no such escape" here. A raw NUL in the line does not come this way;
            // it is kept like other plain characters.
            const char plain = next == '\\'  ? '\\'
                               : next == 't' ? '\t'
                               : next == 'n' ? '\n'
                               : next == 'r' ? '\r'
                                             : '\0';
            if (plain == '\0') {
                return false;
            }
            fields.back() += plain;
        } else {
            return false;
        }
    }
    return true;
}

// Must give the form parseSlotKeyText accepts, such as "0-12" for genus index 0 and slot 12, or
// the journal is refused when read back.
std::string slotText(SlotKey key) {
    return std::to_string(genusIndex(key.genus)) + "-" + std::to_string(key.slot);
}

// Whether something is at a path, with the renames already given back in thought.
struct Names {
    // Results assumed so far; they win over the disk, which is asked only for paths not listed
    // here.
    std::map<fs::path, bool> overlay;
    bool exists(const fs::path& path) const {
        const auto found = overlay.find(path);
        return found != overlay.end() ? found->second : platform::entryMayExist(path);
    }
};

// A rename whose new name parses as a working name counts as staged: the file was set aside under
// a temporary name, not given its final one.
MisplacedFile::Kind kindOf(const JournalStep& step) {
    if (step.kind == JournalStep::Kind::move) {
        return MisplacedFile::Kind::moved;
    }
    platform::WorkingNameParts parts;
    return platform::parseWorkingName(step.to.filename().string(), parts) ? MisplacedFile::Kind::staged
                                                                          : MisplacedFile::Kind::renamed;
}

// The plan checked against the disk. The steps are made in order and undone in reverse, so the
// last step whose new name is taken while its old name is free was made; given back in thought, the
// step before it is checked the same way.
void checkDisk(InterruptedOperation& op) {
    // Each name the steps touch, as it was before the first: a step's old name taken, its new one free.
    std::map<fs::path, bool> before;
    // The first mention of a name wins, because try_emplace leaves an existing entry alone. For A
    // to B, then C to A, the name A stays "taken": it was there before the first step, although
    // the second step needs it free.
    for (const JournalStep& step : op.plan.steps) {
        before.try_emplace(step.from, true);
        before.try_emplace(step.to, false);
    }
    const bool asBefore = std::all_of(before.begin(), before.end(), [](const auto& name) {
        return platform::entryMayExist(name.first) == name.second;
    });
    Names names;
    // Take A to B, then C to A, both made: A and B exist, C does not. The last step is recognised
    // first, and the overlay then has A free and C taken. Only with that does the first step show
    // as made; on the bare disk A looks taken and the step would be passed over. `misplaced`
    // therefore lists the last step first, which is the order for giving the files back.
    for (auto step = op.plan.steps.rbegin(); step != op.plan.steps.rend(); ++step) {
        if (!names.exists(step->to) || names.exists(step->from)) {
            continue;
        }
        op.misplaced.push_back({kindOf(*step), step->to, step->from});
        names.overlay[step->to] = false;
        names.overlay[step->from] = true;
    }
    // Existence alone cannot settle a swap. With A to T, B to A, T to B, the names A and B are
    // taken and T is free both before the first step and after the last. The walk above would
    // report all three steps as made, so the result is dropped and marked unsure.
    if (asBefore && !op.misplaced.empty()) {
        op.misplaced.clear();
        op.unsure = true;
    }
    for (const JournalRecord& record : op.plan.records) {
        if (platform::entryMayExist(record.path)) {
            op.staleRecords.push_back(record.path);
        }
    }
    for (const JournalCopy& copy : op.plan.copies) {
        if (platform::entryMayExist(copy.copy)) {
            op.copies.push_back(copy);
        }
    }
}

} // namespace

// The order of the steps carries meaning, since the disk check walks them backwards. The closing
// line lets the parser notice a journal cut off exactly between two lines, which would otherwise
// pass as a shorter plan. A plan with an empty operation name or an empty path can be written but
// is refused on reading.
std::string formatOperationJournal(const OperationPlan& plan) {
    std::string out;
    appendLine(out, {kHeader, kVersion});
    appendLine(out, {"operation", plan.operation});
    for (const SlotKey& key : plan.slots) {
        appendLine(out, {"slot", slotText(key)});
    }
    for (const JournalStep& step : plan.steps) {
        appendLine(out, {step.kind == JournalStep::Kind::move ? "move" : "rename", step.from.string(),
                         step.to.string()});
    }
    for (const JournalRecord& record : plan.records) {
        appendLine(out, {"record", record.change == JournalRecord::Change::remove ? "remove" : "write",
                         record.path.string()});
    }
    for (const JournalCopy& copy : plan.copies) {
        appendLine(out, {"copy", copy.copy.string(), copy.original.string()});
    }
    appendLine(out, {kEnd});
    return out;
}

bool parseOperationJournal(std::string_view text, OperationPlan& plan, std::string& error) {
    plan = {};
    std::vector<std::string> fields;
    std::size_t lineNumber = 0;
    bool ended = false;
    // Clears the plan on failure, so a caller never sees the part that was parsed before the bad
    // line.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        plan = {};
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return fail("the line is cut short");
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Checked before the line is split, so even an empty line after the end is refused.
        if (ended) {
            return fail("text after the end");
        }
        if (!splitFields(line, fields)) {
            return fail("a broken escape");
        }
        const std::string& key = fields[0];
        const std::size_t count = fields.size();
        if (lineNumber == 1) {
            if (key != kHeader || count != 2 || fields[1] != kVersion) {
                // A second operation line fails the `plan.operation.empty()` test below, matches
                // no other branch and ends as a malformed fact.
                return fail("not a journal of this version");
            }
        } else if (key == "operation" && count == 2 && !fields[1].empty() && plan.operation.empty()) {
            plan.operation = fields[1];
        } else if (key == "slot" && count == 2) {
            SlotKey slot;
            if (!parseSlotKeyText(fields[1], slot)) {
                return fail("not a slot");
            }
            plan.slots.push_back(slot);
        } else if ((key == "rename" || key == "move") && count == 3 && !fields[1].empty() &&
                   !fields[2].empty()) {
            plan.steps.push_back(
                {key == "move" ? JournalStep::Kind::move : JournalStep::Kind::rename, fields[1], fields[2]});
        } else if (key == "record" && count == 3 && (fields[1] == "write" || fields[1] == "remove") &&
                   !fields[2].empty()) {
            plan.records.push_back(
                {fields[1] == "remove" ? JournalRecord::Change::remove : JournalRecord::Change::write,
                 fields[2]});
        } else if (key == "copy" && count == 3 && !fields[1].empty() && !fields[2].empty()) {
            plan.copies.push_back({fields[1], fields[2]});
        } else if (key == kEnd && count == 1) {
            ended = true;
        } else {
            return fail("an unknown or malformed fact");
        }
    }
    if (!ended) {
        ++lineNumber;
        return fail("the journal is cut short");
    }
    if (plan.operation.empty()) {
        error = "no operation is named";
        plan = {};
        return false;
    }
    return true;
}

platform::FsResult OperationJournal::begin(const fs::path& operationFolder, OperationPlan plan,
                                           OperationJournal& journal) {
    const fs::path path = operationFolder / kJournalFileName;
    if (platform::FsResult created = platform::createFileExclusive(path, formatOperationJournal(plan));
        !created) {
        // Returning before `journal` is touched keeps it from taking over a file this call did not
        // create.
        return created;
    }
    // Set before the folder is synced, so `finish` can still remove the journal when that sync
    // fails.
    journal.path_ = path;
    journal.plan_ = std::move(plan);
    return platform::syncDirectory(operationFolder);
}

// Puts the full plan into a working file and moves that over the journal, so the old text stays in
// place until the new one is complete. Needs the path set by `begin`. Failures are reported under
// the journal's path, not the working file's, and a working file that could not be removed is
// named in `leftBehind`.
platform::FsResult OperationJournal::rewrite() {
    const std::string text = formatOperationJournal(plan_);
    fs::path working;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    if (platform::FsResult created =
            platform::createWorkingFile(path_, platform::kReplacingSuffix, bytes, working);
        !created) {
        created.path = path_;
        return created;
    }
    if (platform::FsResult moved = platform::moveFileReplacing(working, path_); !moved) {
        if (const platform::FsResult removed = platform::removeFile(working); !removed) {
            moved.leftBehind = working;
        }
        moved.path = path_;
        return moved;
    }
    return platform::syncDirectory(path_.parent_path());
}

platform::FsResult OperationJournal::addSteps(const std::vector<JournalStep>& steps) {
    plan_.steps.insert(plan_.steps.end(), steps.begin(), steps.end());
    return rewrite();
}

platform::FsResult OperationJournal::addRecords(const std::vector<JournalRecord>& records) {
    plan_.records.insert(plan_.records.end(), records.begin(), records.end());
    return rewrite();
}

platform::FsResult OperationJournal::addCopies(const std::vector<JournalCopy>& copies) {
    plan_.copies.insert(plan_.copies.end(), copies.begin(), copies.end());
    return rewrite();
}

// Does nothing when there is no journal, so a repeated call succeeds. When the removal fails the
// path is kept and the call can be tried again.
platform::FsResult OperationJournal::finish() {
    if (path_.empty()) {
        return platform::FsResult::success();
    }
    if (platform::FsResult removed = platform::removeFile(path_); !removed) {
        return removed;
    }
    // Copied first, because clearing the path would lose the folder that still has to be synced.
    const fs::path folder = path_.parent_path();
    path_.clear();
    return platform::syncDirectory(folder);
}

std::vector<InterruptedOperation> readInterruptedOperations(const fs::path& stateFolder) {
    std::vector<InterruptedOperation> out;
    if (stateFolder.empty()) {
        return out;
    }
    std::vector<fs::path> journals;
    std::error_code ec;
    fs::directory_iterator it(stateFolder, ec);
    // A missing folder is no error: the loop below is skipped because `ec` is set, and the list
    // comes back empty.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        // A folder that cannot be listed may hold journals: it is named, not taken for empty.
        InterruptedOperation unlisted;
        unlisted.journal = stateFolder;
        unlisted.damaged = true;
        unlisted.unlisted = true;
        unlisted.error = platform::systemErrorText(ec.value());
        out.push_back(std::move(unlisted));
        return out;
    }
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (const fs::path journal = it->path() / kJournalFileName; platform::entryMayExist(journal)) {
                journals.push_back(journal);
            }
        }
    }
    // Directory iteration has no specified order; sorting gives the same report order for the same
    // folders.
    std::sort(journals.begin(), journals.end());
    for (const fs::path& journal : journals) {
        InterruptedOperation op;
        op.journal = journal;
        std::vector<std::uint8_t> bytes;
        // A journal that cannot be read or parsed is still reported, as damaged and with its
        // reason. The disk check is left to plans that parsed in full.
        if (const platform::FsResult read = tryReadFile(journal, bytes); !read) {
            op.damaged = true;
            op.error = read.why();
        } else if (!parseOperationJournal(
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), op.plan,
                       op.error)) {
            op.damaged = true;
        } else {
            checkDisk(op);
        }
        out.push_back(std::move(op));
    }
    return out;
}

} // namespace quorbel
