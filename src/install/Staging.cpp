/*
 * Turns an install source into one plain folder. stageInstallSource picks the route: an archive is
 * unpacked into a temporary folder and then the archives found inside it, a folder with archives
 * is copied while they are unpacked, and a folder without any is handed back as it is. Both
 * unpacking routes end in extractZip, which passes each accepted entry to unpackEntry, and one
 * UnpackBudget travels along so that the limits hold for the sum of all archives. Trouble with a
 * single entry goes into the problem list and the work goes on, while StagedSource carries the
 * result and the duty to remove the temporary folder.
 */
#include "install/Staging.h"

#include "install/NameHelpers.h"
#include "install/WorkingFiles.h"
#include "platform/AsciiCase.h"
#include "platform/FileIdentity.h"
#include "platform/FileStreams.h"
#include "platform/FileSystem.h"

#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/stream.h>
#include <wx/zipstrm.h>

#include <memory>
#include <system_error>

namespace quorbel {

namespace fs = std::filesystem;
using platform::FsResult;

namespace {

// Data moves in pieces of 65536 bytes, so the buffer stays the same size however large an entry
// is.
constexpr std::size_t kChunk = 1 << 16;

// wxWidgets' stream interface over the file layer's reader: the archive is opened as a regular
// file only, so a FIFO or a device given as a package never blocks or is read.
class ArchiveStream : public wxInputStream {
public:
    // Keeps a reference, so the InputFile must outlive the stream. extractZip declares the file
    // first, and locals are destroyed in reverse order.
    explicit ArchiveStream(platform::InputFile& file) : file_(file) {}
    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(file_.size()); }
    // Being seekable lets wxZipInputStream work from the archive's central directory instead of
    // only reading forward.
    bool IsSeekable() const override { return true; }

protected:
    // Reads at this object's own position_, which then moves on by the bytes actually delivered. A
    // failed read returns 0, leaves the position alone and sets the error that tells it apart from
    // the end.
    size_t OnSysRead(void* buffer, size_t size) override {
        const long long got = file_.readAt(position_, buffer, size);
        if (got < 0) {
            m_lasterror = wxSTREAM_READ_ERROR;
            return 0;
        }
        // Only a count of 0 marks the end. A count shorter than asked for is passed on, and the
        // base class asks again for the rest.
        if (got == 0) {
            m_lasterror = wxSTREAM_EOF;
        }
        position_ += static_cast<std::uint64_t>(got);
        return static_cast<size_t>(got);
    }
    // Turns all three seek modes into an absolute position: in a file of 1000 bytes, offset -100
    // from the end gives 900. A target before the start is refused and position_ keeps its value.
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override {
        wxFileOffset target = offset;
        if (mode == wxFromCurrent) {
            target += static_cast<wxFileOffset>(position_);
        } else if (mode == wxFromEnd) {
            target += static_cast<wxFileOffset>(file_.size());
        }
        if (target < 0) {
            return wxInvalidOffset;
        }
        position_ = static_cast<std::uint64_t>(target);
        return target;
    }
    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(position_); }

private:
    platform::InputFile& file_;
    std::uint64_t position_ = 0;
};

// Uses MiB only when the number divides evenly, so that no limit is shown rounded: 268435456 gives
// "256 MiB", while 1500000 stays "1500000 bytes".
std::string describeBytes(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) {
        return std::to_string(bytes / kMiB) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

void addProblem(std::vector<UnpackProblem>& problems, const std::string& name, const std::string& reason,
                bool required) {
    problems.push_back({name + " (" + reason + ")", required});
}

// The name alone decides whether the loss is marked as required; a lost file that is not
// installable is still listed.
void addEntryProblem(std::vector<UnpackProblem>& problems, const std::string& name,
                     const std::string& reason) {
    addProblem(problems, name, reason, isInstallableFileName(name));
}

std::string lowerExtensionOf(const fs::path& path) {
    return toLowerAscii(path.extension().string());
}

// Compares without regard to ASCII case, so "Pack.ZIP" counts too. Whether the content is an
// archive shows only when extractZip opens it.
bool isZipName(const fs::path& path) {
    return lowerExtensionOf(path) == ".zip";
}

// The entry name as bytes. Names that are not UTF-8 keep their bytes (the converter maps them
// to private-use characters and back), so nothing is guessed about their code page.
std::string entryNameBytes(const wxString& name, const wxMBConv& conv) {
    const wxScopedCharBuffer bytes = name.mb_str(conv);
    // The length is passed along so that a NUL inside the name survives; without it the string
    // would end there and the name would look acceptable.
    return std::string(bytes.data(), bytes.length());
}

bool hasControlCharacter(const wxString& name) {
    for (wxUniChar c : name) {
        if (c.GetValue() < 0x20 || c.GetValue() == 0x7f) {
            return true;
        }
    }
    return false;
}

// Makes room for an entry at `path`: a regular file there (an earlier entry of the same name)
// goes, so that the later entry wins; anything else stays and the entry fails.
bool clearEntryTarget(const fs::path& path) {
    std::error_code ec;
    // Looks at the path itself and not at what a link points to, so a link is not a regular file
    // and the entry fails. A status that cannot be read ends the same way.
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found) {
        return true;
    }
    return type == fs::file_type::regular && platform::removeFile(path);
}

// Streams one entry's data into `path`. Returns the problem text, or empty on success.
std::string unpackEntry(wxZipInputStream& zip, const wxZipEntry& entry, const fs::path& path,
                        UnpackBudget& budget, std::vector<std::uint8_t>& buffer) {
    const StagingLimits& limits = budget.limits;
    const wxFileOffset declared = entry.GetSize();
    std::string tooLarge = "larger than " + describeBytes(limits.maxEntryBytes) + ", the limit for one file";
    // A size known in advance lets an oversized entry fail before anything is touched, so an
    // earlier file of the same name stays in place. A negative size means unknown and leaves the
    // decision to the loop below.
    if (declared > 0 && static_cast<std::uint64_t>(declared) > limits.maxEntryBytes) {
        return tooLarge;
    }
    if (!clearEntryTarget(path)) {
        return "could not be written";
    }
    platform::OutputFile out;
    // Exclusive creation makes the entry fail, rather than write into something that appeared at
    // the path after clearEntryTarget looked.
    if (!out.createExclusive(path)) {
        return "could not be written";
    }
    // Every failure once the file exists must remove it again, or a cut-off file would be left in
    // the folder and could be installed as if complete.
    auto discard = [&](std::string reason) {
        out.finish(false);
        platform::removeFile(path);
        return reason;
    };
    std::uint64_t written = 0;
    for (;;) {
        zip.Read(buffer.data(), buffer.size());
        const std::size_t got = zip.LastRead();
        if (got > 0) {
            written += got;
            // Counts the bytes really unpacked, because the declared size may be missing or wrong.
            // Both limits are tested before the write, so the chunk that passes a limit does not
            // reach the disk.
            if (written > limits.maxEntryBytes) {
                return discard(tooLarge);
            }
            // With the default 2048 MiB and 2000 MiB already used, an entry is stopped as soon as
            // it grows beyond 48 MiB. The flag then ends the whole staging and not just this
            // entry.
            if (budget.bytes + written > limits.maxTotalBytes) {
                budget.exhausted = true;
                return discard("the archive unpacks to more than " + describeBytes(limits.maxTotalBytes) +
                               ", the limit for one package");
            }
            if (!out.write(std::span(buffer.data(), got))) {
                return discard("could not be written completely");
            }
        }
        // Read fills the buffer unless the entry ends or an error occurs, so a short count ends
        // the loop. An entry of 150000 bytes comes as 65536, 65536 and 18928; one of exactly 65536
        // needs a second round that yields 0.
        if (got < buffer.size()) {
            break;
        }
    }
    // Only the end of the entry ends it cleanly; a bad checksum or a cut archive is a read error.
    if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR) {
        return discard("archive entry could not be read");
    }
    // An entry that ends without a stream error but with another length than declared also counts
    // as unreadable.
    if (declared >= 0 && written != static_cast<std::uint64_t>(declared)) {
        return discard("archive entry could not be read");
    }
    if (!out.finish(false)) {
        platform::removeFile(path);
        return "could not be written completely";
    }
    // Charged only for a file that stays on disk; a discarded entry uses up none of the total.
    budget.bytes += written;
    return {};
}

std::string archiveDisplayName(const fs::path& archive) {
    return archive.filename().string();
}

} // namespace

// Builds the path component by component, so "docs\.\readme.txt" gives "docs/readme.txt" and the
// leading slash of "/a.txt" just vanishes as an empty component. One refused component refuses the
// whole name: "a/../b" gives an empty path even though it would stay inside the folder.
fs::path archiveEntryPath(const std::string& name) {
    fs::path relative;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string_view part(name.data() + start, end - start);
        // Moves past the separator. After the last component this is size + 1, which ends the
        // loop.
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        // On Windows, appending a component with a drive letter replaces the path built so far, so
        // the result would no longer lie below the destination.
        if (part == ".." || (part.size() >= 2 && part[1] == ':')) {
            return {};
        }
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7f) {
                return {};
            }
        }
        relative /= fs::path(std::string(part));
    }
    return relative;
}

bool extractZip(const fs::path& archive, const fs::path& destination, std::vector<UnpackProblem>& problems,
                UnpackBudget& budget) {
    platform::InputFile file;
    if (!platform::InputFile::open(archive, file)) {
        return false;
    }
    // Entry errors are reported here as problems; wxWidgets must not show its own messages.
    wxLogNull quiet;
    // The zip stream reads through this object, and conv serves it for decoding names and
    // entryNameBytes for turning them back into the same bytes. Both therefore have to use one
    // converter.
    ArchiveStream stream(file);
    wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    wxZipInputStream zip(stream, conv);
    if (!zip.IsOk()) {
        return false;
    }
    std::vector<std::uint8_t> buffer(kChunk);
    bool sawEntry = false;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        sawEntry = true;
        // Set by the previous entry or by an earlier archive of the same staging. The reason was
        // listed when the limit was hit, so nothing is added here.
        if (budget.exhausted) {
            break;
        }
        // Directories and skipped names count as well, since this runs before they are sorted out.
        // With a limit of 20000, entry 20001 stops the staging.
        if (++budget.entries > budget.limits.maxEntries) {
            budget.exhausted = true;
            addProblem(problems, archiveDisplayName(archive),
                       "more than " + std::to_string(budget.limits.maxEntries) +
                           " entries, the limit for one package; the rest were not unpacked",
                       true);
            break;
        }
        if (entry->IsDir()) {
            continue;
        }
        const wxString wideName = entry->GetInternalName();
        const std::string name = entryNameBytes(wideName, conv);
        std::string slashed = name;
        for (char& c : slashed) {
            if (c == '\\') {
                c = '/';
            }
        }
        // Metadata that macOS puts into archives is dropped without a problem entry. The
        // comparison uses the name with '/' so that archives written with backslashes match too.
        if (slashed.rfind("__MACOSX/", 0) == 0 || std::string_view(slashed).ends_with(".DS_Store")) {
            continue;
        }
        const fs::path relative = hasControlCharacter(wideName) ? fs::path() : archiveEntryPath(name);
        // Also catches a name of which nothing remains, such as ".", which would otherwise make
        // the destination folder itself the target.
        if (relative.empty()) {
            addEntryProblem(problems, name, "the filename is not supported by this filesystem");
            continue;
        }
        const std::string shown = relative.generic_string();
        const fs::path target = destination / relative;
        // An archive may list a file without listing its folders, so the parents are made for each
        // file.
        if (FsResult made = platform::createDirectories(target.parent_path()); !made) {
            addEntryProblem(problems, shown, made.reason);
            continue;
        }
        if (std::string reason = unpackEntry(zip, *entry, target, budget, buffer); !reason.empty()) {
            // Once the total limit is hit all later entries are lost too, so the problem is marked
            // required whatever this file is.
            addProblem(problems, shown, reason, isInstallableFileName(shown) || budget.exhausted);
            // The entry is reported; the directory still leads to the ones after it.
            if (zip.GetLastError() == wxSTREAM_READ_ERROR) {
                zip.Reset();
            }
        }
    }
    const wxStreamError last = zip.GetLastError();
    // A stop by the budget leaves the loop early and has its own problem text, so the stream's
    // state matters only when the entries ran out by themselves.
    if (!budget.exhausted && last != wxSTREAM_EOF && last != wxSTREAM_NO_ERROR) {
        if (!sawEntry) {
            return false; // not a ZIP archive, or one cut before its directory
        }
        addProblem(problems, archiveDisplayName(archive),
                   "the archive is damaged; the entries after the last one unpacked could not be read", true);
    }
    return true;
}

bool extractZip(const fs::path& archive, const fs::path& destination, std::vector<UnpackProblem>& problems) {
    UnpackBudget budget;
    return extractZip(archive, destination, problems, budget);
}

StagedSource::~StagedSource() {
    // A source folder used in place has ownsFolder false and must survive this object.
    if (ownsFolder && !folder.empty()) {
        removeInstallTempFolder(folder);
    }
}

StagedSource::StagedSource(StagedSource&& other) noexcept
    : folder(std::move(other.folder)), error(std::move(other.error)), problems(std::move(other.problems)),
      ok(other.ok), ownsFolder(other.ownsFolder) {
    // A moved-from path has no guaranteed value, and with ownsFolder still set both objects would
    // remove the same folder.
    other.folder.clear();
    other.ownsFolder = false;
}

StagedSource& StagedSource::operator=(StagedSource&& other) noexcept {
    if (this != &other) {
        // The folder held so far has to go before its path is overwritten, as nothing else
        // remembers it.
        if (ownsFolder && !folder.empty()) {
            removeInstallTempFolder(folder);
        }
        folder = std::move(other.folder);
        error = std::move(other.error);
        problems = std::move(other.problems);
        ok = other.ok;
        ownsFolder = other.ownsFolder;
        other.folder.clear();
        other.ownsFolder = false;
    }
    return *this;
}

namespace {

// Unpacks each archive into a folder named after it beside it, then removes the archive.
void unpackNestedArchives(const std::vector<fs::path>& archives, std::vector<UnpackProblem>& problems,
                          UnpackBudget& budget) {
    for (const fs::path& archive : archives) {
        // "a/pack.zip" unpacks into "a/pack". If that folder already exists, the entries are added
        // to it.
        const fs::path folder = archive.parent_path() / archive.stem();
        const std::string name = archive.filename().string();
        if (FsResult made = platform::createDirectories(folder); !made) {
            addProblem(problems, name, "could not create extraction folder: " + made.reason, true);
            continue;
        }
        if (extractZip(archive, folder, problems, budget)) {
            // Removed only after extractZip accepted it; an archive that could not be opened stays
            // beside its folder and is reported.
            platform::removeFile(archive);
        } else {
            addProblem(problems, name, "nested archive could not be opened", true);
        }
    }
}

// Every regular file below `root` named *.zip, in walk order; links are neither followed nor taken.
bool collectArchives(const fs::path& root, std::vector<fs::path>& archives, std::string& reason) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec);
    // A failed increment sets ec and ends the walk, so the archives found up to then stay in the
    // list and the caller can still use them together with the reason.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        if (it->symlink_status(statusError).type() == fs::file_type::regular && isZipName(it->path())) {
            archives.push_back(it->path());
        }
    }
    if (ec) {
        reason = platform::systemErrorText(ec.value());
        return false;
    }
    return true;
}

} // namespace

void stageFolderWithArchives(const fs::path& source, const fs::path& staging,
                             std::vector<UnpackProblem>& problems, UnpackBudget& budget) {
    std::error_code ec;
    fs::recursive_directory_iterator it(source, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string fileName = path.filename().string();
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError) {
            addEntryProblem(problems, fileName, platform::systemErrorText(statusError.value()));
            continue;
        }
        const fs::path relative = path.lexically_relative(source);
        // Joining such a path to the staging folder could lead out of it.
        if (relative.empty() || *relative.begin() == "..") {
            addEntryProblem(problems, fileName, "destination could not be determined");
            continue;
        }
        const std::string shown = relative.generic_string();
        const fs::path target = staging / relative;
        switch (status.type()) {
        case fs::file_type::directory:
            if (FsResult made = platform::createDirectories(target); !made) {
                addProblem(problems, shown, made.reason, true);
            }
            break;
        case fs::file_type::regular:
            if (isZipName(path)) {
                // "sub/pack.zip" in the source becomes the folder "sub/pack" in the staging
                // folder, and the archive itself is not copied. The source is only read.
                const fs::path folder = target.parent_path() / target.stem();
                if (FsResult made = platform::createDirectories(folder); !made) {
                    addProblem(problems, shown, "could not create extraction folder: " + made.reason, true);
                } else if (!extractZip(path, folder, problems, budget)) {
                    addProblem(problems, shown, "nested archive could not be opened", true);
                }
            } else {
                // The walk normally made the parent already; asking again gives a clear reason
                // when that step failed.
                FsResult copied = platform::createDirectories(target.parent_path());
                if (copied) {
                    copied = copyFileContents(path, target, false);
                }
                if (!copied) {
                    addEntryProblem(problems, shown, copied.reason);
                }
            }
            break;
        case fs::file_type::symlink:
            addEntryProblem(problems, shown, "a link; it was not copied");
            break;
        default:
            addEntryProblem(problems, shown, "not a regular file; it was not copied");
            break;
        }
    }
    // The walk cannot resume after an error, so the files not reached are unknown and the problem
    // counts as required.
    if (ec) {
        problems.push_back(
            {"part of the folder could not be read (" + platform::systemErrorText(ec.value()) + ")", true});
    }
}

void stageFolderWithArchives(const fs::path& source, const fs::path& staging,
                             std::vector<UnpackProblem>& problems) {
    UnpackBudget budget;
    stageFolderWithArchives(source, staging, problems, budget);
}

StagedSource stageInstallSource(const fs::path& source, const StagingLimits& limits) {
    StagedSource staged;
    UnpackBudget budget;
    budget.limits = limits;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(source, ec);
    // The status does not follow links, so a link to a folder takes the archive route as well. So
    // does a source that cannot be examined, which then fails in extractZip.
    if (ec || status.type() != fs::file_type::directory) {
        staged.folder = makeInstallTempFolder();
        if (staged.folder.empty()) {
            staged.error = "Failed to create temporary directory";
            return staged;
        }
        // Set as soon as the folder exists, so that leaving this function in any way removes it or
        // passes the duty on.
        staged.ownsFolder = true;
        if (!extractZip(source, staged.folder, staged.problems, budget)) {
            removeInstallTempFolder(staged.folder);
            staged.folder.clear();
            staged.ownsFolder = false;
            staged.error = "Could not read " + source.filename().string() + " as a ZIP archive.";
            return staged;
        }
        // The list is complete before the first nested archive is unpacked, because unpacking adds
        // and removes files in the very tree being walked. Archives that come out of a nested
        // archive are therefore not unpacked in turn.
        std::vector<fs::path> nested;
        std::string reason;
        if (!collectArchives(staged.folder, nested, reason)) {
            staged.problems.push_back(
                {"part of the package could not be scanned for nested archives (" + reason + ")", true});
        }
        unpackNestedArchives(nested, staged.problems, budget);
        staged.ok = true;
        return staged;
    }

    std::vector<fs::path> archives;
    std::string reason;
    if (!collectArchives(source, archives, reason)) {
        staged.problems.push_back({"part of the folder could not be scanned for archives", true});
    }
    if (archives.empty()) {
        // ownsFolder stays false here, which keeps the destructor away from the user's own folder.
        staged.folder = source;
        staged.ok = true;
        return staged;
    }
    staged.folder = makeInstallTempFolder();
    if (staged.folder.empty()) {
        staged.error = "Failed to create temporary directory";
        return staged;
    }
    staged.ownsFolder = true;
    stageFolderWithArchives(source, staged.folder, staged.problems, budget);
    staged.ok = true;
    return staged;
}

} // namespace quorbel
