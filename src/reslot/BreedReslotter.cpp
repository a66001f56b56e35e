#include "reslot/BreedReslotter.h"

#include "game/config/GameConfig.h"
#include "game/formats/BodyFiles.h"
#include "game/formats/Genome.h"
#include "game/formats/Pray.h"
#include "game/formats/SlotCode.h"
#include "game/model/BreedNames.h"
#include "game/model/FileLookup.h"
#include "game/model/OfficialBreeds.h"
#include "plan/AppearanceChanges.h"
#include "plan/MappingChecks.h"
#include "plan/PackageIndex.h"
#include "plan/SlotRewrite.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "records/BackupFolders.h"
#include "records/InstallRecord.h"
#include "records/OperationJournal.h"
#include "records/RecordQueries.h"
#include "records/RecordReadScope.h"
#include "records/RestoreStore.h"
#include "records/SlotBackup.h"
#include "records/SlotFileQueries.h"
#include "reslot/ArtListing.h"
#include "reslot/ArtPreview.h"
#include "reslot/CreatureUpdates.h"
#include "reslot/FileRenames.h"
#include "reslot/GenomeUpdates.h"
#include "reslot/RecordMoves.h"
#include "reslot/ReslotPreview.h"
#include "reslot/ReslotUndo.h"
#include "scan/Leftovers.h"

#include <algorithm>
#include <exception>
#include <future>
#include <map>
#include <optional>
#include <set>

namespace quorbel {

namespace fs = std::filesystem;

namespace {

constexpr int kTotal = 6;

bool isIdentity(const GenusSlotMapping& m) {
    return m.fromGenus == m.toGenus && m.fromSlot == m.toSlot;
}

const GenusSlotMapping* mappingFrom(const std::vector<GenusSlotMapping>& mappings, Genus genus,
                                    std::uint8_t slot) {
    for (const GenusSlotMapping& m : mappings) {
        if (m.fromGenus == genus && m.fromSlot == slot) {
            return &m;
        }
    }
    return nullptr;
}

// The walk made of `folder`, when it was walked under that name (a folder the games share is
// walked once, under the first name).
const FolderFiles* listedAs(const FolderFiles& listing, const fs::path& folder) {
    return listing.folder == folder ? &listing : nullptr;
}

// The genomes of a walk of Genetics with an appearance gene in the slots, but for the lower-cased
// names in `skip`; nothing when a slot is official. A folder not walked under this name is walked
// now. The genomes are read side by side: reading them is most of what a reslot reads.
std::vector<fs::path> genomesReferencing(const FolderFiles& listing, const fs::path& genetics,
                                         const std::vector<SlotKey>& lookFor,
                                         const std::set<std::string>& skip, std::string& error) {
    if (listing.folder != genetics) {
        return genomesReferencingSlots(genetics, lookFor, skip, &error);
    }
    const SlotSet slots(lookFor.begin(), lookFor.end());
    if (slots.empty() || std::any_of(slots.begin(), slots.end(), [](const SlotKey& key) {
            return OfficialBreeds::isOfficial(key.genus, key.slot);
        })) {
        return {};
    }
    if (!listing.error.empty()) {
        error = listing.error;
        return {};
    }
    std::vector<fs::path> candidates;
    for (const fs::path& path : listing.files) {
        if (!skip.contains(toLowerAscii(path.filename().string()))) {
            candidates.push_back(path);
        }
    }
    std::vector<char> refers(candidates.size(), 0);
    const auto readRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const GenomeInfo genome = readGenomeFile(candidates[i]);
            refers[i] =
                static_cast<char>(genome.ok && std::any_of(genome.genes.begin(), genome.genes.end(),
                                                           [&](const AppearanceGene& gene) {
                                                               return slots.contains({gene.genus, gene.slot});
                                                           }));
        }
    };
    constexpr std::size_t kPerTask = 64;
    std::vector<std::future<void>> tasks;
    for (std::size_t from = kPerTask; from < candidates.size(); from += kPerTask) {
        tasks.push_back(
            std::async(std::launch::async, readRange, from, std::min(from + kPerTask, candidates.size())));
    }
    readRange(0, std::min(kPerTask, candidates.size()));
    for (std::future<void>& task : tasks) {
        task.get();
    }
    std::vector<fs::path> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (refers[i] != 0) {
            found.push_back(candidates[i]);
        }
    }
    return found;
}

std::string filesNotMovedText(std::size_t failed) {
    return failed == 1 ? std::string("1 file could not be moved.")
                       : std::to_string(failed) + " files could not be moved.";
}

// One reslot call: the working state lives here so that every way out runs through one place.
class Reslot {
public:
    Reslot(std::uint8_t slot, Genus genus, const std::vector<GenusSlotMapping>& mappings,
           const GameDirectories& ds, const GameDirectories* c3, const BackupPolicy& backup, SlotGrid& grid,
           BreedNames& names, ProgressCallback progress, bool updateSavedWorlds)
        : slot_(slot), genus_(genus), mappings_(mappings), ds_(ds), c3_(c3), backup_(backup), grid_(grid),
          names_(names), progress_(std::move(progress)), updateSavedWorlds_(updateSavedWorlds) {}

    ReslotResult run() {
        // Every step asks the install records; each record is read once for all of them.
        const RecordReadScope records;
        try {
            runSteps();
        } catch (const std::exception& e) {
            failAfterException(e.what());
        } catch (...) {
            failAfterException("unexpected error");
        }
        discardUnplacedCopies();
        finishStore();
        return std::move(result_);
    }

private:
    void report(const char* text, int step) {
        if (progress_) {
            progress_(text, step, kTotal);
        }
    }

    // A step that threw: the file steps done so far are undone like any other failure. Once every
    // file has moved, only the model is left: the files stay moved and the caller's rescan shows them.
    void failAfterException(const std::string& what) {
        if (committing_) {
            result_.success = true;
            result_.warnings.push_back(
                "The breed was moved, but the slot grid, install records or names could "
                "not all be updated (" +
                what + "). Rescan to see the breed in its new slots.");
            return;
        }
        if (!undo_) {
            result_.success = false;
            if (result_.message.empty()) {
                result_.message = "The reslot stopped: " + what;
            }
            return;
        }
        result_.failures.push_back({"", "", "the reslot stopped: " + what});
        rollBack();
    }

    // A backup copy staged and never put in place is removed; one that cannot be is named.
    void discardUnplacedCopies() {
        if (batch_.discardUnplaced().empty()) {
            return;
        }
        for (const platform::FsResult& stays : batch_.discardUnplaced()) {
            result_.warnings.push_back("The working file " + stays.path.string() + " could not be removed (" +
                                       stays.why() + "); it can be deleted.");
        }
    }

    // A reslot that ended whole or was rolled back whole: its journal goes (the last step), then
    // the store's folder with the undo copies. After an undo that failed both stay, and the next
    // scan names what is out of place. The store names a folder it could not remove.
    void finishStore() {
        if (!store_) {
            return;
        }
        if (!store_->kept()) {
            const fs::path journal = journal_.path();
            const platform::FsResult finished = journal_.finish();
            if (undo_) {
                undo_->discard();
            } else {
                store_->close();
            }
            if (!finished && platform::entryMayExist(journal)) {
                result_.warnings.push_back("The journal " + journal.string() + " could not be removed (" +
                                           finished.why() +
                                           "); delete it, or the next scan reports this reslot as "
                                           "interrupted.");
            }
        }
        const std::vector<std::string>& said = store_->warnings();
        result_.warnings.insert(result_.warnings.end(), said.begin(), said.end());
    }

    bool validate();
    void prepare();
    bool targetsFree();
    bool planRenames();
    // True when no file failed so far; else the message says that nothing moved.
    bool noFailuresYet();
    bool beginJournal();
    bool backUp();
    bool genomeStep();
    void renameStep();
    void agentStep();
    // The moved records: the breed first, then each linked breed, with old and new positions.
    struct Moved {
        SlotKey from;
        SlotKey to;
        BreedInfo info;
    };
    void commit();
    std::vector<Moved> commitGrid();
    void commitRecords(const std::vector<Moved>& moved);
    void commitNames();
    void commitWarnings();
    void rollBack();
    void keepCopies();
    std::vector<std::string> strandedFiles() const;

    void runSteps() {
        if (!validate()) {
            return;
        }
        prepare();
        for (const GenusSlotMapping& m : working_) {
            if (isIdentity(m)) {
                continue;
            }
            if (std::find(slots_.begin(), slots_.end(), SlotKey{m.fromGenus, m.fromSlot}) == slots_.end()) {
                result_.message = "Cannot move " + slotLabel({m.fromGenus, m.fromSlot}) +
                                  ". It is referenced by this breed but belongs to another breed.";
                return;
            }
        }
        if (!targetsFree() || !planRenames() || !backUp()) {
            return;
        }
        undo_.emplace(*store_, &journal_);
        if (!genomeStep()) {
            return;
        }
        // A failed step stops the reslot: the files it would rewrite next would only be put back.
        report("Renaming breed files...", 2);
        renameStep();
        if (!result_.failures.empty()) {
            rollBack();
            return;
        }
        report("Renaming C3 files...", 3);
        report("Updating agent files...", 4);
        agentStep();
        if (!result_.failures.empty()) {
            rollBack();
            return;
        }

        BackupCopies* copies = backupFolder_.empty() ? nullptr : &*backupCopies_;
        result_.creaturesUpdated =
            updateExportedCreatures(ds_.exportedCreatures, working_, backupFolder_, copies, "My Creatures",
                                    result_.backupFiles, result_.updatedCreatures, *undo_, result_.warnings,
                                    listedAs(folders_.dsCreatures, ds_.exportedCreatures));
        if (c3_) {
            result_.creaturesUpdated += updateExportedCreatures(
                c3_->exportedCreatures, working_, backupFolder_, copies, "C3_My Creatures",
                result_.backupFiles, result_.updatedCreatures, *undo_, result_.warnings,
                listedAs(folders_.c3Creatures, c3_->exportedCreatures));
        }
        if (updateSavedWorlds_) {
            report("Updating saved worlds...", 5);
            result_.worldCreaturesUpdated = updateWorldGenomes(
                ds_.worlds, geneticsFolderName(ds_), working_, backupFolder_, copies, "Worlds",
                result_.backupFiles, result_.updatedWorldGenomes, *undo_, result_.warnings);
            if (c3_) {
                result_.worldCreaturesUpdated += updateWorldGenomes(
                    c3_->worlds, geneticsFolderName(*c3_), working_, backupFolder_, copies, "C3_Worlds",
                    result_.backupFiles, result_.updatedWorldGenomes, *undo_, result_.warnings);
            }
        }
        // Success only once the renames are on disk.
        if (const platform::FsResult synced = batch_.syncFolders(); !synced) {
            result_.failures.push_back({synced.path.filename().string(), "",
                                        "the renames could not be made durable: " + synced.why()});
            rollBack();
            return;
        }
        report("Updating slot grid...", 5);
        committing_ = true;
        undo_->log().commit();
        commit();
        report("Complete", 6);
        result_.success = true;
    }

    // The genomes rewritten so far, also when the genome step stopped part-way.
    const std::set<fs::path>& changedGenomes() const {
        static const std::set<fs::path> none;
        return updater_ ? updater_->changedPaths() : none;
    }

    // The linked breeds whose cells hold a record, in link order.
    std::vector<SlotLink> linkedWithBreed() const {
        std::vector<SlotLink> out;
        for (const SlotLink& link : breed_.links) {
            if (grid_.cell(link.genus, link.slot)) {
                out.push_back(link);
            }
        }
        return out;
    }

    std::uint8_t slot_;
    Genus genus_;
    const std::vector<GenusSlotMapping>& mappings_;
    const GameDirectories& ds_;
    const GameDirectories* c3_;
    const BackupPolicy& backup_;
    SlotGrid& grid_;
    BreedNames& names_;
    ProgressCallback progress_;
    bool updateSavedWorlds_;

    ReslotResult result_;
    BreedInfo breed_;
    std::vector<SlotKey> slots_;
    ArtListings art_;
    GameFolderListings folders_;
    BodyFileIndex index_;
    std::vector<GenusSlotMapping> working_;
    std::map<SlotKey, RegionSet> spriteGaps_;
    std::vector<std::string> appearanceWarnings_;
    std::vector<RenamePlan> renames_; // each art folder's renames, planned before any file changes
    fs::path backupFolder_;
    // The backup copies and the undo copies are staged here and put in place together; the renames
    // go through it too.
    platform::DurableBatch batch_;
    std::optional<RestoreStore> store_; // from the backup step on
    std::optional<BackupCopies> backupCopies_;
    OperationJournal journal_;
    std::optional<ReslotUndo> undo_;
    std::optional<GenomeSlotUpdater> updater_; // lives as long as the undo store it writes to
    bool committing_ = false;                  // every file step is done; only the model follows
};

bool Reslot::validate() {
    if (std::string refusal = openingRefusal(mappings_, backup_, "reslot", result_.warnings);
        !refusal.empty()) {
        result_.message = std::move(refusal);
        return false;
    }
    const SlotGrid::Cell& cell = grid_.cell(genus_, slot_);
    if (!cell || cell->kind != BreedKind::ThirdParty) {
        result_.message = "Source slot does not contain a third-party breed";
        return false;
    }
    // One walk of every folder the reslot reads serves the leftovers check and every later step.
    art_ = listReslotArt(breedSlotList(*cell), mappings_, ds_, c3_, backup_);
    folders_ = listGameFolders(ds_, c3_);
    if (std::string blocked =
            leftoversOfBreed(*cell, listedLeftovers(art_, folders_, ds_, c3_), backup_.folder);
        !blocked.empty()) {
        result_.message = std::move(blocked);
        return false;
    }
    for (const GenusSlotMapping& m : mappings_) {
        // An official breed's files never move, whoever asks.
        if (!isIdentity(m) && OfficialBreeds::isOfficial(m.fromGenus, m.fromSlot)) {
            result_.message = "Cannot move an official breed slot: " + slotCodeLabel(m.fromSlot);
            return false;
        }
        if (OfficialBreeds::isOfficial(m.toGenus, m.toSlot)) {
            result_.message = "Cannot reslot to an official breed slot: " + slotCodeLabel(m.toSlot);
            return false;
        }
        // An unreadable record would stay under the emptied slot while a fresh one, listing only
        // the genome, took its place at the target.
        if (!isIdentity(m) && !backup_.folder.empty()) {
            if (const InstallRecord record = readInstallRecord(backup_, m.fromGenus, m.fromSlot);
                !record.readFailure) {
                result_.message = unreadableRecordMessage(record.readFailure);
                return false;
            }
        }
        const SlotGrid::Cell& target = grid_.cell(m.toGenus, m.toSlot);
        if (target && target->kind != BreedKind::Available && !mappingFrom(mappings_, m.toGenus, m.toSlot)) {
            result_.message = "Target slot is occupied: " + slotCodeLabel(m.toSlot);
            return false;
        }
    }
    return true;
}

void Reslot::prepare() {
    breed_ = *grid_.cell(genus_, slot_);
    slots_ = breedSlotList(breed_);
    // The same plan the dialog's preview shows (previewBreedReslot).
    ReslotArtPlan plan = planReslotArt(std::move(art_), breed_, slots_, mappings_, ds_, c3_, backup_, grid_);
    art_ = std::move(plan.art);
    index_ = std::move(plan.index);
    working_ = std::move(plan.working);
    for (const AppearanceGene& gene : breed_.genes) {
        const GenusSlotMapping* m = mappingFrom(working_, gene.genus, gene.slot);
        if (m && !isIdentity(*m) && m->regions && !m->regions->count(gene.region)) {
            spriteGaps_[{gene.genus, gene.slot}].insert(gene.region);
        }
    }
    appearanceWarnings_ = appearanceWarnings(predictAppearanceChanges(grid_, index_, working_), grid_, 5);
}

bool Reslot::noFailuresYet() {
    if (result_.failures.empty()) {
        return true;
    }
    result_.message =
        filesNotMovedText(result_.failures.size()) + " The breed is still in its original slot.";
    return false;
}

// Every new name is checked against the walks before any file changes: a name of the target slots
// taken in any letter case by an entry that is not moving away in this reslot stops it, and so
// does a folder that could not be walked (renaming some folders but not others would split the
// breed between slots). Each failure names the file and the name that is taken.
bool Reslot::targetsFree() {
    for (const ArtListing& listing : art_.folders) {
        if (!listing.error.empty()) {
            result_.failures.push_back(
                {listing.art.folder.filename().string(), listing.art.label, listing.error});
            continue;
        }
        const std::vector<FileFailure> taken =
            renameCollisions(working_, listing.breedFiles, listing.takenNames, listing.art.label);
        result_.failures.insert(result_.failures.end(), taken.begin(), taken.end());
    }
    return noFailuresYet();
}

// Each art folder's renames, planned before any file changes, so that the journal lists them all.
bool Reslot::planRenames() {
    for (const ArtListing& listing : art_.folders) {
        try {
            renames_.push_back(planFolderRenames(working_, result_, listing.art.folder, listing.breedFiles,
                                                 listing.art.label, &listing.takenNames));
        } catch (const std::exception& e) {
            result_.failures.push_back({listing.art.folder.filename().string(), listing.art.label, e.what()});
        }
    }
    return noFailuresYet();
}

// The journal, durable before the first change: the slots, every rename in the order made, the
// install records that move. The copies join it as they are placed.
bool Reslot::beginJournal() {
    if (platform::FsResult opened = store_->open(); !opened) {
        result_.message = opened.error;
        return false;
    }
    OperationPlan plan;
    plan.operation = "reslot";
    std::set<fs::path> records;
    for (const GenusSlotMapping& m : working_) {
        if (isIdentity(m)) {
            continue;
        }
        for (const SlotKey key : {SlotKey{m.fromGenus, m.fromSlot}, SlotKey{m.toGenus, m.toSlot}}) {
            if (std::find(plan.slots.begin(), plan.slots.end(), key) == plan.slots.end()) {
                plan.slots.push_back(key);
            }
        }
        if (backup_.folder.empty()) {
            continue;
        }
        // The record at the old slot goes, the one at the new slot is written.
        const fs::path from = installRecordPath(backup_.folder, m.fromGenus, m.fromSlot);
        const fs::path to = installRecordPath(backup_.folder, m.toGenus, m.toSlot);
        if (records.insert(from).second) {
            plan.records.push_back({JournalRecord::Change::remove, from});
        }
        if (records.insert(to).second) {
            plan.records.push_back({JournalRecord::Change::write, to});
        }
    }
    for (const RenamePlan& renames : renames_) {
        const std::vector<JournalStep> steps = renames.steps();
        plan.steps.insert(plan.steps.end(), steps.begin(), steps.end());
    }
    if (platform::FsResult begun = OperationJournal::begin(store_->folder(), std::move(plan), journal_);
        !begun) {
        result_.message = withReason("The reslot's journal could not be written", begun) +
                          ". The breed is still in its original slot.";
        return false;
    }
    return true;
}

bool Reslot::backUp() {
    if (platform::FsResult made = createBackupFolder(backup_, backupFolder_); !made) {
        result_.message = std::move(made.error);
        return false;
    }
    store_.emplace("reslot", backupFolder_, batch_);
    backupCopies_.emplace(*store_);
    if (!beginJournal()) {
        return false;
    }
    report("Creating backup...", 0);
    // The art folders' names come from the listings already made, so the large art folders are
    // not walked again for every slot.
    std::vector<ArtFolderNames> listed;
    listed.reserve(art_.folders.size());
    for (const ArtListing& listing : art_.folders) {
        listed.push_back({&listing.breedFiles, &listing.error});
    }
    const platform::FsResult saved = backupSlotFiles(breed_, ds_, c3_, backupFolder_, result_.backupFiles,
                                                     backup_, *backupCopies_, listed);
    if (!saved) {
        result_.message = withReason("Failed to create backup", saved);
        return false;
    }
    for (const SlotLink& link : linkedWithBreed()) {
        const platform::FsResult ok =
            backupSlotFiles(*grid_.cell(link.genus, link.slot), ds_, c3_, backupFolder_, result_.backupFiles,
                            backup_, *backupCopies_, listed);
        if (!ok) {
            result_.message = withReason("Failed to create backup for slot " + slotCodeLabel(link.slot), ok);
            return false;
        }
    }
    // An entry under a file's name that is no regular file stays where it is, and is named.
    const std::vector<std::string>& leftAlone = backupCopies_->leftAlone();
    result_.warnings.insert(result_.warnings.end(), leftAlone.begin(), leftAlone.end());
    report("Modifying genome files...", 1);
    return true;
}

bool Reslot::genomeStep() {
    std::vector<SlotKey> lookFor;
    for (const GenusSlotMapping& m : working_) {
        if (!isIdentity(m)) {
            lookFor.push_back({m.fromGenus, m.fromSlot});
        }
    }
    std::set<std::string> dsNames;
    std::set<std::string> c3Names;
    collectBreedFileNames(dsNames, c3Names, breed_);
    for (const SlotLink& link : linkedWithBreed()) {
        collectBreedFileNames(dsNames, c3Names, *grid_.cell(link.genus, link.slot));
    }
    std::vector<fs::path> dsOthers;
    std::vector<fs::path> c3Others;
    std::string error;
    if (!ds_.genetics.empty()) {
        dsOthers = genomesReferencing(folders_.dsGenetics, ds_.genetics, lookFor, dsNames, error);
        if (!error.empty()) {
            result_.message =
                "DS/Genetics: " + error +
                ". Some affected genomes could not be checked. The breed stayed in its original slots.";
            return false;
        }
    }
    if (c3_ && !c3_->genetics.empty()) {
        c3Others = genomesReferencing(folders_.c3Genetics, c3_->genetics, lookFor, c3Names, error);
        if (!error.empty()) {
            result_.message =
                "C3/Genetics: " + error +
                ". Some affected genomes could not be checked. The breed stayed in its original slots.";
            return false;
        }
    }
    platform::FsResult saved =
        backupGenomes(dsOthers, backupFolder_, "Genetics", result_.backupFiles, *backupCopies_);
    if (saved) {
        saved = backupGenomes(c3Others, backupFolder_, "C3_Genetics", result_.backupFiles, *backupCopies_);
    }
    updater_.emplace(ds_, c3_, *undo_, result_, working_);
    GenomeSlotUpdater& updater = *updater_;
    const auto updateAll = [&] {
        bool ok = updater.updateBreedGenomes(breed_);
        for (const SlotLink& link : linkedWithBreed()) {
            ok = ok && updater.updateBreedGenomes(*grid_.cell(link.genus, link.slot));
        }
        for (const fs::path& path : dsOthers) {
            ok = ok && updater.updateGenome(path, "DS");
        }
        for (const fs::path& path : c3Others) {
            ok = ok && updater.updateGenome(path, "C3");
        }
        return ok;
    };
    // The undo copies of the genomes are written beside the backup copies, and all of them are
    // durable (the backups under their names too) before the first genome changes.
    updater.setStaging(true);
    const bool staged = updateAll();
    updater.setStaging(false);
    if (saved && staged) {
        saved = backupCopies_->placeAll();
    }
    if (!saved) {
        result_.message = withReason("Failed to create backup", saved);
        return false;
    }
    if (!staged || !updater.makeCopiesDurable()) {
        return false;
    }
    const bool ok = updateAll();
    if (!ok) {
        const std::size_t before = result_.failures.size();
        rollbackGenomeChanges(*undo_, result_);
        if (result_.failures.size() > before) {
            keepCopies();
        }
        return false;
    }
    return true;
}

void Reslot::renameStep() {
    for (const RenamePlan& plan : renames_) {
        try {
            result_.filesChanged += renameFolderFiles(plan, result_, undo_->log(), &batch_);
        } catch (const std::exception& e) {
            result_.failures.push_back({plan.folder.filename().string(), plan.label, e.what()});
        }
        if (!result_.failures.empty()) {
            return; // the folders after it keep their names: the rollback has less to undo
        }
    }
}

void Reslot::agentStep() {
    // The agents to write, read and rewritten first, so that their undo copies become durable in
    // one pass before the first of them changes.
    struct AgentWrite {
        std::string fileName;
        fs::path path;
        std::vector<PrayBlock> blocks;
    };
    std::vector<AgentWrite> writes;
    for (const BreedAgentFile& agent : breedAgentFiles(breed_, slots_, grid_, backup_)) {
        const fs::path folder = agentFolderFor(agent.isDs, ds_, c3_);
        if (folder.empty() || !isSafeRecordFileName(agent.fileName)) {
            continue;
        }
        const fs::path path = existingPathIgnoringCase(folder / pathFromText(agent.fileName));
        if (std::string error; !fileExists(path, &error)) {
            if (!error.empty()) {
                result_.failures.push_back({agent.fileName, "My Agents", error});
            }
            continue;
        }
        auto fail = [&](const std::string& reason) {
            result_.failures.push_back({agent.fileName, "My Agents", reason});
        };
        try {
            PrayFile file = readPrayFile(path);
            if (!file.ok) {
                fail(file.error.empty() ? std::string("the agent file could not be read") : file.error);
                continue;
            }
            if (file.truncated) {
                fail("is damaged (" + file.error +
                     ") and cannot be reslotted. Replace it with a valid copy and try again");
                continue;
            }
            if (!file.unreadable.empty()) {
                fail("This agent contains " + describeUnreadableBlocks(file) +
                     ". The file was left unchanged. Replace it with a valid copy and try again.");
                continue;
            }
            const BlockRewriteReport rewrite = reslotPackageBlocks(file.blocks, working_);
            if (!rewrite.tooLongNames.empty()) {
                fail("'" + rewrite.tooLongNames.front() +
                     "' would have a filename that's too long for the agent after changing slots.");
                continue;
            }
            if (!rewrite.complete()) {
                // Written as it is, the agent would still name the old slots in some blocks.
                fail("some of its blocks could not be rewritten for the new slots. The file was left "
                     "unchanged.");
                continue;
            }
            if (rewrite.changedBlocks == 0) {
                continue;
            }
            if (std::any_of(writes.begin(), writes.end(),
                            [&](const AgentWrite& w) { return w.path == path; })) {
                continue; // one file under two spellings of its record: written once
            }
            if (std::string error; !undo_->stageCopy(path, error)) {
                fail("Could not create the temporary copy needed to undo the reslot (" + error + ").");
                continue;
            }
            writes.push_back({agent.fileName, path, std::move(file.blocks)});
        } catch (const std::exception& e) {
            fail(std::string("the agent file could not be rewritten (") + e.what() + ")");
        }
    }
    if (writes.empty()) {
        return;
    }
    std::string notDurable;
    if (fs::path failed; !undo_->makeStagedDurable(notDurable, failed)) {
        for (const AgentWrite& write : writes) {
            result_.failures.push_back(
                {write.fileName, "My Agents",
                 "Could not create the temporary copy needed to undo the reslot (" + notDurable + ")."});
        }
        return;
    }
    for (AgentWrite& write : writes) {
        auto fail = [&](const std::string& reason) {
            result_.failures.push_back({write.fileName, "My Agents", reason});
        };
        try {
            if (std::string error; !undo_->keepCopy(write.path, "My Agents", error)) {
                fail("Could not create the temporary copy needed to undo the reslot (" + error + ").");
                continue;
            }
            if (const platform::FsResult written = writePrayFile(write.path, write.blocks); written) {
                result_.updatedAgents.push_back(write.path);
                ++result_.agentsUpdated;
            } else {
                undo_->unchanged();
                fail(withReason("the agent file could not be written", written));
            }
        } catch (const std::exception& e) {
            fail(std::string("the agent file could not be rewritten (") + e.what() + ")");
        }
    }
}

void Reslot::commit() {
    const std::vector<Moved> moved = commitGrid();
    commitRecords(moved);
    commitNames();
    commitWarnings();
}

// The slot grid: the breed and its linked breeds at their new positions, and every other breed's
// genes where the rewritten genomes put them.
std::vector<Reslot::Moved> Reslot::commitGrid() {
    auto targetOf = [&](SlotKey key) {
        const GenusSlotMapping* m = mappingFrom(working_, key.genus, key.slot);
        return m ? SlotKey{m->toGenus, m->toSlot} : key;
    };
    auto follow = [&](BreedInfo& info, SlotKey to) {
        applyMappingsToGenes(working_, info.genes);
        for (SlotLink& link : info.links) {
            const SlotKey moved = targetOf({link.genus, link.slot});
            link.genus = moved.genus;
            link.slot = moved.slot;
        }
        info.genus = to.genus;
        info.slot = to.slot;
        renameBreedFileLists(info.files, working_);
    };
    std::vector<Moved> moved;
    moved.push_back({{genus_, slot_}, {mappings_.front().toGenus, mappings_.front().toSlot}, breed_});
    for (const SlotLink& link : linkedWithBreed()) {
        const SlotKey from{link.genus, link.slot};
        moved.push_back({from, targetOf(from), *grid_.cell(link.genus, link.slot)});
    }
    for (Moved& m : moved) {
        follow(m.info, m.to);
    }
    for (const Moved& m : moved) {
        if (m.from != m.to) {
            grid_.erase(m.from.genus, m.from.slot);
        }
    }
    std::set<SlotKey> newPositions;
    for (const Moved& m : moved) {
        grid_.put(m.to.genus, m.to.slot, m.info);
        newPositions.insert(m.to);
    }
    // Other breeds' genomes were rewritten on disk too; their records follow.
    for (int g = 0; g < kGenusCount; ++g) {
        for (int s = 0; s < kSlotCount; ++s) {
            const SlotKey key{genusFromIndex(g), static_cast<std::uint8_t>(s)};
            SlotGrid::Cell& cell = grid_.cell(key.genus, key.slot);
            if (cell && !newPositions.count(key)) {
                applyMappingsToGenes(working_, cell->genes);
            }
        }
    }

    return moved;
}

// The install records follow the moved breeds, with the digests of the files changed in place.
void Reslot::commitRecords(const std::vector<Moved>& moved) {
    std::vector<std::pair<std::string, std::string>> genomeFiles;
    for (const Moved& m : moved) {
        genomeFilesByFolder(genomeFiles, m.info);
    }
    // Genomes with the digest of the bytes written; agents and creatures are read back.
    ChangedFiles changedFiles;
    for (const fs::path& p : result_.updatedAgents) {
        changedFiles.emplace(p.lexically_normal(), std::string());
    }
    for (const fs::path& p : result_.updatedCreatures) {
        changedFiles.emplace(p.lexically_normal(), std::string());
    }
    if (updater_) {
        for (const auto& [p, digest] : updater_->writtenDigests()) {
            changedFiles[p.lexically_normal()] = digest;
        }
    }
    result_.installRecordHandled =
        moveInstallRecords(backup_, working_, genomeFiles, ds_, c3_, changedFiles, result_.warnings);
}

void Reslot::commitNames() {
    // Custom names follow their slots; a target that had a stale name of its own loses it.
    struct NameMove {
        SlotKey from;
        SlotKey to;
        std::string name;
    };
    std::vector<NameMove> names;
    std::set<SlotKey> nameTargets;
    for (const GenusSlotMapping& m : working_) {
        if (!isIdentity(m)) {
            names.push_back({{m.fromGenus, m.fromSlot},
                             {m.toGenus, m.toSlot},
                             names_.breedName(m.fromGenus, m.fromSlot)});
            nameTargets.insert({m.toGenus, m.toSlot});
        }
    }
    bool namesChanged = false;
    for (const NameMove& n : names) {
        if (!n.name.empty() && !nameTargets.count(n.from)) {
            names_.setBreedName(n.from.genus, n.from.slot, "");
            namesChanged = true;
        }
    }
    for (const NameMove& n : names) {
        if (!n.name.empty()) {
            names_.setBreedName(n.to.genus, n.to.slot, n.name);
            namesChanged = true;
        } else if (!names_.breedName(n.to.genus, n.to.slot).empty()) {
            names_.setBreedName(n.to.genus, n.to.slot, "");
            namesChanged = true;
        }
    }
    if (namesChanged) {
        if (const platform::FsResult saved = names_.save(); !saved) {
            result_.warnings.push_back("The custom breed names could not be saved (" + saved.reason + ").");
        }
    }
}

void Reslot::commitWarnings() {
    for (const auto& [key, regions] : spriteGaps_) {
        std::string list;
        for (BodyRegion region : regions) {
            list += (list.empty() ? "" : ", ") + bodyRegionName(region);
        }
        result_.warnings.push_back("No sprites for " + list + " at " + slotLabel({key.genus, key.slot}) +
                                   ". Those body parts will continue using their current slots.");
    }
    result_.warnings.insert(result_.warnings.end(), appearanceWarnings_.begin(), appearanceWarnings_.end());
}

// The breed files that are not back under their own names after a rollback, each with the rename
// that puts it back ("a011a.c16.qrl-moving to a011a.c16 (DS/Images)"), read from the folders.
std::vector<std::string> Reslot::strandedFiles() const {
    std::vector<std::string> stranded;
    for (const ArtListing& listing : art_.folders) {
        std::vector<std::pair<std::string, std::string>> missing; // old name, new name
        for (const std::string& name : listing.breedFiles) {
            const std::string newName = renameSlotFile(name, working_).name;
            if (newName != name && !platform::entryMayExist(listing.art.folder / name)) {
                missing.emplace_back(name, newName);
            }
        }
        if (missing.empty()) {
            continue;
        }
        std::error_code ec;
        for (fs::directory_iterator it(listing.art.folder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            const std::string lower = toLowerAscii(entry);
            for (const auto& [oldName, newName] : missing) {
                const std::string lowerNew = toLowerAscii(newName);
                platform::WorkingNameParts parts;
                const bool working = platform::parseWorkingName(entry, parts) &&
                                     (toLowerAscii(parts.original) == toLowerAscii(oldName) ||
                                      toLowerAscii(parts.original) == lowerNew);
                if (lower == lowerNew || working) {
                    stranded.push_back(entry + " to " + oldName + " (" + listing.art.label + ")");
                    break;
                }
            }
        }
    }
    return stranded;
}

// An undo failed: the store's folder stays with the undo copies and the journal (the next scan
// names what is out of place), and the result names every copy kept.
void Reslot::keepCopies() {
    undo_->keepFolder();
    std::string list;
    for (const fs::path& copy : store_->placedCopies(RestoreStore::Keeping::untilEnd)) {
        list += (list.empty() ? "" : ", ") + copy.string();
    }
    result_.warnings.push_back("The original copies of the files that could not be restored are kept in " +
                               undo_->folder().string() + (list.empty() ? "" : ": " + list) + ".");
}

void Reslot::rollBack() {
    const std::size_t failed = result_.failures.size();
    const std::vector<FileFailure> undone = undo_->log().rollback();
    const platform::FsResult resynced = batch_.resyncFolders(); // the names put back reach the disk too
    result_.failures.insert(result_.failures.end(), undone.begin(), undone.end());
    const std::size_t lost = undone.size();
    result_.success = false;
    result_.message = filesNotMovedText(failed);
    // What the folders hold now decides the headline, not which undo reported what.
    const std::vector<std::string> stranded = strandedFiles();
    if (!stranded.empty()) {
        result_.message += " The breed is partly moved. Rename these files back: ";
        for (std::size_t i = 0; i < stranded.size(); ++i) {
            result_.message += (i == 0 ? "" : ", ") + stranded[i];
        }
        result_.message += ".";
    }
    if (lost == 0 && stranded.empty()) {
        result_.message += " The breed is still in its original slot.";
    } else if (lost > 0) {
        result_.message += " Could not restore " + std::to_string(lost) + (lost == 1 ? " file" : " files") +
                           " during the undo. Breed files may remain in both slots.";
    }
    if (!resynced) {
        result_.warnings.push_back("The names put back in " + resynced.path.string() +
                                   " could not be made durable (" + resynced.why() + ").");
    }
    if (lost > 0 || !stranded.empty() || !resynced) {
        keepCopies();
    }
    result_.genomesChanged = 0;
    result_.filesChanged = 0;
    result_.agentsUpdated = 0;
    result_.creaturesUpdated = 0;
    result_.worldCreaturesUpdated = 0;
    result_.renamedFiles.clear();
    result_.updatedAgents.clear();
    result_.updatedCreatures.clear();
    result_.updatedWorldGenomes.clear();
}

} // namespace

ReslotResult BreedReslotter::reslotBreed(std::uint8_t slot, Genus genus,
                                         const std::vector<GenusSlotMapping>& mappings,
                                         const GameDirectories& ds, const GameDirectories* c3,
                                         const BackupPolicy& backup, SlotGrid& grid, BreedNames& names,
                                         ProgressCallback progress, bool updateSavedWorlds) {
    Reslot reslot(slot, genus, mappings, ds, c3, backup, grid, names, std::move(progress), updateSavedWorlds);
    return reslot.run();
}

} // namespace quorbel
