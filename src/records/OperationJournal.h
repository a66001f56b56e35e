#pragma once
// The journal of one operation (an install, a reslot, a delete): a small text file in the
// operation's own folder of the state folder, written durably before the operation's first change
// and removed as its last step. It says what the operation plans: its slots, each rename and move
// with both names, each install record it changes and where each copy of a player's file is. When
// an operation is cut short (a crash, a kill, a power loss) its journal stays, and the next scan
// reads it to name what is out of place; nothing here repairs anything.
//
// The file is UTF-8 text, one fact a line, the fields of a line separated by one tab. In a field a
// backslash, tab, line feed and carriage return are written "\\", "\t", "\n" and "\r":
//
//   quorbel-journal<TAB>1               first line: the format and its version
//   operation<TAB>reslot                install, reslot or delete
//   slot<TAB>0-40                       a slot the operation changes ("<genus index>-<slot>")
//   rename<TAB><from><TAB><to>          a file renamed (both full paths; a working name included)
//   move<TAB><from><TAB><to>            a file moved into another folder (the backup folder, ...)
//   record<TAB>write|remove<TAB><path>  an install record the operation writes or removes
//   copy<TAB><copy><TAB><original>      a complete copy of the file at <original>
//   end                                 last line: the journal is whole
//
// The renames and moves are listed in the order the operation makes them; a rollback undoes them
// in the reverse order.

#include "game/formats/SlotKey.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

// The journal's file name inside an operation's folder.
inline constexpr std::string_view kJournalFileName = "journal.txt";

struct JournalStep {
    enum class Kind : std::uint8_t { rename, move };
    Kind kind = Kind::rename;
    std::filesystem::path from;
    std::filesystem::path to;
    friend bool operator==(const JournalStep&, const JournalStep&) = default;
};

struct JournalRecord {
    enum class Change : std::uint8_t { write, remove };
    Change change = Change::write;
    std::filesystem::path path;
    friend bool operator==(const JournalRecord&, const JournalRecord&) = default;
};

struct JournalCopy {
    std::filesystem::path copy;
    std::filesystem::path original;
    friend bool operator==(const JournalCopy&, const JournalCopy&) = default;
};

// What an operation plans, as its journal holds it.
struct OperationPlan {
    std::string operation; // "install", "reslot", "delete"
    std::vector<SlotKey> slots;
    std::vector<JournalStep> steps;
    std::vector<JournalRecord> records;
    std::vector<JournalCopy> copies;
    friend bool operator==(const OperationPlan&, const OperationPlan&) = default;
};

// The journal's text for a plan, and the plan read back from it: false with `error` set (the line
// and what is wrong with it) for a text that is damaged or cut short.
std::string formatOperationJournal(const OperationPlan& plan);
bool parseOperationJournal(std::string_view text, OperationPlan& plan, std::string& error);

// The journal an operation keeps while it runs. Each call that changes the plan writes the whole
// journal again (a fresh working file, synced, moved over the old one, the folder synced), so the
// journal on disk is always one whole version; the operation calls it before the step that relies
// on the new fact.
class OperationJournal {
public:
    OperationJournal() = default;

    // Writes the journal of `plan` into `operationFolder` (which exists and holds no journal yet):
    // created exclusively, synced, and the folder synced. Call it before the operation's first
    // change; on failure the operation must not start (a journal written but whose folder could not
    // be synced is left active: finish() removes it).
    static platform::FsResult begin(const std::filesystem::path& operationFolder, OperationPlan plan,
                                    OperationJournal& journal);

    // Adds facts to the plan and writes the journal again, durably.
    platform::FsResult addSteps(const std::vector<JournalStep>& steps);
    platform::FsResult addRecords(const std::vector<JournalRecord>& records);
    platform::FsResult addCopies(const std::vector<JournalCopy>& copies);

    // Removes the journal and syncs its folder: the operation's last step, once its changes are
    // complete or wholly undone (a journal that outlives its operation would name finished work).
    platform::FsResult finish();

    bool active() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    const OperationPlan& plan() const { return plan_; }

private:
    platform::FsResult rewrite();

    std::filesystem::path path_;
    OperationPlan plan_;
};

// A file of an interrupted operation that is not where it belongs: found at `at`, and its name is
// `belongs`. The list of one operation is in the order to give the names back.
struct MisplacedFile {
    enum class Kind : std::uint8_t {
        renamed, // renamed straight to another name (a new slot's name)
        staged,  // renamed to a working name beside it
        moved,   // moved into another folder (the backup folder)
    };
    Kind kind = Kind::renamed;
    std::filesystem::path at;
    std::filesystem::path belongs;
};

// An operation whose journal remained: what it was doing and what is out of place. A journal
// that could not be read has `damaged` set and the reason in `error`; its plan is empty. A state
// folder that could not be listed gives one such entry with `unlisted` set, `journal` naming the
// folder.
struct InterruptedOperation {
    std::filesystem::path journal;
    OperationPlan plan;
    bool damaged = false;
    bool unlisted = false;
    std::string error;
    std::vector<MisplacedFile> misplaced;
    // The names on disk are those before the first step as well as after the last (a swap's
    // renames): whether the renames were made cannot be told, and `misplaced` is empty.
    bool unsure = false;
    std::vector<std::filesystem::path> staleRecords; // records that may not match the game folders
    std::vector<JournalCopy> copies;                 // the copies that are there
};

// The journals left in the folders of `stateFolder` (platform::stateFolder()), each checked
// against the disk, in the order of their folders' names. A missing state folder has none.
std::vector<InterruptedOperation> readInterruptedOperations(const std::filesystem::path& stateFolder);

} // namespace quorbel
