/*
 * Rewrites the slots in exported creature files and in the genomes of saved worlds after a breed's
 * mappings are known. Both public functions work in two phases: they first walk the folders and
 * collect the files that really change, then pass that list to `protect` and rewrite the files it
 * returns. Between the phases nothing on disk may depend on a half-finished walk, so a listing
 * error is held back and becomes a warning after the rewriting. Each rewrite is bracketed by the
 * shared `undo`: `keepCopy` before the write, `unchanged` when the file turned out not to change.
 * Paths of rewritten files go to `changed` and problems to `warnings`; neither function stops at
 * the first bad file.
 */
#include "reslot/CreatureUpdates.h"

#include "game/formats/BodyFiles.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "plan/SlotRewrite.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/WindowsPaths.h"
#include "records/SlotBackup.h"
#include "reslot/ArtListing.h"
#include "reslot/ReslotUndo.h"

#include <cerrno>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// A regular file itself: links inside the game folders are not followed.
bool isPlainFile(const fs::directory_entry& entry) {
    std::error_code ec;
    // An entry whose type can't be queried counts as not plain, so the walks pass over it without
    // a warning.
    return entry.symlink_status(ec).type() == fs::file_type::regular && !ec;
}

// The type is that of the entry itself: a link to a folder reports as a link, so the walk of the
// worlds does not enter it.
bool isPlainFolder(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::directory && !ec;
}

// A file to rewrite: where it is, where its backup copy goes and how a warning names it.
struct Planned {
    fs::path path;
    // Filled in even when backups are off; `protect` reads it only when it has `copies`.
    fs::path backup;
    std::string shown; // "moe.exp", "Albia: norn.gen"
    std::string label; // the undo's label
};

// Backs up (through `copies`, when backups are on) and keeps an undo copy of every planned file,
// all of them durable together in one pass before any is rewritten. Returns the files that may be
// rewritten now; each one left out is named in a warning and stays as it is.
std::vector<const Planned*> protect(const std::vector<Planned>& planned, BackupCopies* copies,
                                    std::vector<fs::path>& backups, ReslotUndo& undo,
                                    std::vector<std::string>& warnings) {
    const auto notUpdated = [&](const Planned& file, const std::string& why) {
        warnings.push_back(file.shown + " was not updated because a backup could not be created (" + why +
                           ").");
    };
    std::vector<const Planned*> ready;
    for (const Planned& file : planned) {
        // The undo copy below is staged whether or not backups are on; only this backup step
        // depends on `copies`. A failure in either leaves out just this file.
        if (copies) {
            if (const platform::FsResult copied = copies->copy(file.path, file.backup, backups); !copied) {
                notUpdated(file, copied.why());
                continue;
            }
        }
        if (std::string error; !undo.stageCopy(file.path, error)) {
            notUpdated(file, error);
            continue;
        }
        // The pointers refer to elements of the caller's `planned`, which must therefore outlive
        // the result and must not grow or be reordered while it is in use.
        ready.push_back(&file);
    }
    if (ready.empty()) {
        return ready;
    }
    std::string error;
    if (copies) {
        // From here on the files share one fate. If five are ready and this joint step fails, all
        // five get a warning and none is rewritten.
        if (const platform::FsResult placed = copies->placeAll(); !placed) {
            error = placed.why();
        }
    }
    // The undo copies are made durable only if the backups were placed. The second test of `error`
    // runs after the call: it supplies a text when the call failed without giving one, because the
    // code below recognises a failure by a non-empty `error`.
    if (fs::path failed; error.empty() && !undo.makeStagedDurable(error, failed) && error.empty()) {
        error = "the copies could not be made durable";
    }
    if (!error.empty()) {
        for (const Planned* file : ready) {
            notUpdated(*file, error);
        }
        ready.clear();
    }
    return ready;
}

// Tells whether a rewrite would change this genome, so that untouched genomes are neither backed
// up nor rewritten. One matching gene is enough.
bool movesSlotOf(const GenomeInfo& genome, const std::vector<GenusSlotMapping>& mappings) {
    for (const AppearanceGene& gene : genome.genes) {
        for (const GenusSlotMapping& m : mappings) {
            // A mapping from slot 3 to slot 3 of the same genus moves nothing and must not count;
            // the same slot number under another genus is a real move.
            const bool identity = m.fromGenus == m.toGenus && m.fromSlot == m.toSlot;
            if (!identity && m.fromGenus == gene.genus && m.fromSlot == gene.slot) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Each candidate is read and reslotted in memory first, and only files whose blocks changed
// completely reach the disk phase. A folder that could be listed only in part still has its listed
// files updated.
std::uint64_t updateExportedCreatures(const fs::path& folder, const std::vector<GenusSlotMapping>& mappings,
                                      const fs::path& backupRoot, BackupCopies* copies,
                                      const std::string& label, std::vector<fs::path>& backups,
                                      std::vector<fs::path>& changed, ReslotUndo& undo,
                                      std::vector<std::string>& warnings, const FolderFiles* listed) {
    if (folder.empty()) {
        return 0;
    }
    // Collected in full before any file is rewritten, so the walk never runs over a folder that is
    // being changed.
    std::vector<fs::path> files;
    std::string unread;
    if (listed) {
        files = listed->files;
        // The walk's text is "Could not ... folder: <reason>"; the warning names the reason alone.
        unread = listed->error.substr(
            listed->error.find(": ") == std::string::npos ? 0 : listed->error.find(": ") + 2);
        std::error_code ec;
        if (unread.empty() && fs::status(folder, ec).type() == fs::file_type::not_found) {
            unread = platform::systemErrorText(ENOENT); // as a walk of a missing folder reports it
        }
    } else {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        platform::countListing(folder);
        // A failed increment sets `ec` and ends the loop; the files found up to then are kept.
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            if (isPlainFile(*it)) {
                files.push_back(it->path());
            }
        }
        if (ec) {
            unread = platform::systemErrorText(ec.value());
        }
    }
    // The new contents wait here, beside the file they belong to, until the copies of all files
    // are durable.
    struct Rewrite {
        Planned file;
        std::vector<PrayBlock> blocks;
    };
    std::vector<Rewrite> rewrites;
    std::uint64_t count = 0;
    for (const fs::path& path : files) {
        std::error_code ec;
        // Checked again for both sources of `files`, since a list handed in by the caller has not
        // passed `isPlainFile` here.
        if (fs::symlink_status(path, ec).type() != fs::file_type::regular || ec) {
            continue; // links inside the game folders are not followed
        }
        const std::string ext = lowerExtension(path.filename().string());
        if (ext != ".exp" && ext != ".creature") {
            continue;
        }
        const std::string name = path.filename().string();
        PrayFile file = readPrayFile(path);
        if (!file.ok) {
            warnings.push_back(name + " could not be read (" +
                               (file.error.empty() ? std::string("not a readable export") : file.error) +
                               ") and was not updated.");
            continue;
        }
        // The file is later written from its block list, so a file with missing or unreadable
        // blocks is refused here instead of being written back without them.
        if (file.truncated) {
            warnings.push_back(name + " is damaged (" + file.error + ") and was not updated.");
            continue;
        }
        if (!file.unreadable.empty()) {
            warnings.push_back(name + " contains " + describeUnreadableBlocks(file) +
                               ". The file was left unchanged.");
            continue;
        }
        // The blocks are changed in place in this copy; if the call throws, the copy is dropped
        // and the file on disk has not been touched.
        std::vector<PrayBlock> blocks = file.blocks;
        BlockRewriteReport report;
        try {
            report = reslotCreatureBlocks(blocks, mappings);
        } catch (const std::exception& e) {
            warnings.push_back(name + " could not be updated (" + e.what() +
                               ") and still uses the old slot.");
            continue;
        }
        // No changed blocks and a complete report mean the creature does not use a moved slot: no
        // backup, no warning. An incomplete report goes on to the warning below even with zero
        // changed blocks.
        if (report.changedBlocks == 0 && report.complete()) {
            continue;
        }
        if (!report.complete()) {
            // Writing would leave the creature half on the old slot: it stays as it was.
            warnings.push_back(name + " could not be updated and still uses the old slot.");
            continue;
        }
        rewrites.push_back({{path, backupRoot / label / name, name, "My Creatures"}, std::move(blocks)});
    }
    // Built in the same order as `rewrites`, which the index below relies on.
    std::vector<Planned> planned;
    planned.reserve(rewrites.size());
    for (const Rewrite& rewrite : rewrites) {
        planned.push_back(rewrite.file);
    }
    for (const Planned* file : protect(planned, copies, backups, undo, warnings)) {
        // The pointer's offset in `planned` is the index in `rewrites`: the third planned file
        // gives 2, even when `protect` left out the first two.
        const Rewrite& rewrite = rewrites[static_cast<std::size_t>(file - planned.data())];
        if (std::string error; !undo.keepCopy(file->path, file->label, error)) {
            warnings.push_back(file->shown + " was not updated because a backup could not be created (" +
                               error + ").");
            continue;
        }
        if (const platform::FsResult written = writePrayFile(file->path, rewrite.blocks); written) {
            changed.push_back(file->path);
            ++count;
        } else {
            // `unchanged` takes no path, so it must follow this file's `keepCopy` before another
            // file is kept.
            undo.unchanged();
            const std::string left = platform::leftBehindNote(written);
            warnings.push_back(file->shown + " could not be updated and still uses the old slot." +
                               (left.empty() ? "" : " " + left));
        }
    }
    if (!unread.empty()) {
        warnings.push_back(folder.string() + " could not be fully read (" + unread +
                           "). Some exported creatures may still use the old slot.");
    }
    return count;
}

// Gathers the affected genomes of all worlds before rewriting the first. Unlike the exports, a
// missing `worlds` folder returns 0 without a warning.
std::uint64_t updateWorldGenomes(const fs::path& worlds, const std::string& geneticsName,
                                 const std::vector<GenusSlotMapping>& mappings, const fs::path& backupRoot,
                                 BackupCopies* copies, const std::string& label,
                                 std::vector<fs::path>& backups, std::vector<fs::path>& changed,
                                 ReslotUndo& undo, std::vector<std::string>& warnings) {
    std::error_code ec;
    if (worlds.empty() || geneticsName.empty()) {
        return 0;
    }
    if (const fs::file_status status = fs::status(worlds, ec); ec || !fs::exists(status)) {
        return 0;
    }
    std::uint64_t count = 0;
    std::vector<Planned> planned;
    fs::directory_iterator it(worlds, ec);
    platform::countListing(worlds);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (!isPlainFolder(*it)) {
            continue;
        }
        const std::string world = it->path().filename().string();
        // The games' platform matches the folder name ignoring case.
        const fs::path genetics = platform::findEntryIgnoringCase(it->path(), geneticsName);
        // Separate from `ec`, so that trouble inside one world does not end the walk over the
        // others.
        std::error_code gec;
        // A world without this folder, or with a link in its place, is skipped without a warning.
        if (genetics.empty() || fs::symlink_status(genetics, gec).type() != fs::file_type::directory) {
            continue;
        }
        fs::directory_iterator git(genetics, gec);
        platform::countListing(genetics);
        for (const fs::directory_iterator gend; !gec && git != gend; git.increment(gec)) {
            if (!isPlainFile(*git) || lowerExtension(git->path().filename().string()) != ".gen") {
                continue;
            }
            const fs::path path = git->path();
            const std::string name = path.filename().string();
            const GenomeInfo genome = readGenomeFile(path);
            if (!genome.ok) {
                warnings.push_back(world + ": " + name + " could not be read and was not updated.");
                continue;
            }
            if (!movesSlotOf(genome, mappings)) {
                continue;
            }
            // The world's name is part of the backup path, so a "norn.gen" in two worlds gets two
            // backups. The undo label comes from two levels up: "Albia/Genetics/norn.gen" gives
            // "Worlds/Albia".
            planned.push_back({path, backupRoot / label / world / name, world + ": " + name,
                               "Worlds/" + path.parent_path().parent_path().filename().string()});
        }
        // Genomes listed before the error stay planned and are still updated.
        if (gec) {
            warnings.push_back(world + ": Genetics could not be fully read (" +
                               platform::systemErrorText(gec.value()) +
                               "). Some creatures may still use the old slot.");
        }
    }
    // One call covers the genomes of all worlds, so a failure of the joint durability step leaves
    // every world as it was.
    for (const Planned* file : protect(planned, copies, backups, undo, warnings)) {
        if (std::string error; !undo.keepCopy(file->path, file->label, error)) {
            warnings.push_back(file->shown + " was not updated because a backup could not be created (" +
                               error + ").");
            continue;
        }
        // The file is rewritten by path, with nothing carried over from the earlier reading, so
        // the result is judged afresh: zero changed genes withdraws the undo entry and is neither
        // counted nor warned about.
        const GenomeRewriteResult rewritten = rewriteGenomeFile(file->path, mappings);
        if (!rewritten.ok || rewritten.changedGenes == 0) {
            undo.unchanged();
        }
        if (!rewritten.ok) {
            warnings.push_back(file->shown + " could not be updated (" + rewritten.error + ").");
        } else if (rewritten.changedGenes > 0) {
            changed.push_back(file->path);
            ++count;
        }
    }
    // Still holds the outcome of the walk over `worlds`; the worlds reached before an error have
    // been handled above.
    if (ec) {
        warnings.push_back(worlds.string() + " could not be fully read (" +
                           platform::systemErrorText(ec.value()) +
                           "). Some worlds may not have been updated.");
    }
    return count;
}

} // namespace quorbel
